// The separable Gaussian family: one driver and one pair of passes, by sample type and radius.

#include "denoiser/filters/gaussian_filters.h"

#include <algorithm>

#include "common/scoped.h"
#include "common/simd.h"
#include "denoiser/filters/band_scheme.h"

namespace praxon::nr {
namespace {

using namespace praxon::simd;
using Band = qrv_nr_ImageProc_GaussianBand;

// Band buffers: 3r + 1 rows; the 3 x 3 keeps five.
constexpr int32_t bufferRows(int r) { return r == 1 ? 5 : 3 * r + 1; }

// k points at the centre tap, so k[-R] to k[R] must be readable. out must not be in: each pixel
// reads its left neighbours after their outputs have been stored.
template <int R>
void convolveRow16(int16_t* out, const int16_t* in, int32_t width, const int16_t* k) {
  auto exact = [&](int32_t x) {
    // Starts at half of 32768, so that the shift rounds to nearest. The taps sum to 32768 and
    // samples reach 16383, which keeps the sum within 32 bits.
    int32_t sum = 16384;
    for (int j = -R; j <= R; ++j) sum += k[j] * in[std::clamp(x + j, 0, width - 1)];
    out[x] = static_cast<int16_t>(sum >> 15);
  };
  int32_t x = 0;
  // Covers the pixels whose left taps would fall outside the row. With width 20 and R = 3, this
  // loop does 0 to 3, one group does 4 to 11 (the next start, 12, is past the bound 20 - 8 - 3 =
  // 9), and the last loop does 12 to 19.
  for (; x <= R && x < width; ++x) exact(x);
  // Groups of eight whose taps all lie inside the row, the bound formed without passing INT32_MAX.
  for (; x <= int64_t{width} - 8 - R; x += 8) {
    i16x8 v = mulHighTrunc(load<i16x8>(in + x), splat<i16x8>(k[0]));
    // The two samples at distance j share a tap, so they are added first and multiplied once. This
    // relies on samples of at most 16383: a pair then reaches 32766 and still fits a signed 16-bit
    // lane.
    for (int j = 1; j <= R; ++j)
      v += mulHighTrunc(load<i16x8>(in + x - j) + load<i16x8>(in + x + j), splat<i16x8>(k[j]));
    store(out + x, v);
  }
  for (; x < width; ++x) exact(x);
}

// Ties a sample type and a radius to both passes. Row-filtered values stay on the sample scale for
// 16-bit images and are in 1/32 grey level for bytes. The byte row filter has seven taps whatever
// R is, so a byte member of another radius would need its own.
template <class Sample, int R>
struct Member {
  static void rowFilter(const Band& b, int16_t* out, int32_t row) {
    if constexpr (sizeof(Sample) == 1) {
      qrv_nr_ImageProc_convolveRow7_uint8(out, b.src->plane0 + static_cast<ptrdiff_t>(row) * b.src->width,
                                          b.dst->width, b.kernel + R);
    } else {
      const auto* in =
          reinterpret_cast<const int16_t*>(b.src->plane0) + static_cast<ptrdiff_t>(row) * b.src->width;
      convolveRow16<R>(out, in, b.dst->width, b.kernel + R);
    }
  }

  // Combines the 2R + 1 rows of the window into output row y, so bringIn must have run for this y.
  // Rows beyond the image are already in the window as copies of the edge row, and no clamping is
  // needed here.
  static void columnFilter(const Band& b, const RowWindow<R>& w, int32_t y) {
    const int16_t* k = b.kernel + R;
    // Columns need no neighbours to the left or right, so groups start at pixel 0: width 20 gives
    // 16 pixels in groups and 4 by the exact sum.
    const int32_t width = b.dst->width, groups = width / 8 * 8;
    Sample* out = reinterpret_cast<Sample*>(b.dst->plane0) + static_cast<ptrdiff_t>(y) * width;
    for (int32_t x = 0; x < groups; x += 8) {
      i16x8 t = mulHighTrunc(load<i16x8>(w.row(0) + x), splat<i16x8>(k[0]));
      for (int j = 1; j <= R; ++j) {
        t += mulHighTrunc(load<i16x8>(w.row(-j) + x) + load<i16x8>(w.row(j) + x), splat<i16x8>(k[j]));
      }
      if constexpr (sizeof(Sample) == 1) {
        // Goes from 1/32 grey level back to bytes with rounding: 3200 gives 3216 >> 5 = 100. The
        // few units lost by truncated terms stay below the half step of 16, so a flat byte area
        // keeps its value.
        store(out + x, narrowSaturateUnsigned((t + 16) >> 5));
      } else {
        store(out + x, t);
      }
    }
    for (int32_t x = groups; x < width; ++x) {
      int32_t sum = 0;
      for (int j = -R; j <= R; ++j) sum += k[j] * w.row(j)[x];
      if constexpr (sizeof(Sample) == 1) {
        // The shift of 20 removes the 15 bits of the taps and the 5 bits of the 1/32 scale
        // together; 524288 is half of that step. For a flat 100 the sum is 3200 x 32768, which
        // comes back as 100.
        out[x] = static_cast<Sample>(std::clamp((sum + 524288) >> 20, 0, 255));
      } else {
        out[x] = static_cast<Sample>((sum + 16384) >> 15);
      }
    }
  }

  // Pass 1: row-filters the 3R rows that seed and close the band's window. A band shorter than R
  // saves rows from beyond its next neighbour too, which works because no destination row is
  // written until all bands have finished this pass.
  static KitStatus saveRows(void* payload) {
    const Band& b = *static_cast<const Band*>(payload);
    saveBandRows<R>(b.buffer, b.dst->width, b.dst->height, b.y0, b.y1,
                    [&](int16_t* out, int32_t row) { rowFilter(b, out, row); });
    return STATUS_OK;
  }

  static KitStatus band(void* payload) {
    const Band& b = *static_cast<const Band*>(payload);
    if (b.y0 >= b.y1) return STATUS_OK;
    RowWindow<R> w(b.buffer, b.dst->width);
    const int32_t last = b.dst->height - 1;
    // The order matters in place: source row y + R is filtered into the buffer before output row y
    // is written, and the rows already overwritten live on in the window. advance comes last, as
    // it gives up the oldest row, which columnFilter still reads.
    for (int32_t y = b.y0; y < b.y1; ++y) {
      w.bringIn(y, b.y1, [&](int16_t* out, int32_t row) { rowFilter(b, out, std::min(row, last)); });
      columnFilter(b, w, y);
      w.advance();
    }
    return STATUS_OK;
  }

  // Checks, allocates and splits the work for every blur. The sample type comes from Member, not
  // from the format field of the images. A width under 2R + 1 is refused.
  static KitStatus run(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst, const qrv_nr_Image* src, double sigma) {
    if (!ctx || !dst || !src || !dst->plane0 || !src->plane0 || dst->width != src->width ||
        dst->height != src->height || src->width < 2 * R + 1 || src->height < 1) {
      return STATUS_BAD_ARGUMENT;
    }
    // Lives on this stack frame while the bands point at it. That holds because runTwoPasses joins
    // the pool before it returns.
    int16_t kernel[2 * R + 1];
    const int32_t taps = 2 * R + 1;
    PRAXON_TRY(qrv_nr_ImageProc_makeGaussianKernelQ15(kernel, &taps, sigma));
    const int32_t n = bandCount(ctx), width = src->width, height = src->height;
    // For the 7 x 7 with 4 bands and width 1920 this is 10 x 4 x 1920 x 2 = 153600 bytes.
    const uint64_t bytes = uint64_t(bufferRows(R)) * n * width * sizeof(int16_t);
    if (bytes > UINT32_MAX) return STATUS_NO_MEMORY;
    auto* buffers = static_cast<int16_t*>(qrv_nr_Heap_malloc(&ctx->env->heap, static_cast<uint32_t>(bytes)));
    Band* bands = allocateRecord<Band>(ctx->env, static_cast<uint32_t>(n));
    // Runs on every return from here on, including the one where only one allocation succeeded.
    const ScopeExit release([&] {
      qrv_nr_Heap_free(&ctx->env->heap, buffers);
      freeRecord(ctx->env, bands);
    });
    if (!buffers || !bands) return STATUS_NO_MEMORY;
    for (int32_t b = 0; b < n; ++b) {
      // The end of one band is the start of the next, so each row is written once: 10 rows in 4
      // bands give the edges 0, 3, 5, 8, 10.
      bands[b] = Band{dst,
                      src,
                      buffers + static_cast<ptrdiff_t>(bufferRows(R)) * b * width,
                      kernel,
                      bandEdge(b, height, n),
                      bandEdge(b + 1, height, n)};
    }
    return runTwoPasses(ctx, saveRows, band, bands, sizeof(Band), n);
  }
};

using Blur3 = Member<int16_t, 1>;
using Blur5 = Member<int16_t, 2>;
using Blur7 = Member<int16_t, 3>;
using Blur7Bytes = Member<uint8_t, 3>;

}  // namespace
}  // namespace praxon::nr

using namespace praxon::nr;
using praxon::KitStatus;

extern "C" {

KitStatus qrv_nr_ImageProc_filterGaussianBlur3x3_uint16(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                                        const qrv_nr_Image* src, double sigma) {
  return Blur3::run(ctx, dst, src, sigma);
}
KitStatus qrv_nr_ImageProc_filterGaussianBlur5x5_uint16(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                                        const qrv_nr_Image* src, double sigma) {
  return Blur5::run(ctx, dst, src, sigma);
}
KitStatus qrv_nr_ImageProc_filterGaussianBlur7x7_uint16(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                                        const qrv_nr_Image* src, double sigma) {
  return Blur7::run(ctx, dst, src, sigma);
}
KitStatus qrv_nr_ImageProc_filterGaussianBlur7x7_uint8(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                                       const qrv_nr_Image* src, double sigma) {
  return Blur7Bytes::run(ctx, dst, src, sigma);
}

void qrv_nr_ImageProc_convolveRow3_uint16(int16_t* out, const int16_t* in, int32_t width,
                                          const int16_t* centre) {
  convolveRow16<1>(out, in, width, centre);
}
void qrv_nr_ImageProc_convolveRow5_uint16(int16_t* out, const int16_t* in, int32_t width,
                                          const int16_t* centre) {
  convolveRow16<2>(out, in, width, centre);
}
void qrv_nr_ImageProc_convolveRow7_uint16(int16_t* out, const int16_t* in, int32_t width,
                                          const int16_t* centre) {
  convolveRow16<3>(out, in, width, centre);
}

// The two passes under C names, each taking a GaussianBand. run hands the same Member functions to
// the band driver directly, so a change there reaches both ways in. A caller must finish
// saveBandRows for all bands before it starts any band.
KitStatus qrv_nr_ImageProc_filterGaussianBlur3x3_uint16_saveBandRows(void* b) { return Blur3::saveRows(b); }
KitStatus qrv_nr_ImageProc_filterGaussianBlur3x3_uint16_band(void* b) { return Blur3::band(b); }
KitStatus qrv_nr_ImageProc_filterGaussianBlur5x5_uint16_saveBandRows(void* b) { return Blur5::saveRows(b); }
KitStatus qrv_nr_ImageProc_filterGaussianBlur5x5_uint16_band(void* b) { return Blur5::band(b); }
KitStatus qrv_nr_ImageProc_filterGaussianBlur7x7_uint16_saveBandRows(void* b) { return Blur7::saveRows(b); }
KitStatus qrv_nr_ImageProc_filterGaussianBlur7x7_uint16_band(void* b) { return Blur7::band(b); }
KitStatus qrv_nr_ImageProc_filterGaussianBlur7x7_uint8_saveBandRows(void* b) {
  return Blur7Bytes::saveRows(b);
}
KitStatus qrv_nr_ImageProc_filterGaussianBlur7x7_uint8_band(void* b) { return Blur7Bytes::band(b); }

}  // extern "C"
