/*
 * Keeps the points of one pyramid level in parallel arrays, with an aligner template for each, and
 * finds them again in later frames. set or loadPacked fills the list through the function table of
 * the chosen kind; updatePos or updatePos2 then predicts each point through a motion, lets the
 * aligner refine it, and leaves a Q15 position or a negative marker in mx and my. updateSt reads
 * those positions, so it belongs after an update. The arrays come from the list's heap and are
 * released together by clear, which set, copy and loadPacked call before refilling.
 */
#include "kit/motion/fp_list.h"

#include <algorithm>
#include <cstring>

#include "kit/image/scoped_image.h"
#include "kit/motion/arena_arrays.h"

using namespace praxon;

namespace {

constexpr int32_t kParallelPoints = 64;
constexpr int32_t kEdge = 3 * 32768;  // a prediction must lie three pixels inside
constexpr int32_t kMaxPosition = 32767;

// Takes the six point arrays and the template slots for n points.
bool takeArrays(qrv_istab4_KinetraFPList* list, int32_t n) {
  int32_t** fields[6] = {&list->x, &list->y, &list->mx, &list->my, &list->score, &list->inlier};
  bool ok = true;
  // The &= does not short-circuit: all six fields are overwritten, by an array or by null, so
  // clear meets no stale pointer after a partial failure.
  for (int32_t** f : fields) ok &= (*f = takeArray<int32_t>(list->heap, n)) != nullptr;
  list->templates = takeArray<qrv_istab4_KinetraBlockHybrid>(list->heap, n);
  return ok && list->templates;
}

bool takeStats(qrv_istab4_KinetraFPList* list, int32_t n) {
  // Zeroed because updateSt only adds to it; entry 2i is the sum of point i and 2i + 1 its count.
  list->residualStats = takeZeroed<int32_t>(list->heap, 2 * static_cast<size_t>(n));
  return list->residualStats != nullptr;
}

// Writes only the entries of point i, which lets the two halves of updatePos run side by side on
// one list.
KitStatus pointStep(qrv_istab4_KinetraFPList* list, const qrv_istab4_Image* img,
                    const qrv_istab4_Mvec8Real* mv, const int32_t* radius, int32_t i) {
  int32_t x, y;
  // x and y go to the aligner as the predicted start and come back as the refined position or a
  // marker. The product fits in 32 bits up to position 32767, which gives 1073709056.
  KitStatus st = qrv_istab4_Mvec8Real_trans2DF32(mv, &x, &y, list->x[i] * 32768, list->y[i] * 32768);
  if (img && predictionInside(img, x, y))
    st |= list->blockTbl.alignment(&list->templates[i], img, &x, &y, radius, &list->score[i]);
  else
    x = y = FPLIST_OUTSIDE;
  list->mx[i] = x;
  list->my[i] = y;
  list->inlier[i] = 0;
  return st;
}

// Radius of the window of updatePos2: the one radius a kind reads, the larger of two for the hybrids.
int32_t windowRadius(int32_t kind, const int32_t* radius) {
  switch (kind) {
    case 0:
    case 1:
    case 3:
      return radius[0];
    case 2:
    case 4:
      return std::max(radius[0], radius[1]);
    default:
      return 0;
  }
}

}  // namespace

bool praxon::predictionInside(const qrv_istab4_Image* img, int32_t x, int32_t y) {
  // In an image 640 wide, x may run from 3.0 to just below 637.0.
  return x >= kEdge && x < (img->width - 3) * 32768 && y >= kEdge && y < (img->height - 3) * 32768;
}

extern "C" {

// Expects a list that owns no arrays: the old pointers are overwritten without being given back.
KitStatus qrv_istab4_construct_KinetraFPList(qrv_istab4_KinetraFPList* list, qrv_istab4_Env* heap) {
  if (!list || !heap) return STATUS_BAD_ARGUMENT;
  *list = {};
  list->heap = heap;
  return qrv_istab4_KinetraBlock_getFuncTbl(&list->blockTbl, 2);
}

KitStatus qrv_istab4_destruct_KinetraFPList(qrv_istab4_KinetraFPList* list) {
  return qrv_istab4_KinetraFPList_clear(list);
}

KitStatus qrv_istab4_KinetraFPList_clear(qrv_istab4_KinetraFPList* list) {
  if (!list) return STATUS_BAD_ARGUMENT;
  list->count = 0;
  giveBack(list->heap, list->x);
  giveBack(list->heap, list->y);
  giveBack(list->heap, list->mx);
  giveBack(list->heap, list->my);
  giveBack(list->heap, list->score);
  giveBack(list->heap, list->inlier);
  giveBack(list->heap, list->residualStats);
  giveBack(list->heap, list->templates);
  return STATUS_OK;
}

KitStatus qrv_istab4_KinetraFPList_set(qrv_istab4_KinetraFPList* list, const qrv_istab4_FeatPntList* points,
                                       const qrv_istab4_Image* img, int32_t kind) {
  if (!list || !points || !img) return STATUS_BAD_ARGUMENT;
  const KitStatus st =
      qrv_istab4_KinetraFPList_clear(list) | qrv_istab4_KinetraBlock_getFuncTbl(&list->blockTbl, kind);
  if (failed(st)) return st;
  const int32_t n = points->count;
  if (n < 1 || !points->points) return st;
  if (!takeArrays(list, n)) return qrv_istab4_KinetraFPList_clear(list) | st | STATUS_NO_MEMORY;
  list->kind = kind;
  // k advances only past accepted points, so a rejected one is overwritten by the next. With the
  // second of three rejected, the third lands in slot 1 and count becomes 2; k never passes i, so
  // n slots are enough.
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i) {
    const qrv_istab4_FeatPnt& p = points->points[i];
    list->x[k] = p.x;
    list->y[k] = p.y;
    list->score[k] = p.score;
    list->mx[k] = list->my[k] = FPLIST_NOT_ALIGNED;
    list->inlier[k] = 0;
    if (p.x > 3 && p.x < img->width - 4 && p.y > 3 && p.y < img->height - 4 &&
        list->blockTbl.init(&list->templates[k], img, p.x, p.y, p.score) == STATUS_OK)
      ++k;
  }
  list->count = k;
  if (!takeStats(list, n)) return qrv_istab4_KinetraFPList_clear(list) | st | STATUS_NO_MEMORY;
  return st;
}

KitStatus qrv_istab4_KinetraFPList_updatePosWorker(void* payload) {
  const auto* job = static_cast<const qrv_istab4_KinetraFPListJob*>(payload);
  KitStatus st = STATUS_OK;
  for (int32_t i = job->first; i < job->end; ++i)
    st |= pointStep(job->list, job->img, job->mv, job->radius, i);
  return st;
}

KitStatus qrv_istab4_KinetraFPList_updatePos(qrv_istab4_KinetraFPList* list, const qrv_istab4_Image* img,
                                             const qrv_istab4_Mvec8Real* mv, const int32_t* radius,
                                             qrv_istab4_ParallelExecutor* exec) {
  if (!list || !mv) return STATUS_BAD_ARGUMENT;
  if (list->count < 1) return STATUS_OK;
  if (!img || !img->planes[0].data || !radius || !list->blockTbl.alignment) return STATUS_BAD_ARGUMENT;
  if (exec && list->count > kParallelPoints) {
    const int32_t half = list->count / 2;
    qrv_istab4_KinetraFPListJob job{list, img, mv, radius, 0, half};
    KitStatus st =
        qrv_istab4_ParallelExecutor_fork(exec, qrv_istab4_KinetraFPList_updatePosWorker, &job, sizeof(job));
    job.first = half;
    job.end = list->count;
    st |= qrv_istab4_ParallelExecutor_fork(exec, qrv_istab4_KinetraFPList_updatePosWorker, &job, sizeof(job));
    // The join is made whatever the forks returned. img, mv and radius are passed on as pointers
    // and must stay valid until then.
    return st | qrv_istab4_ParallelExecutor_join(exec);
  }
  qrv_istab4_KinetraFPListJob job{list, img, mv, radius, 0, list->count};
  return qrv_istab4_KinetraFPList_updatePosWorker(&job);
}

KitStatus qrv_istab4_KinetraFPList_updatePos2(qrv_istab4_KinetraFPList* list, const qrv_istab4_Image* img,
                                              const qrv_istab4_Mvec8Real* mv, const int32_t* radius,
                                              const int32_t* lut) {
  if (!list || !mv || !radius || !lut) return STATUS_BAD_ARGUMENT;
  if (list->count < 1) return STATUS_OK;
  if (!img || !img->planes[0].data || !list->blockTbl.alignment) return STATUS_BAD_ARGUMENT;
  // A radius of 2 gives half = 5 and an 11 x 11 window: a 7 x 7 block with 2 pixels to spare on
  // each side. One size serves every point, so the window is allocated once.
  const int32_t half = windowRadius(list->kind, radius) + 3, side = 2 * half + 1;
  ScopedImage window(list->heap);
  PRAXON_TRY(window.init(side, side, FORMAT_UINT8));
  KitStatus st = STATUS_OK;
  const ptrdiff_t pitch = img->planes[0].pitch;
  for (int32_t i = 0; i < list->count; ++i) {
    int32_t x, y;
    st |= qrv_istab4_Mvec8Real_trans2DF32(mv, &x, &y, list->x[i] * 32768, list->y[i] * 32768);
    const int32_t px = x >> 15, py = y >> 15;
    // The whole window must lie in the image, since its rows are copied without clipping. With
    // half = 5, a prediction at pixel 4 is marked outside here though updatePos would align it.
    bool outside = !predictionInside(img, x, y) || px - half < 0 || py - half < 0 ||
                   px + half >= img->width || py + half >= img->height;
    if (!outside) {
      for (int32_t dy = -half; dy <= half; ++dy) {
        const uint8_t* src = img->planes[0].data + (py + dy) * pitch + px - half;
        uint8_t* dst = window->planes[0].data + static_cast<ptrdiff_t>(half + dy) * window->planes[0].pitch;
        for (int32_t k = 0; k < side; ++k) dst[k] = static_cast<uint8_t>(lut[src[k]]);
      }
      // The aligner works in window coordinates: for px = 100 and half = 5 the origin is pixel 95,
      // and the search starts at 5 pixels plus the unchanged fraction.
      const int32_t ox = (px - half) * 32768, oy = (py - half) * 32768;
      int32_t wx = x - ox, wy = y - oy;
      st |= list->blockTbl.alignment(&list->templates[i], window.get(), &wx, &wy, radius, &list->score[i]);
      // A failure marker comes back offset by the same amount, still negative.
      x = static_cast<int32_t>(static_cast<uint32_t>(wx) + static_cast<uint32_t>(ox));
      y = static_cast<int32_t>(static_cast<uint32_t>(wy) + static_cast<uint32_t>(oy));
    } else {
      x = y = FPLIST_OUTSIDE;
    }
    list->mx[i] = x;
    list->my[i] = y;
    list->inlier[i] = 0;
  }
  return st;
}

KitStatus qrv_istab4_KinetraFPList_updateSt(qrv_istab4_KinetraFPList* list, const qrv_istab4_Mvec8Real* mv) {
  if (!list || !mv) return STATUS_BAD_ARGUMENT;
  ++list->updateCount;
  KitStatus st = STATUS_OK;
  for (int32_t i = list->count - 1; i >= 0; --i) {
    // A negative mx is a marker, not a position, so the point gets neither residual nor count.
    if (list->mx[i] < 0) continue;
    int32_t px, py;
    st |= qrv_istab4_Mvec8Real_trans2DF32(mv, &px, &py, list->x[i] * 32768, list->y[i] * 32768);
    // Q15 shifted by 10 leaves 1/32 pixel. A match one pixel off in x gives dx = 32, and 1024 >> 5
    // adds 32 to the sum. The difference is taken in 64 bits so that it cannot overflow.
    const int64_t dx = (static_cast<int64_t>(list->mx[i]) - px) >> 10;
    const int64_t dy = (static_cast<int64_t>(list->my[i]) - py) >> 10;
    const int64_t add = (dx * dx + dy * dy) >> 5;
    const int64_t sum = list->residualStats[2 * i] + add;
    // Saturates, so a long run cannot wrap to a negative sum.
    list->residualStats[2 * i] = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
    list->residualStats[2 * i + 1] += 1;
  }
  return st;
}

// dst must be a different list from src, since it is cleared before src is read. Its arrays come
// from its own heap.
KitStatus qrv_istab4_KinetraFPList_copy(qrv_istab4_KinetraFPList* dst, const qrv_istab4_KinetraFPList* src) {
  if (!dst || !src) return STATUS_BAD_ARGUMENT;
  const KitStatus st = qrv_istab4_KinetraFPList_clear(dst);
  const int32_t n = std::max(src->count, 1);
  if (!takeArrays(dst, n) || !takeStats(dst, n))
    return st | STATUS_NO_MEMORY | qrv_istab4_KinetraFPList_clear(dst);
  dst->count = src->count;
  const size_t bytes = static_cast<size_t>(src->count) * sizeof(int32_t);
  if (src->count > 0) {
    std::memcpy(dst->x, src->x, bytes);
    std::memcpy(dst->y, src->y, bytes);
    std::memcpy(dst->mx, src->mx, bytes);
    std::memcpy(dst->my, src->my, bytes);
    std::memcpy(dst->score, src->score, bytes);
    std::memcpy(dst->inlier, src->inlier, bytes);
    std::memcpy(dst->templates, src->templates,
                static_cast<size_t>(src->count) * sizeof(qrv_istab4_KinetraBlockHybrid));
    std::memcpy(dst->residualStats, src->residualStats, 2 * bytes);
  }
  return st;
}

KitStatus qrv_istab4_KinetraFPList_getDumpSize(const qrv_istab4_KinetraFPList* list, int32_t* size) {
  if (!list || !size) return STATUS_BAD_ARGUMENT;
  int64_t total = 0;
  // Ten gradient templates of 136 bytes each need 1360. The sum runs in 64 bits and is then capped
  // at INT32_MAX.
  for (int32_t i = 0; i < list->count; ++i) total += list->blockTbl.getPackedSize(&list->templates[i]);
  *size = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
  return STATUS_OK;
}

// out must hold the bytes getDumpSize reports. The records follow one another without a header, so
// count and kind have to be kept elsewhere for loadPacked.
KitStatus qrv_istab4_KinetraFPList_dumpPacked(const qrv_istab4_KinetraFPList* list, uint8_t* out) {
  if (!list || !out) return STATUS_BAD_ARGUMENT;
  KitStatus st = STATUS_OK;
  for (int32_t i = 0; i < list->count; ++i) {
    // pack records the point in the template it is given; the list's own template stays as it is.
    qrv_istab4_KinetraBlockHybrid slot = list->templates[i];
    st |= list->blockTbl.pack(&slot, out, list->x[i], list->y[i], list->score[i]);
    out += list->blockTbl.getPackedSize(&slot);
  }
  return st;
}

KitStatus qrv_istab4_KinetraFPList_loadPacked(qrv_istab4_KinetraFPList* list, int32_t count,
                                              const uint8_t* in, int32_t kind) {
  if (!list || !in) return STATUS_OK;
  if (count < 0) return STATUS_BAD_ARGUMENT;
  KitStatus st =
      qrv_istab4_KinetraFPList_clear(list) | qrv_istab4_KinetraBlock_getFuncTbl(&list->blockTbl, kind);
  if (failed(st)) return st;
  list->kind = kind;
  const int32_t n = std::max(count, 1);
  if (!takeArrays(list, n)) return st | STATUS_NO_MEMORY | qrv_istab4_KinetraFPList_clear(list);
  list->count = count;
  for (int32_t i = 0; i < count; ++i) {
    // The template has to be unpacked before getPackedSize is asked about it to find the next
    // record.
    st |= list->blockTbl.unpack(&list->templates[i], &list->x[i], &list->y[i], &list->score[i], in);
    in += list->blockTbl.getPackedSize(&list->templates[i]);
    // A level position beyond 15 bits cannot be predicted in Q15.
    if (list->x[i] < 0 || list->y[i] < 0 || list->x[i] > kMaxPosition || list->y[i] > kMaxPosition)
      st |= STATUS_BAD_ARGUMENT;
    list->mx[i] = list->my[i] = FPLIST_NOT_ALIGNED;
    list->inlier[i] = 0;
  }
  // Errors are gathered over the whole loop and then undo everything: one bad record or position
  // leaves an empty list, not a partial one.
  if (failed(st)) return st | qrv_istab4_KinetraFPList_clear(list);
  if (!takeStats(list, n)) return qrv_istab4_KinetraFPList_clear(list) | st | STATUS_NO_MEMORY;
  return st;
}

}  // extern "C"
