#pragma once
// The eye location of upright faces restated in the tools with the trained cascades, for measuring
// cascades while they are trained: the coarse detector in two 80 x 80 views, the fine detector in
// the two halves of the face (or around the coarse eyes), the closed-eye cascade as its fallback,
// and the band estimate when no pair is found.

#include <string>
#include <vector>
#include "tools/cascades/haar.h"

#include "tools/cascades/views.h"

namespace praxon::tools {

struct EyeBox {
  int x = 0, y = 0, w = 0, h = 0;
  int cx() const { return x + w / 2; }
  int cy() const { return y + h / 2; }
};

struct EyePair {
  EyeBox first, second;  // the left-hand and the right-hand eye of the upright view
  int stage = 0;         // what settled it: 1 coarse and fine, 2 fine alone, 3 band estimate
};

struct EyeCascades {
  Cascade coarse, open, closed;
};

// The files of a folder of cascades, named as the engine embeds them.
inline constexpr const char* kCoarseFile = "eyelocation_v14.lut";
inline constexpr const char* kOpenFile = "eye_open.savemem";
inline constexpr const char* kClosedFile = "eye_close.savemem";
inline constexpr const char* kLocationFile = "eye_location.savemem";
// Reads the coarse, open and closed cascades of the folder.
EyeCascades loadCascades(const std::string& folder);

struct Detection {
  int x, y, w, h;
  int64_t margin;
  int count = 1;
};
// The coarse detector's grouped detections in an 80 x 80 view (minimum group size as given).
std::vector<Detection> coarseDetect(const Cascade& c, const GrayImage& image, int minGroup);
// The fine detector's one grouped rectangle in a 90-wide half-face image, with `stages` stages.
bool fineDetect(const Cascade& c, int stages, const GrayImage& image, int minGroup, Detection& found);

// Eyes of the face with inclusive rectangle `face` in the frame.
EyePair locateEyes(const EyeCascades& c, const BgrFrame& frame, Rect face);
// The band estimate alone.
EyePair bandEstimate(const BgrFrame& frame, Rect face);

}  // namespace praxon::tools
