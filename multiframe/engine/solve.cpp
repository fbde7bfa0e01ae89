// Motion solving: every motion re-based on the chosen base frame, the frames that cannot be merged
// marked, the crop rectangle narrowed to what all valid frames cover, and the auto scaling folded in.
// Also the output and the motion query of the merge.

#include "common/saturate.h"
#include "multiframe/engine/coverage.h"
#include "multiframe/engine/tracker_setup.h"

namespace praxon {
namespace {

int32_t trunc(double v) { return saturateCast<int32_t>(v); }

// Every motion, the base's own included, followed by the inverse of the base's: base points to each
// frame's points.
void rebase(qrv_istab4_ImageStab4& e, int32_t base) {
  qrv_istab4_Mvec8Real inverse;
  qrv_istab4_Mvec8Real_inv(&inverse, &e.motions[base]);
  for (int32_t i = 0; i < e.frameCount; ++i)
    qrv_istab4_Mvec8Real_mult(&e.motions[i], &e.motions[i], &inverse);
}

// Tracks every added frame's quarter-size copy against the base's again.
KitStatus retrack(qrv_istab4_ImageStab4& e, int32_t base) {
  const qrv_istab4_Image& baseImage = e.smallImages[base];
  PRAXON_TRY(prepareTracker(e, baseImage.width, baseImage.height));
  PRAXON_TRY(qrv_istab4_Kinetra_setBaseImage(&e.kinetra, &baseImage));
  PRAXON_TRY(trackedMotion(e, &e.motions[base], static_cast<double>(e.width) / baseImage.width));
  for (int32_t i = 0; i < e.addedCount; ++i) {
    if (i == base) continue;
    const qrv_istab4_Image& small = e.smallImages[i];
    PRAXON_TRY(qrv_istab4_Kinetra_addImage(&e.kinetra, &small));
    PRAXON_TRY(trackedMotion(e, &e.motions[i], static_cast<double>(e.width) / small.width));
    if (e.kinetra.failureCode != 0) {
      e.trackStatus[i] = e.kinetra.failureCode;
      qrv_istab4_Mvec8Real_setIdentity(&e.motions[i]);
    }
  }
  return STATUS_OK;
}

// Marks the frames left out and narrows the crop rectangle by the boxes of the others.
void excludeAndCrop(qrv_istab4_ImageStab4& e) {
  for (int32_t i = 0; i < e.frameCount; ++i) {
    if (i >= e.addedCount || e.trackStatus[i] != 0) {
      e.excluded[i] = 1;
      continue;
    }
    const CoverageBox box = coverageBox(e, e.motions[i]);
    if (!coversEnough(e, box)) {
      e.excluded[i] = 1;
      continue;
    }
    if (!e.params.autoScaling) continue;
    e.cropLeft = ((box.left > e.cropLeft ? box.left : e.cropLeft) + 1) & ~1;
    e.cropTop = ((box.top > e.cropTop ? box.top : e.cropTop) + 1) & ~1;
    e.cropRight = (box.right < e.cropRight ? box.right : e.cropRight) & ~1;
    e.cropBottom = (box.bottom < e.cropBottom ? box.bottom : e.cropBottom) & ~1;
  }
}

// The largest rectangle of the output's aspect inside the crop, centred on it, and the matrix that
// carries output points to base points through it.
void autoScale(qrv_istab4_ImageStab4& e) {
  const double w = e.width;
  const double h = e.height;
  const double rx = (e.cropRight - e.cropLeft) / w;
  const double ry = (e.cropBottom - e.cropTop) / h;
  const double r = ry < rx ? ry : rx;
  const int32_t cx = trunc((e.cropRight + e.cropLeft) * 0.5);
  const int32_t cy = trunc((e.cropBottom + e.cropTop) * 0.5);
  const double x0 = cx - r * w * 0.5;
  const double y0 = cy - r * h * 0.5;
  e.cropLeft = (trunc(x0) + 1) & ~1;
  e.cropTop = (trunc(y0) + 1) & ~1;
  e.cropRight = trunc(x0 + r * w) & ~1;
  e.cropBottom = trunc(y0 + r * h) & ~1;
  qrv_istab4_Mvec8Real_setIdentity(&e.scaling);
  e.scaling.m[0] = r;
  e.scaling.m[2] = e.cropLeft;
  e.scaling.m[4] = r;
  e.scaling.m[5] = e.cropTop;
  if (e.params.scalingSeparate) return;
  for (int32_t i = 0; i < e.frameCount; ++i)
    qrv_istab4_Mvec8Real_mult(&e.motions[i], &e.motions[i], &e.scaling);
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_ImageStab4_solve(qrv_istab4_ImageStab4* engine, int32_t base) {
  if (!engine) return STATUS_BAD_ARGUMENT;
  qrv_istab4_ImageStab4& e = *engine;
  if (base < 0) base = 0;
  if (base >= e.frameCount) return STATUS_BAD_ARGUMENT;
  if (e.allAdded == 1) {
    if (base > 0) rebase(e, base);
  } else {
    if (base >= e.addedCount) return STATUS_BAD_ARGUMENT;
    PRAXON_TRY(retrack(e, base));
  }
  excludeAndCrop(e);
  if (e.params.autoScaling) autoScale(e);
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageStab4_setOutput(qrv_istab4_ImageStab4* engine, qrv_istab4_Image* image) {
  if (!engine || !image) return STATUS_BAD_ARGUMENT;
  engine->output = image;
  const KitStatus status =
      qrv_istab4_Image_initSubImage(&engine->outputView, image, 0, 0, engine->width, engine->height);
  if (status == STATUS_OK) engine->currentOutput = &engine->outputView;
  return status;
}

KitStatus qrv_istab4_ImageStab4_getMotion(qrv_istab4_ImageStab4* engine, qrv_istab4_Mvec8Real** motion,
                                          int32_t index) {
  if (!engine || !motion) return STATUS_BAD_ARGUMENT;
  *motion = nullptr;
  if (index < 0) index = engine->frameCount - 1;
  if (index < 0 || index >= engine->frameCount) return STATUS_FAILED;
  if (index >= engine->addedCount || engine->excluded[index] == 1) return STATUS_OK;
  if (!qrv_istab4_ImageStab4_checkCoverage(engine, &engine->motions[index])) return STATUS_OK;
  *motion = &engine->motions[index];
  return STATUS_OK;
}

}  // extern "C"
