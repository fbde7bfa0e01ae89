// The engine's 2:1 and 4:1 box shrinks of 4:2:0 semiplanar frames, luma and chroma, rounded to nearest.

#include <algorithm>

#include "kit/image/image.h"
#include "kit/image/pixel_format.h"
#include "kit/runtime/kernel_protocol.h"
#include "multiframe/imagefunc/engine_bands.h"
#include "multiframe/imagefunc/image_func.h"

namespace praxon {
namespace {

// Luma: destination pixel x of row y is the mean of the K x K source block at (K x, K y).
template <int K>
void shrinkLumaRow(uint8_t* out, int32_t w, const uint8_t* const* rows) {
  for (int32_t x = 0; x < w; ++x) {
    uint32_t sum = 0;
    for (int r = 0; r < K; ++r)
      for (int c = 0; c < K; ++c) sum += rows[r][K * x + c];
    out[x] = static_cast<uint8_t>((sum + K * K / 2) / (K * K));
  }
}

// Chroma: each byte from the same byte of the K x K source pairs. Source pairs beyond the row's last
// pair (odd destination widths) repeat the last one.
template <int K>
void shrinkChromaRow(uint8_t* out, int32_t bytes, const uint8_t* const* rows, int32_t sourcePairs) {
  const int32_t whole = std::min(bytes, 2 * (sourcePairs / K));
  for (int32_t b = 0; b < whole; ++b) {
    const int32_t first = 2 * K * (b >> 1) + (b & 1);
    uint32_t sum = 0;
    for (int r = 0; r < K; ++r)
      for (int q = 0; q < K; ++q) sum += rows[r][first + 2 * q];
    out[b] = static_cast<uint8_t>((sum + K * K / 2) / (K * K));
  }
  for (int32_t b = whole; b < bytes; ++b) {
    uint32_t sum = 0;
    for (int r = 0; r < K; ++r)
      for (int q = 0; q < K; ++q) sum += rows[r][2 * std::min(K * (b >> 1) + q, sourcePairs - 1) + (b & 1)];
    out[b] = static_cast<uint8_t>((sum + K * K / 2) / (K * K));
  }
}

// Whether a K:1 shrink can make dst from src: each destination pixel reads a K x K block of source
// pixels, and the chroma is written unless a 2:1 shrink goes into a luma-only destination.
template <int K>
bool shrinkTakes(const qrv_istab4_Image* dst, const qrv_istab4_Image* src) {
  return dst && src && spansAtLeast(*src, int64_t{K} * dst->width, int64_t{K} * dst->height) &&
         framesHold(*dst, *src, K == 4 || dst->format != FORMAT_UINT8);
}

template <int K>
KitStatus shrinkRows(const qrv_istab4_ShrinkRowsJob* job) {
  if (!job || !shrinkTakes<K>(job->dst, job->src)) return STATUS_BAD_ARGUMENT;
  qrv_istab4_Image& dst = *job->dst;
  const qrv_istab4_Image& src = *job->src;
  const int32_t w = dst.width;
  const bool chroma = K == 4 || dst.format != FORMAT_UINT8;
  const int32_t sourceChromaRows = halfUp(src.height), sourcePairs = halfUp(src.width);
  for (int32_t y = job->firstRow; y < job->endRow; ++y) {
    const uint8_t* rows[K];
    for (int r = 0; r < K; ++r) rows[r] = rowOf(src, 0, K * y + r);
    shrinkLumaRow<K>(rowOf(dst, 0, y), w, rows);
    if (!chroma || (y & 1)) continue;
    const int32_t j = y / 2;
    for (int r = 0; r < K; ++r) rows[r] = rowOf(src, 1, std::min(K * j + r, sourceChromaRows - 1));
    shrinkChromaRow<K>(rowOf(dst, 1, j), (w + 1) & ~1, rows, sourcePairs);
  }
  return STATUS_OK;
}

// Bands with even edges; the last band takes an odd last row as well.
template <int K, KitStatus (*Rows)(const qrv_istab4_ShrinkRowsJob*)>
KitStatus shrinkInBands(qrv_istab4_ParallelExecutor* executor, qrv_istab4_Image* dst,
                        const qrv_istab4_Image* src) {
  if (!dst || !src) return STATUS_BAD_ARGUMENT;
  if (!isSemiplanar420(src->format)) return STATUS_OK;
  if (!shrinkTakes<K>(dst, src)) return STATUS_BAD_ARGUMENT;
  const int32_t n = bandCount(executor), h = dst->height;
  // A destination without pixels has no rows to step through.
  if (n < 1 || h < 1 || dst->width < 1) return qrv_istab4_ParallelExecutor_join(executor);
  return forkBands<const qrv_istab4_ShrinkRowsJob, Rows>(executor, n, [&](int32_t i) {
    return qrv_istab4_ShrinkRowsJob{dst, src, evenEdge(i, n, h), i == n - 1 ? h : evenEdge(i + 1, n, h)};
  });
}

KitStatus shrink2Item(const qrv_istab4_ShrinkPelArgs* args, int32_t i, const qrv_istab4_PelContext&) {
  const qrv_istab4_ShrinkRowsJob job{args->dst, args->src, 2 * i, pairEnd(i, args->dst->height)};
  return qrv_istab4_ImageStab4ImageFunc_shrink2Rows(&job);
}

constexpr qrv_istab4_PelKernel kShrink2{&qrv_istab4_ImageStab4ImageFunc_shrink2Kernel, 0};

}  // namespace
}  // namespace praxon

using praxon::KitStatus;

extern "C" {

KitStatus qrv_istab4_ImageStab4ImageFunc_shrink2Rows(const qrv_istab4_ShrinkRowsJob* job) {
  return praxon::shrinkRows<2>(job);
}

KitStatus qrv_istab4_ImageStab4ImageFunc_shrink4Rows(const qrv_istab4_ShrinkRowsJob* job) {
  return praxon::shrinkRows<4>(job);
}

KitStatus qrv_istab4_ImageStab4ImageFunc_shrink2(qrv_istab4_ParallelExecutor* executor, qrv_istab4_Image* dst,
                                                 const qrv_istab4_Image* src) {
  return praxon::shrinkInBands<2, qrv_istab4_ImageStab4ImageFunc_shrink2Rows>(executor, dst, src);
}

KitStatus qrv_istab4_ImageStab4ImageFunc_shrink4(qrv_istab4_ParallelExecutor* executor, qrv_istab4_Image* dst,
                                                 const qrv_istab4_Image* src) {
  return praxon::shrinkInBands<4, qrv_istab4_ImageStab4ImageFunc_shrink4Rows>(executor, dst, src);
}

KitStatus qrv_istab4_ImageStab4ImageFunc_shrink2_PEL(qrv_istab4_Pel* pel, qrv_istab4_Image* dst,
                                                     const qrv_istab4_Image* src) {
  using namespace praxon;
  if (!shrinkTakes<2>(dst, src)) return STATUS_BAD_ARGUMENT;
  qrv_istab4_ShrinkPelArgs args{dst, src};
  return qrv_istab4_Pel_execute(pel, &praxon::kShrink2, &args,
                                praxon::rowItems(*dst, praxon::halfUp(dst->height)));
}

KitStatus qrv_istab4_ImageStab4ImageFunc_shrink2Kernel(PRAXON_PEL_KERNEL_PARAMETERS) {
  return praxon::runKernel<const qrv_istab4_ShrinkPelArgs, praxon::shrink2Item>(PRAXON_PEL_KERNEL_ARGUMENTS);
}

}  // extern "C"
