#pragma once
// The gray views in which the eye detectors search, cut from a camera frame by the engine's own
// resamplers, which make the gray of each format as the detectors see it: the fine detector's
// half-face images and the coarse detector's 80 x 80 views of the upper face, either of them mirrored.

#include <random>

#include "tools/cascades/haar.h"
#include "tools/support/bgr_frame.h"
#include "tools/support/camera.h"

namespace praxon::tools {

// Region l, t, w, h (columns l .. l + w and rows t .. t + h are read) of an upright face resampled to
// dstW x dstH by the resampler of the coarse detector (`coarse`) or of the fine one.
GrayImage resampleRegion(const CameraFrame& frame, int l, int t, int w, int h, int dstW, int dstH,
                         bool mirror, bool coarse);

// Where a frame point lands in such a view (before rounding).
struct ViewPoint {
  double x, y;
};
ViewPoint toView(double fx, double fy, int l, int t, int w, int h, int dstW, int dstH, bool mirror);

// A face rectangle (inclusive bounds) as the eye location enlarges it before searching.
struct Rect {
  int left, top, right, bottom;
};
Rect enlargedForSearch(Rect r, int frameW, int frameH);

// Draws closed lids over both eyes (left x, y, right x, y) of a face whose eyes lie `distance` apart:
// each eye covered with the texture of the cheek below it, darker above a curved lash line.
void drawClosedLids(BgrFrame& f, const double eyes[4], double distance, std::mt19937& rng);

}  // namespace praxon::tools
