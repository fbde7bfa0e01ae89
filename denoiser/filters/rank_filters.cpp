// The 3 x 3 and 5 x 5 rank filters over a ring of horizontal extremes.

#include <algorithm>
#include <cstring>

#include "common/scoped.h"
#include "denoiser/filters/neighbourhood_filters.h"
#include "denoiser/runtime/executor.h"

namespace praxon::nr {
namespace {

using Band = qrv_nr_ImageProc_RankBandArgs;

enum class Samples { None, Bytes, Floats };

// Tells how plane 0 is to be read, or None for a pair that the filters refuse. Both accepted
// destinations name their sample type, which lets bandTask work it out again from dst alone.
Samples samplesOf(int32_t dst, int32_t src) {
  if (dst == kFormatUint8 && hasByteLuma(src)) return Samples::Bytes;
  if (dst == kFormatFloat && src == kFormatFloat) return Samples::Floats;
  return Samples::None;
}

// With floats, a comparison with a NaN is false and the second argument wins. A NaN in the first
// place is therefore dropped and one in the second is kept, so the order of the pick calls affects
// such input. Min behaves alike.
struct Max {
  template <class T>
  static T pick(T a, T b) {
    return a > b ? a : b;
  }
};
struct Min {
  template <class T>
  static T pick(T a, T b) {
    return a < b ? a : b;
  }
};

// Output rows [yA, yB] from source rows (clamped to [0, h - 1]); source row k + R is read before
// destination row k is written, so the pass works in place. The ring holds 2R + 1 rows of width.
template <class T, int R, class Op>
void ringPass(T* ring, const uint8_t* source, int32_t w, int32_t h, uint8_t* destination, int32_t yA,
              int32_t yB) {
  // Pointers into the ring, oldest row first. Only the pointers move from row to row, never the
  // samples.
  T* rows[2 * R + 1];
  for (int j = 0; j < 2 * R + 1; ++j) rows[j] = ring + static_cast<ptrdiff_t>(j) * w;
  // Takes the extreme over 2R + 1 columns of one row; the extreme of 2R + 1 such rows is then that
  // of the whole square. Columns are clamped like rows: for R = 1, Max turns 3 1 4 2 into 3 4 4 4.
  auto horizontal = [&](T* out, int32_t row) {
    const T* p = reinterpret_cast<const T*>(source) + static_cast<ptrdiff_t>(std::clamp(row, 0, h - 1)) * w;
    for (int32_t x = 0; x < w; ++x) {
      T e = p[x];
      for (int j = 1; j <= R; ++j)
        e = Op::pick(Op::pick(e, p[std::max(x - j, 0)]), p[std::min(x + j, w - 1)]);
      out[x] = e;
    }
  };
  // Loads all but the newest row of the first window. For yA = 0 and R = 1 these are rows -1 and
  // 0, both read from source row 0.
  for (int j = 0; j < 2 * R; ++j) horizontal(rows[j], yA - R + j);
  for (int32_t k = yA; k <= yB; ++k) {
    // Has to come before the output loop for in-place use. Near the bottom k + R clamps to row h -
    // 1, which is still unwritten because only the last step writes it.
    horizontal(rows[2 * R], k + R);
    T* out = reinterpret_cast<T*>(destination) + static_cast<ptrdiff_t>(k) * w;
    for (int32_t x = 0; x < w; ++x) {
      T e = rows[0][x];
      for (int j = 1; j <= 2 * R; ++j) e = Op::pick(e, rows[j][x]);
      out[x] = e;
    }
    // The oldest row's storage becomes the next working row. Without this the last two pointers
    // would be equal after the shift, and the next horizontal pass would overwrite a row still in
    // the window.
    T* oldest = rows[0];
    std::copy(rows + 1, rows + 2 * R + 1, rows);
    rows[2 * R] = oldest;
  }
}

// Everything but Floats is treated as bytes, so callers must turn None away first.
template <int R, class Op>
void ringPassOf(Samples s, void* ring, const qrv_nr_Image* src, qrv_nr_Image* dst, int32_t yA, int32_t yB) {
  if (s == Samples::Floats) {
    ringPass<float, R, Op>(static_cast<float*>(ring), src->plane0, src->width, src->height, dst->plane0, yA,
                           yB);
  } else {
    ringPass<uint8_t, R, Op>(static_cast<uint8_t*>(ring), src->plane0, src->width, src->height, dst->plane0,
                             yA, yB);
  }
}

// Leaves two spare samples per row: three float rows of width 640 take 642 x 3 x 4 = 7704 bytes,
// of which ringPass uses 7680.
uint32_t ringBytes(Samples s, int32_t w, int rows) {
  return static_cast<uint32_t>((w + 2) * rows * (s == Samples::Floats ? 4 : 1));
}

// Reads both images, so null pointers must be refused before the call. Formats are left to
// samplesOf.
bool sameShape(const qrv_nr_Image* dst, const qrv_nr_Image* src, int32_t minWidth) {
  return src->plane0 && dst->plane0 && dst->width == src->width && dst->height == src->height &&
         src->width >= minWidth && src->height >= 1 && uint64_t(src->width + 2) * 20 <= UINT32_MAX;
}

template <class Op>
KitStatus bandTask(void* payload) {
  const Band& b = *static_cast<const Band*>(payload);
  // y1 is inclusive, so an empty band has y1 = y0 - 1. This occurs with more workers than rows: 2
  // rows for 4 workers give bands 0 to 2 the range 0 to -1, and the last band both rows.
  if (b.y1 < b.y0) return STATUS_OK;
  const Samples s = b.dst->format == kFormatFloat
                        ? Samples::Floats
                        : (b.dst->format == kFormatUint8 ? Samples::Bytes : Samples::None);
  if (s == Samples::None) return STATUS_OK;
  ringPassOf<1, Op>(s, b.ring, b.copy, b.dst, b.y0, b.y1);
  return STATUS_OK;
}

template <class Op>
KitStatus rank3x3(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst, const qrv_nr_Image* src) {
  if (!ctx || !dst || !src) return STATUS_BAD_ARGUMENT;
  const Samples s = samplesOf(dst->format, src->format);
  if (s == Samples::None || !sameShape(dst, src, 2)) return STATUS_BAD_ARGUMENT;
  qrv_nr_Environment* env = ctx->env;
  // One pass over the whole image needs no copy, because ringPass reads each source row before it
  // overwrites it.
  if (!ctx->executor) {
    void* ring = qrv_nr_Heap_malloc(&env->heap, ringBytes(s, src->width, 3));
    if (!ring) return STATUS_NO_MEMORY;
    ringPassOf<1, Op>(s, ring, src, dst, 0, src->height - 1);
    qrv_nr_Heap_free(&env->heap, ring);
    return STATUS_OK;
  }
  const int32_t workers = qrv_nr_ParallelExecutor_getNumberOfWorkers(ctx->executor);
  // Rows are divided rounding down and the last band takes the rest: 10 rows for 4 workers give
  // 0-1, 2-3, 4-5 and 6-9.
  const int32_t n = workers > 1 ? workers : 1, h = src->height, rows = h / n;
  qrv_nr_Image copy;
  qrv_nr_construct_Image(&copy, env);
  const ScopeExit emptyCopy([&] { qrv_nr_Image_init(&copy, 0, 0, nullptr, 255); });
  PRAXON_TRY(qrv_nr_Image_init(&copy, src->width, src->height, nullptr, src->format));
  // Bands run at the same time and read one row beyond their own range. In place, that row may
  // already have been overwritten by another band, hence the copy.
  PRAXON_TRY(qrv_nr_Image_copy(&copy, src));
  Band* bands = allocateRecord<Band>(env, static_cast<uint32_t>(n));
  // Counts the rings actually obtained. A failed allocation returns before the increment, so
  // release frees just those, and it does not touch bands when that allocation failed.
  int32_t ringsTaken = 0;
  const ScopeExit release([&] {
    for (int32_t i = 0; i < ringsTaken; ++i) qrv_nr_Heap_free(&env->heap, bands[i].ring);
    freeRecord(env, bands);
  });
  if (!bands) return STATUS_NO_MEMORY;
  for (; ringsTaken < n; ++ringsTaken) {
    const int32_t i = ringsTaken, y0 = i * rows;
    bands[i] = Band{dst, 0, y0, src->width - 1, i == n - 1 ? h - 1 : y0 + rows - 1, nullptr, &copy};
    bands[i].ring = qrv_nr_Heap_malloc(&env->heap, ringBytes(s, src->width, 3));
    if (!bands[i].ring) return STATUS_NO_MEMORY;
  }
  KitStatus status = STATUS_OK;
  // A refused fork does not stop the others; the rows of that band stay unfiltered and the status
  // says so.
  for (int32_t i = 0; i < n; ++i)
    status |= qrv_nr_ParallelExecutor_fork(ctx->executor, bandTask<Op>, &bands[i], sizeof(Band));
  // Joins even after a failed fork, since the copy, the rings and the bands are released on return
  // while tasks may still be using them.
  return status | qrv_nr_ParallelExecutor_join(ctx->executor);
}

}  // namespace
}  // namespace praxon::nr

using namespace praxon::nr;
using praxon::KitStatus;

extern "C" {

KitStatus qrv_nr_ImageProc_filterRankMax3x3(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                            const qrv_nr_Image* src) {
  return rank3x3<Max>(ctx, dst, src);
}

KitStatus qrv_nr_ImageProc_filterRankMin3x3(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                            const qrv_nr_Image* src) {
  return rank3x3<Min>(ctx, dst, src);
}

KitStatus qrv_nr_ImageProc_filterRankMax3x3_band(void* band) { return bandTask<Max>(band); }
KitStatus qrv_nr_ImageProc_filterRankMin3x3_band(void* band) { return bandTask<Min>(band); }

// Reads straight from src even in place, as a single ring pass covers the image. One bright pixel
// grows into a 5 x 5 block.
KitStatus qrv_nr_ImageProc_filterRankMax5x5(qrv_nr_ImageProc* ctx, qrv_nr_Image* dst,
                                            const qrv_nr_Image* src) {
  if (!ctx || !dst || !src) return praxon::STATUS_BAD_ARGUMENT;
  const Samples s = samplesOf(dst->format, src->format);
  // Other pairs are refused here rather than filtered as 32-bit integers and reported as refused after.
  if (s == Samples::None || !sameShape(dst, src, 5)) return praxon::STATUS_BAD_ARGUMENT;
  void* ring = qrv_nr_Heap_malloc(&ctx->env->heap, ringBytes(s, src->width, 5));
  if (!ring) return praxon::STATUS_NO_MEMORY;
  ringPassOf<2, Max>(s, ring, src, dst, 0, src->height - 1);
  qrv_nr_Heap_free(&ctx->env->heap, ring);
  return praxon::STATUS_OK;
}

// Returns -1 when the size does not fit a signed 32-bit integer, so callers must test for it
// before they allocate.
int32_t qrv_nr_ImageProc_filterRank_getBufferSize(int32_t width, int32_t height, int32_t format) {
  const uint64_t bytes = uint64_t{qrv_nr_Image_getSize(width, height, format, kTotalBytes)} + 32;
  return bytes <= INT32_MAX ? static_cast<int32_t>(bytes) : -1;
}

}  // extern "C"
