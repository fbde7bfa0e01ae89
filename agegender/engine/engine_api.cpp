// The engine's programming interface: creation, destruction, the asynchronous preview call and the
// still-image call.

#include <praxon/tqae_age_gender.h>

#include "agegender/core/aligned_alloc.h"
#include "agegender/core/codes.h"
#include "agegender/engine/engine_context.h"
#include "agegender/engine/frame_copy.h"
#include "agegender/engine/tracking.h"
#include "agegender/eyes/eye_location.h"
#include "agegender/models/models.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "common/saturate.h"

namespace praxon::agegender {
namespace {

constexpr uint32_t kSmoothingBits = 0x3f77479a;  // 0.9659363
constexpr int32_t kSingleSide = 60, kMultiSide = 64;

bool validFaces(const TQAE_FACEINPUT* faces) {
  if (!faces || faces->count < 0 || faces->count > TQAE_MAX_FACES) return false;
  return faces->count == 0 || (faces->rects && faces->orientations);
}

void fillDefaults(TQAE_ENGINE* e, int32_t count, TQAE_AGEGENDERRESULT* result) {
  result->age = e->results->age;
  result->gender = e->results->gender;
  result->count = count;
  for (int32_t i = 0; i < count; ++i) {
    e->results->age[i] = 0;
    e->results->gender[i] = -1;
  }
}

void clearTable(TQAE_ENGINE* e, int32_t which) {
  std::memset(table(e, which), 0, sizeof(TQAE_TRACKEDFACE) * TQAE_MAX_FACES);
}

// Joins a finished or running run's thread.
void joinWorker(TQAE_PREVIEWWORKER* w) {
  if (w->thread) {
    vkq_MThreadDestory(w->thread);
    w->thread = 0;
  }
}

// The engine's copies of a frame and of a face list, made at the first preview call.
int32_t makeCopies(TQAE_ENGINE* e, const TQVL_OFFSCREEN* frame, void* manager) {
  if (!e->frameCopy && !(e->frameCopy = createFrameCopy(frame, manager))) return kNoMemory;
  if (!e->faceCopy) {
    e->faceCopy = allocCleared<TQAE_FACECOPY>(sizeof(TQAE_FACECOPY), manager);
    if (!e->faceCopy) return kNoMemory;
    e->faceCopy->faces = {e->faceCopy->rects, e->faceCopy->orientations, 0};
  }
  return kOk;
}

// Joins a run that has finished and publishes its table (or, after a reset, clears both tables);
// kOk, or the failure of the run, which stays failed.
int32_t collectFinishedRun(TQAE_ENGINE* e) {
  TQAE_PREVIEWWORKER* w = e->worker;
  if (loadState(w) != kFinished) return kOk;
  joinWorker(w);
  if (w->resultCode != kOk) return w->resultCode;
  *w = {};
  if (e->resetFlag) {
    for (int32_t t = 0; t < kTables; ++t) clearTable(e, t);
  } else {
    std::memcpy(table(e, kPublishedTable), table(e, kWorkerTable), sizeof(TQAE_TRACKEDFACE) * TQAE_MAX_FACES);
  }
  return kOk;
}

// Copies the frame and the faces and starts a run on the copies.
int32_t startRun(TQAE_ENGINE* e, const TQVL_OFFSCREEN* frame, const TQAE_FACEINPUT* faces, void* manager) {
  // A frame of another format or size gets a copy of its own.
  if (!sameLayout(e->frameCopy, frame)) {
    freeCell(&e->frameCopy, manager);
    if (!(e->frameCopy = createFrameCopy(frame, manager))) return kNoMemory;
  }
  copyFramePixels(e->frameCopy, frame);
  e->faceCopy->faces.count = faces->count;
  std::memcpy(e->faceCopy->rects, faces->rects, sizeof(TQAE_RECT) * static_cast<size_t>(faces->count));
  std::memcpy(e->faceCopy->orientations, faces->orientations,
              sizeof(int32_t) * static_cast<size_t>(faces->count));
  TQAE_PREVIEWWORKER* w = e->worker;
  *w = {};
  w->manager = manager;
  w->engine = e;
  w->frame = e->frameCopy;
  w->faces = e->faceCopy;
  storeState(w, kRunning);
  const uintptr_t thread = vkq_MThreadCreate(TQAE_AgeGenderEstimation_PreviewThread, w);
  if (!thread) {
    storeState(w, kIdle);
    return kNoMemory;
  }
  e->resetFlag = 0;
  w->thread = thread;
  return kOk;
}

// Each face takes the answer of the published track that it matches.
void publishAnswers(TQAE_ENGINE* e, const TQAE_FACEINPUT* faces) {
  const TQAE_TRACKEDFACE* published = table(e, kPublishedTable);
  for (int32_t i = 0; i < faces->count; ++i) {
    const TQAE_RECT& r = faces->rects[i];
    const int32_t k =
        vkagFaceRectMatching_DistanceFrame(published, TQAE_MAX_FACES, r.left, r.top, r.right, r.bottom);
    if (k < 0) continue;
    e->results->gender[i] = publishedGender(published[k].gender);
    e->results->age[i] = publishedAge(published[k].age);
  }
}

// Fills a cleared context with its parts: 0, or the code of the first that could not be made.
int32_t buildEngine(TQAE_ENGINE* e, void* manager) {
  e->manager = manager;
  const int32_t eyes = TQEL_InitialEngine_AGEGENDER(manager, &e->eyeEngine);
  if (eyes != kOk) return eyes;
  e->results = allocCleared<TQAE_RESULTBLOCK>(sizeof(TQAE_RESULTBLOCK), manager);
  if (!e->results) return kNoMemory;
  e->results->age = e->results->ages;
  e->results->gender = e->results->genders;
  e->tables = allocCleared<TQAE_TRACKEDFACE>(sizeof(TQAE_TRACKEDFACE) * TQAE_MAX_FACES * kTables, manager);
  e->worker = allocCleared<TQAE_PREVIEWWORKER>(sizeof(TQAE_PREVIEWWORKER), manager);
  if (!e->tables || !e->worker) return kNoMemory;
  int32_t code = vkq_caffecnn_load(&e->genderNet, vkgd_caffe_cnn_proto, vkgd_caffe_cnn_model, manager);
  if (code != kOk) return code;
  code = vkq_caffecnn_load(&e->ageNet, vkae_caffe_cnn_proto, vkae_caffe_cnn_model, manager);
  if (code != kOk) return code;
  e->singleImage = createImage({kSingleSide, kSingleSide}, kDepth8U, 3, manager);
  e->multiImage = createImage({kMultiSide, kMultiSide}, kDepth8U, 3, manager);
  if (!e->singleImage || !e->multiImage) return kNoMemory;
  e->genderSmoothing = e->ageSmoothing = std::bit_cast<float>(kSmoothingBits);
  return kOk;
}

// Waits for a run in progress and frees the context with all its parts, whole or as far as a failed
// initialisation got.
void releaseEngine(TQAE_ENGINE* e, void* manager) {
  if (e->worker) {
    joinWorker(e->worker);  // waits for a run in progress
    freeCell(&e->worker, manager);
  }
  freeCell(&e->frameCopy, manager);
  freeCell(&e->faceCopy, manager);
  if (e->eyeEngine) TQEL_UnInitialEngine_AGEGENDER(manager, e->eyeEngine);
  freeCell(&e->results, manager);
  freeCell(&e->tables, manager);
  vkq_caffecnn_release(&e->genderNet, manager);
  vkq_caffecnn_release(&e->ageNet, manager);
  releaseImage(&e->singleImage, manager);
  releaseImage(&e->multiImage, manager);
  freeCell(&e, manager);
}

TQAE_ENGINE* engineOf(void* manager, void* engine, const TQVL_OFFSCREEN* frame, const TQAE_FACEINPUT* faces,
                      TQAE_AGEGENDERRESULT* result) {
  if (!manager || !engine || !frame || !faces || !result) return nullptr;
  if (!validFrame(frame) || !validFaces(faces)) return nullptr;
  return static_cast<TQAE_ENGINE*>(engine);
}

}  // namespace
}  // namespace praxon::agegender

using namespace praxon::agegender;

extern "C" int32_t TQAE_InitAgeGenderEngine(void* manager, void** cell) {
  if (!manager || !cell || *cell) return kBadArgument;
  auto* e = allocCleared<TQAE_ENGINE>(sizeof(TQAE_ENGINE), manager);
  if (!e) return kNoMemory;
  const int32_t code = buildEngine(e, manager);
  if (code != kOk) {
    releaseEngine(e, manager);
    return code;
  }
  *cell = e;
  return kOk;
}

extern "C" int32_t TQAE_UninitAgeGenderEngine(void* manager, void** cell) {
  if (!manager || !cell || !*cell) return kBadArgument;
  releaseEngine(static_cast<TQAE_ENGINE*>(*cell), manager);
  *cell = nullptr;
  return kOk;
}

extern "C" int32_t TQAE_AgeGenderEstimation_Preview(void* manager, void* engine, const TQVL_OFFSCREEN* frame,
                                                    const TQAE_FACEINPUT* faces,
                                                    TQAE_AGEGENDERRESULT* result) {
  TQAE_ENGINE* e = engineOf(manager, engine, frame, faces, result);
  if (!e) return kBadArgument;
  fillDefaults(e, faces->count, result);
  if (const int32_t code = makeCopies(e, frame, manager); code != kOk) return code;
  if (e->previousFaceCount != 0 && faces->count == 0) {
    e->resetFlag = 1;
    clearTable(e, kPublishedTable);
  }
  if (const int32_t code = collectFinishedRun(e); code != kOk) return code;
  if (loadState(e->worker) == kIdle) {
    if (faces->count == 0) {
      e->previousFaceCount = 0;
      return kOk;
    }
    if (const int32_t code = startRun(e, frame, faces, manager); code != kOk) return code;
  }
  publishAnswers(e, faces);
  e->previousFaceCount = faces->count;
  return kOk;
}

extern "C" int32_t TQAE_AgeGenderEstimation_StaticImage(void* manager, void* engine,
                                                        const TQVL_OFFSCREEN* frame,
                                                        const TQAE_FACEINPUT* faces,
                                                        TQAE_AGEGENDERRESULT* result) {
  TQAE_ENGINE* e = engineOf(manager, engine, frame, faces, result);
  if (!e) return kBadArgument;
  fillDefaults(e, faces->count, result);
  // The networks and images are the preview run's too: let a run in progress finish first. It stays
  // finished, to be published by the next preview call.
  joinWorker(e->worker);
  for (int32_t i = 0; i < faces->count; ++i) {
    const TQAE_RECT& r = faces->rects[i];
    int32_t gender = -1, age = 0;
    float p0, p1;
    const int32_t code = vkagDetectAgeGender_Single(manager, e, frame, r.left, r.top, r.right, r.bottom,
                                                    faces->orientations[i], &gender, &age, &p0, &p1, 1);
    if (code != kOk) return code;
    e->results->gender[i] = gender;
    e->results->age[i] = age;
  }
  return kOk;
}
