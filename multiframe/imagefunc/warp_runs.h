#pragma once
// The run samplers of the warps, written once for rendering (samples stored, what falls outside the
// source filled) and for accumulation (samples blended into the output by the map, what falls outside
// left as it is).

#include <cstdint>

#include "multiframe/imagefunc/bilinear.h"

namespace praxon {

// Stores samples; outside the source it writes `fill`.
struct StoreSink {
  uint8_t* out;
  uint8_t fill;
  void put(int32_t i, int32_t, int32_t v) const { out[i] = static_cast<uint8_t>(v); }
  void putGroup(int32_t i, simd::u8x8 v) const { simd::store(out + i, v); }
  void outside(int32_t i) const { out[i] = fill; }
};

// Blends samples into the output with the map bytes of their column in the two map rows.
struct BlendSink {
  uint8_t* out;
  const uint8_t* a;
  const uint8_t* b;
  int32_t fm;
  void put(int32_t i, int32_t column, int32_t v) const {
    out[i] = blend(out[i], v, a[column], b[column], fm);
  }
  // Eight consecutive bytes, each with the map bytes of its own column.
  void putGroup(int32_t i, simd::u8x8 v) const {
    using namespace simd;
    const u16x8 f = splat<u16x8>(fm);
    const u16x8 m = (widen(load<u8x8>(a + i)) * (128 - f) + widen(load<u8x8>(b + i)) * f + 64) >> 7;
    const u16x8 o = widen(load<u8x8>(out + i));
    store(out + i, __builtin_convertvector((m * o + (128 - m) * widen(v) + 64) >> 7, u8x8));
  }
  void outside(int32_t) const {}
};

inline Position advanced(const Position& q, int64_t k, int32_t sx, int32_t sy) {
  return {q.x + k * sx, q.y + k * sy};
}
inline bool groupStaysInRow(const Position& q, int32_t lanes, int32_t sy) {
  const int64_t f = q.fy() + int64_t{lanes} * sy;
  return f >= 0 && f < 32768;
}

// Luma samples of a run that lies inside: groups of eight, the rest by the Q7 form.
template <class Sink>
void lumaRunInside(const Sink& sink, int32_t n, const SourcePlane& p, Position q, int32_t sx, int32_t sy) {
  const int32_t groups = n & ~7;
  const GroupSampler group(p, sx, sy);
  int32_t k = 0;
  for (; k < groups; k += 8) {
    const Position g = advanced(q, k, sx, sy);
    if (groupStaysInRow(g, 8, sy)) {
      sink.putGroup(k, group(g));
    } else {
      for (int32_t i = 0; i < 8; ++i) sink.put(k + i, k + i, sampleQ7(p, advanced(q, k + i, sx, sy), 0));
    }
  }
  for (; k < n; ++k) sink.put(k, k, sampleQ7(p, advanced(q, k, sx, sy), 0));
}

inline bool runWithin(const Position& q, int32_t n, int32_t sx, int32_t sy, int32_t xLimit, int32_t yLimit) {
  const Position e = advanced(q, n, sx, sy);
  return q.xi() >= 0 && q.xi() < xLimit && q.yi() >= 0 && q.yi() < yLimit && e.xi() >= 0 && e.xi() < xLimit &&
         e.yi() >= 0 && e.yi() < yLimit;
}

// Luma samples of any run: outside the source `outside`, on its last column or row a copy, groups of
// eight where they fit, the rest one by one (Q15 when rendering, Q7 when accumulating).
template <class Sink, bool Q7Single, bool Shortcut>
void lumaRun(const Sink& sink, int32_t n, const SourcePlane& p, Position q, int32_t sx, int32_t sy) {
  if (Shortcut && runWithin(q, n, sx, sy, p.width - 15, p.height - 1))
    return lumaRunInside(sink, n, p, q, sx, sy);
  const GroupSampler group(p, sx, sy);
  for (int32_t k = 0; k < n;) {
    const Position c = advanced(q, k, sx, sy);
    const int32_t xi = c.xi(), yi = c.yi();
    if (xi < 0 || xi >= p.width || yi < 0 || yi >= p.height) {
      sink.outside(k++);
    } else if (xi == p.width - 1 || yi == p.height - 1) {
      sink.put(k, k, p.at(xi, yi, 0));
      ++k;
    } else if (xi < p.width - 8 && groupStaysInRow(c, 8, sy) && n - k > 8) {
      sink.putGroup(k, group(c));
      k += 8;
    } else {
      sink.put(k, k, Q7Single ? sampleQ7(p, c, 0) : sampleQ15(p, c, 0));
      ++k;
    }
  }
}

// Chroma pairs of a run of n luma bytes (pairs while 2 j < n) from the chroma plane `p`.
template <class Sink>
void chromaRun(const Sink& sink, int32_t n, const SourcePlane& p, Position q, int32_t sx, int32_t sy) {
  const int32_t pairs = (n + 1) / 2;
  auto q15Pair = [&](int32_t j) {
    const Position c = advanced(q, j, sx, sy);
    sink.put(2 * j, 2 * j, sampleQ15(p, c, 0));
    sink.put(2 * j + 1, 2 * j, sampleQ15(p, c, 1));
  };
  if (runWithin(q, n, sx, sy, p.width - 7, p.height - 1)) {
    const int32_t groupPairs = (n & ~15) / 2;
    const GroupSampler group(p, sx, sy);
    int32_t j = 0;
    for (; j < groupPairs; j += 4) {
      const Position g = advanced(q, j, sx, sy);
      if (groupStaysInRow(g, 4, sy)) {
        sink.putGroup(2 * j, group(g));
      } else {
        for (int32_t i = 0; i < 4; ++i) q15Pair(j + i);
      }
    }
    for (; j < pairs; ++j) q15Pair(j);
    return;
  }
  for (int32_t j = 0; j < pairs; ++j) {
    const Position c = advanced(q, j, sx, sy);
    const int32_t xi = c.xi(), yi = c.yi();
    if (xi < 0 || xi >= p.width || yi < 0 || yi >= p.height) {
      sink.outside(2 * j);
      sink.outside(2 * j + 1);
    } else if (xi == p.width - 1 || yi == p.height - 1) {
      sink.put(2 * j, 2 * j, p.at(xi, yi, 0));
      sink.put(2 * j + 1, 2 * j, p.at(xi, yi, 1));
    } else {
      q15Pair(j);
    }
  }
}

inline SourcePlane lumaPlaneOf(const qrv_istab4_Image& image) {
  return {image.planes[0].data, image.planes[0].pitch, image.width, image.height, 1};
}
// The source's chroma as pairs; a source without a 4:2:0 semiplanar chroma plane has none, so every
// pair falls outside.
SourcePlane chromaPlaneOf(const qrv_istab4_Image& image);
// Whether a warp can write dst's luma bytes and, with `chroma`, its chroma pairs.
bool warpWrites(const qrv_istab4_Image& dst, bool chroma);

}  // namespace praxon
