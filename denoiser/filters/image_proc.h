#pragma once
// The spatial kit's image-filter context and its thresholded sharpening.
//
// Filters take the context, then the destination, then the source; they work on plane 0 and may be
// called in place. They cut the destination into bands of rows (one per started worker of the
// context's pool, one without a pool) and filter in two passes: pass 1 row-filters, into each band's
// buffer, the rows around the band that other bands will overwrite; pass 2 walks the band with a
// rolling window of row-filtered rows. No task reads a row that any task has written.

#include <cstdint>

#include "common/status.h"
#include "denoiser/image/image.h"

extern "C" {

struct qrv_nr_ParallelExecutor;

struct qrv_nr_ImageProc {
  qrv_nr_Environment* env;            // band buffers and task blocks
  qrv_nr_ParallelExecutor* executor;  // may be NULL: one band on the calling thread
};

praxon::KitStatus qrv_nr_construct_ImageProc(qrv_nr_ImageProc* ctx, qrv_nr_Environment* env);
praxon::KitStatus qrv_nr_destruct_ImageProc(qrv_nr_ImageProc* ctx);
praxon::KitStatus qrv_nr_ImageProc_init(qrv_nr_ImageProc* ctx);
praxon::KitStatus qrv_nr_ImageProc_setParallelExecutor(qrv_nr_ImageProc* ctx,
                                                       qrv_nr_ParallelExecutor* executor);
// Work-buffer bytes that the filters need for a frame: 1056256 + the rank filters' copy (one image of
// the format, plus 32) + max(width, 2880) / 2 x max(height, 2160) / 2; 0 when that does not fit.
uint32_t qrv_nr_ImageProc_getBufferSize(int32_t width, int32_t height, int32_t format);

// n odd taps (3, 5 or 7) of a Gaussian of sigma in Q15, summing to exactly 32768. STATUS_BAD_ARGUMENT
// for another n, or for a sigma so small (below about 0.2123) that the centre tap would be 32768, which
// the filters' signed 16-bit arithmetic cannot hold.
praxon::KitStatus qrv_nr_ImageProc_makeGaussianKernelQ15(int16_t* taps, const int32_t* n, double sigma);
// One row of width >= 7 bytes into width values in 1/32 grey level, with the 7-tap kernel whose centre
// tap `centre` points at; the end pixels are replicated.
void qrv_nr_ImageProc_convolveRow7_uint8(int16_t* out, const uint8_t* in, int32_t width,
                                         const int16_t* centre);

// Moves each luma pixel from a blur of sigma1 towards (and past, for amounts above 1) a blur of sigma2,
// where the blurs differ by more than `threshold` (in 1/32 grey level): g1 + amount x (g2 - g1).
// dst and src have the same size and format. STATUS_OK with the image unchanged for the interleaved
// 4:2:2 formats (15 to 22); STATUS_UNSUPPORTED for formats outside 15 to 28, STATUS_BAD_ARGUMENT for a
// sigma too small, an amount outside 0 to 12, a missing plane or images under 7 x 1 or of different
// sizes, STATUS_NO_MEMORY; all before anything is written. The statuses of the pool otherwise.
praxon::KitStatus qrv_nr_ImageProc_filterAdaSharp7x7_uint8(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                                           const qrv_nr_Image* src, double sigma1,
                                                           double sigma2, double amount, int32_t threshold);
// The same on plane 0 whatever the format (0 to 62).
praxon::KitStatus qrv_nr_ImageProc_filterAdaSharp7x7_uint8Ycyc(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                                               const qrv_nr_Image* src, double sigma1,
                                                               double sigma2, double amount,
                                                               int32_t threshold);

// One band of the sharpening, as the pool runs it.
struct qrv_nr_ImageProc_AdaSharpBand {
  qrv_nr_Image* dst;
  const qrv_nr_Image* src;
  int16_t* bufferA;  // ten rows filtered with kernel 1
  int16_t* bufferB;  // ten rows filtered with kernel 2
  const int16_t* kernel1;
  const int16_t* kernel2;
  int32_t weightQ8;  // 256 = 1.0
  int32_t y0, y1;
  int32_t threshold;
};
praxon::KitStatus qrv_nr_ImageProc_filterAdaSharp7x7_uint8_saveBandRows(void* band);
praxon::KitStatus qrv_nr_ImageProc_filterAdaSharp7x7_uint8_band(void* band);

}  // extern "C"
