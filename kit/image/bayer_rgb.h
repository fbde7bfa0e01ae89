#pragma once
// Between Bayer mosaics and RGB: demosaicing by bilinear interpolation (borders by reflection), with
// black levels, gains and a colour matrix for the 10-bit, 12-bit and 16-bit groups; and the sampling
// of RGB pictures into a mosaic. Destinations are re-initialised in their own Env; their failure to
// get a buffer (or the demosaicing's tables) gives STATUS_NO_MEMORY with no pixel written.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"

extern "C" {

// Q15 means 32768 = 1.0.
struct qrv_istab4_ImageBayer16ConvParam {
  int32_t black[3];   // of red, green, blue, in raw sample units times 32768; default 0
  int32_t gain[3];    // of red, green, blue, Q15; default 32768
  int32_t unused[3];  // Q15, not read; default 32768
  int32_t matrix[9];  // 3 x 3 colour matrix, row-major, Q15: row i gives output R, G or B; default identity
};
static_assert(sizeof(qrv_istab4_ImageBayer16ConvParam) == 72, "eighteen 32-bit words");

// Writes the defaults; STATUS_BAD_ARGUMENT for NULL.
praxon::KitStatus qrv_istab4_ImageBayer16ConvParam_init(qrv_istab4_ImageBayer16ConvParam* parameters);

// A 10-bit, 12-bit unpacked or 16-bit mosaic to an "RGB888" image of its size. Each raw estimate goes
// through a table of its colour (black subtracted, gain applied, to a 10-bit scale; samples beyond the
// format's range read as its largest value), then through the matrix, to 8 bits. NULL parameters: the
// defaults, under which 10-bit data gives raw >> 2. STATUS_BAD_ARGUMENT for another source group, a
// source under 2 x 2, NULL images or rows too short.
praxon::KitStatus qrv_istab4_ImageBayer16_toRgb888WithParam(
    qrv_istab4_Image* destination, const qrv_istab4_Image* source,
    const qrv_istab4_ImageBayer16ConvParam* parameters);
praxon::KitStatus qrv_istab4_ImageBayer16_toRgb888(qrv_istab4_Image* destination,
                                                   const qrv_istab4_Image* source);

// An 8-bit mosaic to "RGB888": the interpolations themselves, a green site its own sample. A
// destination of the source's size is used as it is and must be an "RGB888" image (else
// STATUS_BAD_ARGUMENT); any other is re-initialised.
praxon::KitStatus qrv_istab4_ImageBayer8_toRgb888(qrv_istab4_Image* destination,
                                                  const qrv_istab4_Image* source);

// Mosaic sampling: the destination, re-initialised in its own format to the source's size rounded down
// to even, takes from each pixel the channel that its phase puts there. STATUS_BAD_ARGUMENT, nothing
// written, for a destination outside the accepted group.
// Three-byte source by its channel map; "BAYER8_*", the byte.
praxon::KitStatus qrv_istab4_ImageRgb888_toBayer8(qrv_istab4_Image* destination,
                                                  const qrv_istab4_Image* source);
// Three-byte source by its channel map; "BAYER16_*", the byte unscaled (0 to 255).
praxon::KitStatus qrv_istab4_ImageRgb888_toBayer16(qrv_istab4_Image* destination,
                                                   const qrv_istab4_Image* source);
// "RGB888" by bytes 0, 1, 2; "BAYER16_*", the byte << 8.
praxon::KitStatus qrv_istab4_Image_conv_Rgb888ToBayer16(qrv_istab4_Image* destination,
                                                        const qrv_istab4_Image* source);
// Interleaved 4:4:4 source, turned to RGB by the BT.601 transform first; "BAYER8_*".
praxon::KitStatus qrv_istab4_ImageYuv444Interleaved_toBayer8(qrv_istab4_Image* destination,
                                                             const qrv_istab4_Image* source);

}  // extern "C"
