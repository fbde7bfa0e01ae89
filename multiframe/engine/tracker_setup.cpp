// The tracker settings of the engine: a homography per frame from 96 points a level, fitted with the
// reweighting driver of the restrained solver, without a pre-alignment search.

#include "multiframe/engine/tracker_setup.h"

#include "kit/motion/kinetra_util.h"

namespace praxon {
namespace {

constexpr int32_t kSmallestLevelArea = 8640;
constexpr int32_t kPointsPerLevel = 96;
constexpr int32_t kRestrainedHomography = 3;  // qrv_istab4_MILsm8St
constexpr int32_t kReweightingDriver = 3;     // qrv_istab4_Kinetra_solveF32Reweight

}  // namespace

KitStatus prepareTracker(qrv_istab4_ImageStab4& e, int32_t width, int32_t height) {
  qrv_istab4_Kinetra& t = e.kinetra;
  const int32_t k = e.params.trackerAreaShift;
  const int64_t pixels = int64_t{e.width} * e.height;
  // The budget comes from the engine's full frame, not from the width and height passed in, which
  // size the tracked image. A 4000 x 3000 frame with a shift of 2 gives 12000000 >> 2 >> 2 =
  // 750000 pixels.
  t.pixelBudget = static_cast<int32_t>((pixels >> k) >> 2);
  t.minLevelArea = kSmallestLevelArea;
  t.maxPoints = kPointsPerLevel;
  t.solverKind = kRestrainedHomography;
  t.solverMode = kReweightingDriver;
  t.prealignRange = 0;
  t.normalizeLevel0 = 0;
  t.executor = e.executor;
  PRAXON_TRY(qrv_istab4_Kinetra_init(&t, width, height));
  t.executor = e.executor;
  return STATUS_OK;
}

bool trackerFollows(const qrv_istab4_ImageStab4Params& params, int32_t width, int32_t height) {
  const int32_t k = params.trackerAreaShift;
  const int32_t w = k > 0 ? quarterSide(width) : width, h = k > 0 ? quarterSide(height) : height;
  const int64_t pixels = int64_t{width} * height;
  int32_t ratio = 1;
  // Must stay the same budget formula as in prepareTracker, or this answer no longer matches what
  // the tracker does. A ratio that cannot be computed counts as not followable.
  if (failed(qrv_istab4_KinetraUtil_calcShrinkRatio(&ratio, static_cast<int32_t>((pixels >> k) >> 2), w, h)))
    return false;
  return int64_t{w / ratio} * (h / ratio) >= kSmallestLevelArea;
}

// Reads the tracker's latest result, so it has to run after setBaseImage or addImage and before
// the next image is added. The motion is rescaled in place.
KitStatus trackedMotion(qrv_istab4_ImageStab4& e, qrv_istab4_Mvec8Real* motion, double scale) {
  PRAXON_TRY(qrv_istab4_Kinetra_outputMvecReal(&e.kinetra, motion));
  return qrv_istab4_KinetraUtil_similarTransform(motion, motion, nullptr, scale, 0);
}

}  // namespace praxon
