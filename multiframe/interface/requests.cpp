// The frames of a request and its result.

#include <cstring>

#include "multiframe/engine/image_stab4.h"
#include "multiframe/imagefunc/image_func.h"
#include "multiframe/interface/frame_checks.h"
#include "multiframe/interface/image_stabilizer4.h"

namespace praxon {
namespace {

using Instance = qrv_istab4_ImageStabilizer4;

constexpr uint32_t kStarted = qrv_istab4_ImageStabilizer4_STARTED;
constexpr uint32_t kHasImage = qrv_istab4_ImageStabilizer4_HAS_IMAGE;
constexpr uint32_t kDone = qrv_istab4_ImageStabilizer4_DONE;

// The tone curve when its gain is on, in place on the caller's frame, then intake. The interface's
// slot advances with the engine's, so that input i is always the engine's frame i.
KitStatus takeFrame(Instance& s, qrv_istab4_Image& input) {
  KitStatus status = STATUS_OK;
  if (s.params.gammaGain > 0.0)
    status = qrv_istab4_ImageStab4ImageFunc_gamma(s.engine.executor, &input, &input, &s.params.gammaGain);
  if (!failed(status)) status = qrv_istab4_ImageStab4_addImage(&s.engine, &input);
  s.addedCount = s.engine.addedCount;
  if (s.addedCount > 0) s.state |= kHasImage;
  return status;
}

// The steps of a result, in order; the first failure ends it.
KitStatus makeResult(Instance& s) {
  qrv_istab4_ImageStab4& e = s.engine;
  int32_t order[qrv_istab4_ImageStabilizer4_MAX_IMAGES] = {};
  int32_t scores[qrv_istab4_ImageStabilizer4_MAX_IMAGES] = {};
  PRAXON_TRY(qrv_istab4_ImageStab4_getRecommendedOrder(&e, order, scores));
  PRAXON_TRY(qrv_istab4_ImageStab4_solve(&e, order[0]));
  PRAXON_TRY(qrv_istab4_ImageStab4_merge(&e, s.inputs, order, s.mergeCount));
  return qrv_istab4_ImageStab4_noiseReduction(&e);
}

template <class Frame, class Describe>
KitStatus addFrame(quorvi_ImageStabilizer4* cell, const Frame* frame, Describe describe) {
  Instance* s = instanceOf(cell);
  if (!s || !frame) return STATUS_BAD_ARGUMENT;
  if (!hasState(*s, kStarted) || hasState(*s, kDone)) return STATUS_BAD_STATE;
  if (s->addedCount >= s->numImages) return STATUS_BAD_ARGUMENT;
  if (!isSemiplanar420(s->format)) return STATUS_UNSUPPORTED;
  // Both forms give their frame's size, and the planes hold that size only.
  if (frame->width != s->width || frame->height != s->height) return STATUS_BAD_ARGUMENT;
  PRAXON_TRY(checkFrame(*frame, s->width, s->height, s->format));
  PRAXON_TRY(describe(*s, *frame));
  return takeFrame(*s, s->inputs[s->addedCount]);
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus quorvi_ImageStabilizer4_addImage(quorvi_ImageStabilizer4* cell, quorvi_ImageData* frame) {
  return addFrame(cell, frame, [](Instance& s, const quorvi_ImageData& f) {
    return qrv_istab4_IF_initImage(&s.inputs[s.addedCount], &f, s.format);
  });
}

KitStatus quorvi_ImageStabilizer4_addImageEx(quorvi_ImageStabilizer4* cell, quorvi_ImageDataEx* frame) {
  return addFrame(cell, frame, [](Instance& s, const quorvi_ImageDataEx& f) {
    return qrv_istab4_IF_initImageEx(&s.inputs[s.addedCount], &f, s.format);
  });
}

// The result cannot be asked again before reset.
KitStatus quorvi_ImageStabilizer4_getResult(quorvi_ImageStabilizer4* cell) {
  Instance* s = instanceOf(cell);
  if (!s) return STATUS_BAD_ARGUMENT;
  if (!hasState(*s, kHasImage) || hasState(*s, kDone)) return STATUS_BAD_STATE;
  s->state |= kDone;
  qrv_istab4_ImageStab4& e = s->engine;
  const KitStatus status = makeResult(*s);
  if (!failed(status)) return status;
  // No frame went into a result that was not made. STATUS_FAILED tells the caller that the output was
  // left as it was: once the base frame is in it, a step that fails without a code of its own (the
  // scheduler did not take the denoiser's tiles in time) is reported as a failure of the environment.
  std::memset(e.merged, 0, sizeof e.merged);
  if (status == STATUS_FAILED && e.mergedCount > 0) return STATUS_SYSTEM_ERROR;
  return status;
}

}  // extern "C"
