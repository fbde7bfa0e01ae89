/*
 * Prepares 8-bit luma in integer arithmetic: it evens out contrast, halves the size or removes the
 * local mean, reading plane 0 only. Both normalisers measure a mean and a deviation, then pass a
 * Q15 gain to one shared table mapping. Both shrink entry points lead to one routine, which
 * filters the rows itself or hands four bands to the worker, and both paths end in the same row
 * filter. The shrink needs a dst apart from src, because it may initialise dst before it reads the
 * source.
 */
#include "kit/motion/luma_prep.h"

#include <algorithm>

#include "kit/image/scoped_image.h"
#include "kit/motion/arena_arrays.h"
#include "kit/runtime/kit_math.h"

using namespace praxon;

namespace {

constexpr int32_t kSmallImage = 32768;  // below this many pixels the statistics are whole-image sums

bool isUint8(const qrv_istab4_Image* img) {
  return img && img->format == FORMAT_UINT8 && img->planes[0].data;
}
bool isEmpty(const qrv_istab4_Image* img) { return img->width < 1 || img->height < 1; }

struct Statistics {
  int32_t mean;
  int32_t variance;
};

// Small images are divided once over the whole sum; larger ones are averaged per row and then over
// the rows, so each pixel sum covers one row only. Every division truncates: two pixels 1 and 2
// give mean 3 / 2 = 1 and variance 5 / 2 - 1 = 1.
Statistics measure(const qrv_istab4_Image* src) {
  const int32_t w = src->width, h = src->height;
  // At most 32767 pixels of 255 give a square sum of 32767 * 65025 = 2130674175, which fits in 32
  // bits.
  if (w * h < kSmallImage) {
    uint32_t s = 0, q = 0;
    for (int32_t y = 0; y < h; ++y)
      for (const uint8_t *p = rowOf(*src, 0, y), *e = p + w; p < e; ++p) {
        s += *p;
        q += static_cast<uint32_t>(*p) * *p;
      }
    const int32_t n = w * h, mean = static_cast<int32_t>(s / n);
    return {mean, static_cast<int32_t>(q / n) - mean * mean};
  }
  int32_t meanSum = 0, msqSum = 0;
  for (int32_t y = 0; y < h; ++y) {
    int32_t s = 0, q = 0;
    for (const uint8_t *p = rowOf(*src, 0, y), *e = p + w; p < e; ++p) {
      s += *p;
      q += *p * *p;
    }
    meanSum += s / w;
    msqSum += q / w;
  }
  const int32_t mean = meanSum / h;
  return {mean, msqSum / h - mean * mean};
}

// Maps every pixel through the table of a gain k (Q15) about the mean.
KitStatus applyGain(qrv_istab4_Image* dst, const qrv_istab4_Image* src, int32_t mean, int32_t k) {
  int32_t* table = takeArray<int32_t>(src->env, 256);
  if (!table) return STATUS_NO_MEMORY;
  // acc equals 128 * (i - mean) * k for entry i, advanced by addition. With mean 100 and deviation
  // 16, k is 1024, and pixel 116 gives 128 * 16 * 1024 >> 15 = 64, so it maps to 192; the mean
  // itself maps to 128.
  int32_t acc = -128 * mean * k;
  for (int i = 0; i < 256; ++i, acc += 128 * k) table[i] = std::clamp((acc >> 15) + 128, 0, 255);
  for (int32_t y = 0; y < src->height; ++y) {
    const uint8_t* s = rowOf(*src, 0, y);
    uint8_t* d = rowOf(*dst, 0, y);
    for (int32_t x = 0; x < src->width; ++x) d[x] = static_cast<uint8_t>(table[s[x]]);
  }
  giveBack(src->env, table);
  return STATUS_OK;
}

// In place, dst already has the right size and must keep its pixels, so it is not initialised.
KitStatus prepareDestination(qrv_istab4_Image* dst, const qrv_istab4_Image* src) {
  if (dst == src) return STATUS_OK;
  return qrv_istab4_Image_init(dst, src->width, src->height, nullptr, FORMAT_UINT8);
}

// Row r reads source rows 2r to 2r + 3. Neighbouring bands therefore share source rows but write
// separate rows of dst, and can run at the same time.
void shrinkRows(qrv_istab4_Image* dst, const qrv_istab4_Image* src, int32_t first, int32_t end) {
  for (int32_t r = first; r < end; ++r) {
    const uint8_t* p0 = rowOf(*src, 0, 2 * r);
    const uint8_t* p1 = p0 + src->planes[0].pitch;
    const uint8_t* p2 = p1 + src->planes[0].pitch;
    const uint8_t* p3 = p2 + src->planes[0].pitch;
    uint8_t* out = rowOf(*dst, 0, r);
    for (int32_t c = 0; c < dst->width; ++c) {
      const int32_t x = 2 * c;
      // Six pixels of the 4 x 4 block, centred at (x + 1.5, y + 1.5): those with dx + dy even for even
      // columns, odd for odd ones.
      const int32_t v = (c & 1) == 0
                            ? p0[x + 2] + 2 * p1[x + 1] + p1[x + 3] + p2[x] + 2 * p2[x + 2] + p3[x + 1]
                            : p0[x + 1] + p1[x] + 2 * p1[x + 2] + 2 * p2[x + 1] + p2[x + 3] + p3[x + 2];
      // The weights are four ones and two twos, 8 in total, so the shift gives a truncated average
      // that cannot exceed 255.
      out[c] = static_cast<uint8_t>(v >> 3);
    }
  }
}

KitStatus shrink2(qrv_istab4_Image* dst, const qrv_istab4_Image* src, qrv_istab4_ParallelExecutor* executor) {
  if (!dst || !isUint8(src)) return STATUS_BAD_ARGUMENT;
  const bool parallel = executor && dst->height >= 31;
  // The 4 x 4 block of the last column and row must stay inside the source. A width of 10 gives 4
  // columns, the last starting at 6 and reading up to 9; a width below 2 gives a negative result
  // and is refused.
  const int32_t w = (src->width - 2) >> 1, h = (src->height - 2) >> 1;
  if (w < 0 || h < 0) return STATUS_BAD_ARGUMENT;
  if (dst->width != w || dst->height != h || dst->format != FORMAT_UINT8 || dst->external ||
      !dst->planes[0].data)
    PRAXON_TRY(qrv_istab4_Image_init(dst, w, h, nullptr, FORMAT_UINT8));
  if (!parallel) {
    shrinkRows(dst, src, 0, h);
    return STATUS_OK;
  }
  qrv_istab4_Shrink2Job job{dst, src, 0, 0};
  KitStatus st = STATUS_OK;
  for (int32_t b = 0; b < 4; ++b) {
    // Multiplying before dividing makes the bands meet without gap or overlap: h = 30 gives the
    // bounds 0, 7, 15, 22 and 30.
    job.firstRow = (b * h) / 4;
    job.endRow = ((b + 1) * h) / 4;
    st |= qrv_istab4_ParallelExecutor_fork(executor, qrv_istab4_KinetraUtil_shrink2ForMvecDetectWorker, &job,
                                           sizeof(job));
  }
  // The join is reached even when a fork reports an error, so bands already started are waited for
  // before the caller can touch the images.
  return st | qrv_istab4_ParallelExecutor_join(executor);
}

}  // namespace

extern "C" {

KitStatus qrv_istab4_KinetraUtil_normalizeImage(qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                                                int32_t* mean, int32_t* deviation, int32_t minDeviation,
                                                qrv_istab4_ParallelExecutor*) {
  if (!dst || !src || src->format != FORMAT_UINT8) return STATUS_BAD_ARGUMENT;
  // This comes before the data check, so an empty image needs no pixel plane. mean and deviation
  // are left unwritten here, as on every failure.
  if (isEmpty(src)) return prepareDestination(dst, src);  // nothing to measure
  if (!isUint8(src)) return STATUS_BAD_ARGUMENT;
  PRAXON_TRY(prepareDestination(dst, src));
  const Statistics s = measure(src);
  // The floor of 1 keeps the divisor below from being zero on a flat image. minDeviation then caps
  // the contrast gain: a floor of 8 gives k = 2048, at most an eightfold stretch.
  int32_t sd = std::max(qrv_istab4_isqrt(std::max(s.variance, 0)), 1);
  sd = std::max(sd, minDeviation);
  PRAXON_TRY(applyGain(dst, src, s.mean, 32768 / (2 * sd)));
  if (mean) *mean = s.mean;
  if (deviation) *deviation = sd;
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageUint8_normForMvecDetect(qrv_istab4_Image* dst, const qrv_istab4_Image* src) {
  if (!dst || !src || src->format != FORMAT_UINT8) return STATUS_BAD_ARGUMENT;
  if (isEmpty(src)) return prepareDestination(dst, src);
  if (!isUint8(src)) return STATUS_BAD_ARGUMENT;
  PRAXON_TRY(prepareDestination(dst, src));
  const int32_t w = src->width, h = src->height;
  int32_t meanSum = 0;
  for (int32_t y = 0; y < h; ++y) {
    int32_t s = 0;
    for (const uint8_t *p = rowOf(*src, 0, y), *e = p + w; p < e; ++p) s += *p;
    meanSum += s / w;
  }
  const int32_t mean = meanSum / h;
  // The second pass sums squared distances from the truncated mean found by the first, so it
  // cannot be merged into that pass.
  int32_t varSum = 0;
  for (int32_t y = 0; y < h; ++y) {
    int32_t q = 0;
    for (const uint8_t *p = rowOf(*src, 0, y), *e = p + w; p < e; ++p) q += (*p - mean) * (*p - mean);
    varSum += q / w;
  }
  const int32_t sd = qrv_istab4_isqrt(varSum / h);
  // Deviations 0 and 1 share the gain 32768 / 2 = 16384, which also avoids a division by zero.
  return applyGain(dst, src, mean, sd < 2 ? 16384 : 32768 / (2 * sd));
}

KitStatus qrv_istab4_KinetraUtil_shrink2ForMvecDetectWorker(void* payload) {
  const auto* job = static_cast<const qrv_istab4_Shrink2Job*>(payload);
  shrinkRows(job->dst, job->src, job->firstRow, job->endRow);
  return STATUS_OK;
}

KitStatus qrv_istab4_KinetraUtil_shrink2ForMvecDetect(qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                                                      qrv_istab4_ParallelExecutor* executor) {
  return shrink2(dst, src, executor);
}

KitStatus qrv_istab4_ImageUint8_shrink2ForMvecDetect(qrv_istab4_Image* dst, const qrv_istab4_Image* src) {
  return shrink2(dst, src, nullptr);
}

KitStatus qrv_istab4_ImageUint8_calcLocalY(qrv_istab4_Image* dst, const qrv_istab4_Image* src) {
  if (!isUint8(dst) || !isUint8(src)) return STATUS_BAD_ARGUMENT;
  if (dst->width != src->width || dst->height != src->height) return STATUS_BAD_ARGUMENT;
  ScopedImage copy(src->env);
  const qrv_istab4_Image* in = src;
  // Later windows still need the unmodified pixels of rows and columns already written, so an
  // in-place call reads from a copy.
  if (dst == src) {
    PRAXON_TRY(qrv_istab4_Image_copy(copy.get(), src));
    in = copy.get();
  }
  const int32_t w = in->width, h = in->height;
  for (int32_t y = 0; y < h; ++y) {
    // The window is cut at the borders rather than padded: a corner averages 3 x 3 = 9 pixels, so
    // n has to be counted for each pixel.
    const int32_t y0 = std::max(y - 2, 0), y1 = std::min(y + 3, h);
    uint8_t* out = rowOf(*dst, 0, y);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t x0 = std::max(x - 2, 0), x1 = std::min(x + 3, w);
      int32_t sum = 0;
      for (int32_t v = y0; v < y1; ++v)
        for (const uint8_t *p = rowOf(*in, 0, v) + x0, *e = rowOf(*in, 0, v) + x1; p < e; ++p) sum += *p;
      const int32_t n = (y1 - y0) * (x1 - x0);
      // 2621 = 65536 / 25 rounded down: a full window's mean may come out one below the exact one.
      const int32_t mean = n == 25 ? (sum * 2621) >> 16 : sum / n;
      const int32_t d = rowOf(*in, 0, y)[x] - mean;
      out[x] = static_cast<uint8_t>(std::clamp(d + 128, 0, 255));
    }
  }
  return STATUS_OK;
}

}  // extern "C"
