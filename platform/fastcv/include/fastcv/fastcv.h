#pragma once
// The few calls of the device's computer-vision library that the flash-eye corrector makes: aligned
// memory, 4:2:0 semi-planar to and from 4:4:4 planar colour, and a flood fill.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A block of `size` bytes whose address is a multiple of `alignment` (a power of two), or NULL.
// Released only with fcvMemFree; fcvMemFree(NULL) does nothing.
void* fcvMemAlloc(uint32_t size, uint32_t alignment);
void fcvMemFree(void* block);

// 4:2:0 semi-planar (one plane of interleaved chroma pairs at half height) to 4:4:4 planar. Every
// chroma pair is repeated over its 2 x 2 pixels; the first byte of a pair goes to the first chroma
// plane. The luma destination may be the luma source. Odd sizes take the last pair for the last
// column or row. Nothing is written when a pointer is NULL, a size is 0 or a stride is too small.
void fcvColorYCbCr420PseudoPlanarToYCbCr444Planaru8(const uint8_t* srcLuma, const uint8_t* srcChroma,
                                                    uint32_t width, uint32_t height, uint32_t srcLumaStride,
                                                    uint32_t srcChromaStride, uint8_t* dstLuma,
                                                    uint8_t* dstChroma1, uint8_t* dstChroma2,
                                                    uint32_t dstLumaStride, uint32_t dstChroma1Stride,
                                                    uint32_t dstChroma2Stride);

// The way back: each chroma pair is the rounded mean of its 2 x 2 pixels (of the pixels that exist,
// at an odd edge), so a plane made by the call above comes back exactly where it was not changed.
// The luma destination may be the luma source. Argument checks as above.
void fcvColorYCbCr444PlanarToYCbCr420PseudoPlanaru8(const uint8_t* srcLuma, const uint8_t* srcChroma1,
                                                    const uint8_t* srcChroma2, uint32_t width,
                                                    uint32_t height, uint32_t srcLumaStride,
                                                    uint32_t srcChroma1Stride, uint32_t srcChroma2Stride,
                                                    uint8_t* dstLuma, uint8_t* dstChroma,
                                                    uint32_t dstLumaStride, uint32_t dstChromaStride);

// What a fill reached: its pixel count and bounding rectangle.
typedef struct fcvFillRegion {
  uint32_t area;
  uint32_t x;
  uint32_t y;
  uint32_t width;
  uint32_t height;
} fcvFillRegion;

// Writes newValue into `dst` at every pixel of the region of `src` that holds the seed's value and
// is connected to the seed (connectivity 4 or 8), and describes the region in *region. A pixel whose
// `dst` already holds newValue counts as filled and is not crossed. The line buffer is accepted for
// the interface's sake and not needed. With a bad argument nothing is written and *region (when
// given) is all zero.
void fcvFloodfillSimpleu8(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                          uint8_t* dst, uint32_t dstStride, uint32_t seedX, uint32_t seedY, uint8_t newValue,
                          fcvFillRegion* region, uint8_t connectivity, void* lineBuffer);

#ifdef __cplusplus
}
#endif
