#pragma once
// The 3 x 3 box average of an 8-bit luma plane, and the 3 x 3 maximum and minimum and 5 x 5 maximum of
// an 8-bit or float plane. Neighbours outside the image take the nearest edge value; every filter may
// work in place. Each filter takes the pairs of source and destination formats that it lists.

#include <cstdint>

#include "denoiser/filters/image_proc.h"

extern "C" {

// Pairs 26 -> 26, 28 -> 28 (luma only), 26 -> 56, 28 -> 56, 56 -> 56; STATUS_UNSUPPORTED otherwise.
// Each output is (3640 x S + 16384) >> 15 of the 3 x 3 sum S, 3640 / 32768 standing for a ninth.
praxon::KitStatus qrv_nr_ImageProc_filterAveraging3x3(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                                      const qrv_nr_Image* src);
// Pairs 26 -> 56, 28 -> 56, 56 -> 56 on bytes and 62 -> 62 on floats; STATUS_BAD_ARGUMENT otherwise.
// With a pool, bands read a work copy of the source, so the result does not depend on their number.
praxon::KitStatus qrv_nr_ImageProc_filterRankMax3x3(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                                    const qrv_nr_Image* src);
praxon::KitStatus qrv_nr_ImageProc_filterRankMin3x3(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                                    const qrv_nr_Image* src);
// The same pairs, always on the calling thread; other pairs are refused before any work.
praxon::KitStatus qrv_nr_ImageProc_filterRankMax5x5(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                                    const qrv_nr_Image* src);
// Heap bytes of the rank filters' work copy: one image of the format, plus 32.
int32_t qrv_nr_ImageProc_filterRank_getBufferSize(int32_t width, int32_t height, int32_t format);

// out[x] = p[x - 1] + p[x] + p[x + 1], the end pixels counted twice at their own end; width >= 2.
praxon::KitStatus qrv_nr_ImageProc_sum3Line(uint16_t* out, const uint8_t* in, int32_t width);

struct qrv_nr_ImageProc_Averaging3x3BandArgs {
  qrv_nr_Image* dst;
  const qrv_nr_Image* src;
  uint16_t* buffer;  // four rows of row sums
  int32_t y0, y1;
};
praxon::KitStatus qrv_nr_ImageProc_filterAveraging3x3_saveBandRows(void* band);
praxon::KitStatus qrv_nr_ImageProc_filterAveraging3x3_band(void* band);

struct qrv_nr_ImageProc_RankBandArgs {
  qrv_nr_Image* dst;
  int32_t x0, y0, x1, y1;  // inclusive
  void* ring;
  const qrv_nr_Image* copy;
};
praxon::KitStatus qrv_nr_ImageProc_filterRankMax3x3_band(void* band);
praxon::KitStatus qrv_nr_ImageProc_filterRankMin3x3_band(void* band);

}  // extern "C"
