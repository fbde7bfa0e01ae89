#pragma once
// The records of the age/gender engine: its context, the worker control block of a preview run, the
// copies that a run works on and the tracking tables.

#include <plinth/mmem.h>
#include <praxon/host_types.h>
#include <praxon/tqae_age_gender.h>

#include "agegender/cnn/network.h"
#include "agegender/core/image.h"

#include <cstdint>

extern "C" {

struct TQAE_RESULTBLOCK {
  int32_t ages[TQAE_MAX_FACES];
  int32_t genders[TQAE_MAX_FACES];
  int32_t* age;
  int32_t* gender;
};

struct TQAE_FACECOPY {
  TQAE_FACEINPUT faces;  // its arrays point at the two below
  TQAE_RECT rects[TQAE_MAX_FACES];
  int32_t orientations[TQAE_MAX_FACES];
};

struct TQAE_ENGINE;

// The hand-over between the preview call and its worker is `state`, read and written atomically:
// the caller fills the block and sets 1 before it starts the thread; the worker writes `resultCode`
// and then 2 as its last stores.
struct TQAE_PREVIEWWORKER {
  uintptr_t thread;  // 0 when there is no thread to join
  int32_t state;
  MHandle manager;
  TQAE_ENGINE* engine;
  TQVL_OFFSCREEN* frame;
  TQAE_FACECOPY* faces;
  int32_t resultCode;
};

struct TQAE_TRACKEDFACE {
  int32_t valid;
  int32_t phase;       // 0 .. 2; the multi-position estimate runs at phase 1 once decided
  int32_t runCounter;  // runs after the decision, up to 180
  TQAE_RECT rect;
  float age;     // years; 0 until decided
  float gender;  // -1 until decided, then blended towards later class estimates
  float genderComplement;
  float genderCopy;
  int32_t decided;
  int32_t sampleCount;
  int32_t ageSamples[5];
  int32_t genderSamples[5];
};

struct TQAE_ENGINE {
  MHandle manager;
  void* eyeEngine;
  TQAE_RESULTBLOCK* results;
  TQAE_PREVIEWWORKER* worker;
  TQVL_OFFSCREEN* frameCopy;  // the header, followed in its block by the plane bytes
  TQAE_FACECOPY* faceCopy;
  vkq_caffecnn_net* genderNet;
  vkq_caffecnn_net* ageNet;
  AGEGENDER_qvkImage* singleImage;  // 60 x 60, B, G, R
  AGEGENDER_qvkImage* multiImage;   // 64 x 64
  TQAE_TRACKEDFACE* tables;         // worker, scratch and published tables of 50 each
  int32_t previousFaceCount;
  int32_t resetFlag;
  float genderSmoothing;
  float ageSmoothing;
};

// Single-position and multi-position estimation of one face. Unknown (gender -1, age 0) when the
// crop refuses the face; 0, or a predictor's code.
int32_t vkagDetectAgeGender_Single(MHandle manager, TQAE_ENGINE* engine, const TQVL_OFFSCREEN* frame,
                                   int32_t left, int32_t top, int32_t right, int32_t bottom,
                                   int32_t orientation, int32_t* gender, int32_t* age, float* probability0,
                                   float* probability1, int32_t eyesRequired);
int32_t vkagDetectAgeGender_Single_MultiPosition2(MHandle manager, TQAE_ENGINE* engine,
                                                  const TQVL_OFFSCREEN* frame, int32_t left, int32_t top,
                                                  int32_t right, int32_t bottom, int32_t orientation,
                                                  int32_t* gender, int32_t* age, float* probability0,
                                                  float* probability1, int32_t eyesRequired);
// The index of the nearest valid entry when the rectangle overlaps it enough, else -1.
int32_t vkagFaceRectMatching_DistanceFrame(const TQAE_TRACKEDFACE* table, int32_t count, int32_t left,
                                           int32_t top, int32_t right, int32_t bottom);
// The body of a preview run.
void* TQAE_AgeGenderEstimation_PreviewThread(void* control);

// Thread and event wrappers.
typedef void* (*vkq_ThreadRoutine)(void*);
uintptr_t vkq_MThreadCreate(vkq_ThreadRoutine routine, void* argument);
int32_t vkq_MThreadExit(uintptr_t thread);
int32_t vkq_MThreadDestory(uintptr_t thread);
void* vkq_MEventCreate(MHandle manager);
int32_t vkq_MEventSignal(void* event);
int32_t vkq_MEventWait(void* event, uint32_t timeoutMs);
int32_t vkq_MEventDestroy(MHandle manager, void* event);

}  // extern "C"

namespace praxon::agegender {

static_assert(sizeof(TQAE_TRACKEDFACE) == 92 && sizeof(TQAE_RECT) == 16);
#if defined(__arm__)
static_assert(sizeof(TQAE_FACEINPUT) == 12 && sizeof(TQAE_AGEGENDERRESULT) == 12 &&
              sizeof(TQVL_OFFSCREEN) == 44);
static_assert(sizeof(TQAE_PREVIEWWORKER) == 28 && sizeof(TQAE_ENGINE) == 60);
#endif

inline constexpr int32_t kIdle = 0;
inline constexpr int32_t kRunning = 1;
inline constexpr int32_t kFinished = 2;
inline constexpr int32_t kTables = 3;
inline constexpr int32_t kWorkerTable = 0;
inline constexpr int32_t kScratchTable = 1;
inline constexpr int32_t kPublishedTable = 2;

inline int32_t loadState(const TQAE_PREVIEWWORKER* w) { return __atomic_load_n(&w->state, __ATOMIC_ACQUIRE); }
inline void storeState(TQAE_PREVIEWWORKER* w, int32_t s) { __atomic_store_n(&w->state, s, __ATOMIC_RELEASE); }

inline TQAE_TRACKEDFACE* table(TQAE_ENGINE* e, int32_t which) { return e->tables + which * TQAE_MAX_FACES; }

}  // namespace praxon::agegender
