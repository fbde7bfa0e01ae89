#pragma once
// Fills: every pixel of an image set to one value, one routine per storage layout, written row by row
// through the pitches; the bytes between a row's pixels and the next row are left alone. The format
// picks no routine: a fill of another layout's name is done as its own, provided that it stays inside
// the image's rows. Each returns 0, or STATUS_BAD_ARGUMENT, before anything is written, for a NULL
// image or, when there is something to fill, a missing plane, elements of the image's format
// narrower than the fill's (a four-byte fill of "UINT8", say), rows of an odd width that end before
// the last four-byte group of an interleaved 4:2:2 fill, and a semiplanar fill of a frame without
// interleaved chroma.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"

extern "C" {

// One byte a pixel: the low 8 bits of v.
praxon::KitStatus qrv_istab4_ImageUint8_clear(qrv_istab4_Image* image, int32_t v);
// One 16-bit element a pixel, in the processor's (little-endian) byte order: the low 16 bits of v.
// The three names are one operation.
praxon::KitStatus qrv_istab4_ImageRgb565_clear(qrv_istab4_Image* image, int32_t v);
praxon::KitStatus qrv_istab4_ImageBayerUnpacked_clear(qrv_istab4_Image* image, int32_t v);
praxon::KitStatus qrv_istab4_ImageUint16_clear(qrv_istab4_Image* image, int32_t v);
// One 32-bit element a pixel: v, or the bits of a float. The two names are one operation.
praxon::KitStatus qrv_istab4_ImageInt32_clear(qrv_istab4_Image* image, int32_t v);
praxon::KitStatus qrv_istab4_ImageFloat_clear(qrv_istab4_Image* image, uint32_t bits);
// Three bytes a pixel: r, g, b at the positions of getRgbIndex (all at byte 0 for a foreign format).
praxon::KitStatus qrv_istab4_ImageRgb888_clear(qrv_istab4_Image* image, int32_t r, int32_t g, int32_t b);
// Four bytes a pixel: b, g, r, a at the positions of the image's format ("BGRA8888" for a foreign one).
praxon::KitStatus qrv_istab4_ImageUint8888_clear(qrv_istab4_Image* image, int32_t b, int32_t g, int32_t r,
                                                 int32_t a);
// Interleaved 4:2:2: the group c0 c1 c2 c3 in each of the ceil(width / 2) groups of a row; the caller
// places Y, Y, U, V in the order of the format.
praxon::KitStatus qrv_istab4_ImageYuv422Interleaved_clear_sub(qrv_istab4_Image* image, int32_t c0, int32_t c1,
                                                              int32_t c2, int32_t c3);
// Interleaved 4:4:4: the group c0 c1 c2 in every pixel.
praxon::KitStatus qrv_istab4_ImageYuv444Interleaved_clear_sub(qrv_istab4_Image* image, int32_t c0, int32_t c1,
                                                              int32_t c2);
// "YUV420_PLANAR": y in the luma, u and v in ceil(width / 2) x ceil(height / 2) chroma samples.
praxon::KitStatus qrv_istab4_ImageYuv420Planar_clear(qrv_istab4_Image* image, int32_t y, int32_t u,
                                                     int32_t v);
// 4:2:0 semiplanar of either order: y in the luma, the pair c0 c1 in every chroma pair (c0 first; V for
// "YVU420_SEMIPLANAR").
praxon::KitStatus qrv_istab4_ImageYuv420Semiplanar_clear(qrv_istab4_Image* image, int32_t y, int32_t c0,
                                                         int32_t c1);

}  // extern "C"
