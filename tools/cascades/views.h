#pragma once
// The gray views in which the eye detectors search, cut from a B, G, R frame with the engine's
// fixed-point resampling: the fine detector's half-face images and the coarse detector's 80 x 80
// views of the upper face, either of them mirrored.

#include <random>

#include "tools/cascades/haar.h"
#include "tools/support/face_crop.h"

namespace praxon::tools {

// Region l, t, w, h (columns l .. l + w and rows t .. t + h are read) resampled to dstW x dstH;
// `strict` blends only strictly inside the region, as the coarse detector's resampler does.
GrayImage resampleRegion(const BgrFrame& frame, int l, int t, int w, int h, int dstW, int dstH, bool mirror,
                         bool strict);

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
