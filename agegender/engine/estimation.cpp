// The estimate of one face: the crop, then the gender and the age network on it.

#include "agegender/core/codes.h"
#include "agegender/crop/face_crop.h"
#include "agegender/engine/engine_context.h"

using namespace praxon::agegender;

namespace {

// Drives three choices in estimate that have to agree: the engine image the crop fills, the gender
// predictor and the age predictor that read it.
enum class Positions { kSingle, kMulti };

// The crop writes into an image owned by the engine and both networks then read those same pixels,
// so two estimates of the same kind on one engine must not overlap.
int32_t estimate(Positions positions, MHandle manager, TQAE_ENGINE* engine, const TQVL_OFFSCREEN* frame,
                 int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t orientation,
                 int32_t* gender, int32_t* age, float* p0, float* p1, int32_t eyesRequired) {
  // A bad argument returns before anything is written, so the outputs keep the caller's values;
  // past this check they start as unknown.
  if (!engine || !frame || !gender || !age || !p0 || !p1) return kBadArgument;
  *gender = -1;
  *age = 0;
  *p0 = *p1 = 0.0f;
  AGEGENDER_qvkImage* image = positions == Positions::kSingle ? engine->singleImage : engine->multiImage;
  // Any crop code other than kOk ends as success here, so a caller recognises an unknown face by
  // gender -1 and not by the return code.
  if (vkagCropSmallImageForCaffe(manager, engine->eyeEngine, frame, left, top, right, bottom, orientation,
                                 image, eyesRequired) != kOk) {
    return kOk;  // no eye pair where one is required: the face stays unknown
  }
  int32_t cls = 0, ageClass = 0, years = 0;
  float probability = 0.0f, ageProbability = 0.0f;
  int32_t code;
  if (positions == Positions::kSingle) {
    code = vkq_caffecnn_predict_gender(engine->genderNet, image->data, image->width, image->height,
                                       image->pitch, image->channels, &cls, &probability, manager);
  } else {
    code =
        vkq_caffecnn_predict_multiposition_gender(engine->genderNet, image->data, image->width, image->height,
                                                  image->pitch, image->channels, &cls, &probability, manager);
  }
  // On failure the unknown values stay in place. On success the probability belongs to cls and the
  // other class gets the remainder: class 1 at 0.75 gives p0 0.25 and p1 0.75.
  if (code != kOk) return code;
  *gender = cls;
  *p0 = cls == 0 ? probability : 1.0f - probability;
  *p1 = cls == 0 ? 1.0f - probability : probability;
  // Of the three age outputs only years reaches the caller; the age class and its probability are
  // dropped.
  if (positions == Positions::kSingle) {
    code =
        vkq_caffecnn_predict_age(engine, engine->ageNet, image->data, image->width, image->height,
                                 image->pitch, image->channels, &ageClass, &ageProbability, &years, manager);
  } else {
    code = vkq_caffecnn_predict_multiposition_age(engine, engine->ageNet, image->data, image->width,
                                                  image->height, image->pitch, image->channels, &ageClass,
                                                  &ageProbability, &years, manager);
  }
  // Gender and both probabilities are already written, so a failure here returns its code with a
  // known gender beside age 0.
  if (code != kOk) return code;
  *age = years;
  return kOk;
}

}  // namespace

// Tracking takes the samples of a face that is still undecided through this entry.
extern "C" int32_t vkagDetectAgeGender_Single(MHandle manager, TQAE_ENGINE* engine,
                                              const TQVL_OFFSCREEN* frame, int32_t left, int32_t top,
                                              int32_t right, int32_t bottom, int32_t orientation,
                                              int32_t* gender, int32_t* age, float* p0, float* p1,
                                              int32_t eyesRequired) {
  return estimate(Positions::kSingle, manager, engine, frame, left, top, right, bottom, orientation, gender,
                  age, p0, p1, eyesRequired);
}

// Tracking calls this one for decided faces, whose result is blended into the stored values.
extern "C" int32_t vkagDetectAgeGender_Single_MultiPosition2(MHandle manager, TQAE_ENGINE* engine,
                                                             const TQVL_OFFSCREEN* frame, int32_t left,
                                                             int32_t top, int32_t right, int32_t bottom,
                                                             int32_t orientation, int32_t* gender,
                                                             int32_t* age, float* p0, float* p1,
                                                             int32_t eyesRequired) {
  return estimate(Positions::kMulti, manager, engine, frame, left, top, right, bottom, orientation, gender,
                  age, p0, p1, eyesRequired);
}
