#pragma once
// Separable Gaussian blurs of plane 0: 3 x 3, 5 x 5 and 7 x 7 on 16-bit samples (0 to 16383) and 7 x 7
// on bytes, on the band scheme of the filter context, in place or not. Rows and columns at the edges
// replicate the edge samples. Inside whole groups of eight the passes sum truncated pair terms in 16
// bits, elsewhere they use the exact sum; so the 16-bit blurs lower a flat area by up to r + 1 per
// pass where the groups fall.

#include <cstdint>

#include "denoiser/filters/image_proc.h"

extern "C" {

// STATUS_BAD_ARGUMENT for a sigma too small, a missing plane, images of different sizes or rows
// narrower than the kernel; STATUS_NO_MEMORY; the statuses of the pool otherwise. Nothing is written
// before these checks pass.
praxon::KitStatus qrv_nr_ImageProc_filterGaussianBlur3x3_uint16(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                                                const qrv_nr_Image* src, double sigma);
praxon::KitStatus qrv_nr_ImageProc_filterGaussianBlur5x5_uint16(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                                                const qrv_nr_Image* src, double sigma);
praxon::KitStatus qrv_nr_ImageProc_filterGaussianBlur7x7_uint16(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                                                const qrv_nr_Image* src, double sigma);
praxon::KitStatus qrv_nr_ImageProc_filterGaussianBlur7x7_uint8(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                                               const qrv_nr_Image* src, double sigma);

// Row passes of 16-bit samples, the kernel given by its centre tap; rows at least as wide as the kernel.
void qrv_nr_ImageProc_convolveRow3_uint16(int16_t* out, const int16_t* in, int32_t width,
                                          const int16_t* centre);
void qrv_nr_ImageProc_convolveRow5_uint16(int16_t* out, const int16_t* in, int32_t width,
                                          const int16_t* centre);
void qrv_nr_ImageProc_convolveRow7_uint16(int16_t* out, const int16_t* in, int32_t width,
                                          const int16_t* centre);

struct qrv_nr_ImageProc_GaussianBand {
  qrv_nr_Image* dst;
  const qrv_nr_Image* src;
  int16_t* buffer;
  const int16_t* kernel;  // n taps; the passes use the centre
  int32_t y0, y1;
};

praxon::KitStatus qrv_nr_ImageProc_filterGaussianBlur3x3_uint16_saveBandRows(void* band);
praxon::KitStatus qrv_nr_ImageProc_filterGaussianBlur3x3_uint16_band(void* band);
praxon::KitStatus qrv_nr_ImageProc_filterGaussianBlur5x5_uint16_saveBandRows(void* band);
praxon::KitStatus qrv_nr_ImageProc_filterGaussianBlur5x5_uint16_band(void* band);
praxon::KitStatus qrv_nr_ImageProc_filterGaussianBlur7x7_uint16_saveBandRows(void* band);
praxon::KitStatus qrv_nr_ImageProc_filterGaussianBlur7x7_uint16_band(void* band);
praxon::KitStatus qrv_nr_ImageProc_filterGaussianBlur7x7_uint8_saveBandRows(void* band);
praxon::KitStatus qrv_nr_ImageProc_filterGaussianBlur7x7_uint8_band(void* band);

}  // extern "C"
