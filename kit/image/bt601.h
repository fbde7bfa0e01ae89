#pragma once
// ITU-R BT.601 full range in Q15 (1.0 = 32768), as the per-format conversions compute it: truncating
// arithmetic shifts (floor divisions), no rounding term. RGB to YUV needs no clamping; YUV to RGB
// clamps to 0 to 255.

#include <algorithm>
#include <cstdint>

namespace praxon::bt601 {

struct Rgb {
  int32_t r, g, b;
};

constexpr int32_t luma(Rgb p) { return (9798 * p.r + 19235 * p.g + 3735 * p.b) >> 15; }

// Chroma of one pixel, and of a horizontal pair from the sums of its channels (the pair's mean,
// floored once, hence the shift by 16). The byte is the shifted value plus 128.
constexpr uint8_t chromaU(Rgb p) {
  return static_cast<uint8_t>(((-5538 * p.r - 10846 * p.g + 16384 * p.b) >> 15) + 128);
}
constexpr uint8_t chromaV(Rgb p) {
  return static_cast<uint8_t>(((16384 * p.r - 13730 * p.g - 2654 * p.b) >> 15) + 128);
}
constexpr uint8_t pairU(Rgb a, Rgb b) {
  return static_cast<uint8_t>(((-5538 * (a.r + b.r) - 10846 * (a.g + b.g) + 16384 * (a.b + b.b)) >> 16) +
                              128);
}
constexpr uint8_t pairV(Rgb a, Rgb b) {
  return static_cast<uint8_t>(((16384 * (a.r + b.r) - 13730 * (a.g + b.g) - 2654 * (a.b + b.b)) >> 16) + 128);
}

constexpr int32_t clamp8(int32_t v) { return std::clamp(v, 0, 255); }

constexpr Rgb toRgb(int32_t y, int32_t u, int32_t v) {
  const int32_t du = u - 128;
  const int32_t dv = v - 128;
  return {clamp8(y + ((45941 * dv) >> 15)), clamp8(y - ((23396 * dv + 11272 * du) >> 15)),
          clamp8(y + ((58065 * du) >> 15))};
}

}  // namespace praxon::bt601
