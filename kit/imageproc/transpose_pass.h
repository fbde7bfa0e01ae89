#pragma once
// The one transposing pass of the separable two-pass filters (the Gaussians of any sigma and the box
// filters). A pass filters every row of its input along the row and writes the result of element x of
// row y to row x, column y of its output, so that the second pass, run on the rows of the first one's
// output, filters the columns of the image. Pass 1 reads the whole source before pass 2 writes the
// destination, so the destination may be the source. Rows are addressed through each plane's pitch.
//
// A line L provides `using In, Out`, `static constexpr int kChannels` and
//   void apply(const In* row, int32_t n, uint8_t* column, int32_t pitch) const
// which writes channel c of the result for element x at column + x pitch + c sizeof(Out).

#include <algorithm>
#include <cstdint>

#include "kit/image/scoped_image.h"
#include "kit/imageproc/bands.h"
#include "kit/imageproc/pixels.h"

namespace praxon {

template <class L>
struct TransposeJob {
  const L* line;
  PassPlane in, out;
  int32_t y0, y1;
};

template <class L>
KitStatus transposeTask(TransposeJob<L>& job) {
  constexpr int32_t element = L::kChannels * static_cast<int32_t>(sizeof(typename L::Out));
  for (int32_t y = job.y0; y < job.y1; ++y)
    job.line->apply(reinterpret_cast<const typename L::In*>(job.in.data + ptrdiff_t{y} * job.in.pitch),
                    job.in.width, job.out.data + ptrdiff_t{y} * element, job.out.pitch);
  return STATUS_OK;
}

// One pass over the rows of `in` (in.width elements each) into `out` (in.height elements a row, in.width
// rows), on fixed bands of the input rows.
template <class L>
KitStatus transposePass(qrv_istab4_ParallelExecutor* executor, const L& line, const PassPlane& in,
                        const PassPlane& out) {
  if (in.width <= 0 || in.height <= 0) return STATUS_OK;
  return runRowBands<transposeTask<L>>(executor, BandPlan::fixed(in.height),
                                       TransposeJob<L>{&line, in, out, 0, 0});
}

// Two passes through a transposed temporary of `tempFormat` on the arena: in -> temporary -> out, so
// that the second pass runs along the input's columns and writes them back in place.
template <class L1, class L2>
KitStatus twoPasses(qrv_istab4_Env* arena, qrv_istab4_ParallelExecutor* executor, const L1& first,
                    const L2& second, const PassPlane& in, const PassPlane& out, int32_t tempFormat) {
  ScopedImage temp(arena);
  if (failed(temp.init(in.height, in.width, tempFormat))) return STATUS_NO_MEMORY;
  const PassPlane t = passPlane(*temp.get());
  const KitStatus s = transposePass(executor, first, in, t);
  if (failed(s)) return s;
  return s | transposePass(executor, second, t, out);
}

// One band of a caller's pass: the output must hold the transposed rows.
template <class L>
KitStatus callerPass(const L& line, const qrv_istab4_Image* in, const qrv_istab4_Image* out, int32_t y0,
                     int32_t y1) {
  if (!usable(in) || !usable(out)) return STATUS_BAD_ARGUMENT;
  if (out->width < in->height || out->height < in->width) return STATUS_BAD_ARGUMENT;
  // Elements at least as wide as the line's, so that no row is overrun.
  if (!holdsElements<typename L::In>(*in, L::kChannels) ||
      !holdsElements<typename L::Out>(*out, L::kChannels))
    return STATUS_BAD_ARGUMENT;
  // Rows without elements are not stepped through.
  TransposeJob<L> job{&line, passPlane(*in), passPlane(*out), std::max(y0, 0), std::min(y1, in->height)};
  return job.y0 < job.y1 && job.in.width > 0 ? transposeTask(job) : STATUS_OK;
}

}  // namespace praxon
