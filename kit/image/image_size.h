#pragma once
// Byte and row counts of images, computed in 64 bits so that no size wraps.

#include <cstdint>

namespace praxon {

enum SizeQuery : int32_t {
  SIZE_TOTAL = 0,
  SIZE_ROWS = 1,
  SIZE_Y_BYTES = 2,
  SIZE_Y_ROWS = 3,
  SIZE_Y_ROW_BYTES = 4,
  SIZE_U_BYTES = 5,
  SIZE_U_ROWS = 6,
  SIZE_U_ROW_BYTES = 7,
  SIZE_V_BYTES = 8,
  SIZE_V_ROWS = 9,
  SIZE_V_ROW_BYTES = 10,
  SIZE_UV_BYTES = 11,
  SIZE_UV_ROWS = 12,
  SIZE_UV_ROW_BYTES = 13,
};

constexpr int64_t roundUpEven(int64_t v) { return (v + 1) & ~int64_t{1}; }

// ceil(v / 2) of a caller's extent, formed without overflow: the chroma samples or rows of 4:2:0.
constexpr int32_t halfUp(int32_t v) { return static_cast<int32_t>((int64_t{v} + 1) / 2); }

// The answer of qrv_istab4_Image_getSize before it is narrowed to 32 bits; 0 for negative sizes.
int64_t imageSize(int32_t width, int32_t height, int32_t format, int32_t query);

// Bytes of one row of pixels of a single-plane format (the pitch of a packed row).
inline int64_t singleRowBytes(int32_t width, int32_t format) {
  return imageSize(width, 1, format, SIZE_TOTAL);
}

}  // namespace praxon
