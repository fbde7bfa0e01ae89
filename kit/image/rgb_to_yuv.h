#pragma once
// Conversions from RGB layouts ("RGB888", "BGR888", the four-byte formats, "RGB565") to the YUV
// layouts, by the BT.601 transform of bt601.h: chroma of 4:2:2 and 4:2:0 targets from horizontal pairs
// of pixels (4:2:0 from the even rows alone), a last odd column from its single pixel. The caller
// describes the destination in the target format with (at least) the source's size; rows are
// addressed through both images' pitches.
//
// Every routine returns 0, or: STATUS_UNSUPPORTED, before anything is written, for a destination of
// another format than its target (the interleaved targets: outside the target's group);
// STATUS_BAD_ARGUMENT for NULL images, a rectangle outside either image, or planes that are missing or
// whose rows are too short for the pixels written, or an RGB source whose format's elements are
// narrower than the pixels read there (whatever the format's name).
//
// The planar and semiplanar "RGB888" targets read R, G, B from bytes 0, 1, 2 whatever the source's
// format ("BGR888" reads as "RGB888" there); the interleaved targets follow the source's channel map.
// Their _withRect forms round x0 down to even, and x1 too unless it is the destination's width, write
// the rounded rectangle back to the caller, and convert it in place. The interleaved 4:2:2 forms with
// an explicit rectangle write its crop as packed groups from the start of the destination plane, one
// row after the other; without one (NULL) they convert the whole image in place.

#include "common/status.h"
#include "kit/image/image.h"

extern "C" {

praxon::KitStatus qrv_istab4_ImageRgb888_toYuv422Planar(qrv_istab4_Image* dst, const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageRgb888_toYuv422Planar_withRect(qrv_istab4_Image* dst,
                                                                 const qrv_istab4_Image* src,
                                                                 qrv_istab4_Rect* rect);
praxon::KitStatus qrv_istab4_ImageRgb888_toYuv422Semiplanar(qrv_istab4_Image* dst,
                                                            const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageRgb888_toYuv422Semiplanar_withRect(qrv_istab4_Image* dst,
                                                                     const qrv_istab4_Image* src,
                                                                     qrv_istab4_Rect* rect);
praxon::KitStatus qrv_istab4_ImageRgb888_toYvu422Semiplanar(qrv_istab4_Image* dst,
                                                            const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageRgb888_toYvu422Semiplanar_withRect(qrv_istab4_Image* dst,
                                                                     const qrv_istab4_Image* src,
                                                                     qrv_istab4_Rect* rect);
praxon::KitStatus qrv_istab4_ImageRgb888_toYuv420Planar(qrv_istab4_Image* dst, const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageRgb888_toYuv420Planar_withRect(qrv_istab4_Image* dst,
                                                                 const qrv_istab4_Image* src,
                                                                 qrv_istab4_Rect* rect);
praxon::KitStatus qrv_istab4_ImageRgb888_toYuv420Semiplanar(qrv_istab4_Image* dst,
                                                            const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageRgb888_toYuv420Semiplanar_withRect(qrv_istab4_Image* dst,
                                                                     const qrv_istab4_Image* src,
                                                                     qrv_istab4_Rect* rect);
praxon::KitStatus qrv_istab4_ImageRgb888_toYvu420Semiplanar(qrv_istab4_Image* dst,
                                                            const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageRgb888_toYvu420Semiplanar_withRect(qrv_istab4_Image* dst,
                                                                     const qrv_istab4_Image* src,
                                                                     qrv_istab4_Rect* rect);
praxon::KitStatus qrv_istab4_ImageRgb888_toYuv422Interleaved(qrv_istab4_Image* dst,
                                                             const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageRgb888_toYuv422Interleaved_withRect(qrv_istab4_Image* dst,
                                                                      const qrv_istab4_Image* src,
                                                                      const qrv_istab4_Rect* rect);
praxon::KitStatus qrv_istab4_ImageRgb888_toYuv444Interleaved(qrv_istab4_Image* dst,
                                                             const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageRgb888_toYuv444Planar(qrv_istab4_Image* dst, const qrv_istab4_Image* src);

praxon::KitStatus qrv_istab4_ImageUint8888_toYuv422Interleaved(qrv_istab4_Image* dst,
                                                               const qrv_istab4_Image* src,
                                                               const qrv_istab4_Rect* rect);
praxon::KitStatus qrv_istab4_ImageUint8888_toYuv422Planar(qrv_istab4_Image* dst, const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageUint8888_toYuv422Semiplanar(qrv_istab4_Image* dst,
                                                              const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageUint8888_toYvu422Semiplanar(qrv_istab4_Image* dst,
                                                              const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageUint8888_toYuv420Planar(qrv_istab4_Image* dst, const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageUint8888_toYuv420Semiplanar(qrv_istab4_Image* dst,
                                                              const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageUint8888_toYvu420Semiplanar(qrv_istab4_Image* dst,
                                                              const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageUint8888_toYuv444Interleaved(qrv_istab4_Image* dst,
                                                               const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageUint8888_toYuv444Planar(qrv_istab4_Image* dst, const qrv_istab4_Image* src);

// Without a rectangle: the whole source, its width rounded down to even, and for an odd width a copy
// of each row's last group after it (one group for a one-pixel row: that pixel's own).
praxon::KitStatus qrv_istab4_ImageRgb565_toYuv422Interleaved(qrv_istab4_Image* dst,
                                                             const qrv_istab4_Image* src,
                                                             const qrv_istab4_Rect* rect);

}  // extern "C"
