// praxon shake PICTURE -o DIR: a shaken, noisy burst made from one photograph, for the demo. Frame k
// sees the centre of the picture through a roll about the frame's centre and a shift (frame 0 through
// none), with Gaussian noise; DIR/frame-k.nv21 holds it, DIR/clean-k.nv21 the same without noise.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "commands.h"
#include "frame_io.h"
#include "replace_file.h"

namespace praxon::host {
namespace {

struct Motion {
  double m[9];  // frame point of a base point; the sampling uses its inverse
};

double sample(const uint8_t* plane, int stride, int width, int height, int step, int offset, double x,
              double y) {
  x = std::clamp(x, 0.0, width - 1.0);
  y = std::clamp(y, 0.0, height - 1.0);
  const int x0 = std::min(static_cast<int>(x), width - 2), y0 = std::min(static_cast<int>(y), height - 2);
  const double fx = x - x0, fy = y - y0;
  const auto at = [&](int xx, int yy) {
    return plane[static_cast<size_t>(yy) * stride + xx * step + offset];
  };
  return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
         (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

// The base point that frame pixel (x, y) sees: the inverse of a roll by `radians` about the centre and
// a shift.
void basePoint(double radians, double dx, double dy, double cx, double cy, double x, double y, double* bx,
               double* by) {
  const double c = std::cos(radians), s = std::sin(radians);
  const double u = x - dx - cx, v = y - dy - cy;
  *bx = c * u + s * v + cx;
  *by = -s * u + c * v + cy;
}

uint8_t toByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

int runShake(const Args& args) {
  args.expectPositional(1, 1, "PICTURE");
  args.require("o", "-o DIR");
  const std::string dir = args.text("o");
  const auto [w, h] = args.has("size") ? args.size("size") : std::pair{1920, 1080};
  const int frames = args.integer("frames", 6, 1, 10);
  const double noise = args.number("noise", 8, 0, 255), shift = args.number("shift", 8, 0, 1000),
               roll = args.number("roll", 0.3, 0, 45);
  const int seed = args.integer("seed", 1, INT_MIN, INT_MAX);
  const std::string& photograph = args.positional()[0];
  if (isRawFrameName(photograph))
    throw UsageError(photograph +
                     ": the burst is made from a PNG or JPEG photograph, not a raw frame "
                     "(--size is the size of the frames made)");
  checkOutputFolder(dir);
  for (int k = 0; k < frames; ++k)
    for (const char* kind : {"/clean-", "/frame-"})
      checkReplaceable(dir + kind + std::to_string(k) + ".nv21");
  FrameReader input(photograph);
  const auto [pictureW, pictureH] = input.size();
  // The frames see the middle of the picture, with room for the shifts and a margin of 32 pixels.
  if (w + 2 * shift + 64 > pictureW || h + 2 * shift + 64 > pictureH) {
    const auto margin = static_cast<long long>(std::ceil(2 * shift)) + 64;
    throw UsageError("the " + sizeText(pictureW, pictureH) + " picture is too small for frames of " +
                     sizeText(w, h) + " shifted by up to " + args.text("shift", "8") + " pixels: they need " +
                     sizeText(w + margin, h + margin));
  }
  const Frame picture = input.read();
  // Every frame of the burst replaces its old file, or none does.
  Replacement burst;
  std::mt19937 random(static_cast<uint32_t>(seed));
  std::uniform_real_distribution<double> unit(-1, 1);
  std::normal_distribution<double> gauss(0, 1);
  const int ox = (picture.width - w) / 2, oy = (picture.height - h) / 2;  // whole pixels
  for (int k = 0; k < frames; ++k) {
    const double dx = k ? shift * unit(random) : 0, dy = k ? shift * unit(random) : 0;
    const double radians = k ? roll * unit(random) * 3.14159265358979 / 180 : 0;
    Frame clean = makeFrame(w, h), noisy = makeFrame(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double bx, by;
        basePoint(radians, dx, dy, w / 2.0, h / 2.0, x, y, &bx, &by);
        const double v =
            sample(picture.luma(), picture.width, picture.width, picture.height, 1, 0, bx + ox, by + oy);
        clean.luma()[static_cast<size_t>(y) * w + x] = toByte(v);
        noisy.luma()[static_cast<size_t>(y) * w + x] = toByte(v + noise * gauss(random));
      }
    for (int y = 0; y < h / 2; ++y)
      for (int x = 0; x < w / 2; ++x) {
        double bx, by;
        basePoint(radians, dx, dy, w / 2.0, h / 2.0, 2 * x + 0.5, 2 * y + 0.5, &bx, &by);
        const double cx = (bx + ox - 0.5) / 2, cy = (by + oy - 0.5) / 2;
        for (int c = 0; c < 2; ++c) {
          const double v =
              sample(picture.chroma(), picture.width, picture.width / 2, picture.height / 2, 2, c, cx, cy);
          clean.chroma()[static_cast<size_t>(y) * w + 2 * x + c] = toByte(v);
          noisy.chroma()[static_cast<size_t>(y) * w + 2 * x + c] = toByte(v + noise / 2 * gauss(random));
        }
      }
    burst.add(dir + "/clean-" + std::to_string(k) + ".nv21", clean.bytes);
    burst.add(dir + "/frame-" + std::to_string(k) + ".nv21", noisy.bytes);
  }
  burst.commit();
  return 0;
}

}  // namespace praxon::host
