// Frame intake: a quarter-size copy of every frame, its blur score when the frames are sorted, and
// its motion against frame 0, measured by the tracker on the quarter-size copies (or the frames
// themselves with a tracker area shift of 0).

#include "kit/image/pixel_format.h"
#include "kit/runtime/kit_math.h"
#include "multiframe/engine/image_stab4.h"
#include "multiframe/engine/tracker_setup.h"
#include "multiframe/imagefunc/image_func.h"

namespace praxon {
namespace {

// The quarter-size copy of slot i and, with sorting on, its score.
KitStatus storeSmallCopy(qrv_istab4_ImageStab4& e, const qrv_istab4_Image& image, int32_t i) {
  qrv_istab4_Image& small = e.smallImages[i];
  PRAXON_TRY(qrv_istab4_Image_init(&small, quarterSide(image.width), quarterSide(image.height), nullptr,
                                   image.format));
  PRAXON_TRY(qrv_istab4_ImageStab4ImageFunc_shrink4(e.executor, &small, &image));
  if (!e.params.autoSorting) return STATUS_OK;
  const double sigma = e.params.blurSigma;
  return qrv_istab4_ImageStab4ImageFunc_evalBlur(e.executor, e.env, &e.blurScores[i], &small, 0,
                                                 sigma * qrv_istab4_RawDouble_sqrt(2.0), sigma);
}

KitStatus checkFrame(const qrv_istab4_ImageStab4& e, const qrv_istab4_Image* image) {
  if (!image) return STATUS_BAD_ARGUMENT;
  // The shrink writes nothing for other formats: the copy would be tracked unwritten.
  if (!isSemiplanar420(image->format)) return STATUS_UNSUPPORTED;
  if (image->width != e.width || image->height != e.height) return STATUS_BAD_ARGUMENT;
  return STATUS_OK;
}

// The motion of frame i against frame 0, in frame pixels. Frame 0 becomes the tracker's base.
KitStatus track(qrv_istab4_ImageStab4& e, const qrv_istab4_Image& image, int32_t i) {
  const qrv_istab4_Image& tracked = e.params.trackerAreaShift > 0 ? e.smallImages[i] : image;
  if (i == 0) {
    PRAXON_TRY(prepareTracker(e, tracked.width, tracked.height));
    PRAXON_TRY(qrv_istab4_Kinetra_setBaseImage(&e.kinetra, &tracked));
  } else {
    PRAXON_TRY(qrv_istab4_Kinetra_addImage(&e.kinetra, &tracked));
  }
  PRAXON_TRY(trackedMotion(e, &e.motions[i], static_cast<double>(image.width) / tracked.width));
  // A frame that the tracker cannot follow is no failure: solving leaves it out.
  if (i > 0 && e.kinetra.failureCode != 0) {
    e.trackStatus[i] = e.kinetra.failureCode;
    qrv_istab4_Mvec8Real_setIdentity(&e.motions[i]);
  }
  return STATUS_OK;
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_ImageStab4_addImage(qrv_istab4_ImageStab4* engine, const qrv_istab4_Image* image) {
  if (!engine) return STATUS_BAD_ARGUMENT;
  qrv_istab4_ImageStab4& e = *engine;
  if (e.addedCount >= e.frameCount) return STATUS_BAD_STATE;
  PRAXON_TRY(checkFrame(e, image));
  const int32_t i = e.addedCount;
  PRAXON_TRY(storeSmallCopy(e, *image, i));
  PRAXON_TRY(track(e, *image, i));
  e.addedCount = i + 1;
  if (e.addedCount == e.frameCount) e.allAdded = 1;
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageStab4_setImage(qrv_istab4_ImageStab4* engine, const qrv_istab4_Image* image,
                                         int32_t index) {
  if (!engine) return STATUS_BAD_ARGUMENT;
  if (static_cast<uint32_t>(index) >= qrv_istab4_ImageStab4_MAX_FRAMES) return STATUS_BAD_ARGUMENT;
  PRAXON_TRY(checkFrame(*engine, image));
  PRAXON_TRY(storeSmallCopy(*engine, *image, index));
  engine->addedCount += 1;
  return STATUS_OK;
}

}  // extern "C"
