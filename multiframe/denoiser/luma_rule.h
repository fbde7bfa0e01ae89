#pragma once
// The luma tile filters' selective mean, in its two forms: the per-pixel form with coordinates limited
// to the frame and an unlimited threshold, and the group form over eight pixels at once, whose
// threshold is limited to 255 and which reads all eight neighbourhoods before it stores.

#include <cstddef>
#include <cstdint>

#include "common/simd.h"
#include "multiframe/denoiser/reciprocal.h"

namespace praxon {

struct LumaTap {
  int8_t dx, dy;
  uint8_t weight;
};

// A filter's taps besides the pixel; filter 1 also counts the pixel four more times when it is close.
struct LumaPattern {
  int32_t count;
  bool closeBonus;
  int32_t reach;
  LumaTap taps[24];
};

inline constexpr LumaPattern kLumaFilter1{
    8,
    true,
    1,
    {{-1, 0, 2}, {1, 0, 2}, {0, -1, 2}, {0, 1, 2}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}};
inline constexpr LumaPattern kLumaFilter2{12,
                                          false,
                                          3,
                                          {{-1, 0, 1},
                                           {1, 0, 1},
                                           {0, -1, 1},
                                           {0, 1, 1},
                                           {-1, -1, 1},
                                           {1, -1, 1},
                                           {-1, 1, 1},
                                           {1, 1, 1},
                                           {-3, -2, 1},
                                           {2, -3, 1},
                                           {-3, 2, 1},
                                           {2, 3, 1}}};
inline constexpr LumaPattern kLumaFilter3{16,
                                          false,
                                          4,
                                          {{-1, 0, 1},
                                           {1, 0, 1},
                                           {0, -1, 1},
                                           {0, 1, 1},
                                           {-1, -1, 1},
                                           {1, -1, 1},
                                           {-1, 1, 1},
                                           {1, 1, 1},
                                           {-3, -2, 1},
                                           {2, -3, 1},
                                           {-3, 2, 1},
                                           {2, 3, 1},
                                           {0, -4, 1},
                                           {0, 4, 1},
                                           {-4, 0, 1},
                                           {4, 0, 1}}};
inline constexpr LumaPattern kLumaFilter4{
    24, false, 20, {{-1, 0, 1},  {1, 0, 1},  {0, -1, 1},    {0, 1, 1},    {-1, -1, 1},  {1, -1, 1},
                    {-1, 1, 1},  {1, 1, 1},  {0, -10, 1},   {0, 10, 1},   {-10, 0, 1},  {10, 0, 1},
                    {0, -20, 1}, {0, 20, 1}, {-20, 0, 1},   {20, 0, 1},   {-6, -6, 1},  {6, -6, 1},
                    {-6, 6, 1},  {6, 6, 1},  {-14, -14, 1}, {14, -14, 1}, {-14, 14, 1}, {14, 14, 1}}};

inline int32_t absDiff(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

// The per-pixel form. `at(dx, dy)` reads a neighbour (limited to the frame by the caller); c is the
// pixel, m its map byte, s the strength.
template <class At>
uint8_t lumaPixel(const LumaPattern& p, int32_t c, int32_t m, int32_t s, At at) {
  const int32_t ref = (4 * c + 2 * (at(-1, 0) + at(1, 0) + at(0, -1) + at(0, 1)) + at(-1, -1) + at(1, -1) +
                       at(-1, 1) + at(1, 1) + 8) >>
                      4;
  const int32_t thr = (m * s) >> 3;
  // The taps are taken through masks rather than branches, which noise would mispredict.
  int32_t sum = 3 * c, n = 3;
  if (p.closeBonus) {
    const int32_t take = -static_cast<int32_t>(absDiff(ref, c) < thr);
    sum += (4 * c) & take, n += 4 & take;
  }
  for (int32_t i = 0; i < p.count; ++i) {
    const int32_t v = at(p.taps[i].dx, p.taps[i].dy);
    const int32_t take = -static_cast<int32_t>(absDiff(ref, v) < thr);
    sum += (p.taps[i].weight * v) & take, n += p.taps[i].weight & take;
  }
  const int32_t r = divideBy(sum, n);
  return static_cast<uint8_t>(r > 255 ? 255 : r);
}

// The high and low bytes of R(first) to R(first + 31), for the group forms' table look-ups.
struct ReciprocalTables {
  uint8_t high[32], low[32];
  constexpr explicit ReciprocalTables(int32_t first) : high{}, low{} {
    for (int32_t i = 0; i < 32; ++i) {
      high[i] = static_cast<uint8_t>(reciprocal(first + i) >> 8);
      low[i] = static_cast<uint8_t>(reciprocal(first + i) & 255);
    }
  }
  // R(n) per lane for n from `first` to first + 31.
  simd::i16x8 operator()(simd::i16x8 indexFromFirst) const {
    const simd::u8x8 i = __builtin_convertvector(indexFromFirst, simd::u8x8);
    const simd::i16x8 h = simd::widenSigned(simd::lookup32(high, i));
    const simd::i16x8 l = simd::widenSigned(simd::lookup32(low, i));
    return static_cast<simd::i16x8>((h << 8) | l);
  }
};
inline constexpr ReciprocalTables kReciprocalsFrom3{3};
inline constexpr ReciprocalTables kReciprocalsFrom5{5};

// The group form on pixels x .. x + 7 of a row: `p` points at the first of them, `mapRow` at its map
// byte. Every tap must lie inside the plane. Inlined, so that a constant pattern unrolls its taps.
[[gnu::always_inline]] inline void lumaGroup(const LumaPattern& pattern, uint8_t* p, ptrdiff_t pitch,
                                             const uint8_t* mapRow, int32_t s) {
  using namespace simd;
  auto at = [&](int32_t dx, int32_t dy) { return widenSigned(load<u8x8>(p + dy * pitch + dx)); };
  const i16x8 c = at(0, 0);
  const i16x8 ref = (4 * c + 2 * (at(-1, 0) + at(1, 0) + at(0, -1) + at(0, 1)) + at(-1, -1) + at(1, -1) +
                     at(-1, 1) + at(1, 1) + 8) >>
                    4;
  const u16x8 mapTimesS = widen(load<u8x8>(mapRow)) * static_cast<uint16_t>(s);
  const i16x8 thr = __builtin_convertvector(min(mapTimesS >> 3, splat<u16x8>(255)), i16x8);
  i16x8 sum = 3 * c, n = splat<i16x8>(3);
  if (pattern.closeBonus) {
    const i16x8 take = static_cast<i16x8>(abs(ref - c) < thr);
    sum += (4 * c) & take;
    n += 4 & take;
  }
#pragma GCC unroll 24
  for (int32_t i = 0; i < pattern.count; ++i) {
    const LumaTap& t = pattern.taps[i];
    const i16x8 v = at(t.dx, t.dy);
    const i16x8 take = static_cast<i16x8>(abs(ref - v) < thr);
    sum += (v * static_cast<int16_t>(t.weight)) & take;
    n += static_cast<int16_t>(t.weight) & take;
  }
  const i16x8 r = kReciprocalsFrom3(n - 3);
  store(p, narrowSaturateUnsigned(mulHighTrunc(sum + (n >> 1), r)));
}

}  // namespace praxon
