#pragma once
// Conversions from YUV layouts to "RGB888" and the four-byte formats, by the BT.601 transform of
// bt601.h: a pixel takes the chroma sample of its pair (and of its row pair, for 4:2:0), without
// interpolation. "RGB888" targets receive R, G, B in bytes 0, 1, 2 whatever their format code; four-byte
// targets their format's order with alpha 255. Rows are addressed through both images' pitches.
//
// Every routine returns 0, or: STATUS_UNSUPPORTED, before anything is written, for a format outside
// the group that it checks; STATUS_BAD_ARGUMENT for NULL images, a rectangle outside either image, or
// planes that are missing or whose rows are too short for the pixels touched, or an RGB image whose
// format's elements are narrower than the pixels touched there (whatever the format's name).
//
// The 4:2:0 _withRect forms round x0 and y0 down to even, and x1 (y1) too unless it is the
// destination's width (height), write the rounded rectangle back to the caller, and convert it in
// place; the plain forms convert the whole image.

#include "common/status.h"
#include "kit/image/image.h"

extern "C" {

praxon::KitStatus qrv_istab4_ImageYuv420Planar_toRgb888(qrv_istab4_Image* dst, const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageYuv420Planar_toRgb888_withRect(qrv_istab4_Image* dst,
                                                                 const qrv_istab4_Image* src,
                                                                 qrv_istab4_Rect* rect);
praxon::KitStatus qrv_istab4_ImageYuv420Semiplanar_toRgb888(qrv_istab4_Image* dst,
                                                            const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageYuv420Semiplanar_toRgb888_withRect(qrv_istab4_Image* dst,
                                                                     const qrv_istab4_Image* src,
                                                                     qrv_istab4_Rect* rect);
// Destination format outside the four-byte group: STATUS_UNSUPPORTED.
praxon::KitStatus qrv_istab4_ImageYuv420Planar_toUint8888(qrv_istab4_Image* dst, const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageYuv420Semiplanar_toUint8888(qrv_istab4_Image* dst,
                                                              const qrv_istab4_Image* src);
// Source format outside the interleaved 4:2:2 group (and, for the second, a destination outside the
// four-byte group): STATUS_UNSUPPORTED.
praxon::KitStatus qrv_istab4_ImageYuv422Interleaved_toRgb888(qrv_istab4_Image* dst,
                                                             const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageYuv422Interleaved_toUint8888(qrv_istab4_Image* dst,
                                                               const qrv_istab4_Image* src);

// Interleaved 4:4:4 resampled to the nearest pixel: the window (x0, y0, x1, y1) of a virtual W x H
// image over the whole source (W, H: the destination's width and height, or the window's where those
// are 0) goes to the destination from its top-left corner; NULL or the plain form: the whole virtual
// image, so that the destination shows all of the source. STATUS_UNSUPPORTED for a source outside the group;
// STATUS_FAILED for an empty W or H; STATUS_BAD_ARGUMENT for a window outside the virtual image or larger
// than the destination.
praxon::KitStatus qrv_istab4_ImageYuv444Interleaved_toRgb888(qrv_istab4_Image* dst,
                                                             const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageYuv444Interleaved_toRgb888_withRect(qrv_istab4_Image* dst,
                                                                      const qrv_istab4_Image* src,
                                                                      const qrv_istab4_Rect* rect);

}  // extern "C"
