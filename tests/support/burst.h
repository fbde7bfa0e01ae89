#pragma once
// Bursts for the multi-frame engine: frames of one colour scene of rectangles, each seen through its
// own motion (frame 0 through the identity) with Gaussian sensor noise, in YVU 4:2:0 semiplanar
// ("NV21": luma rows, then half-height rows of V, U pairs, rows packed). The noise-free frames come
// with them, so that what the engine makes of frame 0 can be measured.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace praxon::test {

struct BurstPlan {
  int32_t width = 1280;
  int32_t height = 1024;
  int32_t frames = 6;
  double noiseSigma = 10;  // luma; chroma gets half
  double maxShift = 16;    // pixels, each direction
  double maxDegrees = 0;   // roll about the frame's centre
  double shiftStep = 0;    // above 0: shifts are whole multiples of it
  uint32_t seed = 1;
  // A bright 96 x 96 square that moves 48 pixels to the right from frame to frame, starting at
  // (blockX, blockY) in frame 0; it is in the clean frames too.
  bool movingBlock = false;
  int32_t blockX = 200;
  int32_t blockY = 300;
  // When not empty, the motions of frames 1, 2, ... in place of drawn ones (the frame count stays).
  struct Shake {
    double dx = 0, dy = 0, degrees = 0;
  };
  std::vector<Shake> shakes;
};

struct Burst {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<std::vector<uint8_t>> noisy;
  std::vector<std::vector<uint8_t>> clean;
  std::vector<std::vector<double>> motions;  // 3 x 3 row-major, frame 0 points to frame i points

  size_t lumaBytes() const { return static_cast<size_t>(width) * height; }
};

Burst makeBurst(const BurstPlan& plan);

// Peak signal-to-noise ratio of b against a over the rectangle, one plane of `stride` bytes a row.
double psnr(const uint8_t* a, const uint8_t* b, int32_t stride, int32_t x0, int32_t y0, int32_t x1,
            int32_t y1);

}  // namespace praxon::test
