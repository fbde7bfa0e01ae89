// The order in which the merge takes the frames: the sharpest frame that covers enough of frame 0
// first.

#include <cstring>

#include "multiframe/engine/coverage.h"

namespace praxon {
namespace {

// A frame that was tracked and covers enough ranks by its blur score, ties by increasing index; the
// others after them by index (among valid frames of score 0). Slots never filled rank after all.
int64_t orderKey(const qrv_istab4_ImageStab4& e, int32_t i) {
  const int64_t tieBreak = e.frameCount - 1 - i;
  if (i >= e.addedCount) return INT64_MIN + tieBreak;
  if (e.trackStatus[i] == 0 && qrv_istab4_ImageStab4_checkCoverage(&e, &e.motions[i]))
    return int64_t{e.blurScores[i]} * (int64_t{1} << 32) + tieBreak;
  return tieBreak;
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_ImageStab4_getRecommendedOrder(qrv_istab4_ImageStab4* engine, int32_t* order,
                                                    int32_t* scores) {
  if (!engine) return STATUS_BAD_ARGUMENT;
  const int32_t n = engine->frameCount;
  auto* keys = static_cast<int64_t*>(
      qrv_istab4_Heap2_malloc(&engine->env->heap, qrv_istab4_ImageStab4_MAX_FRAMES * sizeof(int64_t)));
  if (!keys) return STATUS_NO_MEMORY;
  std::memset(keys, 0, qrv_istab4_ImageStab4_MAX_FRAMES * sizeof(int64_t));
  for (int32_t i = 0; i < n; ++i) keys[i] = orderKey(*engine, i);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t k = j + 1; k < n; ++k)
      if (keys[j] < keys[k]) {
        const int64_t t = keys[j];
        keys[j] = keys[k];
        keys[k] = t;
      }
  for (int32_t j = 0; j < n; ++j) {
    const int32_t index = n - 1 - static_cast<int32_t>(static_cast<uint32_t>(keys[j]));
    if (order) order[j] = index;
    if (scores) scores[j] = index < engine->addedCount ? static_cast<int32_t>(keys[j] >> 32) : 0;
  }
  qrv_istab4_Heap2_free(&engine->env->heap, keys);
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageStab4_getRecommendedID(const qrv_istab4_ImageStab4* engine, int32_t* id) {
  if (!engine || !id) return STATUS_BAD_ARGUMENT;
  int32_t best = engine->blurScores[0];
  *id = 0;
  for (int32_t i = 1; i < engine->frameCount && i < engine->addedCount; ++i) {
    if (engine->trackStatus[i] == 0 && qrv_istab4_ImageStab4_checkCoverage(engine, &engine->motions[i]) &&
        engine->blurScores[i] > best) {
      best = engine->blurScores[i];
      *id = i;
    }
  }
  return STATUS_OK;
}

}  // extern "C"
