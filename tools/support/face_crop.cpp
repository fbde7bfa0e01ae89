/*
 * Cuts an upright square face out of a picture, turned and scaled by the positions of the two
 * eyes. cropEyeAligned derives a whole-degree angle and a source size, then maps each output pixel
 * back into the picture, where sampleChannel interpolates.
 */
#include "tools/support/face_crop.h"

#include <cmath>

namespace praxon::tools {

namespace {

// Converting an out-of-range double to int is undefined in C++, so large values saturate and NaN
// becomes 0.
int truncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return int(v);
}

double sampleChannel(const BgrFrame& f, double xs, double ys, int channel) {
  const int x0 = int(std::floor(xs));
  const int y0 = int(std::floor(ys));
  const double fx = xs - x0, fy = ys - y0;
  int top, bottom;
  // Outside the picture the nearest edge row is used for both `top` and `bottom`; `row` does the
  // same for columns.
  if (y0 < 0) {
    top = bottom = 0;
  } else if (y0 < f.height - 1) {
    top = y0;
    bottom = y0 + 1;
  } else {
    top = bottom = f.height - 1;
  }
  auto at = [&](int x, int y) { return double(f.bgr[(size_t(y) * f.width + x) * 3 + channel]); };
  auto row = [&](int y) {
    if (x0 < 0) return at(0, y);
    if (x0 >= f.width - 1) return at(f.width - 1, y);
    return (1.0 - fx) * at(x0, y) + fx * at(x0 + 1, y);
  };
  return (1.0 - fy) * row(top) + fy * row(bottom);
}

}  // namespace

void cropEyeAligned(const BgrFrame& frame, int xA, int yA, int xB, int yB, int side, uint8_t* out) {
  const float m = (float(side - 60) / 60.0f) * 0.5f;
  int dx = xA - xB, dy = yA - yB;
  const int distance = truncToInt(std::sqrt(double(dx * dx + dy * dy)));
  const int cx = (xA + xB) / 2, cy = (yA + yB) / 2;
  if (xB > xA) {
    dx = -dx;
    dy = -dy;
  }
  // Eyes one above the other give an infinite quotient and 90 degrees either way; coinciding eyes
  // give NaN, hence angle 0.
  const float quotient = float(dy) / float(dx);
  const int theta = truncToInt(double(float(std::atan(double(quotient))) * -180.0f) / 3.141592653589793);
  const float half = float(double(distance) * 0.5);
  const int t = truncToInt(double(half) * 2.2);
  const float grow = (m + m) + 1.0f;
  // For side 96, m is 0.3 and grow 1.6; level eyes 40 apart give t = 44 and sz = 1.6 * 90 = 144,
  // so 1.5 source pixels per output pixel.
  const int sz = truncToInt(grow * float(2 * (t + 1)));
  const float xScale = float(side) / float(sz), yScale = float(side) / float(sz);
  const int outCx = side / 2;
  const int outCy = truncToInt((double(m) + 0.25) * double(side) / double(grow));

  const double angle = double(theta) * 3.141592653589793 / 180.0;
  const double c = std::cos(angle), s = std::sin(angle);
  const double xsc = double(xScale), ysc = double(yScale);
  // Solved so that output pixel (outCx, outCy) falls exactly on the midpoint (cx, cy) of the eyes.
  const double ox = cx - (outCx * c / xsc + outCy * s / ysc);
  const double oy = cy - (-outCx * s / xsc + outCy * c / ysc);
  for (int j = 0; j < side; ++j) {
    double xs = ox + j * (s / ysc), ys = oy + j * (c / ysc);
    for (int i = 0; i < side; ++i) {
      for (int ch = 0; ch < 3; ++ch) {
        const int v = truncToInt(sampleChannel(frame, xs, ys, ch));
        out[(j * side + i) * 3 + ch] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
      }
      xs += c / xsc;
      ys -= s / xsc;
    }
  }
}

}  // namespace praxon::tools
