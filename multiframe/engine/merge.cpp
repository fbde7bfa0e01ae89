// Merge: the frames of the order, best first, warped onto the first with a usable motion (the
// reference) and blended into the output with per-pixel ghost weights. The weights come from the
// colour difference of shrunk, blurred copies of the reference and of each frame warped onto it, at
// the map size; the output keeps a running weighted mean in which the reference counts 128 at every
// pixel and each further frame its ghost weight there.

#include <algorithm>

#include "kit/image/scoped_image.h"
#include "kit/motion/kinetra_util.h"
#include "multiframe/engine/image_stab4.h"
#include "multiframe/imagefunc/engine_bands.h"
#include "multiframe/imagefunc/image_func.h"

namespace praxon {
namespace {

struct ClippedDiffJob {
  qrv_istab4_ImageProc* imageProc;
  qrv_istab4_Image* image;            // corrected in place
  const qrv_istab4_Image* reference;  // blurred reference luma
  const qrv_istab4_Image* frame;      // blurred luma of the image
  int32_t x0, y0, x1, y1;
};

struct WeightRatioJob {
  qrv_istab4_ImageProc* imageProc;
  qrv_istab4_Image* ratios;
  qrv_istab4_Image* weightSums;
  const qrv_istab4_Image* diffMap;
  const uint8_t* ghostWeights;
  int32_t x0, y0, x1, y1;
};

// The luminance correction pulls a frame's shrunk luma at most this far toward the reference.
constexpr int32_t kLuminancePull = 15;

template <class T>
T* pixel(const qrv_istab4_Image& image, int32_t x, int32_t y) {
  return reinterpret_cast<T*>(image.planes[0].data + static_cast<ptrdiff_t>(y) * image.planes[0].pitch) + x;
}

// Ghost weight, in 1/128, of a frame at a pixel whose blurred difference from the reference is d:
// full up to a knee set by the slope, so that sensor noise alone never keeps a frame out.
void buildGhostWeights(double slope, uint8_t table[256]) {
  for (int32_t d = 0; d < 256; ++d) {
    const double t = (255 * d) >> 4;
    const double v = 255.0 - t * slope;
    table[d] = static_cast<uint8_t>(v < 0 ? 0 : v > 128 ? 128 : static_cast<int32_t>(v));
  }
}

// A map-size image blurred in place: luma and chroma views each with their own sigma.
KitStatus blurMap(qrv_istab4_ImageStab4& e, qrv_istab4_Image* image) {
  const double scale = e.params.zoomRatio * e.invMapDivisor;
  ScopedImage luma(e.env), chroma(e.env);
  PRAXON_TRY(qrv_istab4_Image_initSubImageY(luma.get(), image, 0, 0, image->width, image->height));
  PRAXON_TRY(qrv_istab4_ImageProc_pgaussBlur(e.imageProc, luma.get(), luma.get(), 2 * scale));
  PRAXON_TRY(qrv_istab4_Image_initSubImageUV(chroma.get(), image, 0, 0, image->width, image->height));
  return qrv_istab4_ImageProc_pgaussBlur(e.imageProc, chroma.get(), chroma.get(), 6 * scale);
}

// The frame's quarter-size copy warped onto the reference, shrunk to the map size and blurred: the
// reference's own map while no frame is placed, else the frame's.
KitStatus warpedMapCopy(qrv_istab4_ImageStab4& e, int32_t k, const qrv_istab4_Mvec8Real& motion) {
  const qrv_istab4_Image& small = e.smallImages[k];
  PRAXON_TRY(qrv_istab4_Image_init(&e.warpedSmall, small.width, small.height, nullptr, small.format));
  qrv_istab4_Mvec8Real scaled;
  PRAXON_TRY(qrv_istab4_KinetraUtil_similarTransform(&scaled, &motion, nullptr,
                                                     static_cast<double>(small.width) / e.width, 0));
  if (e.pel)
    PRAXON_TRY(qrv_istab4_ImageStab4ImageFunc_render(e.pel, e.env, &e.warpedSmall, &small, &scaled));
  else
    PRAXON_TRY(qrv_istab4_ImageStab4ImageFunc_accumWithLuminanceCorrection(e.executor, e.env, &e.warpedSmall,
                                                                           &small, 0, 0, &scaled));
  qrv_istab4_Image* target = e.mergedCount == 0 ? &e.mapReference : &e.mapFrame;
  PRAXON_TRY(qrv_istab4_ImageStab4_shrinkToSize(&e, target, &e.warpedSmall));
  return blurMap(e, target);
}

// The reference's crop, resized over the whole output; every weight sum starts at one full weight.
KitStatus placeReference(qrv_istab4_ImageStab4& e, qrv_istab4_Image& reference) {
  PRAXON_TRY(qrv_istab4_ImageProc_clearY(e.imageProc, &e.weightSums, 128));
  ScopedImage crop(e.env);
  PRAXON_TRY(qrv_istab4_Image_initSubImage(crop.get(), &reference, e.cropLeft, e.cropTop,
                                           e.cropRight - e.cropLeft, e.cropBottom - e.cropTop));
  PRAXON_TRY(qrv_istab4_ImageProc_resizeImage(e.imageProc, &e.mergeTarget, crop.get()));
  e.mergedCount = 1;
  return STATUS_OK;
}

// Merge modes 1 and 2: the frame's shrunk luma pulled toward the reference's by the difference of
// their wide blurs, so that a change of exposure alone does not read as motion.
KitStatus correctLuminance(qrv_istab4_ImageStab4& e) {
  const int32_t mode = e.params.mergeMode;
  if (mode != 1 && mode != 2) return STATUS_OK;
  const double sigma = (mode == 1 ? 7.5 : 60.0) * e.invMapDivisor;
  const int32_t w = e.mapFrame.width, h = e.mapFrame.height;
  ScopedImage frameLuma(e.env), referenceLuma(e.env), blurredFrame(e.env), blurredReference(e.env);
  PRAXON_TRY(qrv_istab4_Image_initSubImageY(frameLuma.get(), &e.mapFrame, 0, 0, w, h));
  PRAXON_TRY(qrv_istab4_Image_initSubImageY(referenceLuma.get(), &e.mapReference, 0, 0, w, h));
  PRAXON_TRY(blurredFrame.init(w, h, FORMAT_UINT8));
  PRAXON_TRY(blurredReference.init(w, h, FORMAT_UINT8));
  PRAXON_TRY(qrv_istab4_ImageProc_pgaussBlur(e.imageProc, blurredFrame.get(), frameLuma.get(), sigma));
  PRAXON_TRY(
      qrv_istab4_ImageProc_pgaussBlur(e.imageProc, blurredReference.get(), referenceLuma.get(), sigma));
  return forkRowBands<ClippedDiffJob>(
      e.imageProc->executor, qrv_istab4_ImageStab4_accumClippedDiffBand, h, quadBand, [&](RowBand band) {
        return ClippedDiffJob{
            e.imageProc, &e.mapFrame, blurredReference.get(), blurredFrame.get(), 0, band.begin, w, band.end};
      });
}

// The ratio map of frame k: the share of the output kept at each map pixel; the weight sums grow by
// the frame's ghost weights.
KitStatus ratioMap(qrv_istab4_ImageStab4& e, qrv_istab4_Image* ratios) {
  PRAXON_TRY(correctLuminance(e));
  PRAXON_TRY(blurMap(e, &e.mapFrame));
  PRAXON_TRY(qrv_istab4_ImageStab4ImageFunc_diff(e.executor, &e.diffMap, &e.mapReference, &e.mapFrame,
                                                 e.diffLimits));
  PRAXON_TRY(qrv_istab4_ImageProc_filterGaussianBlur7x7_uint8(e.imageProc, &e.diffMap, &e.diffMap,
                                                              16 * e.invMapDivisor));
  uint8_t ghostWeights[256];
  buildGhostWeights(e.params.objBlurStrength, ghostWeights);
  return forkRowBands<WeightRatioJob>(e.imageProc->executor, qrv_istab4_ImageStab4_weightRatioBand,
                                      ratios->height, quadBand, [&](RowBand band) {
                                        return WeightRatioJob{e.imageProc, ratios,        &e.weightSums,
                                                              &e.diffMap,  ghostWeights,  0,
                                                              band.begin,  ratios->width, band.end};
                                      });
}

KitStatus blendFrame(qrv_istab4_ImageStab4& e, qrv_istab4_Image& frame, const qrv_istab4_Mvec8Real& motion,
                     qrv_istab4_Image* ratios) {
  PRAXON_TRY(ratioMap(e, ratios));
  // The blend has no form without the scheduler, which the interface always starts.
  if (!e.pel) return STATUS_BAD_STATE;
  PRAXON_TRY(
      qrv_istab4_ImageStab4ImageFunc_renderAccum(e.pel, e.env, &e.mergeTarget, &frame, &motion, ratios));
  e.mergedCount += 1;
  return STATUS_OK;
}

KitStatus setUpImages(qrv_istab4_ImageStab4& e, const qrv_istab4_Image& first, ScopedImage* ratios) {
  for (int i = 0; i < 2; ++i) PRAXON_TRY(ratios[i].init(e.mapWidth, e.mapHeight, FORMAT_UINT8));
  PRAXON_TRY(qrv_istab4_Image_init(&e.mapReference, e.mapWidth, e.mapHeight, nullptr, first.format));
  PRAXON_TRY(qrv_istab4_Image_init(&e.mapFrame, e.mapWidth, e.mapHeight, nullptr, first.format));
  if (!e.currentOutput) {
    PRAXON_TRY(qrv_istab4_Image_init(&e.outputView, e.width, e.height, nullptr, first.format));
    e.currentOutput = &e.outputView;
  }
  return qrv_istab4_Image_initSubImage(&e.mergeTarget, e.currentOutput, 0, 0, e.width, e.height);
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_ImageStab4_accumClippedDiffBand(void* argument) {
  const auto& job = *static_cast<const ClippedDiffJob*>(argument);
  for (int32_t y = job.y0; y < job.y1; ++y) {
    uint8_t* p = pixel<uint8_t>(*job.image, 0, y);
    const uint8_t* a = pixel<const uint8_t>(*job.reference, 0, y);
    const uint8_t* b = pixel<const uint8_t>(*job.frame, 0, y);
    for (int32_t x = job.x0; x < job.x1; ++x) {
      const int32_t pull = std::clamp(a[x] - b[x], -kLuminancePull, kLuminancePull);
      p[x] = static_cast<uint8_t>(std::clamp(p[x] + pull, 0, 255));
    }
  }
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageStab4_weightRatioBand(void* argument) {
  const auto& job = *static_cast<const WeightRatioJob*>(argument);
  for (int32_t y = job.y0; y < job.y1; ++y) {
    uint8_t* ratio = pixel<uint8_t>(*job.ratios, 0, y);
    uint16_t* sum = pixel<uint16_t>(*job.weightSums, 0, y);
    const uint8_t* diff = pixel<const uint8_t>(*job.diffMap, 0, y);
    for (int32_t x = job.x0; x < job.x1; ++x) {
      const int32_t l = job.ghostWeights[diff[x]];
      const int32_t w = sum[x];
      ratio[x] = static_cast<uint8_t>(w + l > 0 ? (w * 128) / (w + l) : 128);
      sum[x] = static_cast<uint16_t>(w + l);
    }
  }
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageStab4_merge(qrv_istab4_ImageStab4* engine, qrv_istab4_Image* images,
                                      const int32_t* order, int32_t count) {
  if (!engine || !images || !order) return STATUS_BAD_ARGUMENT;
  qrv_istab4_ImageStab4& e = *engine;
  ScopedImage ratios[2] = {ScopedImage(e.env), ScopedImage(e.env)};
  PRAXON_TRY(setUpImages(e, images[0], ratios));
  // Nothing to merge is a failure: the output would be left as it was.
  if (count < 1) return STATUS_FAILED;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t k = order[i];
    qrv_istab4_Mvec8Real* motion = nullptr;
    PRAXON_TRY(qrv_istab4_ImageStab4_getMotion(&e, &motion, k));
    e.visitedCount += 1;
    if (!motion) continue;
    qrv_istab4_Image& frame = images[k];
    // Intake applied the same curve to this frame already; it is applied once more here.
    if (e.params.gammaGain > 0)
      PRAXON_TRY(qrv_istab4_ImageStab4ImageFunc_gamma(e.executor, &frame, &frame, &e.params.gammaGain));
    PRAXON_TRY(warpedMapCopy(e, k, *motion));
    if (e.mergedCount == 0)
      PRAXON_TRY(placeReference(e, frame));
    else
      PRAXON_TRY(blendFrame(e, frame, *motion, ratios[i % 2].get()));
    e.merged[k] = 1;
  }
  return e.mergedCount > 0 ? STATUS_OK : STATUS_FAILED;
}

}  // extern "C"
