// The 3 x 3 box average on the band scheme.

#include <algorithm>

#include "common/scoped.h"
#include "denoiser/filters/band_scheme.h"
#include "denoiser/filters/neighbourhood_filters.h"

namespace praxon::nr {
namespace {

using Band = qrv_nr_ImageProc_Averaging3x3BandArgs;

// 3640 / 32768 for a ninth.
constexpr int32_t kNinthQ15 = 3640;

// A semiplanar 4:2:0 frame into one of its format, or any 8-bit luma into an 8-bit image.
bool averagingPair(int32_t dst, int32_t src) {
  return (dst == src && isSemiplanar420(src)) || (dst == kFormatUint8 && hasByteLuma(src));
}

// The cast is there because RowWindow keeps int16_t rows while sum3Line writes uint16_t. A sum is
// at most 3 x 255 = 765, so both types read it alike. The row must already lie in the image:
// nothing is clamped here.
void rowSums(const Band& b, int16_t* out, int32_t row) {
  qrv_nr_ImageProc_sum3Line(reinterpret_cast<uint16_t*>(out),
                            b.src->plane0 + static_cast<ptrdiff_t>(row) * b.src->width, b.src->width);
}

}  // namespace
}  // namespace praxon::nr

using namespace praxon::nr;
using praxon::KitStatus;

extern "C" {

// Needs w >= 2, since the two ends read p[1] and p[w - 2]. For two pixels 10 and 20 the loop does
// not run and the sums are 2 x 10 + 20 = 40 and 10 + 2 x 20 = 50.
KitStatus qrv_nr_ImageProc_sum3Line(uint16_t* out, const uint8_t* p, int32_t w) {
  out[0] = static_cast<uint16_t>(2 * p[0] + p[1]);
  for (int32_t x = 1; x < w - 1; ++x) out[x] = static_cast<uint16_t>(p[x - 1] + p[x] + p[x + 1]);
  out[w - 1] = static_cast<uint16_t>(p[w - 2] + 2 * p[w - 1]);
  return praxon::STATUS_OK;
}

// Pass 1. With 10 rows in two bands, band 1 (rows 5 to 9) saves the sums of rows 4 and 5 and, for
// the row past the image, of row 9. It must end for every band before pass 2 starts, or an
// in-place call would sum filtered rows.
KitStatus qrv_nr_ImageProc_filterAveraging3x3_saveBandRows(void* payload) {
  const Band& b = *static_cast<const Band*>(payload);
  auto* rows = reinterpret_cast<int16_t*>(b.buffer);
  saveBandRows<1>(rows, b.src->width, b.src->height, b.y0, b.y1,
                  [&](int16_t* out, int32_t row) { rowSums(b, out, row); });
  return praxon::STATUS_OK;
}

KitStatus qrv_nr_ImageProc_filterAveraging3x3_band(void* payload) {
  const Band& b = *static_cast<const Band*>(payload);
  // More bands than rows leave some empty: 2 rows in 4 bands give the edges 0, 1, 1, 2, 2.
  if (b.y0 >= b.y1) return praxon::STATUS_OK;
  const int32_t w = b.src->width, last = b.src->height - 1;
  RowWindow<1> window(reinterpret_cast<int16_t*>(b.buffer), w);
  for (int32_t y = b.y0; y < b.y1; ++y) {
    window.bringIn(y, b.y1, [&](int16_t* out, int32_t row) { rowSums(b, out, std::min(row, last)); });
    uint8_t* out = b.dst->plane0 + static_cast<ptrdiff_t>(y) * b.dst->width;
    const int16_t *above = window.row(-1), *here = window.row(0), *below = window.row(1);
    for (int32_t x = 0; x < w; ++x) {
      // A flat 100 sums to 900, and (3640 x 900 + 16384) >> 15 is 100. The largest sum, 2295,
      // gives 255, so the cast needs no clamp.
      const int32_t s = above[x] + here[x] + below[x];
      out[x] = static_cast<uint8_t>((kNinthQ15 * s + 16384) >> 15);
    }
    window.advance();
  }
  return praxon::STATUS_OK;
}

KitStatus qrv_nr_ImageProc_filterAveraging3x3(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                              const qrv_nr_Image* src) {
  if (!ctx || !dst || !src) return praxon::STATUS_BAD_ARGUMENT;
  if (!averagingPair(dst->format, src->format)) return praxon::STATUS_UNSUPPORTED;
  if (!src->plane0 || !dst->plane0 || src->width < 2 || src->height < 1 || dst->width != src->width ||
      dst->height != src->height) {
    return praxon::STATUS_BAD_ARGUMENT;
  }
  const int32_t n = bandCount(ctx), w = src->width, h = src->height;
  // Four rows of two-byte sums for each band, multiplied in 64 bits so that the check below sees
  // the true size.
  const uint64_t bytes = uint64_t{8} * w * n;
  if (bytes > UINT32_MAX) return praxon::STATUS_NO_MEMORY;
  auto* buffers = static_cast<uint16_t*>(qrv_nr_Heap_malloc(&ctx->env->heap, static_cast<uint32_t>(bytes)));
  Band* bands = praxon::allocateRecord<Band>(ctx->env, static_cast<uint32_t>(n));
  // Set before the null check, so that when only one of the two allocations succeeds it is still
  // given back.
  const praxon::ScopeExit release([&] {
    qrv_nr_Heap_free(&ctx->env->heap, buffers);
    praxon::freeRecord(ctx->env, bands);
  });
  if (!buffers || !bands) return praxon::STATUS_NO_MEMORY;
  for (int32_t b = 0; b < n; ++b) {
    bands[b] =
        Band{dst, src, buffers + static_cast<ptrdiff_t>(4) * w * b, bandEdge(b, h, n), bandEdge(b + 1, h, n)};
  }
  return runTwoPasses(ctx, qrv_nr_ImageProc_filterAveraging3x3_saveBandRows,
                      qrv_nr_ImageProc_filterAveraging3x3_band, bands, sizeof(Band), n);
}

}  // extern "C"
