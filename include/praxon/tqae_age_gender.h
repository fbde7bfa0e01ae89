#ifndef PRAXON_TQAE_AGE_GENDER_H
#define PRAXON_TQAE_AGE_GENDER_H
/* The age/gender engine's programming interface.

   The caller creates a memory manager over one block of its own (the plinth library's MMemMgrCreate)
   and passes it to every call; the engine allocates from it only (and, per multi-position estimate,
   scratch memory from the system heap). Calls on one engine must be serialised by the caller.

   Order: TQAE_InitAgeGenderEngine, then any number of preview or still-image calls, then
   TQAE_UninitAgeGenderEngine. A still-image call must not be made while a preview run is in progress;
   here it waits for that run to finish.

   Codes: 0 success; 2 bad argument (a null pointer, a non-empty handle cell at initialisation, a frame
   format other than the six below, a face count outside 0 .. 50, a frame without planes or of a size
   below 1, no engine); 4 out of memory, or a worker thread that could not be started. */

#include <stdint.h>

#include "praxon/host_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Frame formats that the engine accepts (TQVL_OFFSCREEN.format). */
enum {
  TQAE_FORMAT_BGR888 = 0x201, /* one plane, B, G, R per pixel */
  TQAE_FORMAT_YUYV = 0x501,   /* one plane, Y0 U Y1 V per pixel pair */
  TQAE_FORMAT_I420 = 0x601,   /* planes Y, U, V; chroma of half width and height */
  TQAE_FORMAT_YV12 = 0x605,   /* planes Y, V, U */
  TQAE_FORMAT_NV12 = 0x801,   /* luma plane, interleaved U V plane of half height */
  TQAE_FORMAT_NV21 = 0x802    /* luma plane, interleaved V U plane of half height */
};

enum { TQAE_MAX_FACES = 50 };

/* A face rectangle in frame pixels; right and bottom are inclusive. */
typedef struct {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} TQAE_RECT;

/* The faces of a call: `count` rectangles and orientation codes (1 to 12: faces turned by 0, 90, 270,
   180, 30, 60, 120, 150, 210, 240, 300 and 330 degrees). The caller owns the arrays. */
typedef struct {
  TQAE_RECT* rects;
  int32_t* orientations;
  int32_t count;
} TQAE_FACEINPUT;

/* Filled by the engine: per face of the call, the age in years (0 when unknown) and the gender class
   (0 or 1, the index of the gender network's winning output; -1 when unknown). The arrays belong to
   the engine and stay valid until the next call into it. */
typedef struct {
  int32_t* age;
  int32_t* gender;
  int32_t count;
} TQAE_AGEGENDERRESULT;

/* *engine must be null; receives the engine. A failure gives every block that it took back to the
   manager and leaves *engine null. It is 4, or 2 when the manager runs short while the built-in eye
   cascade is being loaded. */
int32_t TQAE_InitAgeGenderEngine(void* manager, void** engine);
/* Waits for a preview run in progress, frees the engine and clears *engine. 0, or 2 for a null
   manager, cell or engine. */
int32_t TQAE_UninitAgeGenderEngine(void* manager, void** engine);

/* Asynchronous: returns at once with the results that the last finished run published, and starts a
   new run on a copy of this frame and these faces when none is in progress. A face is reported as
   unknown until its first five estimates have been voted on, which takes at least six calls. A call
   without faces after calls with faces starts tracking afresh. When a run fails (4), every later call
   returns that code until the engine is uninitialised. */
int32_t TQAE_AgeGenderEstimation_Preview(void* manager, void* engine, const TQVL_OFFSCREEN* frame,
                                         const TQAE_FACEINPUT* faces, TQAE_AGEGENDERRESULT* result);
/* Synchronous: each face estimated once on the caller's frame; a face whose eyes are not found stays
   unknown. Stops at the first failing face and returns its code. */
int32_t TQAE_AgeGenderEstimation_StaticImage(void* manager, void* engine, const TQVL_OFFSCREEN* frame,
                                             const TQAE_FACEINPUT* faces, TQAE_AGEGENDERRESULT* result);

#ifdef __cplusplus
}
#endif

#endif
