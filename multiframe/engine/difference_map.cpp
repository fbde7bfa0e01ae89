// The colour difference of two 4:2:0 semiplanar images, one byte a pixel: each luma difference with
// the chroma difference of its 2 x 2 block, turned into red, green and blue differences (BT.601 in
// Q15) and reduced to one magnitude.

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "common/saturate.h"
#include "multiframe/engine/image_stab4.h"

namespace praxon {
namespace {

using DiffJob = qrv_istab4_ImageStab4ImageFunc_DiffJob;

struct ChromaOffsets {
  int32_t r;
  int32_t g;
  int32_t b;
};

// "YUV420_SEMIPLANAR": the largest of the three magnitudes, scaled by 900/1024.
struct UFirstRule {
  static constexpr bool kUFirst = true;
  static ChromaOffsets offsets(int32_t dU, int32_t dV) {
    return {(dV * 45941 + 16384) >> 15, (-dU * 11272 - dV * 23396 + 16384) >> 15, (dU * 58065 + 16384) >> 15};
  }
  static uint8_t value(const DiffJob&, int32_t dR, int32_t dG, int32_t dB) {
    const int32_t m = std::max(std::max(std::abs(dR), std::abs(dG)), std::abs(dB));
    return static_cast<uint8_t>(std::min(255, (900 * m) >> 10));
  }
};

// "YVU420_SEMIPLANAR": red weighted by w0 and then, with green, by w1; blue by w2.
struct VFirstRule {
  static constexpr bool kUFirst = false;
  static ChromaOffsets offsets(int32_t dU, int32_t dV) {
    return {(dV * 45940 + 16384) >> 15, ((-dV * 23396 + 16384) >> 15) + ((-dU * 11272 + 16384) >> 15),
            (dU * 58064 + 16384) >> 15};
  }
  static uint8_t value(const DiffJob& job, int32_t dR, int32_t dG, int32_t dB) {
    const int32_t p = (job.w0 * std::abs(dR)) >> 15;
    const int32_t q = (job.w1 * std::max(p, std::abs(dG))) >> 15;
    const int32_t r = (job.w2 * std::abs(dB)) >> 15;
    return static_cast<uint8_t>(std::clamp(std::max(q, r), 0, 255));
  }
};

template <class Rule>
KitStatus diffBand(const DiffJob& job) {
  const int32_t w = job.dst->width;
  const int32_t h = job.dst->height;
  const int32_t pairs = w & ~1;
  for (int32_t y = job.firstRow; y < job.endRow; y = stepBelow(y, 2, job.endRow)) {
    const int32_t y2 = y < h - 1 ? y + 1 : h - 1;
    const uint8_t* ca = rowOf(*job.a, 1, y >> 1);
    const uint8_t* cb = rowOf(*job.b, 1, y >> 1);
    const uint8_t* ya[2] = {rowOf(*job.a, 0, y), rowOf(*job.a, 0, y2)};
    const uint8_t* yb[2] = {rowOf(*job.b, 0, y), rowOf(*job.b, 0, y2)};
    uint8_t* out[2] = {rowOf(*job.dst, 0, y), rowOf(*job.dst, 0, y2)};
    for (int32_t x = 0; x < pairs; x += 2) {
      const int32_t d0 = ca[x] - cb[x];
      const int32_t d1 = ca[x + 1] - cb[x + 1];
      const ChromaOffsets o = Rule::kUFirst ? Rule::offsets(d0, d1) : Rule::offsets(d1, d0);
      for (int r = 0; r < 2; ++r)
        for (int32_t c = x; c < x + 2; ++c) {
          const int32_t dY = ya[r][c] - yb[r][c];
          out[r][c] = Rule::value(job, dY + o.r, dY + o.g, dY + o.b);
        }
    }
    if (w & 1 && w > 1) {
      out[0][w - 1] = out[0][w - 2];
      out[1][w - 1] = out[1][w - 2];
    }
  }
  return STATUS_OK;
}

bool covers(const qrv_istab4_Image& image, const qrv_istab4_Image& map) {
  return image.width >= map.width && image.height >= map.height && image.planes[0].data &&
         image.planes[1].data;
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_ImageStab4ImageFunc_diffBandYuv420sp(void* job) {
  return diffBand<UFirstRule>(*static_cast<const DiffJob*>(job));
}

KitStatus qrv_istab4_ImageStab4ImageFunc_diffBandYvu420sp(void* job) {
  return diffBand<VFirstRule>(*static_cast<const DiffJob*>(job));
}

KitStatus qrv_istab4_ImageStab4ImageFunc_diff(qrv_istab4_ParallelExecutor* executor, qrv_istab4_Image* dst,
                                              const qrv_istab4_Image* a, const qrv_istab4_Image* b,
                                              const int32_t* weights) {
  if (!dst || !a || !b || !weights) return STATUS_BAD_ARGUMENT;
  rt::TaskFunction task = nullptr;
  if (a->format == FORMAT_YUV420_SEMIPLANAR) task = qrv_istab4_ImageStab4ImageFunc_diffBandYuv420sp;
  if (a->format == FORMAT_YVU420_SEMIPLANAR) task = qrv_istab4_ImageStab4ImageFunc_diffBandYvu420sp;
  if (!task) return STATUS_UNSUPPORTED;
  const int32_t h = dst->height;
  if (h <= 0) return qrv_istab4_ParallelExecutor_join(executor);
  if (b->format != a->format || dst->format != FORMAT_UINT8 || !dst->planes[0].data || !covers(*a, *dst) ||
      !covers(*b, *dst))
    return STATUS_BAD_ARGUMENT;
  // A map without columns has no rows to step through.
  if (dst->width <= 0) return qrv_istab4_ParallelExecutor_join(executor);
  // At most four bands whose inner edges are multiples of 4, so that no row pair straddles two. The
  // last band runs to the last row: with an odd height its final pair is that row alone.
  const int32_t step = static_cast<int32_t>((((int64_t{h} + 3) >> 2) + 3) & ~3);
  DiffJob job{0, 0, weights[0], weights[1], weights[2], dst, a, b};
  KitStatus status = STATUS_OK;
  for (int32_t s = 0; s < h && !failed(status); s = stepBelow(s, step, h)) {
    job.firstRow = s;
    job.endRow = stepBelow(s, step, h);
    status |= qrv_istab4_ParallelExecutor_fork(executor, task, &job, static_cast<int32_t>(sizeof job));
  }
  // Forked bands read the caller's images: wait for them even when a fork failed.
  return status | qrv_istab4_ParallelExecutor_join(executor);
}

}  // extern "C"
