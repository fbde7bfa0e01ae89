// Rank filters: the maximum or minimum over 3 x 3 or 5 x 5 samples, the image edge repeated. Each
// source row's row-wise rank is computed once and kept in a ring for the rows that need it; a row of
// the destination is written only after the last source row it needs has entered the ring, so a pass
// on the calling thread may write over its source. Banded passes read a copy of the source.

#include <algorithm>
#include <cstring>

#include "kit/image/scoped_image.h"
#include "kit/imageproc/bands.h"
#include "kit/imageproc/pixels.h"

namespace praxon {
namespace {

struct Max {
  template <class T>
  T operator()(T a, T b) const {
    return a > b ? a : b;
  }
};
struct Min {
  template <class T>
  T operator()(T a, T b) const {
    return a < b ? a : b;
  }
};

// Rows y0 ... y1 - 1 of the destination from a source of w x h samples. The ring has 2R + 1 rows of
// w + 2 samples, each row's w results one sample in: the layout that callers of the band tasks supply.
template <class T, int R, class Pick>
void rankRows(PlaneAt src, PlaneAt dst, int32_t w, int32_t h, int32_t y0, int32_t y1, T* ring) {
  constexpr int kRows = 2 * R + 1;
  const ptrdiff_t ringPitch = ptrdiff_t{w} + 2;
  const Pick pick;
  int32_t loaded = std::max(y0 - R, 0);  // the next source row to enter the ring
  for (int32_t y = y0; y < y1; ++y) {
    for (; loaded <= std::min(y + R, h - 1); ++loaded) {
      const T* s = reinterpret_cast<const T*>(src.data + ptrdiff_t{loaded} * src.pitch);
      T* r = ring + (loaded % kRows) * ringPitch + 1;
      for (int32_t x = 0; x < w; ++x) {
        T v = s[x];
        for (int i = -R; i <= R; ++i) v = pick(v, s[std::clamp(x + i, 0, w - 1)]);
        r[x] = v;
      }
    }
    T* d = reinterpret_cast<T*>(dst.data + ptrdiff_t{y} * dst.pitch);
    const T* rows[kRows];
    for (int j = 0; j < kRows; ++j)
      rows[j] = ring + (std::clamp(y - R + j, 0, h - 1) % kRows) * ringPitch + 1;
    for (int32_t x = 0; x < w; ++x) {
      T v = rows[R][x];
      for (int j = 0; j < kRows; ++j) v = pick(v, rows[j][x]);
      d[x] = v;
    }
  }
}

template <class T, int R, class Pick>
struct RankJob {
  PlaneAt src, dst;
  int32_t w, h;
  T* ring;
  int32_t y0, y1;
};

template <class T, int R, class Pick>
KitStatus rankTask(RankJob<T, R, Pick>& job) {
  rankRows<T, R, Pick>(job.src, job.dst, job.w, job.h, job.y0, job.y1, job.ring);
  return STATUS_OK;
}

template <class T, int R, class Pick>
KitStatus rank(const qrv_istab4_ImageProc& ctx, qrv_istab4_Image& dst, const qrv_istab4_Image& src,
               bool bands) {
  const int32_t w = src.width, h = src.height;
  if (w <= 0 || h <= 0) return STATUS_OK;
  const int64_t ringValues = int64_t{2 * R + 1} * (int64_t{w} + 2);
  const PlaneAt out{dst.planes[0].data, dst.planes[0].pitch};
  if (!bands || !ctx.executor) {
    ArenaBlock ring(ctx.arena, ringValues * int64_t{sizeof(T)});
    if (!ring) return STATUS_NO_MEMORY;
    rankRows<T, R, Pick>({src.planes[0].data, src.planes[0].pitch}, out, w, h, 0, h, ring.as<T>());
    return STATUS_OK;
  }
  // The bands read a copy, so that the destination may be the source.
  const BandPlan plan = BandPlan::threads(ctx, h, BandPlan::Edges::RankSplit);
  ScopedImage copy(ctx.arena);
  if (failed(copy.init(w, h, std::is_same_v<T, float> ? FORMAT_FLOAT : FORMAT_UINT8)))
    return STATUS_NO_MEMORY;
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(rowOf<uint8_t>(*copy.get(), 0, y), rowOf<const uint8_t>(src, 0, y), size_t(w) * sizeof(T));
  ArenaBlock rings(ctx.arena, int64_t{plan.count()} * ringValues * int64_t{sizeof(T)});
  if (!rings) return STATUS_NO_MEMORY;
  const PlaneAt in{copy->planes[0].data, copy->planes[0].pitch};
  return runBands<rankTask<T, R, Pick>>(ctx.executor, plan, [&](int32_t i, Rows rows) {
    return RankJob<T, R, Pick>{in, out, w, h, rings.as<T>() + ringValues * i, rows.begin, rows.end};
  });
}

// Runs run(T{}) with T the samples of the dispatch key: bytes for 8-bit planes and the luma of the 4:2:0
// semiplanar formats, floats for "FLOAT".
template <class Run>
KitStatus bySampleType(int32_t dispatchKey, Run run) {
  switch (dispatchKey) {
    case key(FORMAT_UINT8, FORMAT_UINT8):
    case key(FORMAT_UINT8, FORMAT_YUV420_SEMIPLANAR):
    case key(FORMAT_UINT8, FORMAT_YVU420_SEMIPLANAR):
      return run(uint8_t{});
    case key(FORMAT_FLOAT, FORMAT_FLOAT):
      return run(float{});
    default:
      return STATUS_BAD_ARGUMENT;
  }
}

template <int R, class Pick>
KitStatus rankFilter(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                     bool bands) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  if (dst->width < src->width || dst->height < src->height) return STATUS_BAD_ARGUMENT;
  return bySampleType(keyOf(*dst, *src),
                      [&](auto sample) { return rank<decltype(sample), R, Pick>(*ctx, *dst, *src, bands); });
}

// A caller's 3 x 3 band: whole rows y0 to y1 (both included) of the source, read from the job's copy.
template <class Pick>
KitStatus callerBand(void* payload) {
  const auto* j = static_cast<const qrv_istab4_ImageProcRankJob*>(payload);
  if (!j || !j->ring || !usable(j->dst) || !usable(j->src)) return STATUS_BAD_ARGUMENT;
  const qrv_istab4_Image* in = j->copy ? j->copy : j->src;
  const int32_t w = j->src->width, h = j->src->height;
  if (!usable(in) || in->width < w || in->height < h || j->dst->width < w || j->dst->height < h)
    return STATUS_BAD_ARGUMENT;
  if (w > 0 && (j->x0 != 0 || j->x1 != w - 1)) return STATUS_BAD_ARGUMENT;
  return bySampleType(keyOf(*j->dst, *j->src), [&](auto sample) {
    using T = decltype(sample);
    const bool sameSamples =
        std::is_same_v<T, float> ? in->format == FORMAT_FLOAT : elementBytes(in->format) == 1;
    if (!sameSamples || reinterpret_cast<uintptr_t>(j->ring) % alignof(T) != 0) return STATUS_BAD_ARGUMENT;
    const int32_t y0 = std::max(j->y0, 0), y1 = std::min(j->y1, h - 1) + 1;
    if (w > 0 && y0 < y1)
      rankRows<T, 1, Pick>({in->planes[0].data, in->planes[0].pitch},
                           {j->dst->planes[0].data, j->dst->planes[0].pitch}, w, h, y0, y1,
                           static_cast<T*>(j->ring));
    return STATUS_OK;
  });
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_ImageProc_filterRankMax3x3(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                const qrv_istab4_Image* src) {
  return rankFilter<1, Max>(ctx, dst, src, true);
}

KitStatus qrv_istab4_ImageProc_filterRankMin3x3(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                const qrv_istab4_Image* src) {
  return rankFilter<1, Min>(ctx, dst, src, true);
}

KitStatus qrv_istab4_ImageProc_filterRankMax3x3Worker(void* job) { return callerBand<Max>(job); }
KitStatus qrv_istab4_ImageProc_filterRankMin3x3Worker(void* job) { return callerBand<Min>(job); }

KitStatus qrv_istab4_ImageProc_filterRankMax5x5(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                const qrv_istab4_Image* src) {
  return rankFilter<2, Max>(ctx, dst, src, false);
}

}  // extern "C"
