#pragma once
// Frames with drawn eyes for the flash-eye corrector: skin, a white of the eye, a dark iris and a
// pupil that the flash has turned red, white or blue-bright, in a YVU 4:2:0 frame.

#include <praxon/ZanFlashEyes.h>

#include <cstdint>
#include <vector>

namespace praxon {

// The candidate lists of the first (0) and the second eye (1) that SelectBlobPair chooses from;
// process() fills them with SelectBlobCandidates and empties them after each face.
struct FlashEyesProbe {
  static android::Vector<android::ZanFlashEyes::roiData_t>& candidates(android::ZanFlashEyes& fe, int eye) {
    return eye == 0 ? fe.candidates1_ : fe.candidates2_;
  }
};

}  // namespace praxon

namespace praxon::test {

enum class Pupil { Red, White, BlueBright };

struct Colour {
  uint8_t y, cr, cb;
};

struct DrawnEye {
  int x, y;                      // where the host believes the eye is
  int pupilDx = 0, pupilDy = 0;  // where the pupil really is, from there
};

struct Scene {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;  // luma rows, then chroma rows; stride = width

  uint8_t* luma() { return bytes.data(); }
  uint8_t* chroma() { return bytes.data() + static_cast<size_t>(width) * height; }
  uint8_t y(int x, int yy) const { return bytes[static_cast<size_t>(yy) * width + x]; }
  uint8_t cr(int x, int yy) const {
    return bytes[static_cast<size_t>(width) * height + (yy / 2) * width + x / 2 * 2];
  }
  uint8_t cb(int x, int yy) const {
    return bytes[static_cast<size_t>(width) * height + (yy / 2) * width + x / 2 * 2 + 1];
  }
  android::ZanFlashEyes::ZSLBuffers_t buffers() { return {width, height, width, luma(), chroma()}; }
};

inline constexpr Colour kSkin{150, 150, 112};
inline constexpr int kPupilRadius = 4;

Scene skinScene(int width, int height);
// An eye: white of radius 10, iris 6 with a dark rim to 7, pupil 4 (a red one with a glint of
// radius 1 at its centre).
void drawEye(Scene& scene, const DrawnEye& eye, Pupil pupil);

// Parameters for drawn eyes of some 60 pixels apart.
flashEyeInputParams_t drawnEyeParams();

}  // namespace praxon::test
