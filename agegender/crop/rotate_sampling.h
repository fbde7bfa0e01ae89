#pragma once
// What the rotating converters share: the mapping from output to frame positions and the choice of
// the (up to four) frame pixels that a sample blends.

#include <praxon/host_types.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "agegender/core/pixel_formats.h"
#include "common/saturate.h"

namespace praxon::agegender {

// Output-to-frame mapping in double precision, stepped along rows as the converters do.
struct RotateMapping {
  double colX, colY;  // per output column
  double rowX, rowY;  // per output row
  double x0, y0;      // frame position of output pixel (0, 0)
};

inline RotateMapping rotateMapping(int32_t degrees, int32_t srcCx, int32_t srcCy, int32_t dstCx,
                                   int32_t dstCy, float xScale, float yScale) {
  const double angle = static_cast<double>(degrees) * 3.141592653589793 / 180.0;
  const double c = std::cos(angle), s = std::sin(angle);
  const double sx = xScale, sy = yScale;
  RotateMapping m;
  m.colX = c / sx;
  m.colY = -s / sx;
  m.rowX = s / sy;
  m.rowY = c / sy;
  m.x0 = srcCx - (dstCx * c / sx + dstCy * s / sy);
  m.y0 = srcCy - (-dstCx * s / sx + dstCy * c / sy);
  return m;
}

// The frame pixels of one sample: rows y0 and y1 blended by fy, columns x0 and x1 by fx (x1 == x0
// and no horizontal blend outside the inner columns).
struct Taps {
  int32_t x0, x1, y0, y1;
  double fx, fy;
  bool blendX;
};

inline Taps tapsAt(double xs, double ys, int32_t width, int32_t height) {
  const double fxs = std::floor(xs), fys = std::floor(ys);
  Taps t;
  const int32_t x = saturateCast<int32_t>(fxs), y = saturateCast<int32_t>(fys);
  t.fx = xs - fxs;
  t.fy = ys - fys;
  if (y < 0)
    t.y0 = t.y1 = 0;
  else if (y < height - 1)
    t.y0 = y, t.y1 = y + 1;
  else
    t.y0 = t.y1 = height - 1;
  t.blendX = x >= 0 && x < width - 1;
  if (t.blendX)
    t.x0 = x, t.x1 = x + 1;
  else
    t.x0 = t.x1 = x < 0 ? 0 : width - 1;
  return t;
}

// Blends a channel read by `at(x, y)` over the taps.
template <class At>
double blend(const Taps& t, At at) {
  const auto row = [&](int32_t y) {
    return t.blendX ? at(t.x0, y) * (1.0 - t.fx) + at(t.x1, y) * t.fx : at(t.x0, y);
  };
  return row(t.y0) * (1.0 - t.fy) + row(t.y1) * t.fy;
}

inline uint8_t clampByte(double v) {
  const int32_t i = saturateCast<int32_t>(v);
  return static_cast<uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

// Walks the output in order, handing each pixel's frame position to `put(out, xs, ys)`.
template <class Put>
void forEachOutput(uint8_t* dst, int32_t dstW, int32_t dstH, int32_t dstPitch, int32_t bytesPerPixel,
                   bool mirror, const RotateMapping& m, Put put) {
  for (int32_t j = 0; j < dstH; ++j) {
    double xs = m.x0 + j * m.rowX, ys = m.y0 + j * m.rowY;
    uint8_t* row = dst + static_cast<ptrdiff_t>(j) * dstPitch;
    for (int32_t i = 0; i < dstW; ++i) {
      const int32_t column = mirror ? dstW - 1 - i : i;
      put(row + static_cast<ptrdiff_t>(column) * bytesPerPixel, xs, ys);
      xs += m.colX;
      ys += m.colY;
    }
  }
}

}  // namespace praxon::agegender
