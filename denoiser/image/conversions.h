#pragma once
// Pixel conversions between the spatial kit's formats: a shrunk 8-bit luma image from RGB888,
// four-byte, YUV 4:2:0 or UINT8 images; RGB888 and four-byte pixels to YUV 4:2:0 (BT.601 full range,
// Q15, every shift flooring); four-byte to RGB888; widening to 16 bits; clears. Four-byte pixels are
// read as B, G, R, A at bytes 0 to 3 whatever their format code. Rectangles are {x0, y0, x1, y1}, x1
// and y1 exclusive, in source pixels; all run on the calling thread.

#include <cstdint>

#include "denoiser/image/image.h"

extern "C" {

// Makes dst an owned UINT8 image of (x1 - x0) / factor x (y1 - y0) / factor samples: factor 1 crops,
// 2 averages a cell's main diagonal, 3 and 4 the four samples at offsets 0 and 2, 5 and more take the
// first. The sample is the luma byte, the G byte of RGB888 or byte 1 of four-byte pixels.
// STATUS_BAD_ARGUMENT for a factor below 1 or a rectangle outside the source, STATUS_UNSUPPORTED for
// another format, STATUS_NO_MEMORY.
praxon::KitStatus qrv_nr_Image_toYUint8Shrink(qrv_nr_Image* dst, const qrv_nr_Image* src, const int32_t* rect,
                                              int32_t factor);
praxon::KitStatus qrv_nr_ImageUint8_toYUint8Shrink(qrv_nr_Image* dst, const qrv_nr_Image* src,
                                                   const int32_t* rect, int32_t factor);
praxon::KitStatus qrv_nr_ImageYuvPlanarSemiplanar_toYUint8Shrink(qrv_nr_Image* dst, const qrv_nr_Image* src,
                                                                 const int32_t* rect, int32_t factor);
praxon::KitStatus qrv_nr_ImageRgb888_toYUint8Shrink(qrv_nr_Image* dst, const qrv_nr_Image* src,
                                                    const int32_t* rect, int32_t factor);
praxon::KitStatus qrv_nr_ImageUint8888_toYUint8Shrink(qrv_nr_Image* dst, const qrv_nr_Image* src,
                                                      const int32_t* rect, int32_t factor);

// RGB888 over a rectangle into an initialised destination of the right format; x0 and (unless it is
// the destination's width) x1 are rounded down to even and written back. Chroma comes from the upper
// pair of each 2 x 2 block; a last odd column pairs with itself.
praxon::KitStatus qrv_nr_ImageRgb888_toYuv420Planar_withRect(qrv_nr_Image* dst, const qrv_nr_Image* src,
                                                             int32_t* rect);
praxon::KitStatus qrv_nr_ImageRgb888_toYuv420Semiplanar_withRect(qrv_nr_Image* dst, const qrv_nr_Image* src,
                                                                 int32_t* rect);
praxon::KitStatus qrv_nr_ImageRgb888_toYvu420Semiplanar_withRect(qrv_nr_Image* dst, const qrv_nr_Image* src,
                                                                 int32_t* rect);
praxon::KitStatus qrv_nr_ImageRgb888_toYuv420Planar(qrv_nr_Image* dst, const qrv_nr_Image* src);
praxon::KitStatus qrv_nr_ImageRgb888_toYuv420Semiplanar(qrv_nr_Image* dst, const qrv_nr_Image* src);
praxon::KitStatus qrv_nr_ImageRgb888_toYvu420Semiplanar(qrv_nr_Image* dst, const qrv_nr_Image* src);
praxon::KitStatus qrv_nr_ImageUint8888_toYuv420Planar(qrv_nr_Image* dst, const qrv_nr_Image* src);
praxon::KitStatus qrv_nr_ImageUint8888_toYuv420Semiplanar(qrv_nr_Image* dst, const qrv_nr_Image* src);
praxon::KitStatus qrv_nr_ImageUint8888_toYvu420Semiplanar(qrv_nr_Image* dst, const qrv_nr_Image* src);
praxon::KitStatus qrv_nr_ImageUint8888_toRgb888(qrv_nr_Image* dst, const qrv_nr_Image* src);
// The kit has no byte positions for writing four-byte pixels: STATUS_UNSUPPORTED, nothing written.
praxon::KitStatus qrv_nr_ImageRgb888_toUint8888(qrv_nr_Image* dst, const qrv_nr_Image* src);
praxon::KitStatus qrv_nr_ImageRgb888_toUint8888_withRect(qrv_nr_Image* dst, const qrv_nr_Image* src,
                                                         int32_t* rect);
// Each sample byte << 8 (255 gives 65280).
praxon::KitStatus qrv_nr_ImageUint8_toUint16(qrv_nr_Image* dst, const qrv_nr_Image* src);
praxon::KitStatus qrv_nr_ImageRgb888_toRgb161616(qrv_nr_Image* dst, const qrv_nr_Image* src);

praxon::KitStatus qrv_nr_ImageUint8_clear(qrv_nr_Image* image, uint8_t value);
praxon::KitStatus qrv_nr_ImageRgb888_clear(qrv_nr_Image* image, uint8_t c0, uint8_t c1, uint8_t c2);
praxon::KitStatus qrv_nr_ImageUint8888_clear(qrv_nr_Image* image, uint8_t c0, uint8_t c1, uint8_t c2,
                                             uint8_t c3);
// Positions 0, 1, 2 for RGB888 (all three 0 and STATUS_UNSUPPORTED for other formats).
praxon::KitStatus qrv_nr_ImageRgb888_getRgbIndex(const qrv_nr_Image* image, int32_t* r, int32_t* g,
                                                 int32_t* b);
// STATUS_UNSUPPORTED for every format; writes nothing.
praxon::KitStatus qrv_nr_ImageUint8888_getUint8888Index(int32_t* b, int32_t* g, int32_t* r, int32_t* a,
                                                        int32_t format);

}  // extern "C"

namespace praxon::nr {

struct Yuv {
  uint8_t y, u, v;
};
// Y of one pixel, and U and V of a horizontal pair from the sums of its two pixels.
uint8_t lumaOf(int32_t r, int32_t g, int32_t b);
Yuv pairOf(int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1, int32_t b1);

}  // namespace praxon::nr
