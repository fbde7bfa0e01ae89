#pragma once
// The multi-frame engine's own image functions: projective warps and the weighted accumulation of
// warped frames, 2:1 and 4:1 box shrinks, tone curves and lookup tables, the blur score, adaptive
// sharpening, and the update of an image toward another.
//
// Each takes the executor or the scheduler first, then the Env where it allocates, then destination and
// source images and their settings. Band tasks get their own copy of a small band record; every block
// taken from the arena is given back before the operation returns, and nothing returns while a task
// that uses the caller's records may still run. Scheduler kernels follow the one kernel protocol of the
// engine (kit/runtime/kernel_protocol.h).
//
// Warps read a motion as a map from destination pixel coordinates to source coordinates, pixel centres
// at integers; source positions are signed Q15 (32768 = one pixel, for chroma one pair and one chroma
// row). Weight maps are bytes in 1/128: 128 keeps the destination's own value.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"
#include "kit/motion/mvec.h"
#include "kit/runtime/env.h"
#include "kit/runtime/executor.h"
#include "kit/runtime/pel.h"

extern "C" {

// ---- Records ---------------------------------------------------------------------------------------

struct qrv_istab4_RenderPelArgs {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  const qrv_istab4_Mvec8Real* motion;
};

struct qrv_istab4_RenderAccumPelArgs {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  const qrv_istab4_Mvec8Real* motion;
  const qrv_istab4_Image* weights;  // the weight map stretched to the output's width
};

struct qrv_istab4_MapexpandPelArgs {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  int32_t dstWidth;
  int32_t srcWidth;
  int32_t step;       // Q15 source pixels per output pixel
  int32_t fastCount;  // outputs from a group start below it come in groups of eight
  int32_t start;      // Q15 source position of output pixel 0
};

struct qrv_istab4_AccumBandJob {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  int32_t a;  // passed through, not read
  int32_t b;
  const qrv_istab4_Mvec8Real* motion;
  int32_t firstRow;
  int32_t endRow;  // exclusive
};

struct qrv_istab4_ShrinkRowsJob {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  int32_t firstRow;
  int32_t endRow;  // exclusive
};

struct qrv_istab4_ShrinkPelArgs {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
};

struct qrv_istab4_ImageStab4GammaCurve {
  double gain;
  double exponent;
  double inputOffset;
  double outputOffset;
};

struct qrv_istab4_ImageStab4GammaJob {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  int32_t zero;
  int32_t y0;
  int32_t width;         // not read by the band functions
  int32_t y1;            // exclusive
  const uint8_t* curve;  // 33 entries: the curve at the levels 0, 8, ... 256
  const uint8_t* tableR;
  const uint8_t* tableG;
  const uint8_t* tableB;
  int32_t unused;
};

struct qrv_istab4_TableArgs {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  const uint8_t* lut;  // 256 entries
};

struct qrv_istab4_ImageStab4ImageFunc_EvalBlurArgs {
  const qrv_istab4_Image* image;
  int16_t* buffer1;  // 10 row-filtered rows of the image's width, kernel 1
  int16_t* buffer2;
  const int16_t* kernel1;  // 8 Q15 taps, tap 3 the centre
  const int16_t* kernel2;
  int32_t* partial;
  int32_t y0;
  int32_t y1;
};

struct qrv_istab4_ImageStab4ImageFunc_AdaSharpArgs {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  const qrv_istab4_Image* map;  // NULL: one amount everywhere
  int16_t* bufferA;
  int16_t* bufferB;
  const int16_t* kernelA;
  const int16_t* kernelB;
  int32_t amount;  // Q8
  int32_t y0;
  int32_t y1;
};

struct qrv_istab4_ImageStab4ImageFunc_UpdateImageArgs {
  qrv_istab4_Image* img;
  const qrv_istab4_Image* other;
  const qrv_istab4_Image* weights;
  uint8_t* rowA;  // stretched weight rows of the upper and lower map row
  uint8_t* rowB;
  int32_t y0;
  int32_t y1;
};

struct qrv_istab4_ImageStab4ImageFunc_UpdateImageMapArgs {
  qrv_istab4_Image* img;
  const qrv_istab4_Image* other;
  const qrv_istab4_Image* weights;
  const qrv_istab4_Image* map;
  int32_t y0;
  int32_t y1;
  uint8_t* rowA;
  uint8_t* rowB;
  uint8_t* mapA;  // stretched offset-map rows
  uint8_t* mapB;
};

static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_AccumBandJob) == 28, "seven words on the target");
static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_ShrinkRowsJob) == 16, "four words on the target");
static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_ImageStab4GammaJob) == 44,
              "eleven words on the target");
static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_ImageStab4ImageFunc_EvalBlurArgs) == 32, "eight words");
static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_ImageStab4ImageFunc_AdaSharpArgs) == 40, "ten words");
static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_ImageStab4ImageFunc_UpdateImageArgs) == 28,
              "seven words");
static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_ImageStab4ImageFunc_UpdateImageMapArgs) == 40,
              "ten words");

// ---- Warps and accumulation ------------------------------------------------------------------------

// dst = src warped through the motion, bilinear, two destination rows per work item. "UINT8" or the
// 4:2:0 semiplanar formats (both images of one format); luma 0 and chroma 128 where the source does not
// reach. env is not used. The status of the run.
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_render(qrv_istab4_Pel* pel, qrv_istab4_Env* env,
                                                        qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                                                        const qrv_istab4_Mvec8Real* motion);
// The same warp in bands of 256 rows on the executor (NULL: on the calling thread); a and b are not read.
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_accumWithLuminanceCorrection(
    qrv_istab4_ParallelExecutor* executor, qrv_istab4_Env* env, qrv_istab4_Image* dst,
    const qrv_istab4_Image* src, int32_t a, int32_t b, const qrv_istab4_Mvec8Real* motion);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_accumBand(const qrv_istab4_AccumBandJob* job);
// Row pairs (y, y + 1) for y = rect.y0, y0 + 2, ... below rect.y1, over the full width; 0, or
// STATUS_BAD_ARGUMENT, nothing written, for a dst without the planes written (the chroma pairs of the
// semiplanar form; render and the banded warp ask the same of dst's own format).
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_renderRowsUint8(qrv_istab4_Image* dst,
                                                                 const qrv_istab4_Rect* rect,
                                                                 const qrv_istab4_Image* src,
                                                                 const qrv_istab4_Mvec8Real* motion);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_renderRowsSemiplanar(qrv_istab4_Image* dst,
                                                                      const qrv_istab4_Rect* rect,
                                                                      const qrv_istab4_Image* src,
                                                                      const qrv_istab4_Mvec8Real* motion);

// Run samplers: n samples from (x, y) by steps (sx, sy), Q15. sampleRunBilinear bounds them by src's size
// (0 outside); the inside one reads plane and pitch (a descriptor's plane-0 fields) without any test,
// for runs whose 16-byte windows all lie inside; the chroma one writes ceil(n / 2) pairs from the
// "UINT88" view (128 outside).
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_sampleRunBilinear(uint8_t* out, int32_t n,
                                                                   const qrv_istab4_Image* src, int32_t x,
                                                                   int32_t y, int32_t sx, int32_t sy);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_sampleRunBilinearInside(uint8_t* out, int32_t n,
                                                                         uint8_t* const* plane,
                                                                         const int32_t* pitch, int32_t x,
                                                                         int32_t y, int32_t sx, int32_t sy);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_sampleRunBilinearUV(uint8_t* out, int32_t n,
                                                                     const qrv_istab4_Image* view, int32_t x,
                                                                     int32_t y, int32_t sx, int32_t sy);

// The 4:2:0 output dst (updated in place) blended with the frame src warped through the motion; the
// weight map (values 0 to 128, smaller than the output) gives the share of the output kept, stretched
// to the output's width once and interpolated between rows. STATUS_NO_MEMORY for the stretched map;
// STATUS_BAD_ARGUMENT for an output without a chroma plane, and at the rows function also for a map
// narrower than the output.
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_renderAccum(qrv_istab4_Pel* pel, qrv_istab4_Env* env,
                                                             qrv_istab4_Image* dst,
                                                             const qrv_istab4_Image* src,
                                                             const qrv_istab4_Mvec8Real* motion,
                                                             const qrv_istab4_Image* weights);
// Blends of one run (A and B the run's bytes of the two stretched map rows, fm the weight of B in
// 1/128): luma with edge tests, luma known inside, chroma pairs of an n-byte run; 0.
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_renderAccumRunY(uint8_t* out, int32_t n,
                                                                 const qrv_istab4_Image* src,
                                                                 const uint8_t* A, const uint8_t* B,
                                                                 int32_t fm, int32_t x, int32_t y, int32_t sx,
                                                                 int32_t sy);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_renderAccumRunYInside(uint8_t* out, int32_t n,
                                                                       const qrv_istab4_Image* src,
                                                                       const uint8_t* A, const uint8_t* B,
                                                                       int32_t fm, int32_t x, int32_t y,
                                                                       int32_t sx, int32_t sy);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_renderAccumRunUV(uint8_t* out, int32_t n,
                                                                  const qrv_istab4_Image* view,
                                                                  const uint8_t* A, const uint8_t* B,
                                                                  int32_t fm, int32_t x, int32_t y,
                                                                  int32_t sx, int32_t sy);
// Rows first .. end - 1 in pairs, with the stretched map; 0.
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_renderAccumRows(
    qrv_istab4_Image* dst, const int32_t* firstRow, const int32_t* endRow, const qrv_istab4_Image* src,
    const qrv_istab4_Mvec8Real* motion, const qrv_istab4_Image* weights);

// ---- Shrinks ---------------------------------------------------------------------------------------

// dst = src shrunk by 2 or 4 in both directions, luma and chroma, rounded box means, in bands on the
// executor. Sources other than the 4:2:0 semiplanar formats: 0, nothing written. A source with fewer
// than 2 (4) times the destination's columns or rows, or images without the planes written (the chroma
// unless shrink2 goes into a "UINT8" dst) or read: STATUS_BAD_ARGUMENT, nothing written. Otherwise
// shrink2 reports no failure; shrink4 the first refused fork (after the bands forked before it ended)
// or the join's.
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_shrink2(qrv_istab4_ParallelExecutor* executor,
                                                         qrv_istab4_Image* dst, const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_shrink4(qrv_istab4_ParallelExecutor* executor,
                                                         qrv_istab4_Image* dst, const qrv_istab4_Image* src);
// The 2:1 shrink, two destination rows per work item; any source format with the planes read, the same
// size and plane rules. The status of the run.
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_shrink2_PEL(qrv_istab4_Pel* pel, qrv_istab4_Image* dst,
                                                             const qrv_istab4_Image* src);
// Destination rows firstRow .. endRow - 1; 0, or STATUS_BAD_ARGUMENT for images refused as above.
// shrink2Rows writes the luma alone into a "UINT8" dst.
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_shrink2Rows(const qrv_istab4_ShrinkRowsJob* job);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_shrink4Rows(const qrv_istab4_ShrinkRowsJob* job);

// ---- Tone curves and lookup tables -----------------------------------------------------------------

// The curve c[0] (gain), c[1] (exponent), c[2] (offset in levels) on R, G and B of a 4:2:0 semiplanar
// frame, sampled at 33 levels and interpolated. STATUS_BAD_ARGUMENT for other formats, a destination
// without a chroma plane and a source with fewer columns or rows than the destination, nothing written.
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_gamma(qrv_istab4_ParallelExecutor* executor,
                                                       qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                                                       const double* c);
// A 256-entry table per channel from its curve, on "YVU420_SEMIPLANAR" frames; STATUS_UNSUPPORTED for
// "YUV420_SEMIPLANAR", STATUS_BAD_ARGUMENT for other formats and sources smaller than the destination.
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_gammaRGB(qrv_istab4_ParallelExecutor* executor,
                                                          qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                                                          const qrv_istab4_ImageStab4GammaCurve* curveR,
                                                          const qrv_istab4_ImageStab4GammaCurve* curveG,
                                                          const qrv_istab4_ImageStab4GammaCurve* curveB);
// dst plane 0 = lut[src plane 0], one row per work item. The status of the run; STATUS_BAD_ARGUMENT,
// nothing written, for a missing argument or a source smaller than the destination.
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_table(qrv_istab4_Pel* pel, qrv_istab4_Image* dst,
                                                       const qrv_istab4_Image* src, const uint8_t* lut);

// ---- Blur score and sharpening ---------------------------------------------------------------------

// *score = the sum over plane 0 of |G1 - G2|, G1 and G2 the 7 x 7 Gaussians of sigma1 and sigma2, in
// 1/32 grey level. reserved is not read. STATUS_BAD_ARGUMENT for images narrower than 7.
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_evalBlur(qrv_istab4_ParallelExecutor* executor,
                                                          qrv_istab4_Env* env, int32_t* score,
                                                          const qrv_istab4_Image* image, int32_t reserved,
                                                          double sigma1, double sigma2);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_evalBlurBandPass1(
    qrv_istab4_ImageStab4ImageFunc_EvalBlurArgs* args);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_evalBlurBandPass2(
    qrv_istab4_ImageStab4ImageFunc_EvalBlurArgs* args);
// dst[x] = the 7-tap row filter of src (edges repeated), 5 fraction bits. STATUS_BAD_ARGUMENT below 7.
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_filter7TapRows(int16_t* dst, const uint8_t* src, int32_t n,
                                                                const int16_t* centre);

// Unsharp masking of plane 0 with two 7 x 7 Gaussians; amount in Q8. Without a map the detail is
// added to the lightly smoothed copy, with one it is scaled by the map byte / 128 and added to the
// source. dst may be src. STATUS_BAD_ARGUMENT, nothing written, unless dst has src's width and at least
// its rows and a map at least src's size, all of them read or written as bytes; the band functions
// refuse the same (the mapped pass also a record without its map).
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_adaSharp7x7_uint8(qrv_istab4_ParallelExecutor* executor,
                                                                   qrv_istab4_Env* env, qrv_istab4_Image* dst,
                                                                   const qrv_istab4_Image* src, double sigmaA,
                                                                   double sigmaB, double amount);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_adaSharp7x7_uint8_withmap(
    qrv_istab4_ParallelExecutor* executor, qrv_istab4_Env* env, qrv_istab4_Image* dst,
    const qrv_istab4_Image* src, const qrv_istab4_Image* map, double sigmaA, double sigmaB, double amount);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_adaSharpBandPass1(
    qrv_istab4_ImageStab4ImageFunc_AdaSharpArgs* args);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_adaSharpBandPass2(
    qrv_istab4_ImageStab4ImageFunc_AdaSharpArgs* args);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_adaSharpBandPass2WithMap(
    qrv_istab4_ImageStab4ImageFunc_AdaSharpArgs* args);

// ---- Image update and deconvolution ----------------------------------------------------------------

// img blended in place toward other (same size; "UINT8" or 4:2:0 semiplanar): the weight image, smaller,
// stretched bilinearly, gives the share of img kept in 1/128; the optional offset map (same size as the
// weights) shifts other's luma by its value - 128. Rows in even bands; an odd last row is left alone.
// STATUS_BAD_ARGUMENT, nothing written, for an other with fewer columns than img or fewer rows than
// those blended, a map with fewer rows than the weights, or images without the planes blended (a
// chroma plane in both unless img is "UINT8"); the band functions refuse the same.
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_updateImage(qrv_istab4_ParallelExecutor* executor,
                                                             qrv_istab4_Env* env, qrv_istab4_Image* img,
                                                             const qrv_istab4_Image* other,
                                                             const qrv_istab4_Image* weights,
                                                             const qrv_istab4_Image* map);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_updateImageBand(
    qrv_istab4_ImageStab4ImageFunc_UpdateImageArgs* args);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_updateImageBandWithMap(
    qrv_istab4_ImageStab4ImageFunc_UpdateImageMapArgs* args);
// Reserves ten 32-row "UINT16" images of image B's width, gives them back and changes nothing: 0, or
// the first failing reservation's status.
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_deconv_withmap(qrv_istab4_ParallelExecutor* executor,
                                                                qrv_istab4_Env* env, qrv_istab4_Image* imageA,
                                                                qrv_istab4_Image* imageB, int32_t a,
                                                                int32_t b, double sigma1, double sigma2);

// ---- Kernels ---------------------------------------------------------------------------------------

#define PRAXON_IMAGEFUNC_KERNEL(name)                                                                        \
  praxon::KitStatus name(const qrv_istab4_PelContext* context, void* argument, int32_t* cursor, int32_t end, \
                         uint32_t cpuMask, int32_t* pinned)
PRAXON_IMAGEFUNC_KERNEL(qrv_istab4_ImageStab4ImageFunc_tableKernel);
PRAXON_IMAGEFUNC_KERNEL(qrv_istab4_ImageStab4ImageFunc_shrink2Kernel);
PRAXON_IMAGEFUNC_KERNEL(qrv_istab4_ImageStab4ImageFunc_renderKernel);
PRAXON_IMAGEFUNC_KERNEL(qrv_istab4_ImageStab4ImageFunc_mapexpandKernel);
PRAXON_IMAGEFUNC_KERNEL(qrv_istab4_ImageStab4ImageFunc_renderAccumKernel);
#undef PRAXON_IMAGEFUNC_KERNEL

}  // extern "C"

namespace praxon {

// Whether the blur score takes an image of width x height: 7 columns and a row at least.
bool blurScoreTakes(int32_t width, int32_t height);

// Every row of the "UINT8" src stretched to the width of dst (which has src's height), one row per work
// item. The status of the run.
KitStatus mapexpand(qrv_istab4_Pel* pel, qrv_istab4_Image* dst, const qrv_istab4_Image* src);

// The band functions of the tone curves, per row pair of [y0, y1); 0, or STATUS_BAD_ARGUMENT for the
// images their entries refuse.
KitStatus dogamma_yuv420sp(qrv_istab4_ImageStab4GammaJob* job);
KitStatus dogamma_yvu420sp(qrv_istab4_ImageStab4GammaJob* job);
KitStatus dogamma_yvu420sp_rgb(qrv_istab4_ImageStab4GammaJob* job);

}  // namespace praxon
