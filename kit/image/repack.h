#pragma once
// Repacking between RGB and integer layouts without a colour transform. "RGB565" widens each field
// by shifting alone and narrows by truncation; 8 to 16 bits is b << 8, 16 to 8 bits the high byte.
// "RGB888" sources and targets hold R, G, B in bytes 0, 1, 2; four-byte ones follow their format's map
// ("BGRA8888"'s for a foreign source), written with alpha 255. Source and destination pixels share
// their position; rows go through both pitches.
//
// Every routine returns 0, or: STATUS_UNSUPPORTED, before anything is written, for a four-byte target
// of another format; STATUS_BAD_ARGUMENT for NULL images, a rectangle outside either image, or planes
// that are missing, whose rows are too short, or whose format's elements are narrower than the pixels
// read or written there (whatever the format's name). The _withRect forms convert the rectangle alone.

#include "common/status.h"
#include "kit/image/image.h"

extern "C" {

praxon::KitStatus qrv_istab4_ImageUint8_toUint16(qrv_istab4_Image* dst, const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageUint16_toUint8(qrv_istab4_Image* dst, const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageRgb888_toRgb161616(qrv_istab4_Image* dst, const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageRgb565_toRgb888(qrv_istab4_Image* dst, const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageRgb565_toUint8888(qrv_istab4_Image* dst, const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageRgb888_toRgb565(qrv_istab4_Image* dst, const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageRgb888_toRgb565_withRect(qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                                                           const qrv_istab4_Rect* rect);
praxon::KitStatus qrv_istab4_ImageRgb888_toUint8888(qrv_istab4_Image* dst, const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageRgb888_toUint8888_withRect(qrv_istab4_Image* dst,
                                                             const qrv_istab4_Image* src,
                                                             const qrv_istab4_Rect* rect);
praxon::KitStatus qrv_istab4_ImageUint8888_toRgb888(qrv_istab4_Image* dst, const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageUint8888_toRgb565(qrv_istab4_Image* dst, const qrv_istab4_Image* src);

}  // extern "C"
