#pragma once
// The eye-centre locator: for each face rectangle of a frame, the boxes of its two eyes in frame
// pixels, from the coarse detector, the fine detector or, failing both, the dark band of the eyes.

#include <plinth/mmem.h>
#include <praxon/host_types.h>
#include <praxon/tqae_age_gender.h>

#include <cstdint>

extern "C" {

// Two eye boxes (x, y, width, height): first the eye on the left of the upright face, then the other.
struct TQEL_EYERECORD {
  int32_t firstX, firstY, firstWidth, firstHeight;
  int32_t secondX, secondY, secondWidth, secondHeight;
  int32_t eyeCount;
};

struct TQEL_EYERESULT {
  TQEL_EYERECORD* records;  // one per face, in face order
  int32_t* found;           // 1 when the face has an eye pair
  int32_t faceCount;
  int32_t foundCount;
};

// Polled by the fine scans after each scale with (0, context); 1 abandons the scan.
typedef int32_t (*TQEL_AbandonCallback)(int32_t, void* context);

// 0, 2 (null cell, or the coarse cascade could not be loaded) or 4; a failure leaves no block in the
// manager.
int32_t TQEL_InitialEngine_AGEGENDER(MHandle manager, void** cell);
int32_t TQEL_UnInitialEngine_AGEGENDER(MHandle manager, void* engine);
// Fills `result` (which then points into the engine, valid until the next call) for 1 to 50 faces that
// lie inside the frame. 0, 2 (rejected arguments), 3 (a turned face in a format without a gray rule),
// 4 (out of memory) or 6 (a work image of the fine detector).
int32_t TQEL_EyeCenterLocation_AGEGENDER(MHandle manager, void* engine, const TQVL_OFFSCREEN* frame,
                                         const TQAE_FACEINPUT* faces, TQEL_EYERESULT* result,
                                         TQEL_AbandonCallback abandon, void* context);

}  // extern "C"

static_assert(sizeof(TQEL_EYERECORD) == 36);
#if defined(__arm__)
static_assert(sizeof(TQEL_EYERESULT) == 16);
#endif
