#pragma once
// ITU-R BT.601 full range in Q15 (1.0 = 32768), as the per-format conversions compute it: truncating
// arithmetic shifts (floor divisions), no rounding term. RGB to YUV needs no clamping; YUV to RGB
// clamps to 0 to 255.

#include <algorithm>
#include <cstdint>

namespace praxon::bt601 {

// The coefficients in Q15: luma, U - 128 and V - 128 from R, G, B, and R, G, B from the chroma.
inline constexpr int32_t kLumaR = 9798, kLumaG = 19235, kLumaB = 3735;
inline constexpr int32_t kUR = -5538, kUG = -10846, kUB = 16384;
inline constexpr int32_t kVR = 16384, kVG = -13730, kVB = -2654;
inline constexpr int32_t kRFromV = 45941, kGFromU = 11272, kGFromV = 23396, kBFromU = 58065;

struct Rgb {
  int32_t r, g, b;
};

constexpr int32_t luma(Rgb p) { return (kLumaR * p.r + kLumaG * p.g + kLumaB * p.b) >> 15; }

// Chroma of one pixel, and of a horizontal pair from the sums of its channels (the pair's mean,
// floored once, hence the shift by 16). The byte is the shifted value plus 128.
constexpr uint8_t chromaU(Rgb p) {
  return static_cast<uint8_t>(((kUR * p.r + kUG * p.g + kUB * p.b) >> 15) + 128);
}
constexpr uint8_t chromaV(Rgb p) {
  return static_cast<uint8_t>(((kVR * p.r + kVG * p.g + kVB * p.b) >> 15) + 128);
}
constexpr uint8_t pairU(Rgb a, Rgb b) {
  return static_cast<uint8_t>(((kUR * (a.r + b.r) + kUG * (a.g + b.g) + kUB * (a.b + b.b)) >> 16) + 128);
}
constexpr uint8_t pairV(Rgb a, Rgb b) {
  return static_cast<uint8_t>(((kVR * (a.r + b.r) + kVG * (a.g + b.g) + kVB * (a.b + b.b)) >> 16) + 128);
}

constexpr int32_t clamp8(int32_t v) { return std::clamp(v, 0, 255); }

constexpr Rgb toRgb(int32_t y, int32_t u, int32_t v) {
  const int32_t du = u - 128;
  const int32_t dv = v - 128;
  return {clamp8(y + ((kRFromV * dv) >> 15)), clamp8(y - ((kGFromV * dv + kGFromU * du) >> 15)),
          clamp8(y + ((kBFromU * du) >> 15))};
}

}  // namespace praxon::bt601
