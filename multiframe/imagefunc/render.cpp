// The engine's projective warp: two destination rows at a time, in runs of 256 pixels whose positions
// are exact at both ends; runs whose ends lie well inside take the group forms without edge tests.

#include <algorithm>

#include "kit/image/image.h"
#include "kit/image/pixel_format.h"
#include "kit/runtime/kernel_protocol.h"
#include "multiframe/imagefunc/engine_bands.h"
#include "multiframe/imagefunc/image_func.h"
#include "multiframe/imagefunc/warp_runs.h"

namespace praxon {

SourcePlane chromaPlaneOf(const qrv_istab4_Image& image) {
  if (image.format != FORMAT_YUV420_SEMIPLANAR && image.format != FORMAT_YVU420_SEMIPLANAR)
    return {image.planes[0].data, 0, 0, 0, 2};
  // The chroma row of an odd last luma row is a row of its own.
  return {image.planes[1].data, image.planes[1].pitch, image.width >> 1, halfUp(image.height), 2};
}

// A source of another layout has no chroma to read and gives the neutral chroma, so only the
// destination is asked.
bool warpWrites(const qrv_istab4_Image& dst, bool chroma) {
  return dst.width <= 0 || dst.height <= 0 || holdsFrame(dst, chroma);
}

namespace {

// Row pairs of rect; the rows of an odd last pair that do not exist are not written.
KitStatus renderRows(qrv_istab4_Image& dst, const qrv_istab4_Rect& rect, const qrv_istab4_Image& src,
                     const qrv_istab4_Mvec8Real& motion, bool chroma) {
  if (!warpWrites(dst, chroma)) return STATUS_BAD_ARGUMENT;
  const int32_t w = dst.width, h = dst.height;
  // The fast runs' bounds: those of the destination, and of the source, whose rows they read.
  const int32_t limitW = std::min(w, src.width), limitH = std::min(h, src.height);
  const SourcePlane luma = lumaPlaneOf(src), pairs = chromaPlaneOf(src);
  const int32_t end = std::min(rect.y1, h);
  for (int32_t y = rect.y0; y < end; y = stepBelow(y, 2, end)) {
    const bool second = y + 1 < h;
    RowPairGeometry geometry(motion, y);
    bool previousInside = false;
    for (int32_t x0 = 0; x0 < w; x0 = stepBelow(x0, RowPairGeometry::kRun, w)) {
      const RowPairGeometry::Run r = geometry.next(std::min(RowPairGeometry::kRun, w - x0), limitW, limitH);
      const bool fast = previousInside && r.insideEnds;
      previousInside = r.insideEnds;
      const StoreSink row0{rowOf(dst, 0, y) + x0, 0};
      if (fast) {
        lumaRunInside(row0, r.n, luma, r.start0, r.sx0, r.sy0);
        if (second) lumaRunInside(StoreSink{rowOf(dst, 0, y + 1) + x0, 0}, r.n, luma, r.start1, r.sx1, r.sy1);
      } else {
        lumaRun<StoreSink, false, true>(row0, r.n, luma, r.start0, r.sx0, r.sy0);
        if (second)
          lumaRun<StoreSink, false, true>(StoreSink{rowOf(dst, 0, y + 1) + x0, 0}, r.n, luma, r.start1, r.sx1,
                                          r.sy1);
      }
      if (chroma) {
        const ChromaRun c = chromaRunOf(r);
        chromaRun(StoreSink{rowOf(dst, 1, y >> 1) + x0, 128}, r.n, pairs, c.start, c.sx, c.sy);
      }
    }
  }
  return STATUS_OK;
}

KitStatus renderRect(qrv_istab4_Image* dst, const qrv_istab4_Rect& rect, const qrv_istab4_Image* src,
                     const qrv_istab4_Mvec8Real* motion) {
  return dst->format == FORMAT_UINT8
             ? qrv_istab4_ImageStab4ImageFunc_renderRowsUint8(dst, &rect, src, motion)
             : qrv_istab4_ImageStab4ImageFunc_renderRowsSemiplanar(dst, &rect, src, motion);
}

KitStatus renderItem(const qrv_istab4_RenderPelArgs* a, int32_t i, const qrv_istab4_PelContext&) {
  return renderRect(a->dst, {0, 2 * i, a->dst->width, pairEnd(i, a->dst->height)}, a->src, a->motion);
}

constexpr qrv_istab4_PelKernel kRender{&qrv_istab4_ImageStab4ImageFunc_renderKernel, 0};

}  // namespace
}  // namespace praxon

using praxon::KitStatus;

extern "C" {

KitStatus qrv_istab4_ImageStab4ImageFunc_renderRowsUint8(qrv_istab4_Image* dst, const qrv_istab4_Rect* rect,
                                                         const qrv_istab4_Image* src,
                                                         const qrv_istab4_Mvec8Real* motion) {
  return praxon::renderRows(*dst, *rect, *src, *motion, false);
}

KitStatus qrv_istab4_ImageStab4ImageFunc_renderRowsSemiplanar(qrv_istab4_Image* dst,
                                                              const qrv_istab4_Rect* rect,
                                                              const qrv_istab4_Image* src,
                                                              const qrv_istab4_Mvec8Real* motion) {
  return praxon::renderRows(*dst, *rect, *src, *motion, true);
}

// Every destination row is rendered, the last one of an odd height too: the merge reads it.
KitStatus qrv_istab4_ImageStab4ImageFunc_render(qrv_istab4_Pel* pel, qrv_istab4_Env*, qrv_istab4_Image* dst,
                                                const qrv_istab4_Image* src,
                                                const qrv_istab4_Mvec8Real* motion) {
  if (!dst || !src || !motion || !praxon::warpWrites(*dst, dst->format != praxon::FORMAT_UINT8))
    return praxon::STATUS_BAD_ARGUMENT;
  qrv_istab4_RenderPelArgs args{dst, src, motion};
  return qrv_istab4_Pel_execute(pel, &praxon::kRender, &args,
                                praxon::rowItems(*dst, praxon::halfUp(dst->height)));
}

KitStatus qrv_istab4_ImageStab4ImageFunc_renderKernel(PRAXON_PEL_KERNEL_PARAMETERS) {
  return praxon::runKernel<const qrv_istab4_RenderPelArgs, praxon::renderItem>(PRAXON_PEL_KERNEL_ARGUMENTS);
}

KitStatus qrv_istab4_ImageStab4ImageFunc_accumBand(const qrv_istab4_AccumBandJob* job) {
  return praxon::renderRect(job->dst, {0, job->firstRow, job->dst->width, job->endRow}, job->src,
                            job->motion);
}

KitStatus qrv_istab4_ImageStab4ImageFunc_accumWithLuminanceCorrection(qrv_istab4_ParallelExecutor* executor,
                                                                      qrv_istab4_Env*, qrv_istab4_Image* dst,
                                                                      const qrv_istab4_Image* src, int32_t a,
                                                                      int32_t b,
                                                                      const qrv_istab4_Mvec8Real* motion) {
  using namespace praxon;
  if (!dst || !src || !motion || !warpWrites(*dst, dst->format != FORMAT_UINT8)) return STATUS_BAD_ARGUMENT;
  const int32_t n = bandCount(executor), h = dst->height;
  // A destination without pixels has no rows to step through.
  if (n < 1 || h < 1 || dst->width < 1) return qrv_istab4_ParallelExecutor_join(executor);
  // Blocks of 256 rows; the last band also takes an odd last row.
  auto edge = [&](int32_t i) {
    if (i == n) return h;
    return std::min(static_cast<int32_t>((int64_t{i} * h / n + 255) & ~255), h & ~1);
  };
  return forkBands<const qrv_istab4_AccumBandJob, qrv_istab4_ImageStab4ImageFunc_accumBand>(
      executor, n,
      [&](int32_t i) { return qrv_istab4_AccumBandJob{dst, src, a, b, motion, edge(i), edge(i + 1)}; });
}

}  // extern "C"

extern "C" {

KitStatus qrv_istab4_ImageStab4ImageFunc_sampleRunBilinear(uint8_t* out, int32_t n,
                                                           const qrv_istab4_Image* src, int32_t x, int32_t y,
                                                           int32_t sx, int32_t sy) {
  using namespace praxon;
  lumaRun<StoreSink, false, true>(StoreSink{out, 0}, n, lumaPlaneOf(*src), {x, y}, sx, sy);
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageStab4ImageFunc_sampleRunBilinearInside(uint8_t* out, int32_t n,
                                                                 uint8_t* const* plane, const int32_t* pitch,
                                                                 int32_t x, int32_t y, int32_t sx,
                                                                 int32_t sy) {
  using namespace praxon;
  // The caller vouches for every 16-byte window of the run as well.
  const SourcePlane p{*plane, *pitch, INT32_MAX / 2, INT32_MAX / 2, 1};
  lumaRunInside(StoreSink{out, 0}, n, p, {x, y}, sx, sy);
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageStab4ImageFunc_sampleRunBilinearUV(uint8_t* out, int32_t n,
                                                             const qrv_istab4_Image* view, int32_t x,
                                                             int32_t y, int32_t sx, int32_t sy) {
  using namespace praxon;
  const SourcePlane p{view->planes[0].data, view->planes[0].pitch, view->width, view->height, 2};
  chromaRun(StoreSink{out, 128}, n, p, {x, y}, sx, sy);
  return STATUS_OK;
}

}  // extern "C"
