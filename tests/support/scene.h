#pragma once
// Synthetic scenes for motion tests: a textured plane of random rectangles (strong corners) seen
// through a known homography, with sensor noise. Frames are 8-bit luma, rows packed.

#include <cstdint>
#include <vector>

namespace praxon::test {

struct Scene {
  int32_t width = 0;  // of the rendered frames
  int32_t height = 0;
  int32_t margin = 0;            // texture beyond the frame on every side
  std::vector<uint8_t> texture;  // (width + 2 margin) x (height + 2 margin)
};

// A scene of `rectangles` random rectangles on a mid-grey textured background. Rectangles take any
// grey level, or with `extremes` only dark or bright ones (strong corners); contrast 1.0 spans most of
// the 8-bit range, lower values pull every pixel towards 128.
Scene makeRectangleScene(int32_t width, int32_t height, int32_t margin, uint32_t seed, int rectangles = 900,
                         double contrast = 1.0, bool extremes = false);

// The frame that sees the scene under `motion` (row-major 3 x 3, carrying scene points of the base
// frame to points of this frame), bilinear, with uniform noise of +-noise grey levels.
std::vector<uint8_t> renderFrame(const Scene& scene, const double motion[9], double noise, uint32_t seed);

// A motion of the frame: rotation by `degrees` about the frame's centre, then a shift.
void rotationAndShift(double out[9], int32_t width, int32_t height, double degrees, double dx, double dy);

}  // namespace praxon::test
