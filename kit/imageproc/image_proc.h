#pragma once
// The image operations of the multi-frame kit: blurs, box filters, sharpening, rank filters, resizing
// and area shrinking, format conversion, arithmetic with images and scalars, shifts, blending, fills
// and size helpers.
//
// Every operation takes the context first, then the destination, then the source or sources, then
// scalars, and returns a KitStatus. The caller initialises the destination at its final size and
// format; no operation re-initialises, allocates or frees a caller's image. Rows are addressed through
// each plane's pitch everywhere. Work is cut into bands of rows forked on the context's executor (none:
// every band runs on the calling thread); whatever an operation takes from the arena it gives back
// before it returns; an arena that cannot supply it gives STATUS_NO_MEMORY (an operation of several
// steps, luma then chroma for instance, may have finished the earlier ones).
// Failed forks and joins are reported (ORed into the result) and end the operation after the join.
// Operations choose their path by the key destination format x 256 + source format.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"
#include "kit/runtime/env.h"
#include "kit/runtime/executor.h"

extern "C" {

struct qrv_istab4_ImageProc {
  qrv_istab4_Env* arena;                  // temporaries, band buffers
  qrv_istab4_ParallelExecutor* executor;  // may be NULL
};

// ---- Context -------------------------------------------------------------------------------------

// {env, no executor}; 0.
praxon::KitStatus qrv_istab4_construct_ImageProc(qrv_istab4_ImageProc* ctx, qrv_istab4_Env* env);
// Forgets the executor, keeps the arena; 0.
praxon::KitStatus qrv_istab4_destruct_ImageProc(qrv_istab4_ImageProc* ctx);
praxon::KitStatus qrv_istab4_ImageProc_setParallelExecutor(qrv_istab4_ImageProc* ctx,
                                                           qrv_istab4_ParallelExecutor* executor);
praxon::KitStatus qrv_istab4_ImageProc_init(qrv_istab4_ImageProc* ctx);
// An estimate of the work memory of the library for images of that size: the larger of a rank filter's
// copy and 4 h (w + 10), plus a half frame of at least 1440 x 1080 and 1056256 bytes.
uint32_t qrv_istab4_ImageProc_getBufferSize(int32_t width, int32_t height, int32_t format);

// ---- Row stretch and Gaussian kernel ---------------------------------------------------------------

// Row `row` of plane 0 of `image` (width W) sampled at the Q15 positions start + i step, i < n: left of
// the row repeats its first pixel, at or beyond (W - 1) 32768 its last. Enlarging (W <= n), outputs
// from a group start below nvec come in groups of eight with 1/128 weights; the others are
// interpolated in 1/32768. Callers pass step = W 32768 / n, start = (W - n) 32768 / (2 n) and
// nvec = n - 262144 / step, which centre the pixels. 0.
praxon::KitStatus qrv_istab4_ImageProc_resizerLineUint8(uint8_t* out, int32_t n, int32_t nvec,
                                                        const qrv_istab4_Image* image, int32_t row,
                                                        int32_t step, int32_t start);
// *count (odd, 1 to 7) Q15 taps of a Gaussian of |sigma| summing to 32768 modulo 65536; the centre tap
// takes the rounding of all. A sigma that leaves no width (0, or NaN) gives the single tap 0x8000,
// which the filters read as 32768. 0; STATUS_BAD_ARGUMENT for NULL or a count outside 1 to 7.
praxon::KitStatus qrv_istab4_ImageProc_makeGaussianKernelQ15(int16_t* taps, const int32_t* count,
                                                             double sigma);

// ---- Gaussian blurs --------------------------------------------------------------------------------

// Separable 7 x 7 Gaussians of an 8-bit plane ("UINT8", or plane 0 of any image), of interleaved
// two-channel bytes ("UINT88"), and 7, 5 and 3-tap ones of 16-bit samples (0 to 16383). dst may be src.
praxon::KitStatus qrv_istab4_ImageProc_filterGaussianBlur7x7_uint8(qrv_istab4_ImageProc* ctx,
                                                                   qrv_istab4_Image* dst,
                                                                   const qrv_istab4_Image* src, double sigma);
praxon::KitStatus qrv_istab4_ImageProc_filterGaussianBlur7x7_uint88(qrv_istab4_ImageProc* ctx,
                                                                    qrv_istab4_Image* dst,
                                                                    const qrv_istab4_Image* src,
                                                                    double sigma);
praxon::KitStatus qrv_istab4_ImageProc_filterGaussianBlur7x7_uint16(qrv_istab4_ImageProc* ctx,
                                                                    qrv_istab4_Image* dst,
                                                                    const qrv_istab4_Image* src,
                                                                    double sigma);
praxon::KitStatus qrv_istab4_ImageProc_filterGaussianBlur5x5_uint16(qrv_istab4_ImageProc* ctx,
                                                                    qrv_istab4_Image* dst,
                                                                    const qrv_istab4_Image* src,
                                                                    double sigma);
praxon::KitStatus qrv_istab4_ImageProc_filterGaussianBlur3x3_uint16(qrv_istab4_ImageProc* ctx,
                                                                    qrv_istab4_Image* dst,
                                                                    const qrv_istab4_Image* src,
                                                                    double sigma);
// Row kernels: out[x] = (sum of k[i] in[clamp(x + i)] + 512) >> 10 for 8-bit rows (the sample times
// 32; the two-channel row filters its channels apart), (... + 16384) >> 15 for 16-bit rows; `centre`
// points at the middle tap.
void qrv_istab4_ImageProc_gauss7LineUint8(int16_t* out, const uint8_t* in, int32_t w, const int16_t* centre);
void qrv_istab4_ImageProc_gauss7LineUint88(int16_t* out, const uint8_t* in, int32_t w, const int16_t* centre);
void qrv_istab4_ImageProc_gauss7LineUint16(int16_t* out, const uint16_t* in, int32_t w,
                                           const int16_t* centre);
void qrv_istab4_ImageProc_gauss5LineUint16(int16_t* out, const uint16_t* in, int32_t w,
                                           const int16_t* centre);
void qrv_istab4_ImageProc_gauss3LineUint16(int16_t* out, const uint16_t* in, int32_t w,
                                           const int16_t* centre);

// One band of the 7, 5 and 3-tap Gaussians run by a caller: `buffer` holds 3r + 1 rows of the image's
// width (10, 7 and 4 rows; two values a pixel for "UINT88"), `kernel` the 2r + 1 taps from entry 0.
// The prepare task of every band ends before the run task of any band starts; then dst may be src.
struct qrv_istab4_ImageProcHaloJob {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  int16_t* buffer;
  const int16_t* kernel;
  int32_t y0, y1;  // rows y0 to y1 - 1
};
praxon::KitStatus qrv_istab4_ImageProc_gauss7PrepareUint8(void* job);
praxon::KitStatus qrv_istab4_ImageProc_gauss7RunUint8(void* job);
praxon::KitStatus qrv_istab4_ImageProc_gauss7PrepareUint88(void* job);
praxon::KitStatus qrv_istab4_ImageProc_gauss7RunUint88(void* job);
praxon::KitStatus qrv_istab4_ImageProc_gauss7PrepareUint16(void* job);
praxon::KitStatus qrv_istab4_ImageProc_gauss7RunUint16(void* job);
praxon::KitStatus qrv_istab4_ImageProc_gauss5PrepareUint16(void* job);
praxon::KitStatus qrv_istab4_ImageProc_gauss5RunUint16(void* job);
praxon::KitStatus qrv_istab4_ImageProc_gauss3PrepareUint16(void* job);
praxon::KitStatus qrv_istab4_ImageProc_gauss3RunUint16(void* job);

// Gaussian of any sigma: "UINT8" (also from the luma of the 4:2:0 semiplanar formats), the 4:2:0
// semiplanar formats (chroma with half the sigma), "UINT16", "UINT88", "RGB888", "FLOAT". Sigmas up to
// 1.8 go to the 7-tap filters for the 8 and 16-bit formats. dst may be src. STATUS_BAD_ARGUMENT for
// other keys.
praxon::KitStatus qrv_istab4_ImageProc_gaussBlur2(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                  const qrv_istab4_Image* src, double sigma);
// The band tasks of the two transposing passes over a caller's job: input rows y0 to y1 - 1 filtered
// along the row with the 2 radius + 1 taps around `kernel` (Q15 int32_t entries, float for "FLOAT")
// and written transposed: element x of row y to row x, column y of the output.
struct qrv_istab4_ImageProcKernelJob {
  qrv_istab4_ImageProc* ctx;
  qrv_istab4_Image* out;
  const qrv_istab4_Image* in;
  int32_t radius;
  const void* kernel;  // the centre tap
  int32_t x0, y0, x1, y1;
};
praxon::KitStatus qrv_istab4_ImageProc_gaussBlur2WorkerUint8T(void* job);     // bytes to 16-bit, times 32
praxon::KitStatus qrv_istab4_ImageProc_gaussBlur2WorkerUint8Back(void* job);  // and back to bytes
praxon::KitStatus qrv_istab4_ImageProc_gaussBlur2WorkerRgb888T(void* job);
praxon::KitStatus qrv_istab4_ImageProc_gaussBlur2WorkerRgb161616T(void* job);
praxon::KitStatus qrv_istab4_ImageProc_gaussBlur2WorkerUvT(void* job);  // byte pairs, whole samples
praxon::KitStatus qrv_istab4_ImageProc_gaussBlur2WorkerUvBack(void* job);
praxon::KitStatus qrv_istab4_ImageProc_gaussBlur2WorkerUint16T(void* job);
praxon::KitStatus qrv_istab4_ImageProc_gaussBlur2WorkerFloatT(void* job);

// The same Gaussian for large sigmas through half-size copies: each level blurs with 1.8 at its own
// size and hands the rest of the variance to a level of half the size. Levels that can no longer halve
// keep the size, one per 1.8^2 of variance: STATUS_BAD_ARGUMENT, with nothing written, for an infinite
// sigma and for one that would need more than 65536 such levels (about 460 at that size).
praxon::KitStatus qrv_istab4_ImageProc_pgaussBlur(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                  const qrv_istab4_Image* src, double sigma);

// ---- Box filters -----------------------------------------------------------------------------------

// Unnormalised sums over a window centred on each element, the edges replicated. "FLOAT", "INT32",
// "UINT16" (wrapping) sum 2 (k / 2) + 1 elements a side; "RGB161616" from "RGB888" sums 2 ((k - 1) >> 1)
// + 1 (k at most 15, or 25 for the two-size form). A window below one element is STATUS_BAD_ARGUMENT.
praxon::KitStatus qrv_istab4_ImageProc_boxSum(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                              const qrv_istab4_Image* src, int32_t k);
praxon::KitStatus qrv_istab4_ImageProc_boxSum2(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                               const qrv_istab4_Image* src, int32_t kx, int32_t ky);
// Means over a window of 2 ((k - 1) >> 1) + 1 elements a side, each pass with its own fixed-point gain
// of that window. boxBlur2 runs in bands ("UINT8", luma and chroma of the 4:2:0 semiplanar formats,
// "RGB888", "UINT16", "INT32", "FLOAT"); boxBlur on the calling thread (luma only, "UINT16", "INT32",
// "FLOAT"). k below 1 and unsupported keys are STATUS_BAD_ARGUMENT.
praxon::KitStatus qrv_istab4_ImageProc_boxBlur2(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                const qrv_istab4_Image* src, int32_t k);
praxon::KitStatus qrv_istab4_ImageProc_boxBlur(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                               const qrv_istab4_Image* src, int32_t k);

// The band tasks of the box filters over a caller's job. Sums: rows y0 to y1 - 1 of the source into
// the same rows of the destination (H), or columns x0 to x1 - 1 of every row (V), with radius r; the
// "RGB888" tasks and the blurs transpose like the Gaussian's, with window size k.
struct qrv_istab4_ImageProcRadiusJob {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  int32_t r;
  int32_t x0, y0, x1, y1;
};
struct qrv_istab4_ImageProcWindowJob {
  qrv_istab4_ImageProc* ctx;
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  int32_t k;
  int32_t x0, y0, x1, y1;
};
praxon::KitStatus qrv_istab4_ImageProc_boxSumWorkerFloatH(void* job);
praxon::KitStatus qrv_istab4_ImageProc_boxSumWorkerInt32H(void* job);
praxon::KitStatus qrv_istab4_ImageProc_boxSumWorkerUint16H(void* job);
praxon::KitStatus qrv_istab4_ImageProc_boxSumWorkerFloatV(void* job);
praxon::KitStatus qrv_istab4_ImageProc_boxSumWorkerInt32V(void* job);
praxon::KitStatus qrv_istab4_ImageProc_boxSumWorkerUint16V(void* job);
praxon::KitStatus qrv_istab4_ImageProc_boxSumWorkerRgb888T(void* job);
praxon::KitStatus qrv_istab4_ImageProc_boxSumWorkerRgb161616T(void* job);
praxon::KitStatus qrv_istab4_ImageProc_boxBlur2WorkerUint8T(void* job);
praxon::KitStatus qrv_istab4_ImageProc_boxBlur2WorkerUint8Back(void* job);
praxon::KitStatus qrv_istab4_ImageProc_boxBlur2WorkerRgb888T(void* job);
praxon::KitStatus qrv_istab4_ImageProc_boxBlur2WorkerRgb161616T(void* job);
praxon::KitStatus qrv_istab4_ImageProc_boxBlur2WorkerUvT(void* job);
praxon::KitStatus qrv_istab4_ImageProc_boxBlur2WorkerUvBack(void* job);
praxon::KitStatus qrv_istab4_ImageProc_boxBlur2WorkerUint16T(void* job);
praxon::KitStatus qrv_istab4_ImageProc_boxBlur2WorkerInt32T(void* job);
praxon::KitStatus qrv_istab4_ImageProc_boxBlur2WorkerFloatT(void* job);

// ---- 3 x 3 filters and adaptive sharpening ------------------------------------------------------------

// Luma sharpening against the 3 x 3 mean; strength in 1/1024 (negative values smooth).
praxon::KitStatus qrv_istab4_ImageProc_filterSharpen(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                     const qrv_istab4_Image* src, int32_t strength);
praxon::KitStatus qrv_istab4_ImageProc_filterAveraging3x3(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                          const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_filterLaplacian(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                       const qrv_istab4_Image* src);
// out[x] = in[x - 1] + in[x] + in[x + 1], the ends repeated.
void qrv_istab4_ImageProc_sum3Line(uint16_t* out, const uint8_t* in, int32_t w);
// Bands of sharpening and averaging run by a caller: `buffer` holds four rows of 16-bit row sums of
// the source's width; every prepare task ends before any run task starts.
struct qrv_istab4_ImageProcSharpenJob {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  uint16_t* buffer;
  int32_t strength;  // 1/1024
  int32_t y0, y1;
};
struct qrv_istab4_ImageProcAveragingJob {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  uint16_t* buffer;
  int32_t y0, y1;
};
praxon::KitStatus qrv_istab4_ImageProc_filterSharpenPrepare(void* job);
praxon::KitStatus qrv_istab4_ImageProc_filterSharpenRun(void* job);
praxon::KitStatus qrv_istab4_ImageProc_filterAveraging3x3Prepare(void* job);
praxon::KitStatus qrv_istab4_ImageProc_filterAveraging3x3Run(void* job);
// The luma moved from a Gaussian A (sigma1) by amount x (B - A), B the Gaussian of sigma2; planes and
// the luma bytes of the interleaved 4:2:2 orders. STATUS_UNSUPPORTED for other formats.
praxon::KitStatus qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(qrv_istab4_ImageProc* ctx,
                                                               qrv_istab4_Image* dst,
                                                               const qrv_istab4_Image* src, double sigma1,
                                                               double sigma2, double amount);
// Row kernels of the interleaved orders by the bytes of their luma: 0 and 2, 0 and 1, 1 and 3, 2 and 3;
// `w` counts pixels, `out` gets w row-filtered lumas (times 32).
void qrv_istab4_ImageProc_gauss7LineYuv422Y02(int16_t* out, const uint8_t* in, int32_t w,
                                              const int16_t* centre);
void qrv_istab4_ImageProc_gauss7LineYuv422Y01(int16_t* out, const uint8_t* in, int32_t w,
                                              const int16_t* centre);
void qrv_istab4_ImageProc_gauss7LineYuv422Y13(int16_t* out, const uint8_t* in, int32_t w,
                                              const int16_t* centre);
void qrv_istab4_ImageProc_gauss7LineYuv422Y23(int16_t* out, const uint8_t* in, int32_t w,
                                              const int16_t* centre);
// The same through the plane path only: plane formats; STATUS_UNSUPPORTED for any other.
praxon::KitStatus qrv_istab4_ImageProc_filterAdaSharp7x7_uint8Ycyc(qrv_istab4_ImageProc* ctx,
                                                                   qrv_istab4_Image* dst,
                                                                   const qrv_istab4_Image* src, double sigma1,
                                                                   double sigma2, double amount);

// Bands of adaptive sharpening run by a caller: ten rows of the source's width for each kernel, the
// kernels' seven taps from entry 0, the amount in 1/256. The prepare task takes the row kernel of the
// destination's layout; each run task is one layout (plane bytes, or the luma bytes 0 and 2, 0 and 1,
// 1 and 3, 2 and 3 of interleaved 4:2:2) and refuses images of another with STATUS_UNSUPPORTED.
struct qrv_istab4_ImageProcAdaSharpJob {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  int16_t* slotsA;
  int16_t* slotsB;
  const int16_t* kernel1;
  const int16_t* kernel2;
  int32_t amount;
  int32_t y0, y1;
};
praxon::KitStatus qrv_istab4_ImageProc_filterAdaSharpPrepare(void* job);
praxon::KitStatus qrv_istab4_ImageProc_filterAdaSharpRunY(void* job);
praxon::KitStatus qrv_istab4_ImageProc_filterAdaSharpRunYuv422Y02(void* job);
praxon::KitStatus qrv_istab4_ImageProc_filterAdaSharpRunYuv422Y01(void* job);
praxon::KitStatus qrv_istab4_ImageProc_filterAdaSharpRunYuv422Y13(void* job);
praxon::KitStatus qrv_istab4_ImageProc_filterAdaSharpRunYuv422Y23(void* job);

// ---- Rank filters ----------------------------------------------------------------------------------

praxon::KitStatus qrv_istab4_ImageProc_filterRankMax3x3(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                        const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_filterRankMin3x3(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                        const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_filterRankMax5x5(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                        const qrv_istab4_Image* src);
// One band of the 3 x 3 filters run by a caller: source rows y0 to y1, both included, of the whole
// width (x0 = 0, x1 = the source's width - 1) into the same rows of dst, read from `copy` (the source
// itself when NULL). `ring` holds three rows of w + 2 samples of the key's type (bytes, or floats for
// "FLOAT"). Bands that run at once may write over their source only when they read a copy. 0;
// STATUS_BAD_ARGUMENT for a job without images or ring, another key, or other columns.
struct qrv_istab4_ImageProcRankJob {
  int32_t band;
  const qrv_istab4_Image* src;
  qrv_istab4_Image* dst;
  int32_t x0, y0, x1, y1;
  int32_t dstX0, dstY0, dstX1, dstY1;  // not read
  void* ring;
  const qrv_istab4_Image* copy;
};
praxon::KitStatus qrv_istab4_ImageProc_filterRankMax3x3Worker(void* job);
praxon::KitStatus qrv_istab4_ImageProc_filterRankMin3x3Worker(void* job);
// Image_getSize(w, h, format, 0) + 44, INT32_MAX when that does not fit.
int32_t qrv_istab4_ImageProc_filterRank_getBufferSize(int32_t width, int32_t height, int32_t format);

// ---- Resizing, shrinking, conversion ----------------------------------------------------------------

// Bilinear resampling to the destination's size with pixel centres aligned; equal sizes copy (or
// convert). By the destination: "RGB888", "UINT8", the 4:2:0 semiplanar formats, "UINT88", "UINT16",
// "INT32", "FLOAT"; STATUS_UNSUPPORTED for others and for a source of narrower elements, STATUS_FAILED
// for empty images and sizes whose positions do not fit Q15.
praxon::KitStatus qrv_istab4_ImageProc_resizeImage(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                   const qrv_istab4_Image* src);
// The band tasks of the resize over a caller's job: destination rows y0 to y1 - 1 of the whole width
// (x0 = 0, x1 = the destination's width), a and b two rows of the destination's width of the task's
// samples (bytes, 16-bit and 32-bit values, floats; 16-bit Q5 pairs for "UV").
struct qrv_istab4_ImageProcResizeJob {
  qrv_istab4_ImageProc* ctx;
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  void* a;
  void* b;
  int32_t x0, y0, x1, y1;
};
praxon::KitStatus qrv_istab4_ImageProc_resizerImageUint8(void* job);
praxon::KitStatus qrv_istab4_ImageProc_resizerImageUV(void* job);
praxon::KitStatus qrv_istab4_ImageProc_resizerImageUint16(void* job);
praxon::KitStatus qrv_istab4_ImageProc_resizerImageInt32(void* job);
praxon::KitStatus qrv_istab4_ImageProc_resizerImageFloat(void* job);
// The row interpolators of those tasks, on the terms of the 8-bit one above: row `row` of plane 0 of
// `image` (elements at least as wide as the output's, aligned to them) into n outputs. 16-bit groups of
// eight weight the high and the low byte apart, in 1/128; the 32-bit and float rows have no groups. 0;
// STATUS_BAD_ARGUMENT for a missing or unreadable row, n or step below 0.
praxon::KitStatus qrv_istab4_ImageProc_resizerLineUint16(uint16_t* out, int32_t n, int32_t nvec,
                                                         const qrv_istab4_Image* image, int32_t row,
                                                         int32_t step, int32_t start);
praxon::KitStatus qrv_istab4_ImageProc_resizerLineInt32(int32_t* out, int32_t n,
                                                        const qrv_istab4_Image* image, int32_t row,
                                                        int32_t step, int32_t start);
praxon::KitStatus qrv_istab4_ImageProc_resizerLineFloat(float* out, int32_t n, const qrv_istab4_Image* image,
                                                        int32_t row, int32_t step, int32_t start);
// Interleaved byte pairs of one row into `values` / 2 pairs of Q5 values (the sample times 32): `first`
// points at the row's pair max(start >> 15, 0), `last` at its last pair, of `pairs` in the row. 0;
// STATUS_BAD_ARGUMENT for missing pointers, an odd or negative count, a negative step, or pointers that
// are not pairs of one row.
praxon::KitStatus qrv_istab4_ImageProc_resizerLineUV(int16_t* out, int32_t values, const uint8_t* first,
                                                     const uint8_t* last, int32_t pairs, int32_t step,
                                                     int32_t start);
// Area averages (coverage in 1/256 of a pixel) onto a destination no larger than the source.
praxon::KitStatus qrv_istab4_ImageProc_shrinkImage(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                   const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_shrinkaverageImageUint8Wrapper(qrv_istab4_ImageProc* ctx,
                                                                      qrv_istab4_Image* dst,
                                                                      const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_shrinkaverageImageInt32Wrapper(qrv_istab4_ImageProc* ctx,
                                                                      qrv_istab4_Image* dst,
                                                                      const qrv_istab4_Image* src);
// The arguments of an area-shrink band: the context, the images, and the destination's columns x0 to
// x1 - 1 of rows y0 to y1 - 1.
struct qrv_istab4_ImageProcBandJob {
  qrv_istab4_ImageProc* ctx;
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  int32_t x0, y0, x1, y1;
};
// Writes ctx, dst and src into the first three fields of a band job; 0. One function, nine names.
praxon::KitStatus qrv_istab4_ImageProc_resizerImageUV_setArgs(void* job, qrv_istab4_ImageProc* ctx,
                                                              qrv_istab4_Image* dst,
                                                              const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_resizerImageUint8_setArgs(void* job, qrv_istab4_ImageProc* ctx,
                                                                 qrv_istab4_Image* dst,
                                                                 const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_resizerImageInt32_setArgs(void* job, qrv_istab4_ImageProc* ctx,
                                                                 qrv_istab4_Image* dst,
                                                                 const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_resizerImageFloat_setArgs(void* job, qrv_istab4_ImageProc* ctx,
                                                                 qrv_istab4_Image* dst,
                                                                 const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_resizerImageUint16_setArgs(void* job, qrv_istab4_ImageProc* ctx,
                                                                  qrv_istab4_Image* dst,
                                                                  const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_shrinkaverageImageUint8_setArgs(void* job, qrv_istab4_ImageProc* ctx,
                                                                       qrv_istab4_Image* dst,
                                                                       const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_shrinkaverageImageUint16_setArgs(void* job, qrv_istab4_ImageProc* ctx,
                                                                        qrv_istab4_Image* dst,
                                                                        const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_shrinkaverageImageInt32_setArgs(void* job, qrv_istab4_ImageProc* ctx,
                                                                       qrv_istab4_Image* dst,
                                                                       const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_shrinkaverageImageUV_setArgs(void* job, qrv_istab4_ImageProc* ctx,
                                                                    qrv_istab4_Image* dst,
                                                                    const qrv_istab4_Image* src);
// Area-shrink band tasks over a band job: 8-bit, 16-bit and 32-bit samples of plane 0, and the byte
// pairs of a "UINT88" image (each channel on its own). 0; STATUS_BAD_ARGUMENT for a job without images.
praxon::KitStatus qrv_istab4_ImageProc_shrinkaverageImageUint8(void* job);
praxon::KitStatus qrv_istab4_ImageProc_shrinkaverageImageUint16(void* job);
praxon::KitStatus qrv_istab4_ImageProc_shrinkaverageImageInt32(void* job);
praxon::KitStatus qrv_istab4_ImageProc_shrinkaverageImageUV(void* job);

// Pixels of one format into another of the same size.
praxon::KitStatus qrv_istab4_ImageProc_cvt(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                           const qrv_istab4_Image* src);
// The band tasks of the conversions over a caller's band job: elements of plane 0 of the job's
// source into plane 0 of its destination, columns x0 to x1 - 1 of rows y0 to y1 - 1 (limited to both
// images); 0, STATUS_BAD_ARGUMENT for a job without images.
praxon::KitStatus qrv_istab4_ImageProc_cvtWorkerUint8Copy(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtWorkerUint16ToUint8(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtWorkerFloatToUint8(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtWorkerUint8ToInt32(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtWorkerInt32Copy(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtWorkerFloatToInt32(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtWorkerUint8ToUint16(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtWorkerUint16Copy(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtWorkerFloatToUint16(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtWorkerUint8ToFloat(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtWorkerInt32ToFloat(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtWorkerUint16ToFloat(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtWorkerUvCopy(void* job);         // two-byte elements
praxon::KitStatus qrv_istab4_ImageProc_cvtWorkerUint8ToRgb888(void* job);  // grey into all three bytes
praxon::KitStatus qrv_istab4_ImageProc_cvtImageYuv420(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                      const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_cvtImageYvu420(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                      const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_cvtImageRgb888(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                      const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_split2rgb888(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* r,
                                                    qrv_istab4_Image* g, qrv_istab4_Image* b,
                                                    const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_split2rgb888_yuv420semiplanar(qrv_istab4_ImageProc* ctx,
                                                                     qrv_istab4_Image* r, qrv_istab4_Image* g,
                                                                     qrv_istab4_Image* b,
                                                                     const qrv_istab4_Image* src);
// The band tasks of the 4:2:0 and RGB conversions over a caller's job: the row pairs from y0 (even)
// below y1 of the destination ({R, G, B images, source, y0, y1} for the split).
struct qrv_istab4_ImageProcRowPairJob {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  int32_t y0, y1;
};
struct qrv_istab4_ImageProcSplitJob {
  qrv_istab4_Image* planes[3];
  const qrv_istab4_Image* src;
  int32_t y0, y1;
};
praxon::KitStatus qrv_istab4_ImageProc_cvtImageYuv420WorkerRgb888(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtImageYvu420WorkerRgb888(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtImageYuv420WorkerBgr888(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtImageYuv420WorkerArgb8888(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtImageYuv420WorkerBgra8888(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtImageYuv420WorkerRgba8888(void* job);
praxon::KitStatus qrv_istab4_ImageProc_cvtImageRgb888WorkerYuv420(void* job);
praxon::KitStatus qrv_istab4_ImageProc_split2rgb888Worker(void* job);
// The resize of one plane by its sample type: "UINT8" (or the luma of any image), and the byte pairs
// of "UINT88" (or of views over chroma planes).
praxon::KitStatus qrv_istab4_ImageProc_resizerImageUint8Wrapper(qrv_istab4_ImageProc* ctx,
                                                                qrv_istab4_Image* dst,
                                                                const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageProc_resizerImageUVWrapper(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                             const qrv_istab4_Image* src);

// 32-bit images mapped onto 0 to 255, from [lo, hi] or, when hi <= lo, from their own extremes.
praxon::KitStatus qrv_istab4_ImageProc_ImageInt32_toUint8(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                          const qrv_istab4_Image* src, int32_t lo,
                                                          int32_t hi);
praxon::KitStatus qrv_istab4_ImageProc_ImageFloat_toUint8(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                          const qrv_istab4_Image* src, int32_t lo,
                                                          int32_t hi);

// ---- Arithmetic, shifts, blending --------------------------------------------------------------------

praxon::KitStatus qrv_istab4_ImageProc_add(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                           qrv_istab4_Image* src1, qrv_istab4_Image* src2);
praxon::KitStatus qrv_istab4_ImageProc_sub(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                           qrv_istab4_Image* src1, qrv_istab4_Image* src2);
praxon::KitStatus qrv_istab4_ImageProc_mul(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                           qrv_istab4_Image* src1, qrv_istab4_Image* src2);
praxon::KitStatus qrv_istab4_ImageProc_div(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                           qrv_istab4_Image* src1, qrv_istab4_Image* src2);
praxon::KitStatus qrv_istab4_ImageProc_max(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                           qrv_istab4_Image* src1, qrv_istab4_Image* src2);
praxon::KitStatus qrv_istab4_ImageProc_min(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                           qrv_istab4_Image* src1, qrv_istab4_Image* src2);
praxon::KitStatus qrv_istab4_ImageProc_mla(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                           qrv_istab4_Image* src1, qrv_istab4_Image* src2);
praxon::KitStatus qrv_istab4_ImageProc_abs(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                           qrv_istab4_Image* src);
// The band tasks of the arithmetic over a caller's job {ctx, dst, src1, src2, x0, y0, x1, y1}.
struct qrv_istab4_ImageProcBandJob2 {
  qrv_istab4_ImageProc* ctx;
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src1;
  const qrv_istab4_Image* src2;
  int32_t x0, y0, x1, y1;
};
praxon::KitStatus qrv_istab4_ImageProc_addWorkerFloat(void* job);
praxon::KitStatus qrv_istab4_ImageProc_subWorkerFloat(void* job);
praxon::KitStatus qrv_istab4_ImageProc_mulWorkerFloat(void* job);
praxon::KitStatus qrv_istab4_ImageProc_divWorkerFloat(void* job);
praxon::KitStatus qrv_istab4_ImageProc_mlaWorkerFloat(void* job);
praxon::KitStatus qrv_istab4_ImageProc_minWorkerUint8(void* job);
praxon::KitStatus qrv_istab4_ImageProc_minWorkerInt32(void* job);
praxon::KitStatus qrv_istab4_ImageProc_minWorkerUint16(void* job);
praxon::KitStatus qrv_istab4_ImageProc_minWorkerFloat(void* job);

// |src1 - src2|; for two 4:2:0 semiplanar frames into "UINT8" the largest of the red, green and blue
// differences, limited to 255.
praxon::KitStatus qrv_istab4_ImageProc_abssub(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                              qrv_istab4_Image* src1, qrv_istab4_Image* src2);

// The band tasks of the colour difference over a caller's job {ctx, y0, y1, dst, src1, src2}.
struct qrv_istab4_ImageProcColourJob {
  qrv_istab4_ImageProc* ctx;
  int32_t y0, y1;  // y0 even
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src1;
  const qrv_istab4_Image* src2;
};
praxon::KitStatus qrv_istab4_ImageProc_abssubWorkerYuv420(void* job);
praxon::KitStatus qrv_istab4_ImageProc_abssubWorkerYvu420(void* job);

// Arguments of the banded blend: the first five fields are the caller's, the band the wrapper's.
struct qrv_istab4_BlendJob {
  qrv_istab4_ImageProc* ctx;
  qrv_istab4_Image* dst;
  qrv_istab4_Image* src1;
  qrv_istab4_Image* src2;
  qrv_istab4_Image* weight;  // 128ths of src1
  int32_t x0, y0, x1, y1;
};
praxon::KitStatus qrv_istab4_ImageProc_blend(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                             qrv_istab4_Image* src1, qrv_istab4_Image* src2,
                                             qrv_istab4_Image* weight);
praxon::KitStatus qrv_istab4_ImageProc_blendImageWrapper(qrv_istab4_BlendJob* job);
// The band tasks of the wrapper over a caller's blend job (rounded blends).
praxon::KitStatus qrv_istab4_ImageProc_blendWorkerYuv420(void* job);
praxon::KitStatus qrv_istab4_ImageProc_blendWorkerRgb888(void* job);

// Element with scalar. Integer pairs use the whole number of value + epsilon toward zero, epsilon of
// value's sign.
praxon::KitStatus qrv_istab4_ImageProc_n_sub(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                             qrv_istab4_Image* src, float value);
praxon::KitStatus qrv_istab4_ImageProc_n_subr(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                              qrv_istab4_Image* src, float value);
praxon::KitStatus qrv_istab4_ImageProc_n_add(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                             qrv_istab4_Image* src, float value);
praxon::KitStatus qrv_istab4_ImageProc_n_mul(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                             qrv_istab4_Image* src, float value);
praxon::KitStatus qrv_istab4_ImageProc_n_max(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                             qrv_istab4_Image* src, float value);
praxon::KitStatus qrv_istab4_ImageProc_n_min(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                             qrv_istab4_Image* src, float value);
// Arithmetic right shift by n (left by -n when negative) into the destination's element type, keeping
// the low bits.
praxon::KitStatus qrv_istab4_ImageProc_n_shift(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                               qrv_istab4_Image* src, int32_t n);

// The band tasks of the shifts over a caller's job {ctx, dst, src, k, x0, y0, x1, y1}, k >= 0 the
// count, the direction the task's.
struct qrv_istab4_ImageProcShiftJob {
  qrv_istab4_ImageProc* ctx;
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  int32_t k;
  int32_t x0, y0, x1, y1;
};
praxon::KitStatus qrv_istab4_ImageProc_n_shiftWorkerUint16FromUint8Right(void* job);
praxon::KitStatus qrv_istab4_ImageProc_n_shiftWorkerUint16FromUint8Left(void* job);
praxon::KitStatus qrv_istab4_ImageProc_n_shiftWorkerUint8FromUint16Right(void* job);
praxon::KitStatus qrv_istab4_ImageProc_n_shiftWorkerUint8FromUint16Left(void* job);
praxon::KitStatus qrv_istab4_ImageProc_n_shiftWorkerUint16Right(void* job);
praxon::KitStatus qrv_istab4_ImageProc_n_shiftWorkerUint16Left(void* job);

// ---- Fills and sizes ---------------------------------------------------------------------------------

// Every sample to a constant: c0 the luma or scalar value, c1 c2 the chroma bytes (first, second of a
// pair). STATUS_BAD_ARGUMENT for formats other than the 4:2:0 ones, "UINT8", "INT32", "UINT16", "FLOAT".
praxon::KitStatus qrv_istab4_ImageProc_clear(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* image, int32_t c0,
                                             int32_t c1, int32_t c2);
// Luma v and neutral chroma for the 4:2:0 semiplanar formats; v for "UINT8", "INT32", "UINT16", "FLOAT".
praxon::KitStatus qrv_istab4_ImageProc_clearY(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* image, int32_t v);
// The bits of v into every four-byte element of plane 0 of a format with elements of four bytes or more
// ("INT32", "FLOAT", the four-byte pixels); STATUS_BAD_ARGUMENT for narrower ones.
praxon::KitStatus qrv_istab4_ImageProc_ImageFloat_clearY(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* image,
                                                         float v);
// The band tasks of the fills over a caller's job: elements x0 to x1 - 1 of rows y0 to y1 - 1 of
// plane 0 (limited to the image), set to a fixed value or to the job's (its low 8, 16 or 32 bits).
struct qrv_istab4_ImageProcFillJob {
  qrv_istab4_ImageProc* ctx;
  qrv_istab4_Image* image;
  int32_t x0, y0, x1, y1;
};
struct qrv_istab4_ImageProcFillValueJob {
  qrv_istab4_ImageProc* ctx;
  qrv_istab4_Image* image;
  uint32_t value;  // the bits of a float for the "FLOAT" task
  int32_t x0, y0, x1, y1;
};
praxon::KitStatus qrv_istab4_ImageProc_clearWorkerUint8Zero(void* job);
praxon::KitStatus qrv_istab4_ImageProc_clearWorkerUint8Gray(void* job);  // 0x80
praxon::KitStatus qrv_istab4_ImageProc_clearWorkerUvGray(void* job);     // 0x80 in both bytes of a pair
praxon::KitStatus qrv_istab4_ImageProc_clearYWorkerUint8(void* job);
praxon::KitStatus qrv_istab4_ImageProc_clearYWorkerUint16Zero(void* job);
praxon::KitStatus qrv_istab4_ImageProc_clearYWorkerUint16(void* job);
praxon::KitStatus qrv_istab4_ImageProc_clearYWorkerInt32Zero(void* job);
praxon::KitStatus qrv_istab4_ImageProc_clearYWorkerInt32(void* job);
praxon::KitStatus qrv_istab4_ImageProc_clearYWorkerFloatZero(void* job);
praxon::KitStatus qrv_istab4_ImageProc_clearYWorkerFloat(void* job);

// The largest size of the aspect w : h inside (Fit) or the smallest around (Max) the box.
// STATUS_FAILED for a zero input, the outputs then unchanged.
praxon::KitStatus qrv_istab4_ImageProc_getSizeFit(int32_t* outW, int32_t* outH, int32_t w, int32_t h,
                                                  int32_t boxW, int32_t boxH);
praxon::KitStatus qrv_istab4_ImageProc_getSizeMax(int32_t* outW, int32_t* outH, int32_t w, int32_t h,
                                                  int32_t boxW, int32_t boxH);
// The size at the smallest Q15 scale up to 32 whose pixel count reaches `area` (a bisection that stops
// on an exact hit). STATUS_FAILED for a zero input.
praxon::KitStatus qrv_istab4_ImageProc_getSizeArea(int32_t* outW, int32_t* outH, int32_t w, int32_t h,
                                                   int32_t area);
void qrv_istab4_ImageProc_debugDumpImage(void);

}  // extern "C"
