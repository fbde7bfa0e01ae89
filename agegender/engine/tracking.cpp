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

extern "C" void* TQAE_AgeGenderEstimation_PreviewThread(void* argument) {
  auto* control = static_cast<TQAE_PREVIEWWORKER*>(argument);
  if (!control || !control->engine || !control->frame || !control->faces) return nullptr;
  TQAE_ENGINE* engine = control->engine;
  MHandle manager = control->manager;
  const TQVL_OFFSCREEN* frame = control->frame;
  const TQAE_FACEINPUT& faces = control->faces->faces;
  TQAE_TRACKEDFACE* worker = table(engine, kWorkerTable);
  TQAE_TRACKEDFACE* scratch = table(engine, kScratchTable);
  const auto finish = [control](int32_t code) {
    control->resultCode = code;
    storeState(control, kFinished);
    return nullptr;
  };
  const int32_t n = std::min<int32_t>(faces.count, TQAE_MAX_FACES);
  for (int32_t i = 0; i < n; ++i) {
    const TQAE_RECT& r = faces.rects[i];
    const int32_t code = faces.orientations[i];
    TQAE_TRACKEDFACE& e = scratch[i];
    int32_t gender = -1, age = 0, status = kOk;
    float p0, p1;
    const int32_t k =
        vkagFaceRectMatching_DistanceFrame(worker, TQAE_MAX_FACES, r.left, r.top, r.right, r.bottom);
    if (k < 0) {
      status = vkagDetectAgeGender_Single(manager, engine, frame, r.left, r.top, r.right, r.bottom, code,
                                          &gender, &age, &p0, &p1, 0);
      e = {};
      e.valid = 1;
      e.phase = 1;
      e.gender = -1.0f;
      e.sampleCount = 1;
      e.ageSamples[0] = age;
      e.genderSamples[0] = gender;
    } else {
      e = worker[k];
      if (!e.decided) {
        status = vkagDetectAgeGender_Single(manager, engine, frame, r.left, r.top, r.right, r.bottom, code,
                                            &gender, &age, &p0, &p1, 0);
        if (e.sampleCount < kSamples) {
          e.ageSamples[e.sampleCount] = age;
          e.genderSamples[e.sampleCount] = gender;
          ++e.sampleCount;
        }
        if (e.sampleCount == kSamples) voteSamples(&e);
      } else {
        if (e.phase == 1 && e.runCounter < kRefineRuns) {
          status = vkagDetectAgeGender_Single_MultiPosition2(manager, engine, frame, r.left, r.top, r.right,
                                                             r.bottom, code, &gender, &age, &p0, &p1, 0);
          const float g = blendEstimate(engine->genderSmoothing, e.gender, gender);
          e.age = blendEstimate(engine->ageSmoothing, e.age, age);
          e.gender = e.genderCopy = g;
          e.genderComplement = 1.0f - g;
        }
        if (e.runCounter < kRefineRuns) ++e.runCounter;
        e.phase = (e.phase + 1) % 3;
      }
    }
    if (status != kOk) return finish(status);  // the worker table keeps the last good run
    e.rect = r;
  }
  std::memcpy(worker, scratch, sizeof(TQAE_TRACKEDFACE) * static_cast<size_t>(n));
  std::memset(worker + n, 0, sizeof(TQAE_TRACKEDFACE) * static_cast<size_t>(TQAE_MAX_FACES - n));
  std::memset(scratch, 0, sizeof(TQAE_TRACKEDFACE) * TQAE_MAX_FACES);
  return finish(kOk);
}
