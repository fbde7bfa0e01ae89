/*
 * Cuts one face out of a frame for the networks: it searches for the eyes, plans the crop from
 * their centres or from the rectangle, and renders that plan. The checks and the eye search come
 * before rendering, so an early return leaves the image as it was.
 */
#include "agegender/crop/face_crop.h"

#include "agegender/core/codes.h"
#include "agegender/eyes/eye_location.h"

#include "common/saturate.h"

using namespace praxon::agegender;

extern "C" int32_t vkagCropSmallImageForCaffe(MHandle manager, void* eyeEngine, const TQVL_OFFSCREEN* frame,
                                              int32_t left, int32_t top, int32_t right, int32_t bottom,
                                              int32_t orientation, AGEGENDER_qvkImage* image,
                                              int32_t eyesRequired) {
  if (!frame || !image || !image->data) return kBadArgument;
  TQAE_RECT rect{left, top, right, bottom};
  int32_t code = orientation;
  const TQAE_FACEINPUT face{&rect, &code, 1};
  TQEL_EYERESULT eyes{};
  // A failed search counts as no pair, so it falls back to the rectangle unless eyes are required.
  const bool pair =
      TQEL_EyeCenterLocation_AGEGENDER(manager, eyeEngine, frame, &face, &eyes, nullptr, nullptr) == kOk &&
      eyes.found && eyes.found[0] == 1;
  if (!pair && eyesRequired) return kNoEyes;
  if (image->channels != 1 && image->channels != 3) return kOk;
  CropPlan plan;
  if (pair) {
    const TQEL_EYERECORD& r = eyes.records[0];
    // Position plus half the size, summed in 64 bits before clamping: 40 with size 25 gives 52.
    const auto centre = [](int32_t p, int32_t size) {
      return praxon::saturateCast<int32_t>(int64_t{p} + size / 2);
    };
    plan = eyeAlignedPlan(centre(r.firstX, r.firstWidth), centre(r.firstY, r.firstHeight),
                          centre(r.secondX, r.secondWidth), centre(r.secondY, r.secondHeight), orientation,
                          image->width, image->height, image->channels);
  } else {
    plan = rectanglePlan(left, top, right, bottom, orientation, image->width, image->height);
  }
  renderCrop(frame, plan, image);
  return kOk;
}
