// 4:2:0 semi-planar chroma to full resolution and back.

#include <fastcv/fastcv.h>

#include <cstddef>
#include <cstring>

namespace {

// Both conversions work on five planes, so one test serves them; strides are checked by each
// caller because their minimums differ.
bool usable(const void* a, const void* b, const void* c, const void* d, const void* e, uint32_t width,
            uint32_t height) {
  return a && b && c && d && e && width > 0 && height > 0;
}

// Bytes of one chroma row: a pair for every two pixels, the last one whole at an odd width.
uint32_t chromaRowBytes(uint32_t width) { return (width + 1) / 2 * 2; }

void copyLuma(const uint8_t* src, uint32_t srcStride, uint8_t* dst, uint32_t dstStride, uint32_t width,
              uint32_t height) {
  // For a plane converted in place there is nothing to copy. Otherwise memmove is used, which
  // permits a row to overlap its destination.
  if (src == dst && srcStride == dstStride) return;
  for (uint32_t y = 0; y < height; ++y)
    std::memmove(dst + static_cast<ptrdiff_t>(y) * dstStride, src + static_cast<ptrdiff_t>(y) * srcStride,
                 width);
}

}  // namespace

extern "C" void fcvColorYCbCr420PseudoPlanarToYCbCr444Planaru8(
    const uint8_t* srcLuma, const uint8_t* srcChroma, uint32_t width, uint32_t height, uint32_t srcLumaStride,
    uint32_t srcChromaStride, uint8_t* dstLuma, uint8_t* dstChroma1, uint8_t* dstChroma2,
    uint32_t dstLumaStride, uint32_t dstChroma1Stride, uint32_t dstChroma2Stride) {
  if (!usable(srcLuma, srcChroma, dstLuma, dstChroma1, dstChroma2, width, height)) return;
  // The chroma row can need one byte more than the width: at width 5 it holds three pairs, 6
  // bytes, while the planar rows need 5.
  if (srcLumaStride < width || dstLumaStride < width || srcChromaStride < chromaRowBytes(width) ||
      dstChroma1Stride < width || dstChroma2Stride < width)
    return;
  copyLuma(srcLuma, srcLumaStride, dstLuma, dstLumaStride, width, height);
  for (uint32_t y = 0; y < height; ++y) {
    // Rows 0 and 1 share chroma row 0, so the chroma plane must hold the height halved and rounded
    // up: 3 rows for a height of 5.
    const uint8_t* pairs = srcChroma + static_cast<ptrdiff_t>(y / 2) * srcChromaStride;
    uint8_t* c1 = dstChroma1 + static_cast<ptrdiff_t>(y) * dstChroma1Stride;
    uint8_t* c2 = dstChroma2 + static_cast<ptrdiff_t>(y) * dstChroma2Stride;
    for (uint32_t x = 0; x < width; ++x) {
      // x / 2 * 2 rounds down to the start of the pair: columns 4 and 5 both read bytes 4 and 5.
      c1[x] = pairs[x / 2 * 2];
      c2[x] = pairs[x / 2 * 2 + 1];
    }
  }
}

extern "C" void fcvColorYCbCr444PlanarToYCbCr420PseudoPlanaru8(
    const uint8_t* srcLuma, const uint8_t* srcChroma1, const uint8_t* srcChroma2, uint32_t width,
    uint32_t height, uint32_t srcLumaStride, uint32_t srcChroma1Stride, uint32_t srcChroma2Stride,
    uint8_t* dstLuma, uint8_t* dstChroma, uint32_t dstLumaStride, uint32_t dstChromaStride) {
  if (!usable(srcLuma, srcChroma1, srcChroma2, dstLuma, dstChroma, width, height)) return;
  if (srcLumaStride < width || dstLumaStride < width || srcChroma1Stride < width ||
      srcChroma2Stride < width || dstChromaStride < chromaRowBytes(width))
    return;
  copyLuma(srcLuma, srcLumaStride, dstLuma, dstLumaStride, width, height);
  for (uint32_t y = 0; y < height; y += 2) {
    // At an odd height the last block has a single row, which keeps the sums from reading past the
    // plane; cols does the same for an odd width.
    const uint32_t rows = y + 1 < height ? 2 : 1;
    uint8_t* pairs = dstChroma + static_cast<ptrdiff_t>(y / 2) * dstChromaStride;
    for (uint32_t x = 0; x < width; x += 2) {
      const uint32_t cols = x + 1 < width ? 2 : 1;
      uint32_t sum1 = 0, sum2 = 0;
      for (uint32_t dy = 0; dy < rows; ++dy) {
        for (uint32_t dx = 0; dx < cols; ++dx) {
          sum1 += srcChroma1[static_cast<ptrdiff_t>(y + dy) * srcChroma1Stride + x + dx];
          sum2 += srcChroma2[static_cast<ptrdiff_t>(y + dy) * srcChroma2Stride + x + dx];
        }
      }
      const uint32_t count = rows * cols;
      // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3. Four
      // equal values v give (4v + 2) / 4 = v, which is why unchanged chroma survives the round
      // trip. As x is even, it is also the pair's byte offset.
      pairs[x] = static_cast<uint8_t>((sum1 + count / 2) / count);
      // At an odd width this writes one byte beyond the width, which the chroma stride check has
      // made room for.
      pairs[x + 1] = static_cast<uint8_t>((sum2 + count / 2) / count);
    }
  }
}
