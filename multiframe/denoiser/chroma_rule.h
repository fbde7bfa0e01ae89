#pragma once
// The chroma tile filters' mean over a sparse cross, in its two forms. Five chroma pixels always count
// (the pixel and its four direct neighbours); 21 taps count when they resemble the pixel in luma and in
// both chroma bytes. The group form limits its thresholds to bytes; the per-pixel form does not.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/simd.h"
#include "multiframe/denoiser/luma_rule.h"
#include "multiframe/denoiser/reciprocal.h"

namespace praxon {

struct ChromaOffset {
  int8_t dx, dy;  // chroma pixels
};

// The 21 conditional taps of one filter and its reach in chroma pixels.
struct ChromaPattern {
  int32_t reach;
  ChromaOffset taps[21];
};

constexpr ChromaPattern chromaPattern(int8_t a1, int8_t a2, int8_t d) {
  return {std::max<int32_t>({a1, a2, d}),
          {{0, 0},
           {-1, 0},
           {1, 0},
           {0, -1},
           {0, 1},
           {-1, -1},
           {1, -1},
           {-1, 1},
           {1, 1},
           {a1, 0},
           {static_cast<int8_t>(-a1), 0},
           {0, a1},
           {0, static_cast<int8_t>(-a1)},
           {a2, 0},
           {static_cast<int8_t>(-a2), 0},
           {0, a2},
           {0, static_cast<int8_t>(-a2)},
           {d, d},
           {static_cast<int8_t>(-d), d},
           {d, static_cast<int8_t>(-d)},
           {static_cast<int8_t>(-d), static_cast<int8_t>(-d)}}};
}
inline constexpr ChromaPattern kChromaFilter1 = chromaPattern(3, 9, 7);
inline constexpr ChromaPattern kChromaFilter2 = chromaPattern(2, 5, 8);
inline constexpr ChromaPattern kChromaFilter3 = chromaPattern(3, 5, 7);

struct ChromaThresholds {
  int32_t luma, first, second;
};

// Per-pixel thresholds: nothing limited (a map byte of 250 gives 130 and, with strength 255, 8288).
inline ChromaThresholds chromaThresholdsUnlimited(int32_t m, int32_t p1, int32_t p2) {
  const int32_t mm = m + 10;
  return {mm >> 1, (mm * p1 + 4) >> 3, (mm * p2 + 4) >> 3};
}

// One chroma pixel's two new bytes. `pair(dx, dy)` gives the two bytes and `luma(dx, dy)` the luma byte of
// a tap (limited to the frame by the caller); c1, c2, cY are the pixel's own.
struct ChromaPair {
  int32_t first, second;
};
template <class Pair, class Luma>
ChromaPair chromaPixel(const ChromaPattern& p, int32_t c1, int32_t c2, int32_t cY, const ChromaThresholds& t,
                       Pair pair, Luma luma) {
  int32_t s1 = c1, s2 = c2, n = 5;
  for (const ChromaOffset o :
       {ChromaOffset{1, 0}, ChromaOffset{-1, 0}, ChromaOffset{0, -1}, ChromaOffset{0, 1}}) {
    const ChromaPair b = pair(o.dx, o.dy);
    s1 += b.first, s2 += b.second;
  }
  // The taps are taken through masks rather than branches, which noise would mispredict.
  for (const ChromaOffset& o : p.taps) {
    const ChromaPair b = pair(o.dx, o.dy);
    const auto near = [](int32_t a, int32_t b, int32_t limit) {
      return static_cast<int32_t>(absDiff(a, b) < limit);
    };
    const int32_t take =
        -(near(luma(o.dx, o.dy), cY, t.luma) & near(b.first, c1, t.first) & near(b.second, c2, t.second));
    s1 += b.first & take, s2 += b.second & take, n -= take;
  }
  return {divideBy(s1, n), divideBy(s2, n)};
}

// The group form on the eight chroma pixels at bytes 0 .. 15 of `chroma` (a chroma row), whose luma and
// map bytes are the even bytes from `luma` and `mapRow`. Pitches in bytes; every tap inside the planes.
// Inlined, so that a constant pattern unrolls its taps.
[[gnu::always_inline]] inline void chromaGroup(const ChromaPattern& p, uint8_t* chroma, ptrdiff_t chromaPitch,
                                               const uint8_t* luma, ptrdiff_t lumaPitch,
                                               const uint8_t* mapRow, int32_t p1, int32_t p2) {
  using namespace simd;
  const u16x8 mm = min(static_cast<u16x8>(widen(deinterleave(mapRow).even) + 10), splat<u16x8>(255));
  const u8x8 tY = __builtin_convertvector(mm >> 1, u8x8);
  const u8x8 t1 = narrowSaturate((mm * static_cast<uint16_t>(p1) + 4) >> 3);
  const u8x8 t2 = narrowSaturate((mm * static_cast<uint16_t>(p2) + 4) >> 3);
  const Deinterleaved c = deinterleave(chroma);
  const u8x8 cY = deinterleave(luma).even;
  auto pairAt = [&](int32_t dx, int32_t dy) { return deinterleave(chroma + dy * chromaPitch + 2 * dx); };
  u16x8 s1 = widen(c.even), s2 = widen(c.odd);
  for (const ChromaOffset o :
       {ChromaOffset{1, 0}, ChromaOffset{-1, 0}, ChromaOffset{0, -1}, ChromaOffset{0, 1}}) {
    const Deinterleaved b = pairAt(o.dx, o.dy);
    s1 += widen(b.even), s2 += widen(b.odd);
  }
  u8x8 n = splat<u8x8>(5);
#pragma GCC unroll 21
  for (const ChromaOffset& o : p.taps) {
    const Deinterleaved b = pairAt(o.dx, o.dy);
    const u8x8 y = deinterleave(luma + 2 * o.dy * lumaPitch + 2 * o.dx).even;
    const u8x8 take = std::bit_cast<u8x8>((absDiff(y, cY) < tY) & (absDiff(b.even, c.even) < t1) &
                                          (absDiff(b.odd, c.odd) < t2));
    s1 += widen(b.even & take), s2 += widen(b.odd & take);
    n -= take;
  }
  const i16x8 n16 = widenSigned(n);
  const i16x8 r = kReciprocalsFrom5(n16 - 5);
  const u8x8 first = narrowSaturateUnsigned(mulHighTrunc(__builtin_convertvector(s1, i16x8) + (n16 >> 1), r));
  const u8x8 second =
      narrowSaturateUnsigned(mulHighTrunc(__builtin_convertvector(s2, i16x8) + (n16 >> 1), r));
  interleave(chroma, first, second);
}

}  // namespace praxon
