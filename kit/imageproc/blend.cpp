// Two images of one format mixed under a weight map in 128ths of the first. The calling-thread paths
// truncate, the banded tasks round. Weights above 128 count as 128.

#include <algorithm>

#include "kit/imageproc/bands.h"
#include "kit/imageproc/pixels.h"

namespace praxon {
namespace {

inline int32_t weightOf(uint8_t w) { return std::min<int32_t>(w, 128); }
inline uint8_t truncated(int32_t w, int32_t a, int32_t b) {
  return static_cast<uint8_t>((w * a + (128 - w) * b) >> 7);
}
inline uint8_t rounded(int32_t w, int32_t a, int32_t b) {
  return static_cast<uint8_t>((w * a + (128 - w) * b + 64) >> 7);
}

// Every byte of a row, `bytes` of them, with the weight of pixel x / channels.
void blendRow(uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* w, int32_t bytes,
              int32_t channels, bool round) {
  for (int32_t i = 0; i < bytes; ++i) {
    const int32_t weight = weightOf(w[i / channels]);
    d[i] = round ? rounded(weight, a[i], b[i]) : truncated(weight, a[i], b[i]);
  }
}

// Luma of every row; the chroma row of an even row with the weights of that row's pixels, byte x of
// the chroma row taking the weight of pixel x (the last pair of an odd width takes its pixel's twice).
KitStatus blendYuvTask(qrv_istab4_BlendJob& job) {
  const qrv_istab4_Image &d = *job.dst, &a = *job.src1, &b = *job.src2, &w = *job.weight;
  const int32_t width = d.width;
  const int64_t chromaBytes = 2 * int64_t{halfUp(width)};
  for (int32_t y = std::max(job.y0, 0); y < std::min(job.y1, d.height); ++y) {
    const uint8_t* wr = rowOf<const uint8_t>(w, 0, y);
    blendRow(rowOf<uint8_t>(d, 0, y), rowOf<const uint8_t>(a, 0, y), rowOf<const uint8_t>(b, 0, y), wr, width,
             1, true);
    if (y & 1) continue;
    uint8_t* dc = rowOf<uint8_t>(d, 1, y / 2);
    const uint8_t* ac = rowOf<const uint8_t>(a, 1, y / 2);
    const uint8_t* bc = rowOf<const uint8_t>(b, 1, y / 2);
    for (int64_t x = 0; x < chromaBytes; ++x)
      dc[x] = rounded(weightOf(wr[std::min<int64_t>(x, width - 1)]), ac[x], bc[x]);
  }
  return STATUS_OK;
}

// One weight per channel: the weight map is an "RGB888"-shaped image.
KitStatus blendRgbTask(qrv_istab4_BlendJob& job) {
  const qrv_istab4_Image &d = *job.dst, &a = *job.src1, &b = *job.src2, &w = *job.weight;
  for (int32_t y = std::max(job.y0, 0); y < std::min(job.y1, d.height); ++y)
    blendRow(rowOf<uint8_t>(d, 0, y), rowOf<const uint8_t>(a, 0, y), rowOf<const uint8_t>(b, 0, y),
             rowOf<const uint8_t>(w, 0, y), 3 * d.width, 1, true);
  return STATUS_OK;
}

bool coversAll(const qrv_istab4_Image& d, const qrv_istab4_Image& a, const qrv_istab4_Image& b,
               const qrv_istab4_Image& w) {
  for (const qrv_istab4_Image* p : {&a, &b, &w})
    if (p->width < d.width || p->height < d.height) return false;
  return true;
}

KitStatus callerBlend(void* payload, bool yuv) {
  auto* job = static_cast<qrv_istab4_BlendJob*>(payload);
  if (!job || !usable(job->dst) || !usable(job->src1) || !usable(job->src2) || !usable(job->weight))
    return STATUS_BAD_ARGUMENT;
  const qrv_istab4_Image& d = *job->dst;
  if (!coversAll(d, *job->src1, *job->src2, *job->weight)) return STATUS_BAD_ARGUMENT;
  const int32_t bytes = yuv ? 1 : 3;  // one weight a pixel, or one a byte
  for (const qrv_istab4_Image* p : {job->dst, job->src1, job->src2, job->weight})
    if (elementBytes(p->format) < bytes) return STATUS_BAD_ARGUMENT;
  if (yuv && d.width > 0 && d.height > 0 &&
      (!holdsChromaPairs(d) || !holdsChromaPairs(*job->src1) || !holdsChromaPairs(*job->src2)))
    return STATUS_BAD_ARGUMENT;
  if (d.width <= 0 || d.height <= 0) return STATUS_OK;  // no rows to step through
  qrv_istab4_BlendJob band = *job;
  band.y0 = std::max(band.y0, 0) & (yuv ? ~1 : ~0);
  return yuv ? blendYuvTask(band) : blendRgbTask(band);
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_ImageProc_blendWorkerYuv420(void* job) { return callerBlend(job, true); }
KitStatus qrv_istab4_ImageProc_blendWorkerRgb888(void* job) { return callerBlend(job, false); }

KitStatus qrv_istab4_ImageProc_blendImageWrapper(qrv_istab4_BlendJob* job) {
  if (!job || !validArguments(job->ctx, job->dst, job->src1, job->src2, job->weight))
    return STATUS_BAD_ARGUMENT;
  const qrv_istab4_Image& d = *job->dst;
  if (!coversAll(d, *job->src1, *job->src2, *job->weight)) return STATUS_BAD_ARGUMENT;
  const bool yuv = isSemiplanar420(d.format);
  if (!yuv && d.format != FORMAT_RGB888) return STATUS_BAD_ARGUMENT;
  const int32_t bytes = yuv ? 1 : 3;  // one weight a pixel, or one a byte
  for (const qrv_istab4_Image* p : {job->src1, job->src2, job->weight})
    if (elementBytes(p->format) < bytes) return STATUS_BAD_ARGUMENT;
  if (yuv && d.width > 0 && d.height > 0 &&
      (!holdsChromaPairs(d) || !holdsChromaPairs(*job->src1) || !holdsChromaPairs(*job->src2)))
    return STATUS_BAD_ARGUMENT;
  if (d.width <= 0 || d.height <= 0) return STATUS_OK;
  const BandPlan plan = BandPlan::fixed(d.height);
  auto make = [&](int32_t, Rows rows) {
    job->x0 = 0;
    job->y0 = rows.begin;
    job->x1 = d.width;
    job->y1 = rows.end;
    return *job;
  };
  return yuv ? runBands<blendYuvTask>(job->ctx->executor, plan, make)
             : runBands<blendRgbTask>(job->ctx->executor, plan, make);
}

KitStatus qrv_istab4_ImageProc_blend(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst, qrv_istab4_Image* src1,
                                     qrv_istab4_Image* src2, qrv_istab4_Image* weight) {
  if (!validArguments(ctx, dst, src1, src2, weight)) return STATUS_BAD_ARGUMENT;
  const int32_t k = keyOf(*dst, *src1);
  if (k == key(FORMAT_YUV420_SEMIPLANAR, FORMAT_YUV420_SEMIPLANAR) ||
      k == key(FORMAT_YVU420_SEMIPLANAR, FORMAT_YVU420_SEMIPLANAR)) {
    qrv_istab4_BlendJob job{ctx, dst, src1, src2, weight, 0, 0, 0, 0};
    return qrv_istab4_ImageProc_blendImageWrapper(&job);
  }
  const int32_t channels = k == key(FORMAT_UINT8, FORMAT_UINT8)     ? 1
                           : k == key(FORMAT_RGB888, FORMAT_RGB888) ? 3
                                                                    : 0;
  if (!channels) return STATUS_BAD_ARGUMENT;
  if (!coversAll(*dst, *src1, *src2, *weight) || elementBytes(src2->format) < channels)
    return STATUS_BAD_ARGUMENT;
  if (dst->width <= 0 || dst->height <= 0) return STATUS_OK;
  for (int32_t y = 0; y < dst->height; ++y)
    blendRow(rowOf<uint8_t>(*dst, 0, y), rowOf<const uint8_t>(*src1, 0, y), rowOf<const uint8_t>(*src2, 0, y),
             rowOf<const uint8_t>(*weight, 0, y), channels * dst->width, channels, false);
  return STATUS_OK;
}

}  // extern "C"
