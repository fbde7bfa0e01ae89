// The tone enhancement's tables, passes and half bands on the engine's pool.

#include "denoiser/engine/tone_enhancement.h"

#include <algorithm>
#include <cstring>

#include "common/scoped.h"
#include "denoiser/filters/tone_bands.h"
#include "denoiser/image/conversions.h"

namespace praxon::nr {
namespace {

// Builds one 256-entry table for luma and one for chroma on the calling thread, then has the
// engine's pool apply them to the frame in two halves. A second run over both halves follows when
// the unsharp weight asks for it. Settings, heap and executor come from the engine, while the
// tables live for one call. Each run is joined before the next starts and before the tables are
// freed.
constexpr int32_t kNoSharpening = 256;
constexpr int32_t kShrinkSide = 1440;

// Longer sides up to 1440 stay at 1; above that the factor is at least 2, as the plain quotient
// would still be 1 up to 2879. So 1920 gives 2 and 4320 gives 3.
int32_t shrinkFactor(int32_t width, int32_t height) {
  const int32_t longer = std::max(width, height);
  return longer <= kShrinkSide ? 1 : std::max(2, longer / kShrinkSide);
}

// The automatic curve into `table`, or false when the frame's levels span too little.
KitStatus automaticCurve(qrv_nr_DeNoise* e, const qrv_nr_Image* src, uint8_t* table, bool* made) {
  *made = false;
  qrv_nr_Image small;
  qrv_nr_construct_Image(&small, e->env);
  // Empties the shrunk copy on each way out, including a failed shrink.
  const ScopeExit empty([&] { qrv_nr_Image_init(&small, 0, 0, nullptr, 255); });
  const int32_t rect[4] = {0, 0, src->width, src->height};
  PRAXON_TRY(qrv_nr_Image_toYUint8Shrink(&small, src, rect, shrinkFactor(src->width, src->height)));
  auto* histogram = static_cast<uint32_t*>(qrv_nr_Heap_malloc(&e->env->heap, 256 * sizeof(uint32_t)));
  if (!histogram) return STATUS_NO_MEMORY;
  std::memset(histogram, 0, 256 * sizeof(uint32_t));
  const uint32_t samples = static_cast<uint32_t>(small.width) * static_cast<uint32_t>(small.height);
  for (uint32_t i = 0; i < samples; ++i) ++histogram[small.plane0[i]];
  *made = fillAutomaticCurve(table, histogram, samples, e->gamma, e->gammaLow, e->gammaHigh);
  qrv_nr_Heap_free(&e->env->heap, histogram);
  return STATUS_OK;
}

// Joins even when a fork failed, because tasks already forked use the caller's tables and
// rectangle. The statuses are combined, so a failure in either half is kept.
KitStatus runHalves(qrv_nr_DeNoise* e, qrv_nr_Denoise_EnhanceBandArgs band) {
  KitStatus status = STATUS_OK;
  for (int32_t half = 0; half < 2; ++half) {
    band.half = half;
    status |= qrv_nr_ParallelExecutor_fork(&e->executor, qrv_nr_Denoise_enhanceImageHalfBandTask, &band,
                                           sizeof band);
  }
  return status | qrv_nr_ParallelExecutor_join(&e->executor);
}

bool sharePlanes(const qrv_nr_Image* a, const qrv_nr_Image* b) {
  const uint8_t* pa[3] = {a->plane0, a->plane1, a->plane2};
  const uint8_t* pb[3] = {b->plane0, b->plane1, b->plane2};
  // Null planes are skipped, so two images that both lack plane2 do not count as sharing one.
  for (const uint8_t* x : pa)
    for (const uint8_t* y : pb)
      if (x && x == y) return true;
  return false;
}

}  // namespace
}  // namespace praxon::nr

using namespace praxon::nr;
using praxon::KitStatus;

extern "C" {

// The caller owns the table and must return it to the same engine's heap.
uint8_t* qrv_nr_Denoise_makeLinearLut(qrv_nr_DeNoise* engine, int32_t pivot, int32_t factorQ15) {
  if (!engine) return nullptr;
  auto* table = static_cast<uint8_t*>(qrv_nr_Heap_malloc(&engine->env->heap, 256));
  if (table) fillLinearTable(table, pivot, factorQ15);
  return table;
}

KitStatus qrv_nr_Denoise_enhanceImage(qrv_nr_DeNoise* e, qrv_nr_Image* dst, qrv_nr_Image* src) {
  if (!e || !dst || !src) return praxon::STATUS_BAD_ARGUMENT;
  qrv_nr_ToneWorker worker = nullptr;
  if (src->format == kFormatYuv420Planar) worker = qrv_nr_Denoise_enhaceImage_Yuv420P;
  if (isSemiplanar420(src->format)) worker = qrv_nr_Denoise_enhaceImage_Yuv420SP;
  if (!worker) return praxon::STATUS_UNSUPPORTED;
  // Weights on either side of 256 need the extra pass.
  const bool sharpen = e->unsharpWeight != kNoSharpening;
  if (dst->format != src->format || dst->width != src->width || dst->height != src->height ||
      src->width < 5 || src->height < 5 || !src->plane0 || !dst->plane0 || !src->plane1 || !dst->plane1 ||
      (src->format == kFormatYuv420Planar && (!src->plane2 || !dst->plane2)) ||
      (sharpen && sharePlanes(dst, src))) {
    return praxon::STATUS_BAD_ARGUMENT;
  }
  qrv_nr_Environment* env = e->env;
  uint8_t* chroma = qrv_nr_Denoise_makeLinearLut(e, 128, e->saturationFactor);
  uint8_t* luma = static_cast<uint8_t*>(qrv_nr_Heap_malloc(&env->heap, 256));
  // Set up before the null check, so that one table is released when only the other allocation
  // failed.
  const praxon::ScopeExit release([&] {
    qrv_nr_Heap_free(&env->heap, chroma);
    qrv_nr_Heap_free(&env->heap, luma);
  });
  if (!chroma || !luma) return praxon::STATUS_NO_MEMORY;
  bool curve = false;
  // A frame with too narrow a range of levels is no error: the curve stays unset and the linear
  // gain table takes its place.
  if (e->gamma > 0) PRAXON_TRY(automaticCurve(e, src, luma, &curve));
  if (!curve) fillLinearTable(luma, 0, e->gainFactor);

  // Decided from the percentages, so gain 100, gamma 0 and saturation 120 still go through both
  // tables.
  const bool neutral = e->gain == 100 && e->gamma == 0 && e->saturation == 100;
  int32_t mode = neutral ? qrv_nr_ToneCopy : qrv_nr_ToneTables;
  if (sharpen) mode = neutral ? qrv_nr_ToneCopyChroma : qrv_nr_ToneTablesInPlace;
  const int32_t rect[4] = {0, 0, src->width, src->height};
  qrv_nr_Denoise_EnhanceBandArgs band{0,    dst,  src,   luma, chroma, e->unsharpThreshold, e->unsharpWeight,
                                      rect, mode, worker};
  KitStatus status = runHalves(e, band);
  // Starts only after both halves of the first run have joined, and is skipped if that run failed.
  if (sharpen && !praxon::failed(status)) {
    band.mode = qrv_nr_ToneSharpen;
    status |= runHalves(e, band);
  }
  return status;
}

}  // extern "C"
