#include "kit/motion/feat_points.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/scoped.h"
#include "kit/image/scoped_image.h"
#include "kit/motion/arena_arrays.h"
#include "kit/runtime/kit_math.h"

using namespace praxon;

namespace {

constexpr int32_t kWindow = 4;
constexpr int32_t kScoreLevels = 256;
constexpr int32_t kStrongScore = 6;

// Rows [top, bottom) and columns [left, right) of the computed samples.
struct SampleRange {
  int32_t left, right, top, bottom;
};

// The samples that the response computes: those at margin >> 1 from the border, and only where the
// 6 x 6 pixels that a sample reads lie inside the source (the outer samples stay 0).
SampleRange sampleRange(int32_t w, int32_t h, int32_t step, int32_t margin) {
  const int32_t m = margin >> 1;
  SampleRange r{(m - 1) / step + 1, (w - m) / step, (m - 1) / step + 1, (h - m) / step};
  const int32_t first = (2 + step - 1) / step;  // X - 2 >= 0
  r.left = std::max(r.left, first);
  r.top = std::max(r.top, first);
  r.right = std::min(r.right, (w - 4) / step + 1);  // X + 3 <= w - 1
  r.bottom = std::min(r.bottom, (h - 4) / step + 1);
  return r;
}

// Harris measure det - trace^2 / 16 of the quartered moments of the 4 x 4 window of one sample. The
// products need 64 bits (a strong corner reaches 2^36); the result is clamped to the response's range.
int32_t harris(const uint8_t* p, ptrdiff_t pitch) {
  int32_t sxx = 0, syy = 0, sxy = 0;
  for (int v = -1; v <= 2; ++v) {
    const uint8_t* row = p + v * pitch;
    for (int u = -1; u <= 2; ++u) {
      const int32_t ix = row[u + 1] - row[u - 1];
      const int32_t iy = row[u + pitch] - row[u - pitch];
      sxx += ix * ix;
      syy += iy * iy;
      sxy += ix * iy;
    }
  }
  const int64_t a = sxx >> 2, b = syy >> 2, c = sxy >> 2;
  const int64_t r = a * b - c * c - (((a + b) * (a + b)) >> 4);
  return static_cast<int32_t>(std::clamp<int64_t>(r, 0, std::numeric_limits<int32_t>::max()));
}

void computeRows(qrv_istab4_Image* response, const qrv_istab4_Image* source, int32_t step,
                 const SampleRange& r, int32_t top, int32_t bottom) {
  const ptrdiff_t pitch = source->planes[0].pitch;
  for (int32_t j = top; j < bottom; ++j) {
    auto* out = reinterpret_cast<int32_t*>(response->planes[0].data +
                                           j * static_cast<ptrdiff_t>(response->planes[0].pitch));
    const uint8_t* row = source->planes[0].data + static_cast<ptrdiff_t>(j) * step * pitch;
    for (int32_t i = r.left; i < r.right; ++i) out[i] = harris(row + static_cast<ptrdiff_t>(i) * step, pitch);
  }
}

bool validSource(const qrv_istab4_Image* source) {
  return source && source->format == FORMAT_UINT8 && source->planes[0].data;
}

KitStatus prepareResponse(qrv_istab4_Image* response, const qrv_istab4_Image* source, int32_t step) {
  PRAXON_TRY(qrv_istab4_Image_init(response, (source->width - 1) / step + 1, (source->height - 1) / step + 1,
                                   nullptr, FORMAT_INT32));
  for (int32_t j = 0; j < response->height; ++j)
    std::memset(response->planes[0].data + j * static_cast<ptrdiff_t>(response->planes[0].pitch), 0,
                static_cast<size_t>(response->width) * sizeof(int32_t));
  return STATUS_OK;
}

int32_t scoreOf(int32_t maximum, int32_t scale) {
  const int64_t s = (static_cast<int64_t>(scale) * qrv_istab4_isqrt(qrv_istab4_isqrt(maximum))) >> 15;
  return static_cast<int32_t>(
      std::clamp<int64_t>(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The response with quarter bands of sample rows on the executor.
KitStatus parallelResponse(qrv_istab4_Image* response, const qrv_istab4_Image* source, int32_t step,
                           int32_t margin, qrv_istab4_ParallelExecutor* executor) {
  if (!validSource(source) || margin < 2 || step < 1) return STATUS_BAD_ARGUMENT;
  PRAXON_TRY(prepareResponse(response, source, step));
  qrv_istab4_FeatImageJob job{response, source, step, margin, kWindow, 0, 4};
  KitStatus st = STATUS_OK;
  for (int32_t b = 0; b < 4; ++b) {
    job.band = b;
    st |= qrv_istab4_ParallelExecutor_fork(executor, qrv_istab4_KinetraFeatPntList_calcFeatImageWorker, &job,
                                           sizeof(job));
  }
  return st | qrv_istab4_ParallelExecutor_join(executor);
}

KitStatus calcList(qrv_istab4_FeatPntList* list, const qrv_istab4_Image* source, int32_t maxPoints,
                   int32_t margin, int32_t subdivide, int32_t scale, int32_t window,
                   qrv_istab4_ParallelExecutor* executor) {
  if (!list || !source) return STATUS_BAD_ARGUMENT;
  list->count = 0;
  const int32_t w = source->width, h = source->height;
  if (maxPoints <= 0 || w < 24 || h < 24) return STATUS_OK;
  const int32_t q = qrv_istab4_isqrt(static_cast<int32_t>(static_cast<int64_t>(w) * h / maxPoints));
  const int32_t cell = q <= 4 ? 4 : q;
  const int32_t step = q <= 8 ? 2 : std::min(std::max(q >> 2, 2), 8);

  ScopedImage response(list->heap);
  if (executor && window == kWindow)
    PRAXON_TRY(parallelResponse(response.get(), source, step, margin, executor));
  else
    PRAXON_TRY(qrv_istab4_calcFeatImage(response.get(), source, step, margin, window));

  for (int32_t y0 = 0; y0 < h; y0 += cell)
    for (int32_t x0 = 0; x0 < w; x0 += cell) {
      const qrv_istab4_Rect r{x0, y0, std::min(x0 + cell, w), std::min(y0 + cell, h)};
      qrv_istab4_FeatPntList_addFeatPnt(list, &r, response.get(), step, subdivide, scale);
    }
  PRAXON_TRY(qrv_istab4_FeatPntList_strip(list, maxPoints));
  if (!subdivide) return STATUS_OK;
  // Split the cells of the best points into quadrants until enough points are found.
  while (list->count < maxPoints) {
    const int32_t n = list->count;
    if (n <= 0) break;
    for (int32_t i = 0; i < n && list->count < maxPoints; ++i)
      qrv_istab4_FeatPntList_div(list, i, response.get(), step, scale);
    PRAXON_TRY(qrv_istab4_FeatPntList_strip(list, maxPoints));
    if (list->count == n) break;
  }
  return STATUS_OK;
}

}  // namespace

extern "C" {

KitStatus qrv_istab4_construct_FeatPntList(qrv_istab4_FeatPntList* list, int32_t capacity,
                                           qrv_istab4_Env* heap) {
  if (!list || capacity < 0) return STATUS_BAD_ARGUMENT;
  *list = {nullptr, 0, capacity, heap};
  if (capacity == 0) return STATUS_OK;
  list->points = takeArray<qrv_istab4_FeatPnt>(heap, capacity);
  return list->points ? STATUS_OK : STATUS_NO_MEMORY;
}

KitStatus qrv_istab4_FeatPntList_init(qrv_istab4_FeatPntList* list) {
  if (!list) return STATUS_BAD_ARGUMENT;
  list->count = 0;
  return STATUS_OK;
}

KitStatus qrv_istab4_destruct_FeatPntList(qrv_istab4_FeatPntList* list) {
  if (!list) return STATUS_BAD_ARGUMENT;
  giveBack(list->heap, list->points);
  return STATUS_OK;
}

KitStatus qrv_istab4_FeatPntList_add(qrv_istab4_FeatPntList* list, const qrv_istab4_FeatPnt* point) {
  if (!list || !point) return STATUS_BAD_ARGUMENT;
  if (list->count >= list->capacity || !list->points) return STATUS_BAD_STATE;
  list->points[list->count++] = *point;
  return static_cast<KitStatus>(list->count);
}

KitStatus qrv_istab4_FeatPntList_addFeatPnt(qrv_istab4_FeatPntList* list, const qrv_istab4_Rect* cell,
                                            const qrv_istab4_Image* response, int32_t step,
                                            int32_t requireStrong, int32_t scale) {
  if (!list || !cell || !response || step <= 0 || response->format != FORMAT_INT32 ||
      !response->planes[0].data)
    return STATUS_BAD_ARGUMENT;
  const int32_t i0 = std::max(cell->x0 / step, 0), j0 = std::max(cell->y0 / step, 0);
  const int32_t i1 = std::min(cell->x1 / step, response->width),
                j1 = std::min(cell->y1 / step, response->height);
  if (i0 >= i1 || j0 >= j1) return STATUS_BAD_ARGUMENT;
  int32_t best = -1, bx = 0, by = 0;
  for (int32_t j = j0; j < j1; ++j) {
    const auto* row = reinterpret_cast<const int32_t*>(response->planes[0].data +
                                                       j * static_cast<ptrdiff_t>(response->planes[0].pitch));
    for (int32_t i = i0; i < i1; ++i)
      if (row[i] >= best) {  // of equal maxima the last wins
        best = row[i];
        bx = i * step;
        by = j * step;
      }
  }
  const int32_t score = scoreOf(best, scale);
  if ((requireStrong && score < kStrongScore) || best <= 0) return STATUS_BAD_STATE;
  const qrv_istab4_FeatPnt p{cell->x0, cell->y0, cell->x1, cell->y1, bx, by, 0, 0, std::min(score, 255),
                             0,        0};
  return qrv_istab4_FeatPntList_add(list, &p);
}

KitStatus qrv_istab4_FeatPntList_strip(qrv_istab4_FeatPntList* list, int32_t maxPoints) {
  if (!list || maxPoints <= 0) return STATUS_BAD_ARGUMENT;
  if (list->count == 0) return STATUS_OK;
  auto* copy = takeArray<qrv_istab4_FeatPnt>(list->heap, list->count);
  auto* next = takeArray<int32_t>(list->heap, kScoreLevels);
  auto release = ScopeExit([&] {
    giveBack(list->heap, copy);
    giveBack(list->heap, next);
  });
  if (!copy || !next) return STATUS_NO_MEMORY;
  // Counting sort on 255 - score; scores written by a user outside 0 .. 255 sort as their nearest end.
  auto key = [](int32_t score) { return 255 - std::clamp(score, 0, 255); };
  std::memset(next, 0, kScoreLevels * sizeof(int32_t));
  for (int32_t i = 0; i < list->count; ++i) ++next[key(list->points[i].score)];
  int32_t sum = 0;
  for (int32_t k = 0; k < kScoreLevels; ++k) {
    const int32_t c = next[k];
    next[k] = sum;
    sum += c;
  }
  std::memcpy(copy, list->points, static_cast<size_t>(list->count) * sizeof(qrv_istab4_FeatPnt));
  for (int32_t i = 0; i < list->count; ++i) list->points[next[key(copy[i].score)]++] = copy[i];
  list->count = std::min(list->count, maxPoints);
  return STATUS_OK;
}

KitStatus qrv_istab4_FeatPntList_div(qrv_istab4_FeatPntList* list, int32_t index,
                                     const qrv_istab4_Image* response, int32_t step, int32_t scale) {
  if (!list || !response || response->format != FORMAT_INT32 || index < 0 || index >= list->count ||
      step <= 0)
    return STATUS_BAD_ARGUMENT;
  const qrv_istab4_FeatPnt p = list->points[index];
  if (p.x1 - p.x0 < 2 * step || p.y1 - p.y0 < 2 * step) return STATUS_BAD_STATE;
  const int32_t mx = (p.x0 + p.x1) >> 1, my = (p.y0 + p.y1) >> 1;
  const qrv_istab4_Rect quads[4] = {
      {p.x0, p.y0, mx, my}, {mx, p.y0, p.x1, my}, {p.x0, my, mx, p.y1}, {mx, my, p.x1, p.y1}};
  for (const qrv_istab4_Rect& q : quads)
    qrv_istab4_FeatPntList_addFeatPnt(list, &q, response, step, 1, scale);
  list->points[index] = list->points[list->count - 1];
  --list->count;
  return STATUS_OK;
}

KitStatus qrv_istab4_calcFeatImage(qrv_istab4_Image* response, const qrv_istab4_Image* source, int32_t step,
                                   int32_t margin, int32_t window) {
  if (window != kWindow || !response || !validSource(source) || margin < 2 || step < 1)
    return STATUS_BAD_ARGUMENT;
  PRAXON_TRY(prepareResponse(response, source, step));
  const SampleRange r = sampleRange(source->width, source->height, step, margin);
  if (r.top < r.bottom) computeRows(response, source, step, r, r.top, r.bottom);
  return STATUS_OK;
}

KitStatus qrv_istab4_KinetraFeatPntList_calcFeatImageWorker(void* payload) {
  const auto* job = static_cast<const qrv_istab4_FeatImageJob*>(payload);
  const SampleRange r = sampleRange(job->source->width, job->source->height, job->step, job->margin);
  const int32_t t = r.bottom - r.top;
  if (t <= 0) return STATUS_OK;
  computeRows(job->response, job->source, job->step, r, r.top + (job->band * t) / job->bandCount,
              r.top + ((job->band + 1) * t) / job->bandCount);
  return STATUS_OK;
}

KitStatus qrv_istab4_calcFeatPntList(qrv_istab4_FeatPntList* list, const qrv_istab4_Image* source,
                                     int32_t maxPoints, int32_t margin, int32_t subdivide, int32_t scale,
                                     int32_t window) {
  return calcList(list, source, maxPoints, margin, subdivide, scale, window, nullptr);
}

KitStatus qrv_istab4_KinetraFeatPntList_calc(qrv_istab4_FeatPntList* list, const qrv_istab4_Image* source,
                                             int32_t maxPoints, int32_t margin, int32_t subdivide,
                                             int32_t scale, int32_t window,
                                             qrv_istab4_ParallelExecutor* executor) {
  return calcList(list, source, maxPoints, margin, subdivide, scale, window, executor);
}

}  // extern "C"
