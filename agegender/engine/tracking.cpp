// Faces followed from run to run by their rectangles: five estimates voted into a decision, then a
// multi-position estimate blended in on every third run, for at most 180 runs.

#include "agegender/engine/tracking.h"
#include "agegender/core/codes.h"

#include "common/saturate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace praxon::agegender {
namespace {

constexpr int32_t kSamples = 5;
constexpr int32_t kRefineRuns = 180;

struct Centre {
  int64_t x, y;
};

Centre centreOf(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return {(left + right) / 2, (top + bottom) / 2};
}

int64_t areaOf(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return (right - left + 1) * (bottom - top + 1);
}

}  // namespace

void voteSamples(TQAE_TRACKEDFACE* e) {
  int32_t sum = 0, smallest = 0, largest = 0, genders = 0;
  int32_t low = 100, high = -1;
  for (int32_t i = 0; i < kSamples; ++i) {
    sum += e->ageSamples[i];
    genders += e->genderSamples[i];
    if (e->ageSamples[i] < low) low = e->ageSamples[i], smallest = i;
    if (e->ageSamples[i] > high) high = e->ageSamples[i], largest = i;
  }
  const int32_t middleMean = (sum - e->ageSamples[smallest] - e->ageSamples[largest]) / 3;  // truncated
  e->age = static_cast<float>(middleMean);
  e->gender = genders >= 3 ? 1.0f : 0.0f;
  e->decided = 1;
}

float blendEstimate(float factor, float old, int32_t estimate) {
  return static_cast<float>(static_cast<double>(factor * old) +
                            (1.0 - static_cast<double>(factor)) * estimate);
}

int32_t publishedGender(float value) { return saturateCast<int32_t>(value + std::copysign(0.5f, value)); }
int32_t publishedAge(float value) { return saturateCast<int32_t>(value + 0.5f); }

}  // namespace praxon::agegender

using namespace praxon::agegender;

extern "C" int32_t vkagFaceRectMatching_DistanceFrame(const TQAE_TRACKEDFACE* entries, int32_t count,
                                                      int32_t left, int32_t top, int32_t right,
                                                      int32_t bottom) {
  if (!entries || count <= 0) return -1;
  // Coordinates beyond any frame are clamped, so that the areas below fit 64 bits.
  static constexpr int32_t kLimit = 1 << 30;
  const auto clampRect = [](TQAE_RECT r) {
    return TQAE_RECT{std::clamp(r.left, -kLimit, kLimit), std::clamp(r.top, -kLimit, kLimit),
                     std::clamp(r.right, -kLimit, kLimit), std::clamp(r.bottom, -kLimit, kLimit)};
  };
  const TQAE_RECT clamped = clampRect({left, top, right, bottom});
  left = clamped.left, top = clamped.top, right = clamped.right, bottom = clamped.bottom;
  const Centre q = centreOf(left, top, right, bottom);
  int32_t nearest = -1;
  int64_t best = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!entries[i].valid) continue;
    const TQAE_RECT r = clampRect(entries[i].rect);
    const Centre c = centreOf(r.left, r.top, r.right, r.bottom);
    const int64_t d = (c.x - q.x) * (c.x - q.x) + (c.y - q.y) * (c.y - q.y);
    if (nearest < 0 || d < best) nearest = i, best = d;
  }
  if (nearest < 0) return -1;
  // Only the nearest entry is tried: it matches when the overlap covers more than half of the query
  // and more than a quarter of the entry.
  const TQAE_RECT r = clampRect(entries[nearest].rect);
  const int64_t l = std::max(left, r.left), t = std::max(top, r.top);
  const int64_t rr = std::min(right, r.right), b = std::min(bottom, r.bottom);
  if (!(t < b && l < rr)) return -1;
  const int64_t overlap = areaOf(l, t, rr, b);
  const int64_t query = areaOf(left, top, right, bottom), stored = areaOf(r.left, r.top, r.right, r.bottom);
  return (overlap > (query >> 1) && overlap > (stored >> 2)) ? nearest : -1;
}

namespace praxon::agegender {
namespace {

// What one run works with: its engine, the frame copy and the table carried over from the last run.
struct Run {
  MHandle manager;
  TQAE_ENGINE* engine;
  const TQVL_OFFSCREEN* frame;
  const TQAE_TRACKEDFACE* worker;
};

struct Estimate {
  int32_t gender = -1, age = 0;
};

using Estimator = int32_t (*)(MHandle, TQAE_ENGINE*, const TQVL_OFFSCREEN*, int32_t, int32_t, int32_t,
                              int32_t, int32_t, int32_t*, int32_t*, float*, float*, int32_t);

// One estimate of the face, eyes not required, so that every face gets one; 0 or the estimator's code.
int32_t estimate(const Run& run, Estimator estimator, const TQAE_RECT& r, int32_t orientation,
                 Estimate* out) {
  float p0, p1;
  return estimator(run.manager, run.engine, run.frame, r.left, r.top, r.right, r.bottom, orientation,
                   &out->gender, &out->age, &p0, &p1, 0);
}

// A face that matches no entry: a new entry holding its first sample.
TQAE_TRACKEDFACE firstSighting(const Estimate& est) {
  TQAE_TRACKEDFACE e{};
  e.valid = 1;
  e.phase = 1;
  e.gender = -1.0f;
  e.sampleCount = 1;
  e.ageSamples[0] = est.age;
  e.genderSamples[0] = est.gender;
  return e;
}

// An undecided face: one more sample, and the vote once all are in.
void addSample(TQAE_TRACKEDFACE* e, const Estimate& est) {
  if (e->sampleCount < kSamples) {
    e->ageSamples[e->sampleCount] = est.age;
    e->genderSamples[e->sampleCount] = est.gender;
    ++e->sampleCount;
  }
  if (e->sampleCount == kSamples) voteSamples(e);
}

// A decided face's new estimate blended into its values.
void blendInto(TQAE_TRACKEDFACE* e, const TQAE_ENGINE* engine, const Estimate& est) {
  const float g = blendEstimate(engine->genderSmoothing, e->gender, est.gender);
  e->age = blendEstimate(engine->ageSmoothing, e->age, est.age);
  e->gender = e->genderCopy = g;
  e->genderComplement = 1.0f - g;
}

// Face r's entry of this run in *e, from the worker table's entry that it matches or afresh; 0 or the
// code of a failed estimate.
int32_t trackFace(const Run& run, const TQAE_RECT& r, int32_t orientation, TQAE_TRACKEDFACE* e) {
  Estimate est;
  int32_t status = kOk;
  const int32_t k =
      vkagFaceRectMatching_DistanceFrame(run.worker, TQAE_MAX_FACES, r.left, r.top, r.right, r.bottom);
  if (k < 0) {
    status = estimate(run, vkagDetectAgeGender_Single, r, orientation, &est);
    *e = firstSighting(est);
  } else if (*e = run.worker[k]; !e->decided) {
    status = estimate(run, vkagDetectAgeGender_Single, r, orientation, &est);
    addSample(e, est);
  } else {
    // Refined on every third run after the decision, for a limited number of runs.
    if (e->phase == 1 && e->runCounter < kRefineRuns) {
      status = estimate(run, vkagDetectAgeGender_Single_MultiPosition2, r, orientation, &est);
      blendInto(e, run.engine, est);
    }
    if (e->runCounter < kRefineRuns) ++e->runCounter;
    e->phase = (e->phase + 1) % 3;
  }
  return status;
}

}  // namespace
}  // namespace praxon::agegender

// A run tracks every face of the face copy into the scratch table and, when all succeed, makes that
// the worker table: exactly the run's faces, in their order. A failed estimate ends the run with its
// code and leaves the worker table as the last good run left it.
extern "C" void* TQAE_AgeGenderEstimation_PreviewThread(void* argument) {
  auto* control = static_cast<TQAE_PREVIEWWORKER*>(argument);
  if (!control || !control->engine || !control->frame || !control->faces) return nullptr;
  TQAE_ENGINE* engine = control->engine;
  TQAE_TRACKEDFACE* worker = table(engine, kWorkerTable);
  TQAE_TRACKEDFACE* scratch = table(engine, kScratchTable);
  const Run run{control->manager, engine, control->frame, worker};
  const TQAE_FACEINPUT& faces = control->faces->faces;
  const auto finish = [control](int32_t code) {
    control->resultCode = code;
    storeState(control, kFinished);  // the last store: it hands everything above to the caller
    return nullptr;
  };
  const int32_t n = std::min<int32_t>(faces.count, TQAE_MAX_FACES);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t status = trackFace(run, faces.rects[i], faces.orientations[i], &scratch[i]);
    if (status != kOk) return finish(status);
    scratch[i].rect = faces.rects[i];
  }
  std::memcpy(worker, scratch, sizeof(TQAE_TRACKEDFACE) * static_cast<size_t>(n));
  std::memset(worker + n, 0, sizeof(TQAE_TRACKEDFACE) * static_cast<size_t>(TQAE_MAX_FACES - n));
  std::memset(scratch, 0, sizeof(TQAE_TRACKEDFACE) * TQAE_MAX_FACES);
  return finish(kOk);
}
