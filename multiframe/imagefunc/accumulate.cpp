// Weighted accumulation: a frame warped through its motion and blended into the output in place, the
// weight map stretched to the output's width once and interpolated between map rows per row pair.

#include <algorithm>

#include "kit/image/image.h"
#include "kit/image/pixel_format.h"
#include "kit/image/scoped_image.h"
#include "kit/imageproc/image_proc.h"
#include "kit/runtime/kernel_protocol.h"
#include "multiframe/imagefunc/engine_bands.h"
#include "multiframe/imagefunc/image_func.h"
#include "multiframe/imagefunc/warp_runs.h"

namespace praxon {
namespace {

// Blends rows first to end - 1 in pairs, since one chroma row serves two luma rows. first has to
// be even for the pair to match its chroma row y >> 1, and the last row of an odd-height output is
// left untouched.
KitStatus accumRows(qrv_istab4_Image& dst, int32_t first, int32_t end, const qrv_istab4_Image& src,
                    const qrv_istab4_Mvec8Real& motion, const qrv_istab4_Image& weights) {
  // The output's luma and chroma pairs are blended with the stretched map's bytes, a row of them
  // as wide as the output.
  if (dst.width > 0 && dst.height > 0 &&
      !(holdsFrame(dst, true) && spansAtLeast(weights, dst.width, 1) && holdsFrame(weights, false)))
    return STATUS_BAD_ARGUMENT;
  const int32_t w = dst.width, h = dst.height, mh = weights.height;
  const int32_t limitW = std::min(w, src.width), limitH = std::min(h, src.height);
  const SourcePlane luma = lumaPlaneOf(src), pairs = chromaPlaneOf(src);
  for (int32_t y = first; y < end && y + 1 < h; y += 2) {
    // The centre-aligned map position of row y + 1.
    const int64_t v = ((int64_t{mh} * (2 * y + 3) - h) * 32768) / (int64_t{2} * h);
    // v has 15 fractional bits: r is the map row above the position and fm the rest, rounded to
    // 0..128. With 4 map rows, 16 output rows and y = 6, v is 45056, so r = 1 and fm = 48, which
    // is map row 1.375.
    const int32_t r = static_cast<int32_t>(v >> 15), fm = static_cast<int32_t>(((v & 32767) + 128) >> 8);
    // Near the top r can be -1 and near the bottom r + 1 can be mh. Clamping then makes both
    // pointers the same edge row, so fm no longer matters there.
    const uint8_t* a = rowOf(weights, 0, std::clamp(r, 0, mh - 1));
    const uint8_t* b = rowOf(weights, 0, std::clamp(r + 1, 0, mh - 1));
    RowPairGeometry geometry(motion, y);
    bool previousInside = false;
    for (int32_t x0 = 0; x0 < w; x0 = stepBelow(x0, RowPairGeometry::kRun, w)) {
      const RowPairGeometry::Run run = geometry.next(std::min(RowPairGeometry::kRun, w - x0), limitW, limitH);
      // The inside variant needs both this run and the one before it to report insideEnds. The
      // first run of a row pair, and the first one after a run that did not report it, therefore
      // take the general path.
      const bool fast = previousInside && run.insideEnds;
      previousInside = run.insideEnds;
      // Both luma rows share the map rows and the fraction. The map is already as wide as the
      // output, so the output column indexes it directly.
      const BlendSink row0{rowOf(dst, 0, y) + x0, a + x0, b + x0, fm},
          row1{rowOf(dst, 0, y + 1) + x0, a + x0, b + x0, fm};
      if (fast) {
        lumaRunInside(row0, run.n, luma, run.start0, run.sx0, run.sy0);
        lumaRunInside(row1, run.n, luma, run.start1, run.sx1, run.sy1);
      } else {
        lumaRun<BlendSink, true, false>(row0, run.n, luma, run.start0, run.sx0, run.sy0);
        lumaRun<BlendSink, true, false>(row1, run.n, luma, run.start1, run.sx1, run.sy1);
      }
      const ChromaRun c = chromaRunOf(run);
      // The chroma row holds two-byte pairs at half the horizontal resolution, so luma column x0
      // is also its byte offset, and the same weight pointers fit.
      chromaRun(BlendSink{rowOf(dst, 1, y >> 1) + x0, a + x0, b + x0, fm}, run.n, pairs, c.start, c.sx, c.sy);
    }
  }
  return STATUS_OK;
}

KitStatus accumItem(const qrv_istab4_RenderAccumPelArgs* args, int32_t i, const qrv_istab4_PelContext&) {
  // Item i owns luma rows 2i and 2i + 1 and chroma row i; item 5 writes rows 10, 11 and chroma row
  // 5. No two items write the same row, so their order does not matter.
  const qrv_istab4_Rect rect{0, 2 * i, args->dst->width, 2 * i + 2};
  return qrv_istab4_ImageStab4ImageFunc_renderAccumRows(args->dst, &rect.y0, &rect.y1, args->src,
                                                        args->motion, args->weights);
}

// Stretches map row i into row i of dst. Only the width changes here, so dst needs as many rows as
// the map.
KitStatus mapexpandItem(const qrv_istab4_MapexpandPelArgs* a, int32_t i, const qrv_istab4_PelContext&) {
  return qrv_istab4_ImageProc_resizerLineUint8(rowOf(*a->dst, 0, i), a->dstWidth, a->fastCount, a->src, i,
                                               a->step, a->start);
}

constexpr qrv_istab4_PelKernel kAccum{&qrv_istab4_ImageStab4ImageFunc_renderAccumKernel, 0};
constexpr qrv_istab4_PelKernel kMapexpand{&qrv_istab4_ImageStab4ImageFunc_mapexpandKernel, 0};

}  // namespace

// Both images are read as one byte per pixel, and dst must have a positive width because the step
// and the start are divided by it.
KitStatus mapexpand(qrv_istab4_Pel* pel, qrv_istab4_Image* dst, const qrv_istab4_Image* src) {
  const int32_t w = dst->width, mw = src->width;
  // Centre-aligned: output pixel i samples the map at (i + 0.5) mw / w - 0.5.
  const int32_t step = std::max<int32_t>(static_cast<int32_t>(int64_t{mw} * 32768 / w), 1);
  // For a map 500 wide and an output 4000 wide, the step is 4096 (0.125 map pixels) and the start
  // -14336, which is -0.4375. The start is negative whenever the map is narrower than the output.
  const int32_t start = static_cast<int32_t>((int64_t{mw - w} * 32768) / (int64_t{2} * w));
  // The step is kept at 1 or more because it is a divisor here. 262144 is eight map pixels in the
  // 15-bit scale, so with a step of 4096 fastCount ends 64 output pixels before the row does.
  qrv_istab4_MapexpandPelArgs args{dst, src, w, mw, step, w + (-262144 / step), start};
  return qrv_istab4_Pel_execute(pel, &kMapexpand, &args, dst->height);
}

}  // namespace praxon

using praxon::KitStatus;

extern "C" {

KitStatus qrv_istab4_ImageStab4ImageFunc_renderAccumRows(qrv_istab4_Image* dst, const int32_t* firstRow,
                                                         const int32_t* endRow, const qrv_istab4_Image* src,
                                                         const qrv_istab4_Mvec8Real* motion,
                                                         const qrv_istab4_Image* weights) {
  return praxon::accumRows(*dst, *firstRow, *endRow, *src, *motion, *weights);
}

// A and B are the two stretched map rows, already advanced to the run's first pixel, and fm is the
// position between them, 0..128. x, y is the run's start in the source and sx, sy the step per
// pixel.
KitStatus qrv_istab4_ImageStab4ImageFunc_renderAccumRunY(uint8_t* out, int32_t n, const qrv_istab4_Image* src,
                                                         const uint8_t* A, const uint8_t* B, int32_t fm,
                                                         int32_t x, int32_t y, int32_t sx, int32_t sy) {
  using namespace praxon;
  lumaRun<BlendSink, true, false>(BlendSink{out, A, B, fm}, n, lumaPlaneOf(*src), {x, y}, sx, sy);
  return STATUS_OK;
}

// For runs whose source positions stay inside the image; the caller has to establish that first,
// as accumRows does with insideEnds.
KitStatus qrv_istab4_ImageStab4ImageFunc_renderAccumRunYInside(uint8_t* out, int32_t n,
                                                               const qrv_istab4_Image* src, const uint8_t* A,
                                                               const uint8_t* B, int32_t fm, int32_t x,
                                                               int32_t y, int32_t sx, int32_t sy) {
  using namespace praxon;
  lumaRunInside(BlendSink{out, A, B, fm}, n, lumaPlaneOf(*src), {x, y}, sx, sy);
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageStab4ImageFunc_renderAccumRunUV(uint8_t* out, int32_t n,
                                                          const qrv_istab4_Image* view, const uint8_t* A,
                                                          const uint8_t* B, int32_t fm, int32_t x, int32_t y,
                                                          int32_t sx, int32_t sy) {
  using namespace praxon;
  // The pairs are taken from plane 0 with the view's own width and height, so the caller passes a
  // view of the chroma plane and not a whole frame.
  const SourcePlane p{view->planes[0].data, view->planes[0].pitch, view->width, view->height, 2};
  chromaRun(BlendSink{out, A, B, fm}, n, p, {x, y}, sx, sy);
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageStab4ImageFunc_renderAccum(qrv_istab4_Pel* pel, qrv_istab4_Env* env,
                                                     qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                                                     const qrv_istab4_Mvec8Real* motion,
                                                     const qrv_istab4_Image* weights) {
  using namespace praxon;
  if (!env || !dst || !src || !motion || !weights || weights->width < 1 || weights->height < 1 ||
      !warpWrites(*dst, true))
    return STATUS_BAD_ARGUMENT;
  // Only the width is stretched; accumRows interpolates between map rows itself. For a 500 x 375
  // map and a 4000 x 3000 output the temporary is 4000 x 375 instead of a full frame.
  ScopedImage expanded(env);
  PRAXON_TRY(expanded.init(dst->width, weights->height, weights->format));
  // Has to be complete before the accumulation starts, because the items there read the stretched
  // rows.
  PRAXON_TRY(mapexpand(pel, expanded.get(), weights));
  // The items reach the temporary and this block through pointers, so both must outlive the
  // execute call below.
  qrv_istab4_RenderAccumPelArgs args{dst, src, motion, expanded.get()};
  // One item per row pair: a height of 1081 gives 540 items, covering rows 0 to 1079.
  return qrv_istab4_Pel_execute(pel, &kAccum, &args, dst->height / 2);
}

// The argument type named here has to match the block that renderAccum passes along with kAccum.
KitStatus qrv_istab4_ImageStab4ImageFunc_renderAccumKernel(PRAXON_PEL_KERNEL_PARAMETERS) {
  return praxon::runKernel<const qrv_istab4_RenderAccumPelArgs, praxon::accumItem>(
      PRAXON_PEL_KERNEL_ARGUMENTS);
}

// Runs once per map row, with the block that mapexpand fills.
KitStatus qrv_istab4_ImageStab4ImageFunc_mapexpandKernel(PRAXON_PEL_KERNEL_PARAMETERS) {
  return praxon::runKernel<const qrv_istab4_MapexpandPelArgs, praxon::mapexpandItem>(
      PRAXON_PEL_KERNEL_ARGUMENTS);
}

}  // extern "C"
