// The thresholded sharpening between two Gaussian blurs of the luma plane.

#include <algorithm>
#include <cstring>

#include "common/saturate.h"
#include "common/scoped.h"
#include "common/simd.h"
#include "denoiser/filters/band_scheme.h"
#include "denoiser/filters/image_proc.h"

namespace praxon::nr {
namespace {

using namespace praxon::simd;
using Band = qrv_nr_ImageProc_AdaSharpBand;

// Blurs the luma plane with two 7-tap Gaussians and moves the first blur towards or past the
// second wherever they differ by more than a threshold. Rows are filtered horizontally into 16-bit
// buffers, and the vertical sums are taken from sliding windows over those buffers. The frame is
// cut into bands: a first pass fills the bands' buffers, and a second slides the windows down and
// writes the destination. The kernels, buffers and band records belong to the call and must last
// through both passes.
constexpr int kRadius = 3;
// Buffer rows per band and blur: 10 for a radius of 3, three more than the 7 rows a window spans.
constexpr int32_t kBandRows = 3 * kRadius + 1;
constexpr int32_t kTaps = 2 * kRadius + 1;

struct Kernels {
  int16_t k1[kTaps], k2[kTaps];
};

// The source stride equals its width. The kernel is passed by its centre tap, so taps run from -3
// to 3.
void rowFilter(const Band& b, const int16_t* kernel, int16_t* out, int32_t row) {
  qrv_nr_ImageProc_convolveRow7_uint8(out, b.src->plane0 + static_cast<ptrdiff_t>(row) * b.src->width,
                                      b.dst->width, kernel + kRadius);
}

// Destination row from the two windows: groups of eight in 16 bits, the last width mod 8 in 32 bits.
void sharpenRow(const Band& b, const RowWindow<kRadius>& wa, const RowWindow<kRadius>& wb, uint8_t* out) {
  const int16_t* k1 = b.kernel1 + kRadius;
  const int16_t* k2 = b.kernel2 + kRadius;
  const int32_t width = b.dst->width;
  const int32_t groups = width / 8 * 8;
  // Rows at equal distance share a tap, which relies on a symmetric kernel. Row values are pixels
  // times 32, at most 8160, so the sum of two rows fits in 16 bits.
  auto blur = [&](const RowWindow<kRadius>& w, const int16_t* k, int32_t x) {
    i16x8 g = mulHighTrunc(load<i16x8>(w.row(0) + x), splat<i16x8>(k[0]));
    for (int j = 1; j <= kRadius; ++j) {
      g += mulHighRound(load<i16x8>(w.row(-j) + x) + load<i16x8>(w.row(j) + x), splat<i16x8>(k[j]));
    }
    return g;
  };
  // The largest amount, 12, gives a weightQ8 of 3072 and 24576 here, which still fits a signed
  // 16-bit lane.
  const i16x8 weight8 = splat<i16x8>(static_cast<int16_t>(8 * b.weightQ8));
  // The threshold is in 1/32 of a grey level. Clamping it changes no result: differences stay far
  // below 32767, and a negative threshold would only add pixels whose difference is 0.
  const i16x8 threshold = splat<i16x8>(static_cast<int16_t>(std::clamp(b.threshold, 0, 32767)));
  for (int32_t x = 0; x < groups; x += 8) {
    const i16x8 g1 = blur(wa, k1, x), g2 = blur(wb, k2, x);
    const i16x8 d = g2 - g1;
    // The factors 16 and 8 make up for the high multiply's shift by 15, leaving d * weightQ8 /
    // 256. With d = 64 and weightQ8 = 384, 1024 * 3072 >> 15 is 96. Differences beyond 2047
    // saturate before the multiply.
    const i16x8 c = mulHighRound(saturate16(__builtin_convertvector(d, i32x8) * 16), weight8);
    const i16x8 absD = max(d, -d);
    const i16x8 corrected = select(absD > threshold, c, i16x8{});
    // Even the extremes fit in 16 bits: 8160 + 24576 + 16 = 32752. With g1 = 3200 and a correction
    // of 96, the pixel is 3312 >> 5 = 103.
    store(out + x, narrowSaturateUnsigned((g1 + corrected + 16) >> 5));
  }
  for (int32_t x = groups; x < width; ++x) {
    // 16384 is half of 1 << 15, so the shift below rounds to nearest.
    int32_t s1 = 16384, s2 = 16384;
    for (int j = -kRadius; j <= kRadius; ++j) {
      s1 += k1[j] * wa.row(j)[x];
      s2 += k2[j] * wb.row(j)[x];
    }
    const int32_t g1 = s1 >> 15, d = (s2 >> 15) - g1;
    // At weightQ8 256 the correction equals d and the pixel becomes the second blur; larger
    // weights overshoot it. At or below the threshold the first blur is kept.
    const int32_t c = std::abs(d) > b.threshold ? (d * b.weightQ8 + 128) >> 8 : 0;
    out[x] = static_cast<uint8_t>(std::clamp((g1 + c + 16) >> 5, 0, 255));
  }
}

KitStatus sharpen(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst, const qrv_nr_Image* src, double sigma1,
                  double sigma2, double amount, int32_t threshold, bool anyFormat) {
  if (!ctx || !dst || !src) return STATUS_BAD_ARGUMENT;
  if (!anyFormat && !hasLumaPlane(src->format) && !isInterleaved422(src->format)) return STATUS_UNSUPPORTED;
  // Interleaved 4:2:2 succeeds here with dst left unwritten, before sizes and planes are checked.
  if (!anyFormat && isInterleaved422(src->format)) return STATUS_OK;
  // The amount is tested as a negated range so that NaN is rejected too.
  if (dst->width != src->width || dst->height != src->height || dst->format != src->format ||
      src->width < 7 || src->height < 1 || !dst->plane0 || !src->plane0 ||
      !(amount >= 0.0 && amount <= 12.0)) {
    return STATUS_BAD_ARGUMENT;
  }
  Kernels k;
  const int32_t taps = kTaps;
  PRAXON_TRY(qrv_nr_ImageProc_makeGaussianKernelQ15(k.k1, &taps, sigma1));
  PRAXON_TRY(qrv_nr_ImageProc_makeGaussianKernelQ15(k.k2, &taps, sigma2));

  const int32_t n = bandCount(ctx), height = src->height, width = src->width;
  // Computed in 64 bits because the heap takes a 32-bit size. Four bands of width 1920 need 2 * 10
  // * 4 * 1920 * 2 = 307200 bytes.
  const uint64_t bufferBytes = uint64_t{2} * kBandRows * n * width * sizeof(int16_t);
  if (bufferBytes > UINT32_MAX) return STATUS_NO_MEMORY;
  auto* buffers =
      static_cast<int16_t*>(qrv_nr_Heap_malloc(&ctx->env->heap, static_cast<uint32_t>(bufferBytes)));
  Band* bands = allocateRecord<Band>(ctx->env, static_cast<uint32_t>(n));
  const ScopeExit release([&] {
    qrv_nr_Heap_free(&ctx->env->heap, buffers);
    freeRecord(ctx->env, bands);
  });
  if (!buffers || !bands) return STATUS_NO_MEMORY;
  const int32_t weightQ8 = saturateCast<int32_t>(amount * 256.0);
  for (int32_t b = 0; b < n; ++b) {
    // The first blur's rows for all bands come first, then the second's. With n = 4, band 1 owns
    // rows 10 to 19 and 50 to 59, so no two bands write the same buffer.
    bands[b] = Band{dst,
                    src,
                    buffers + static_cast<ptrdiff_t>(kBandRows) * b * width,
                    buffers + static_cast<ptrdiff_t>(kBandRows) * (n + b) * width,
                    k.k1,
                    k.k2,
                    weightQ8,
                    bandEdge(b, height, n),
                    bandEdge(b + 1, height, n),
                    threshold};
  }
  // The order matters: the second pass reads the rows that the first has saved, and only the
  // second writes dst.
  return runTwoPasses(ctx, qrv_nr_ImageProc_filterAdaSharp7x7_uint8_saveBandRows,
                      qrv_nr_ImageProc_filterAdaSharp7x7_uint8_band, bands, sizeof(Band), n);
}

}  // namespace
}  // namespace praxon::nr

using namespace praxon::nr;
using praxon::KitStatus;

extern "C" {

KitStatus qrv_nr_ImageProc_filterAdaSharp7x7_uint8(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                                   const qrv_nr_Image* src, double sigma1, double sigma2,
                                                   double amount, int32_t threshold) {
  return sharpen(ctx, dst, src, sigma1, sigma2, amount, threshold, false);
}

// Skips the format test, so plane0 is filtered as width bytes per row whatever the format,
// interleaved 4:2:2 included.
KitStatus qrv_nr_ImageProc_filterAdaSharp7x7_uint8Ycyc(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                                       const qrv_nr_Image* src, double sigma1, double sigma2,
                                                       double amount, int32_t threshold) {
  return sharpen(ctx, dst, src, sigma1, sigma2, amount, threshold, true);
}

// Does only the horizontal filtering, once per kernel, each into its own buffer.
KitStatus qrv_nr_ImageProc_filterAdaSharp7x7_uint8_saveBandRows(void* payload) {
  const Band& b = *static_cast<const Band*>(payload);
  saveBandRows<kRadius>(b.bufferA, b.dst->width, b.dst->height, b.y0, b.y1,
                        [&](int16_t* out, int32_t row) { rowFilter(b, b.kernel1, out, row); });
  saveBandRows<kRadius>(b.bufferB, b.dst->width, b.dst->height, b.y0, b.y1,
                        [&](int16_t* out, int32_t row) { rowFilter(b, b.kernel2, out, row); });
  return praxon::STATUS_OK;
}

KitStatus qrv_nr_ImageProc_filterAdaSharp7x7_uint8_band(void* payload) {
  const Band& b = *static_cast<const Band*>(payload);
  // Nothing to do for an empty band.
  if (b.y0 >= b.y1) return praxon::STATUS_OK;
  RowWindow<kRadius> wa(b.bufferA, b.dst->width), wb(b.bufferB, b.dst->width);
  const int32_t last = b.dst->height - 1;
  for (int32_t y = b.y0; y < b.y1; ++y) {
    // Rows below the frame repeat the last one: at height 100, a request for row 102 filters row
    // 99.
    wa.bringIn(y, b.y1,
               [&](int16_t* out, int32_t row) { rowFilter(b, b.kernel1, out, std::min(row, last)); });
    wb.bringIn(y, b.y1,
               [&](int16_t* out, int32_t row) { rowFilter(b, b.kernel2, out, std::min(row, last)); });
    sharpenRow(b, wa, wb, b.dst->plane0 + static_cast<ptrdiff_t>(y) * b.dst->width);
    // Both windows must move together, since sharpenRow takes row 0 of each as the current row.
    wa.advance();
    wb.advance();
  }
  return praxon::STATUS_OK;
}

}  // extern "C"
