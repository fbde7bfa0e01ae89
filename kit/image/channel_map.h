#pragma once
// Byte positions of the channels inside a pixel (or a pixel pair, for interleaved 4:2:2), read from the
// format table. Each answers STATUS_UNSUPPORTED for a format outside its group and then writes nothing,
// except getRgbIndex, which first sets its three outputs to 0. STATUS_BAD_ARGUMENT for NULL outputs.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"

extern "C" {

// Four-byte formats (3-14): positions of B, G, R and A.
praxon::KitStatus qrv_istab4_ImageUint8888_getUint8888Index(int32_t* b, int32_t* g, int32_t* r, int32_t* a,
                                                            int32_t format);
// Interleaved 4:2:2 (15-22): positions of the left and right luma, U and V inside the four-byte group.
praxon::KitStatus qrv_istab4_ImageYuv422Interleaved_getYuvIndex(int32_t* y0, int32_t* y1, int32_t* u,
                                                                int32_t* v, int32_t format);
// Interleaved 4:4:4 (29-34): positions of Y, U and V.
praxon::KitStatus qrv_istab4_ImageYuv444Interleaved_getYuvIndex(int32_t* y, int32_t* u, int32_t* v,
                                                                int32_t format);
// Three-byte formats ("RGB888", "BGR888") of the image: positions of R, G and B; all 0 for others.
praxon::KitStatus qrv_istab4_ImageRgb888_getRgbIndex(const qrv_istab4_Image* image, int32_t* r, int32_t* g,
                                                     int32_t* b);

}  // extern "C"

namespace praxon {

// Channel positions as the per-format routines use them: preset, then overwritten by the map of the
// format when it has one (so that a foreign format reads as the preset order).
struct ChannelPositions {
  int32_t c[4];
};
ChannelPositions fourBytePositions(int32_t format);                  // B, G, R, A; preset "BGRA8888"
ChannelPositions yuv422Positions(int32_t format);                    // Y0, Y1, U, V; preset 0, 1, 2, 3
ChannelPositions yuv444Positions(int32_t format);                    // Y, U, V; preset 0, 1, 2
ChannelPositions threeBytePositions(const qrv_istab4_Image& image);  // R, G, B; 0, 0, 0 for foreign formats

}  // namespace praxon
