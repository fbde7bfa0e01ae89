// Area shrink: every destination pixel is the average of the source area it covers, partly covered
// rows and columns weighted by their coverage in 1/256 of a pixel from Q15 window edges. The edges lie
// 1/32768 of a pixel before each boundary, so a boundary row or column gets 255 in the window that ends
// there and 1 in the next.
//
// Sums are held in 64 bits. The average is the sum times a Q30 reciprocal of the weight total while
// that reciprocal keeps its precision (it would lose the image beyond windows of about 128 pixels);
// larger windows divide with rounding. "RGB888" averages whole blocks of integer factors the same way.

#include <algorithm>
#include <cmath>

#include "kit/imageproc/bands.h"
#include "kit/imageproc/pixels.h"

namespace praxon {
namespace {

struct ShrinkJob {
  qrv_istab4_ImageProc* ctx;
  const qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  int32_t x0, y0, x1, y1;
  int32_t plane;  // 0, or 1 for the chroma pairs of a 4:2:0 frame
};

// One edge of a window: the first and last rows (columns) with their weights, and the weight total.
struct Span {
  int32_t first, last;
  int32_t wFirst, wLast;
  int32_t total;
  int32_t weight(int32_t i) const { return i == first ? wFirst : i == last ? wLast : 256; }
};

Span spanOf(int64_t lo, int64_t hi, int32_t size) {
  Span s;
  const int32_t c0 = static_cast<int32_t>(std::clamp<int64_t>(lo >> 15, 0, size - 1));
  const int32_t c1 = static_cast<int32_t>(std::clamp<int64_t>(hi >> 15, 0, size - 1));
  s.first = c0;
  s.wFirst = 256 - static_cast<int32_t>((lo >> 7) & 255);
  s.wLast = static_cast<int32_t>((hi >> 7) & 255);
  // A window inside one pixel still reaches into the next one; a source of one pixel has no next.
  s.last = std::min(c0 + std::max(c1 - c0, 1), size - 1);
  s.total = s.wFirst + s.wLast + (c1 - c0 >= 2 ? 256 * (c1 - c0 - 1) : 0);
  if (s.last == s.first) s.wFirst += s.wLast, s.wLast = 0;
  return s;
}

int64_t roundedDivision(int64_t sum, int64_t total) {
  return sum >= 0 ? (sum + total / 2) / total : -((-sum + total / 2) / total);
}

// The average of a window's weighted sum; `reciprocalFloor` is the smallest Q30 reciprocal that keeps
// the type's results exact enough to be taken.
int64_t average(int64_t sum, int64_t total, int64_t reciprocalFloor) {
  const int64_t norm = total > 0 ? 0x40000000 / total : 0;
  if (reciprocalFloor > 0 && norm >= reciprocalFloor) return (sum * norm + 0x20000000) >> 30;
  return roundedDivision(sum, total);
}

template <class T, int Channels>
KitStatus areaTask(ShrinkJob& job) {
  const qrv_istab4_Image &d = *job.dst, &s = *job.src;
  const int p = job.plane;
  const int32_t sw = p ? (s.width + 1) / 2 : s.width, sh = p ? (s.height + 1) / 2 : s.height;
  const int32_t dw = p ? (d.width + 1) / 2 : d.width, dh = p ? (d.height + 1) / 2 : d.height;
  const int64_t step = (int64_t{sw} * 32768 - 1) / dw;
  // Q30 reciprocals below these lose precision: 128 for 8-bit samples, 32768 for 16-bit ones; 32-bit
  // samples always divide.
  constexpr int64_t kFloor = std::is_same_v<T, uint8_t> ? 128 : std::is_same_v<T, uint16_t> ? 32768 : 0;
  for (int32_t y = job.y0; y < job.y1; ++y) {
    const int64_t top = std::max<int64_t>((int64_t{y} * sh * 32768 - 1) / dh, 0);
    const int64_t bottom = (int64_t{y + 1} * sh * 32768 - 1) / dh;
    const Span rows = spanOf(top, bottom, sh);
    T* out = rowOf<T>(d, p, y);
    int64_t left = int64_t{job.x0} * step;
    for (int32_t x = job.x0; x < job.x1; ++x) {
      const int64_t right = left + step;
      const Span cols = spanOf(left, right, sw);
      const int64_t total = int64_t{rows.total} * cols.total;
      for (int c = 0; c < Channels; ++c) {
        int64_t sum = 0;
        double fsum = 0.0;
        for (int32_t r = rows.first; r <= rows.last; ++r) {
          const T* in = rowOf<const T>(s, p, r);
          const int64_t rw = rows.weight(r);
          for (int32_t i = cols.first; i <= cols.last; ++i) {
            const int64_t w = rw * cols.weight(i);
            if constexpr (std::is_same_v<T, float>)
              fsum += static_cast<double>(w) * in[i * Channels + c];
            else
              sum += w * in[i * Channels + c];
          }
        }
        if constexpr (std::is_same_v<T, float>) {
          out[x * Channels + c] = static_cast<float>(fsum / static_cast<double>(total));
        } else {
          const int64_t v = average(sum, total, kFloor);
          out[x * Channels + c] = static_cast<T>(
              std::clamp<int64_t>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        }
      }
      left = right;
    }
  }
  return STATUS_OK;
}

template <class T, int Channels>
KitStatus areaShrink(qrv_istab4_ImageProc* ctx, const qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                     int32_t plane = 0) {
  const int32_t dh = plane ? (dst->height + 1) / 2 : dst->height;
  const int32_t dw = plane ? (dst->width + 1) / 2 : dst->width;
  if (dh <= 0 || dw <= 0) return STATUS_OK;
  const ShrinkJob job{ctx, dst, src, 0, 0, dw, 0, plane};
  return runRowBands<areaTask<T, Channels>>(ctx->executor, BandPlan::fixed(dh), job);
}

// Whole blocks of kx x ky pixels; columns and rows beyond dw kx and dh ky are not read.
void blockAverage(const qrv_istab4_Image& dst, const qrv_istab4_Image& src) {
  const int32_t kx = src.width / dst.width, ky = src.height / dst.height;
  const int64_t total = int64_t{kx} * ky;
  const int64_t norm = 32768 / total;
  constexpr int64_t kFloor = 128;
  for (int32_t y = 0; y < dst.height; ++y) {
    uint8_t* out = rowOf<uint8_t>(dst, 0, y);
    for (int32_t x = 0; x < dst.width; ++x)
      for (int c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (int32_t r = y * ky; r < y * ky + ky; ++r) {
          const uint8_t* in = rowOf<const uint8_t>(src, 0, r);
          for (int32_t i = x * kx; i < x * kx + kx; ++i) sum += in[3 * i + c];
        }
        const int64_t v = norm >= kFloor ? (sum * norm + 16384) >> 15 : roundedDivision(sum, total);
        out[3 * x + c] = static_cast<uint8_t>(std::min<int64_t>(v, 255));
      }
  }
}

// A destination no larger than its source, both with pixels.
bool shrinkable(const qrv_istab4_Image& dst, const qrv_istab4_Image& src) {
  return dst.width > 0 && dst.height > 0 && dst.width <= src.width && dst.height <= src.height;
}

}  // namespace
}  // namespace praxon

using namespace praxon;

namespace praxon {
namespace {

// A band of the caller's job, checked against its destination.
template <class T, int Channels>
KitStatus bandTask(void* payload) {
  const auto* job = static_cast<const qrv_istab4_ImageProcBandJob*>(payload);
  if (!job || !job->dst || !job->src || !usable(job->dst) || !usable(job->src)) return STATUS_BAD_ARGUMENT;
  // Planes whose elements are narrower than those read would be overrun.
  if (!holdsElements<T>(*job->dst, Channels) || !holdsElements<T>(*job->src, Channels))
    return STATUS_BAD_ARGUMENT;
  if (!shrinkable(*job->dst, *job->src)) return STATUS_FAILED;
  ShrinkJob band{job->ctx,
                 job->dst,
                 job->src,
                 std::max(job->x0, 0),
                 std::max(job->y0, 0),
                 std::min(job->x1, job->dst->width),
                 std::min(job->y1, job->dst->height),
                 0};
  return areaTask<T, Channels>(band);
}

}  // namespace
}  // namespace praxon

extern "C" {

KitStatus qrv_istab4_ImageProc_resizerImageUV_setArgs(void* job, qrv_istab4_ImageProc* ctx,
                                                      qrv_istab4_Image* dst, const qrv_istab4_Image* src) {
  if (!job) return STATUS_BAD_ARGUMENT;
  auto* j = static_cast<qrv_istab4_ImageProcBandJob*>(job);
  j->ctx = ctx;
  j->dst = dst;
  j->src = src;
  return STATUS_OK;
}

#define PRAXON_SET_ARGS_NAME(name)                                                                         \
  KitStatus name(void* job, qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst, const qrv_istab4_Image* src) \
      __attribute__((alias("qrv_istab4_ImageProc_resizerImageUV_setArgs")));
PRAXON_SET_ARGS_NAME(qrv_istab4_ImageProc_resizerImageUint8_setArgs)
PRAXON_SET_ARGS_NAME(qrv_istab4_ImageProc_resizerImageInt32_setArgs)
PRAXON_SET_ARGS_NAME(qrv_istab4_ImageProc_resizerImageFloat_setArgs)
PRAXON_SET_ARGS_NAME(qrv_istab4_ImageProc_resizerImageUint16_setArgs)
PRAXON_SET_ARGS_NAME(qrv_istab4_ImageProc_shrinkaverageImageUint8_setArgs)
PRAXON_SET_ARGS_NAME(qrv_istab4_ImageProc_shrinkaverageImageUint16_setArgs)
PRAXON_SET_ARGS_NAME(qrv_istab4_ImageProc_shrinkaverageImageInt32_setArgs)
PRAXON_SET_ARGS_NAME(qrv_istab4_ImageProc_shrinkaverageImageUV_setArgs)
#undef PRAXON_SET_ARGS_NAME

KitStatus qrv_istab4_ImageProc_shrinkaverageImageUint8(void* job) { return bandTask<uint8_t, 1>(job); }
KitStatus qrv_istab4_ImageProc_shrinkaverageImageUint16(void* job) { return bandTask<uint16_t, 1>(job); }
KitStatus qrv_istab4_ImageProc_shrinkaverageImageInt32(void* job) { return bandTask<int32_t, 1>(job); }
KitStatus qrv_istab4_ImageProc_shrinkaverageImageUV(void* job) { return bandTask<uint8_t, 2>(job); }

KitStatus qrv_istab4_ImageProc_shrinkaverageImageUint8Wrapper(qrv_istab4_ImageProc* ctx,
                                                              qrv_istab4_Image* dst,
                                                              const qrv_istab4_Image* src) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  if (!shrinkable(*dst, *src)) return STATUS_FAILED;
  return areaShrink<uint8_t, 1>(ctx, dst, src);
}

// "INT32" averages in 64-bit integers, "FLOAT" with the same weights in double precision.
KitStatus qrv_istab4_ImageProc_shrinkaverageImageInt32Wrapper(qrv_istab4_ImageProc* ctx,
                                                              qrv_istab4_Image* dst,
                                                              const qrv_istab4_Image* src) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  if (!shrinkable(*dst, *src)) return STATUS_FAILED;
  if (dst->format == FORMAT_FLOAT && src->format == FORMAT_FLOAT) return areaShrink<float, 1>(ctx, dst, src);
  if (elementBytes(dst->format) != 4 || elementBytes(src->format) != 4) return STATUS_FAILED;
  // Four-byte pixels of another format are read as numbers too: on their alignment only.
  if (!holdsElements<int32_t>(*dst) || !holdsElements<int32_t>(*src)) return STATUS_BAD_ARGUMENT;
  return areaShrink<int32_t, 1>(ctx, dst, src);
}

KitStatus qrv_istab4_ImageProc_shrinkImage(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                           const qrv_istab4_Image* src) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  const int32_t k = keyOf(*dst, *src);
  const bool frame = k == key(FORMAT_YUV420_SEMIPLANAR, FORMAT_YUV420_SEMIPLANAR) ||
                     k == key(FORMAT_YVU420_SEMIPLANAR, FORMAT_YVU420_SEMIPLANAR);
  const bool known =
      frame || k == key(FORMAT_RGB888, FORMAT_RGB888) || k == key(FORMAT_UINT8, FORMAT_UINT8) ||
      k == key(FORMAT_UINT8, FORMAT_YUV420_SEMIPLANAR) || k == key(FORMAT_UINT8, FORMAT_YVU420_SEMIPLANAR) ||
      k == key(FORMAT_UINT16, FORMAT_UINT16) || k == key(FORMAT_INT32, FORMAT_INT32) ||
      k == key(FORMAT_FLOAT, FORMAT_FLOAT);
  if (!known || !shrinkable(*dst, *src)) return STATUS_FAILED;
  switch (dst->format) {
    case FORMAT_RGB888:
      blockAverage(*dst, *src);
      return STATUS_OK;
    case FORMAT_UINT16:
      return areaShrink<uint16_t, 1>(ctx, dst, src);
    case FORMAT_INT32:
    case FORMAT_FLOAT:
      return qrv_istab4_ImageProc_shrinkaverageImageInt32Wrapper(ctx, dst, src);
    case FORMAT_UINT8:
      return areaShrink<uint8_t, 1>(ctx, dst, src);
    default: {  // a 4:2:0 frame: luma, then the chroma pairs, each channel on its own
      if (!dst->planes[1].data || !src->planes[1].data) return STATUS_BAD_ARGUMENT;
      const KitStatus luma = areaShrink<uint8_t, 1>(ctx, dst, src);
      if (failed(luma)) return luma;
      return luma | areaShrink<uint8_t, 2>(ctx, dst, src, 1);
    }
  }
}

}  // extern "C"
