#pragma once
// TellanAgeGenderPreview: the age and gender of the faces of successive preview frames.
//
// Calls: construct; init(); one detectAGender per preview frame; uninit() or destroy. init, uninit and
// detectAGender are serialised by a mutex and may come from any thread. The object owns one memory
// block of 24 MiB from which the engine takes all its memory; the engine estimates on a thread of its
// own, so a frame's results arrive in a later call (a face stays unknown, age 0 and gender -1, until
// five estimates of it have been voted on). The host owns the frame, the faces and the result
// structure; the result's arrays belong to the engine and stay valid until the next call. Nothing is
// logged.
//
// Codes: 0 success; 2 no engine (before init or after uninit) or a bad argument (see
// tqae_age_gender.h); 4 out of memory; the engine's code for a failed initialisation.

#include <praxon/host_types.h>
#include <praxon/tqae_age_gender.h>
#include <pthread.h>
#include <stdint.h>

namespace android {

class TellanAgeGenderPreview {
 public:
  static constexpr uint32_t kMemoryBytes = 24117248;

  TellanAgeGenderPreview();
  ~TellanAgeGenderPreview();  // uninit(): waits for a run in progress
  TellanAgeGenderPreview(const TellanAgeGenderPreview&) = delete;
  TellanAgeGenderPreview& operator=(const TellanAgeGenderPreview&) = delete;

  // Allocates the block, makes it a memory manager and creates the engine. 0 also when already
  // initialised; a failure leaves the object as constructed.
  int32_t init();
  // Destroys the engine and frees the block; the object can be initialised again. Always 0.
  int32_t uninit();
  // Hands one preview frame (format 0x201, 0x501, 0x601, 0x605, 0x801 or 0x802) and its faces to the
  // engine and returns the latest results.
  int32_t detectAGender(TQVL_OFFSCREEN* frame, TQAE_FACEINPUT* faces, TQAE_AGEGENDERRESULT* result);

 private:
  void* mBlock;
  void* mManager;
  void* mEngine;
  pthread_mutex_t mLock;
};

}  // namespace android
