#pragma once
// Shrink to luma: a "UINT8" image of the luma of a rectangle of a source, one output pixel for every
// s x s cell. Luma is the Y byte of YUV layouts, the byte of "UINT8", the green channel of RGB layouts
// and the green samples of Bayer mosaics; no colour transform is computed.
//
// Every function takes the destination (re-initialised in its own Env as a w x h "UINT8" image with
// w = (x1 - x0) / s and h = (y1 - y0) / s), the source, the rectangle and s, and returns:
// STATUS_BAD_ARGUMENT for NULL pointers, s below 1, a rectangle that is reversed or not inside the
// source, a source without plane 0 or with rows too short for its width, or the destination being the
// source, all before anything is touched; STATUS_NO_MEMORY when the destination has no buffer after
// its re-initialisation (also when w or h is 0).
//
// Factors: s = 1 copies; s = 2 averages the two samples on the cell's main diagonal; s = 3 and 4 the
// four corners of the 3 x 3 block at the cell's top-left; larger factors take the cell's top-left
// sample. Sums are truncated, never rounded. The Bayer members follow their own green sampling.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"

extern "C" {

// Chooses the member by the source's format. STATUS_BAD_ARGUMENT for s = 0 before anything else;
// STATUS_UNSUPPORTED, nothing touched, for "BGR888", codes 57 and up and codes without a format.
praxon::KitStatus qrv_istab4_Image_toYUint8Shrink(qrv_istab4_Image* destination,
                                                  const qrv_istab4_Image* source, const qrv_istab4_Rect* rect,
                                                  int32_t s);

// "RGB565": the 6-bit green times 4, whatever the source's format.
praxon::KitStatus qrv_istab4_ImageRgb565_toYUint8Shrink(qrv_istab4_Image* destination,
                                                        const qrv_istab4_Image* source,
                                                        const qrv_istab4_Rect* rect, int32_t s);
// Three bytes a pixel: the green byte ("RGB888" and "BGR888": byte 1; another format: byte 0).
praxon::KitStatus qrv_istab4_ImageRgb888_toYUint8Shrink(qrv_istab4_Image* destination,
                                                        const qrv_istab4_Image* source,
                                                        const qrv_istab4_Rect* rect, int32_t s);
// Four bytes a pixel: the green byte of the format ("BGRA8888"'s for a foreign one).
praxon::KitStatus qrv_istab4_ImageUint8888_toYUint8Shrink(qrv_istab4_Image* destination,
                                                          const qrv_istab4_Image* source,
                                                          const qrv_istab4_Rect* rect, int32_t s);
// Interleaved 4:2:2: cells start at the pixel pair that holds x0 (one column to the left for an odd
// x0). A foreign format: STATUS_BAD_ARGUMENT after the destination's re-initialisation.
praxon::KitStatus qrv_istab4_ImageYuv422Interleaved_toYUint8Shrink(qrv_istab4_Image* destination,
                                                                   const qrv_istab4_Image* source,
                                                                   const qrv_istab4_Rect* rect, int32_t s);
// Planar and semiplanar formats: plane 0 as bytes.
praxon::KitStatus qrv_istab4_ImageYuvPlanarSemiplanar_toYUint8Shrink(qrv_istab4_Image* destination,
                                                                     const qrv_istab4_Image* source,
                                                                     const qrv_istab4_Rect* rect, int32_t s);
// Interleaved 4:4:4. A foreign format: STATUS_BAD_ARGUMENT after the destination's re-initialisation.
praxon::KitStatus qrv_istab4_ImageYuv444Interleaved_toYUint8Shrink(qrv_istab4_Image* destination,
                                                                   const qrv_istab4_Image* source,
                                                                   const qrv_istab4_Rect* rect, int32_t s);
// "UINT8": plane 0 as bytes.
praxon::KitStatus qrv_istab4_ImageUint8_toYUint8Shrink(qrv_istab4_Image* destination,
                                                       const qrv_istab4_Image* source,
                                                       const qrv_istab4_Rect* rect, int32_t s);

// Bayer mosaics: green samples only, reduced to 8 bits (10-bit >> 2, 12-bit >> 4, 16-bit >> 8, the
// packed format's upper byte), saturated at 255. s = 1: both pixels of a pair starting at x0 take the
// pair's green (the packed format: each pixel its own green or the one to its right); at the end of the
// source row, where that green would lie beyond it, the green to the left. s = 2: the mean of the two
// greens of the 2 x 2 block; s = 3: of its four corners or its four edge middles, whichever are green;
// s = 4: of the greens in columns c and c + 2 of block rows 0 and 2; larger s: of all its greens.
// A foreign format gives STATUS_BAD_ARGUMENT: before anything else for the unpacked and 16-bit
// members, after the destination's re-initialisation for the 8-bit and the packed ones.
praxon::KitStatus qrv_istab4_ImageBayer8_toYUint8Shrink(qrv_istab4_Image* destination,
                                                        const qrv_istab4_Image* source,
                                                        const qrv_istab4_Rect* rect, int32_t s);
praxon::KitStatus qrv_istab4_ImageBayer10Unpacked_toYUint8Shrink(qrv_istab4_Image* destination,
                                                                 const qrv_istab4_Image* source,
                                                                 const qrv_istab4_Rect* rect, int32_t s);
praxon::KitStatus qrv_istab4_ImageBayer12Unpacked_toYUint8Shrink(qrv_istab4_Image* destination,
                                                                 const qrv_istab4_Image* source,
                                                                 const qrv_istab4_Rect* rect, int32_t s);
praxon::KitStatus qrv_istab4_ImageBayer16_toYUint8Shrink(qrv_istab4_Image* destination,
                                                         const qrv_istab4_Image* source,
                                                         const qrv_istab4_Rect* rect, int32_t s);
praxon::KitStatus qrv_istab4_ImageBayer10M8L2Packed_toYUint8Shrink(qrv_istab4_Image* destination,
                                                                   const qrv_istab4_Image* source,
                                                                   const qrv_istab4_Rect* rect, int32_t s);

}  // extern "C"
