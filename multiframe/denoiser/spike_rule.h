#pragma once
// The spike rule: a pixel no brighter than all four pixels two steps away along its row and column, or
// than all four three steps away, is pulled toward the mean of its eight neighbours, the more the
// darker it is, the larger the map byte and the level. The group form works on bytes and rounds the
// blend down; the per-pixel form works on whole integers and rounds to nearest.

#include <algorithm>
#include <cstdint>

#include "common/simd.h"

namespace praxon {

// rows[3 + dy] points at row y + dy of the image being read, at column 0.
using SpikeRows = const uint8_t* const*;

template <class At>
uint8_t spikePixel(int32_t c, int32_t m, int64_t level, At at) {
  const int32_t a = std::min({at(-2, 0), at(2, 0), at(0, -2), at(0, 2)});
  const int32_t b = std::min({at(-3, 0), at(3, 0), at(0, -3), at(0, 3)});
  const int32_t sum =
      at(-1, -1) + at(0, -1) + at(1, -1) + at(-1, 0) + at(1, 0) + at(-1, 1) + at(0, 1) + at(1, 1);
  const int32_t mean = (sum + 4) >> 3;
  const int64_t d = std::max({a + 1 - c, b + 1 - c, 0});
  const int64_t g = std::min<int64_t>(level * m, 65535) >> 3;
  const int64_t k = std::min<int64_t>(d * g, 128);
  return static_cast<uint8_t>(std::clamp<int64_t>(c + ((k * (mean - c) + 64) >> 7), 0, 255));
}

// Eight pixels x .. x + 7 of row y from the rows around it; the results go to `out`.
inline void spikeGroup(SpikeRows rows, int32_t x, const uint8_t* map, uint8_t level, uint8_t* out) {
  using namespace simd;
  auto at = [&](int32_t dx, int32_t dy) { return load<u8x8>(rows[3 + dy] + x + dx); };
  const u8x8 c = at(0, 0);
  const u8x8 one = splat<u8x8>(1);
  const u8x8 a = min(min(at(-2, 0), at(2, 0)), min(at(0, -2), at(0, 2)));
  const u8x8 b = min(min(at(-3, 0), at(3, 0)), min(at(0, -3), at(0, 3)));
  const u8x8 d = max(subSaturate(max(a, a + one), c), subSaturate(max(b, b + one), c));
  const u8x8 g = narrowSaturate((widen(load<u8x8>(map)) * static_cast<uint16_t>(level)) >> 3);
  const u8x8 k = min(narrowSaturate(widen(d) * widen(g)), splat<u8x8>(128));
  const u16x8 sum = widen(at(-1, -1)) + widen(at(0, -1)) + widen(at(1, -1)) + widen(at(-1, 0)) +
                    widen(at(1, 0)) + widen(at(-1, 1)) + widen(at(0, 1)) + widen(at(1, 1));
  const u16x8 mean = (sum + 4) >> 3;
  const u16x8 k16 = widen(k);
  store(out, __builtin_convertvector((widen(c) * (128 - k16) + mean * k16) >> 7, u8x8));
}

}  // namespace praxon
