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

struct PlaneView {
  uint8_t* data;
  int32_t pitch;
};

// Rows y0 ... y1 - 1 of the destination from a source of w x h samples; ring: 2R + 1 rows of w.
template <class T, int R, class Pick>
void rankRows(PlaneView src, PlaneView dst, int32_t w, int32_t h, int32_t y0, int32_t y1, T* ring) {
  constexpr int kRows = 2 * R + 1;
  const Pick pick;
  int32_t loaded = std::max(y0 - R, 0);  // the next source row to enter the ring
  for (int32_t y = y0; y < y1; ++y) {
    for (; loaded <= std::min(y + R, h - 1); ++loaded) {
      const T* s = reinterpret_cast<const T*>(src.data + ptrdiff_t{loaded} * src.pitch);
      T* r = ring + static_cast<ptrdiff_t>(loaded % kRows) * w;
      for (int32_t x = 0; x < w; ++x) {
        T v = s[x];
        for (int i = -R; i <= R; ++i) v = pick(v, s[std::clamp(x + i, 0, w - 1)]);
        r[x] = v;
      }
    }
    T* d = reinterpret_cast<T*>(dst.data + ptrdiff_t{y} * dst.pitch);
    const T* rows[kRows];
    for (int j = 0; j < kRows; ++j)
      rows[j] = ring + static_cast<ptrdiff_t>(std::clamp(y - R + j, 0, h - 1) % kRows) * w;
    for (int32_t x = 0; x < w; ++x) {
      T v = rows[R][x];
      for (int j = 0; j < kRows; ++j) v = pick(v, rows[j][x]);
      d[x] = v;
    }
  }
}

template <class T, int R, class Pick>
struct RankJob {
  PlaneView src, dst;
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
  const int64_t ringValues = int64_t{2 * R + 1} * w;
  const PlaneView out{dst.planes[0].data, dst.planes[0].pitch};
  if (!bands || !ctx.executor) {
    WorkBlock ring(ctx.arena, ringValues * int64_t{sizeof(T)});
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
  WorkBlock rings(ctx.arena, int64_t{plan.count()} * ringValues * int64_t{sizeof(T)});
  if (!rings) return STATUS_NO_MEMORY;
  const PlaneView in{copy->planes[0].data, copy->planes[0].pitch};
  return runBands<rankTask<T, R, Pick>>(ctx.executor, plan, [&](int32_t i, Rows rows) {
    return RankJob<T, R, Pick>{in, out, w, h, rings.as<T>() + ringValues * i, rows.begin, rows.end};
  });
}

template <int R, class Pick>
KitStatus rankFilter(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                     bool bands) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  if (dst->width < src->width || dst->height < src->height) return STATUS_BAD_ARGUMENT;
  switch (keyOf(*dst, *src)) {
    case key(FORMAT_UINT8, FORMAT_UINT8):
    case key(FORMAT_UINT8, FORMAT_YUV420_SEMIPLANAR):
    case key(FORMAT_UINT8, FORMAT_YVU420_SEMIPLANAR):
      return rank<uint8_t, R, Pick>(*ctx, *dst, *src, bands);
    case key(FORMAT_FLOAT, FORMAT_FLOAT):
      return rank<float, R, Pick>(*ctx, *dst, *src, bands);
    default:
      return STATUS_BAD_ARGUMENT;
  }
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

KitStatus qrv_istab4_ImageProc_filterRankMax5x5(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                const qrv_istab4_Image* src) {
  return rankFilter<2, Max>(ctx, dst, src, false);
}

}  // extern "C"
