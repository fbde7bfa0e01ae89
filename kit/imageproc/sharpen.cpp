// 3 x 3 neighbourhood filters of a luma plane: unsharp sharpening against the 3 x 3 mean and the mean
// itself, on the halo driver over 16-bit row sums, and the Laplacian, on the calling thread over a
// ring of three padded rows. All may write over their source; chroma planes are not touched.

#include <algorithm>
#include <cstdlib>

#include "kit/imageproc/halo_filter.h"

namespace praxon {
namespace {

// Computes each output pixel from the 3 x 3 block around it, with columns past the sides repeating
// the edge pixel. Sharpening and averaging share ThreeByThree: filterRow() turns a source row into
// horizontal sums of three, and writeRow() adds three such rows and scales the total.
// threeByThree() gives this filter to the driver for a whole image, and callerBand() uses it for
// one band of a caller's job. The Laplacian takes its own path through padded copies of the source
// rows.
constexpr int64_t kNinth = 3640;  // 1/9 in Q15

// Needs w of at least 1. The missing neighbour at either end is the end pixel itself: 10, 20, 30
// gives 40, 60, 80. The largest sum, 3 * 255 = 765, fits the 16-bit slot.
void sum3(uint16_t* out, const uint8_t* in, int32_t w) {
  if (w == 1) {
    out[0] = static_cast<uint16_t>(3 * in[0]);
    return;
  }
  out[0] = static_cast<uint16_t>(2 * in[0] + in[1]);
  for (int32_t x = 1; x + 1 < w; ++x) out[x] = static_cast<uint16_t>(in[x - 1] + in[x] + in[x + 1]);
  out[w - 1] = static_cast<uint16_t>(in[w - 2] + 2 * in[w - 1]);
}

struct ThreeByThree {
  using Slot = uint16_t;
  static constexpr int kRadius = 1, kLayers = 1;
  const qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  int32_t strength;  // 1/1024; sharpening only
  bool sharpen;
  int32_t width, rows;

  int32_t height() const { return rows; }
  int32_t slotValues() const { return width; }
  void filterRow(int32_t row, uint16_t* const* out) const {
    sum3(out[0], rowOf<const uint8_t>(*src, 0, row), width);
  }
  // p is read before the same pixel of an in-place destination is written.
  void writeRow(int32_t y, const uint16_t* const* w) const {
    const uint8_t* p = rowOf<const uint8_t>(*src, 0, y);
    uint8_t* d = rowOf<uint8_t>(*dst, 0, y);
    for (int32_t x = 0; x < width; ++x) {
      const int64_t s = int64_t{w[0][x]} + w[1][x] + w[2][x];
      if (!sharpen) {
        // kNinth is rounded down, yet the added half keeps flat areas unchanged: nine pixels of
        // 255 sum to 2295, and 2295 * 3640 + 16384 shifted right by 15 is 255.
        d[x] = static_cast<uint8_t>((s * kNinth + 16384) >> 15);
        continue;
      }
      const int64_t nine = 9 * int64_t{p[x]};
      // 32 / 2^15 is 1/1024, the unit of strength. With p = 100, s = 810 and strength 1024, nine
      // is 900 and t is 90, so the next line gives 990 / 9 = 110. Strength 0 returns p itself.
      const int64_t t = (32 * (nine - s) * strength + 16384) >> 15;
      d[x] = static_cast<uint8_t>(std::clamp<int64_t>(((nine + t) * kNinth + 16384) >> 15, 0, 255));
    }
  }
};

// The destination comes first in each key. A semi-planar destination needs a source of the same
// format, and planar frames pass only when the caller asks, which sharpening does and the other
// filters don't.
bool lumaKey(int32_t k, bool planar) {
  return k == key(FORMAT_UINT8, FORMAT_UINT8) || k == key(FORMAT_UINT8, FORMAT_YUV420_SEMIPLANAR) ||
         k == key(FORMAT_UINT8, FORMAT_YVU420_SEMIPLANAR) ||
         k == key(FORMAT_YUV420_SEMIPLANAR, FORMAT_YUV420_SEMIPLANAR) ||
         k == key(FORMAT_YVU420_SEMIPLANAR, FORMAT_YVU420_SEMIPLANAR) ||
         (planar && k == key(FORMAT_YUV420_PLANAR, FORMAT_YUV420_PLANAR));
}

KitStatus threeByThree(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                       bool sharpen, int32_t strength) {
  const ThreeByThree filter{dst, src, strength, sharpen, src->width, src->height};
  if (dst->width < src->width || dst->height < src->height) return STATUS_BAD_ARGUMENT;
  if (filter.width <= 0) return STATUS_OK;
  return runHaloFilter(*ctx, BandPlan::threads(*ctx, src->height), filter);
}

// v = 8 c - the eight neighbours, over rows k - 1, k, k + 1 each padded with its end elements.
template <class T>
KitStatus laplacian(const qrv_istab4_ImageProc& ctx, qrv_istab4_Image& dst, const qrv_istab4_Image& src) {
  const int32_t w = src.width, h = src.height;
  if (w <= 0 || h <= 0) return STATUS_OK;
  const int64_t padded = int64_t{w} + 2;
  ArenaBlock ring(ctx.arena, 3 * padded * int64_t{sizeof(T)});
  if (!ring) return STATUS_NO_MEMORY;
  T* rows[3];
  for (int i = 0; i < 3; ++i) rows[i] = ring.as<T>() + i * padded;
  // Row k goes to slot k mod 3, with 3 added so that -1 lands in slot 2. Rows outside the image
  // are clamped to the nearest one, and each load replaces row k - 3.
  auto load = [&](int32_t k) {
    T* r = rows[(k + 3) % 3];
    const T* s = rowOf<const T>(src, 0, std::clamp(k, 0, h - 1));
    std::copy(s, s + w, r + 1);
    r[0] = s[0];
    r[w + 1] = s[w - 1];
  };
  load(-1);
  load(0);
  for (int32_t k = 1; k <= h; ++k) {
    // Row k must be copied before row k - 1 is written: in place, the output then overwrites only
    // rows the ring already holds.
    load(k);
    const T* a = rows[(k - 2 + 3) % 3];
    const T* c = rows[(k - 1 + 3) % 3];
    const T* b = rows[k % 3];
    T* d = rowOf<T>(dst, 0, k - 1);
    for (int32_t x = 1; x <= w; ++x) {
      if constexpr (std::is_same_v<T, float>) {
        // The result keeps its sign and isn't clamped. Float rounding depends on the order of the
        // subtractions, so regrouping them can change the last bits.
        float v = 8.0f * c[x] - c[x - 1] - c[x + 1];
        v = v - a[x - 1] - a[x] - a[x + 1];
        d[x - 1] = v - b[x - 1] - b[x] - b[x + 1];
      } else {
        // Integer types store the magnitude, capped at their maximum: a centre of 10 among
        // neighbours of 12 gives |80 - 96| = 16, and 200 among 100s gives 800, stored as 255 in 8
        // bits.
        const int32_t v =
            8 * int32_t{c[x]} - c[x - 1] - c[x + 1] - a[x - 1] - a[x] - a[x + 1] - b[x - 1] - b[x] - b[x + 1];
        d[x - 1] = static_cast<T>(std::min<int32_t>(std::abs(v), std::numeric_limits<T>::max()));
      }
    }
  }
  return STATUS_OK;
}

template <class Job, bool Prepare>
KitStatus callerBand(void* payload, bool sharpen) {
  const auto* job = static_cast<const Job*>(payload);
  if (!job || !job->buffer || !usable(job->dst) || !usable(job->src)) return STATUS_BAD_ARGUMENT;
  if (!bandImagesFit<uint8_t>(*job->dst, *job->src)) return STATUS_BAD_ARGUMENT;
  int32_t strength = 0;
  // A job type without a strength field leaves 0, which averaging never reads.
  if constexpr (requires { job->strength; }) strength = job->strength;
  const ThreeByThree filter{job->dst, job->src, strength, sharpen, job->src->width, job->src->height};
  void* const buffers[1] = {job->buffer};
  return haloBandOf<ThreeByThree, Prepare>(filter, buffers, job->y0, job->y1);
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

void qrv_istab4_ImageProc_sum3Line(uint16_t* out, const uint8_t* in, int32_t w) {
  if (out && in && w > 0) sum3(out, in, w);
}

KitStatus qrv_istab4_ImageProc_filterSharpenPrepare(void* job) {
  return callerBand<qrv_istab4_ImageProcSharpenJob, true>(job, true);
}
KitStatus qrv_istab4_ImageProc_filterSharpenRun(void* job) {
  return callerBand<qrv_istab4_ImageProcSharpenJob, false>(job, true);
}
KitStatus qrv_istab4_ImageProc_filterAveraging3x3Prepare(void* job) {
  return callerBand<qrv_istab4_ImageProcAveragingJob, true>(job, false);
}
KitStatus qrv_istab4_ImageProc_filterAveraging3x3Run(void* job) {
  return callerBand<qrv_istab4_ImageProcAveragingJob, false>(job, false);
}

KitStatus qrv_istab4_ImageProc_filterSharpen(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                             const qrv_istab4_Image* src, int32_t strength) {
  if (!validArguments(ctx, dst, src) || !lumaKey(keyOf(*dst, *src), true)) return STATUS_BAD_ARGUMENT;
  return threeByThree(ctx, dst, src, true, strength);
}

KitStatus qrv_istab4_ImageProc_filterAveraging3x3(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                  const qrv_istab4_Image* src) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  // An unsuitable format pair is reported as unsupported here, where the other two filters answer
  // with a bad argument.
  if (!lumaKey(keyOf(*dst, *src), false)) return STATUS_UNSUPPORTED;
  return threeByThree(ctx, dst, src, false, 0);
}

KitStatus qrv_istab4_ImageProc_filterLaplacian(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                               const qrv_istab4_Image* src) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  const int32_t k = keyOf(*dst, *src);
  if (dst->width < src->width || dst->height < src->height) return STATUS_BAD_ARGUMENT;
  if (lumaKey(k, false)) return laplacian<uint8_t>(*ctx, *dst, *src);
  if (k == key(FORMAT_UINT16, FORMAT_UINT16)) return laplacian<uint16_t>(*ctx, *dst, *src);
  if (k == key(FORMAT_FLOAT, FORMAT_FLOAT)) return laplacian<float>(*ctx, *dst, *src);
  return STATUS_BAD_ARGUMENT;
}

}  // extern "C"
