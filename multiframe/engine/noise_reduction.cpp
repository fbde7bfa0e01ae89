// The noise-reduction stage: the merge's weight sums become a strength map that asks for stronger
// spatial denoising where fewer frames could be blended; the tiled denoiser runs over the output with
// it; the chroma is scaled or curved; the luma is sharpened, less where fewer frames were blended.
// Memory that is no longer needed (the quarter-size copies, the tracker's) goes back first.

#include <algorithm>
#include <cstring>

#include "common/saturate.h"
#include "kit/image/scoped_image.h"
#include "kit/runtime/kit_math.h"
#include "multiframe/denoiser/denoiser.h"
#include "multiframe/engine/image_stab4.h"
#include "multiframe/imagefunc/engine_bands.h"
#include "multiframe/imagefunc/image_func.h"

namespace praxon {
namespace {

using ChromaBand = qrv_istab4_ImageStab4_ChromaBandArgs;

// 128.5 in 1/1024: the neutral chroma value with the rounding of the shift.
constexpr int32_t kNeutralQ10 = 131584;

// The shift that brings the weight sums of all frames to at most one full weight, 128.
int32_t weightShift(int32_t frameCount) {
  const int32_t all = frameCount * 128;
  if (all <= 512) return 2;
  int32_t s = 3;
  while ((all >> s) > 128) ++s;
  return s;
}

// Share of the examined frames blended at a map pixel whose shifted weight sum is j: 0 where only the
// reference contributed, 1 where every frame was blended with full weight.
struct BlendShare {
  int32_t full;   // one frame's weight after the shift
  double frames;  // the weight of every examined frame but the reference
  double operator()(int32_t j) const { return std::max(j - full, 0) / frames; }
};

BlendShare blendShare(const qrv_istab4_ImageStab4& e) {
  const int32_t s = weightShift(e.frameCount);
  return {128 >> s, static_cast<double>(((e.visitedCount - 1) * 128) >> s) + 0.000000001};
}

// Denoising strength: 32 b^(1 - t), from 32 b where only the reference contributed to 32 where all
// frames did.
void buildStrengths(const qrv_istab4_ImageStab4& e, uint8_t table[256]) {
  const BlendShare t = blendShare(e);
  for (int32_t j = 0; j < 256; ++j) {
    const double v = 0.5 + 32 * qrv_istab4_RawDouble_incomplete_pow(e.params.strengthMapBase, 1 - t(j));
    table[j] = v > 255 ? 255 : static_cast<uint8_t>(saturateCast<int32_t>(v));
  }
}

// Sharpening gain in 1/128: the floor's share where only the reference contributed, full where all
// frames did.
void buildSharpGains(const qrv_istab4_ImageStab4& e, uint8_t table[256]) {
  const BlendShare t = blendShare(e);
  const double q = e.params.sharpMapFloor;
  for (int32_t j = 0; j < 256; ++j)
    table[j] = static_cast<uint8_t>(saturateCast<uint32_t>(128 * q + t(j) * (128 - 128 * q)) & 255);
}

// strengthMap = the table applied to the shifted weight sums.
KitStatus mapOfWeights(qrv_istab4_ImageStab4& e, const uint8_t table[256]) {
  PRAXON_TRY(
      qrv_istab4_ImageProc_n_shift(e.imageProc, &e.strengthMap, &e.weightSums, weightShift(e.frameCount)));
  return qrv_istab4_ImageStab4ImageFunc_table(e.pel, &e.strengthMap, &e.strengthMap, table);
}

// strengthMapFull = strengthMap stretched to the frame.
KitStatus stretchMap(qrv_istab4_ImageStab4& e) {
  PRAXON_TRY(qrv_istab4_Image_init(&e.strengthMapFull, e.width, e.height, nullptr, FORMAT_UINT8));
  return qrv_istab4_ImageProc_resizeImage(e.imageProc, &e.strengthMapFull, &e.strengthMap);
}

// The quarter-size copies, the warped copy and the tracker's storage go back to the arena.
void releaseIntake(qrv_istab4_ImageStab4& e) {
  for (qrv_istab4_Image& small : e.smallImages) releaseImage(&small);
  releaseImage(&e.warpedSmall);
  qrv_istab4_destruct_Kinetra(&e.kinetra);
  qrv_istab4_construct_Kinetra(&e.kinetra, e.env);
}

KitStatus denoise(qrv_istab4_ImageStab4& e, qrv_istab4_Image* view) {
  const qrv_istab4_ImageStab4Params& p = e.params;
  const double strengths[3] = {p.lumaStrength / 4, p.chromaStrength / 4, p.chromaStrength / 4};
  return qrv_istab4_ImageStab4Denoiser_denoiseInplace(e.pel, e.env, view, &e.strengthMapFull, p.spikeLevel,
                                                      p.lumaSteps, p.lumaPasses, p.chromaPasses, strengths);
}

KitStatus forkChroma(qrv_istab4_ImageStab4& e, rt::TaskFunction task, qrv_istab4_Image* image,
                     ChromaBand record) {
  return forkRowBands<ChromaBand>(e.imageProc->executor, task, image->height, quadBand, [&](RowBand band) {
    ChromaBand job = record;
    job.image = image;
    job.x1 = image->width;
    job.y0 = band.begin;
    job.y1 = band.end;
    return job;
  });
}

KitStatus adjustChroma(qrv_istab4_ImageStab4& e) {
  ChromaBand record{};
  record.value.saturation = e.params.saturation;
  if (e.params.chromaCurveMode != 0)
    return forkChroma(e, qrv_istab4_ImageStab4_chromaCurveBand, &e.outputChromaView, record);
  if (e.params.saturation != 1024)
    return forkChroma(e, qrv_istab4_ImageStab4_saturationBand, &e.outputChromaView, record);
  return STATUS_OK;
}

// The result's planes into the caller's output where the engine's view of it is other memory.
KitStatus handOverChroma(qrv_istab4_ImageStab4& e) {
  ScopedImage chroma(e.env);
  PRAXON_TRY(qrv_istab4_Image_initSubImageUV(chroma.get(), e.output, 0, 0, e.width, e.height));
  if (chroma->planes[0].data == e.outputChromaView.planes[0].data) return STATUS_OK;
  ChromaBand record{};
  record.value.source = &e.outputChromaView;
  return forkChroma(e, qrv_istab4_ImageStab4_copyUVBand, chroma.get(), record);
}

KitStatus handOverLuma(qrv_istab4_ImageStab4& e) {
  ScopedImage luma(e.env);
  PRAXON_TRY(qrv_istab4_Image_initSubImageY(luma.get(), e.output, 0, 0, e.width, e.height));
  if (luma->planes[0].data == e.outputLumaView.planes[0].data) return STATUS_OK;
  return qrv_istab4_Image_copy(luma.get(), &e.outputLumaView);
}

KitStatus sharpen(qrv_istab4_ImageStab4& e) {
  uint8_t gains[256];
  buildSharpGains(e, gains);
  PRAXON_TRY(mapOfWeights(e, gains));
  PRAXON_TRY(stretchMap(e));
  const qrv_istab4_ImageStab4Params& p = e.params;
  return qrv_istab4_ImageStab4ImageFunc_adaSharp7x7_uint8_withmap(
      e.executor, e.env, e.output, &e.outputLumaView, &e.strengthMapFull, p.sharpSigmaCoarse,
      p.sharpSigmaFine, static_cast<double>(p.sharpness));
}

template <class Map>
KitStatus mapChromaBytes(const ChromaBand& band, Map map) {
  for (int32_t y = band.y0; y < band.y1; ++y) {
    uint8_t* row = rowOf(*band.image, 0, y);
    for (int32_t i = 2 * band.x0; i < 2 * band.x1; ++i) row[i] = map(row[i]);
  }
  return STATUS_OK;
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_ImageStab4_chromaCurveBand(void* args) {
  const auto& band = *static_cast<const ChromaBand*>(args);
  // Saturation scaling that bends quadratically toward the neutral value where S |c - 128| < 8192.
  uint8_t curve[256];
  const int64_t s = band.value.saturation;
  for (int32_t i = 0; i <= 128; ++i) {
    const int64_t v = s * i;
    const int64_t d = std::min(v, (v * v) >> 13);
    if (i <= 127) curve[128 + i] = static_cast<uint8_t>(std::clamp<int64_t>((kNeutralQ10 + d) >> 10, 0, 255));
    curve[128 - i] = static_cast<uint8_t>(std::clamp<int64_t>((kNeutralQ10 - d) >> 10, 0, 255));
  }
  return mapChromaBytes(band, [&](uint8_t c) { return curve[c]; });
}

KitStatus qrv_istab4_ImageStab4_saturationBand(void* args) {
  const auto& band = *static_cast<const ChromaBand*>(args);
  const int32_t s = band.value.saturation;
  return mapChromaBytes(band, [s](uint8_t c) {
    return static_cast<uint8_t>(std::clamp((s * (c - 128) + kNeutralQ10) >> 10, 0, 255));
  });
}

KitStatus qrv_istab4_ImageStab4_copyUVBand(void* args) {
  const auto& band = *static_cast<const ChromaBand*>(args);
  const size_t bytes = 2 * static_cast<size_t>(band.x1 - band.x0);
  for (int32_t y = band.y0; y < band.y1; ++y)
    std::memcpy(rowOf(*band.image, 0, y) + 2 * band.x0, rowOf(*band.value.source, 0, y) + 2 * band.x0, bytes);
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageStab4_noiseReduction(qrv_istab4_ImageStab4* engine) {
  if (!engine) return STATUS_BAD_ARGUMENT;
  qrv_istab4_ImageStab4& e = *engine;
  if (!e.output) return STATUS_BAD_STATE;
  for (int32_t i = 0; i < e.frameCount; ++i) releaseImage(&e.smallImages[i]);
  uint8_t strengths[256];
  buildStrengths(e, strengths);
  PRAXON_TRY(
      qrv_istab4_Image_init(&e.strengthMap, e.weightSums.width, e.weightSums.height, nullptr, FORMAT_UINT8));
  PRAXON_TRY(mapOfWeights(e, strengths));
  releaseIntake(e);
  PRAXON_TRY(stretchMap(e));
  ScopedImage view(e.env);
  PRAXON_TRY(qrv_istab4_Image_initSubImage(view.get(), &e.outputView, 0, 0, e.width, e.height));
  PRAXON_TRY(denoise(e, view.get()));
  PRAXON_TRY(qrv_istab4_Image_initSubImageY(&e.outputLumaView, view.get(), 0, 0, e.width, e.height));
  PRAXON_TRY(qrv_istab4_Image_initSubImageUV(&e.outputChromaView, view.get(), 0, 0, e.width, e.height));
  PRAXON_TRY(adjustChroma(e));
  PRAXON_TRY(handOverChroma(e));
  if (e.params.sharpness == 0) return handOverLuma(e);
  return sharpen(e);
}

}  // extern "C"
