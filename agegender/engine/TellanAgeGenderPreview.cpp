/*
 * Wraps the engine's C interface in an object that owns a memory block, the manager built on it
 * and the engine created from that manager. init() makes them in this order and uninit() releases
 * them in reverse. Both share one mutex with detectAGender(), so an engine cannot be released
 * during an estimation call.
 */
#include <plinth/mmem.h>
#include <praxon/TellanAgeGenderPreview.h>

#include "agegender/core/codes.h"

namespace android {
namespace {

class Locked {
 public:
  explicit Locked(pthread_mutex_t* m) : m_(m) { pthread_mutex_lock(m_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  ~Locked() { pthread_mutex_unlock(m_); }

 private:
  pthread_mutex_t* m_;
};

}  // namespace

TellanAgeGenderPreview::TellanAgeGenderPreview() : mBlock(nullptr), mManager(nullptr), mEngine(nullptr) {
  pthread_mutex_init(&mLock, nullptr);
}

TellanAgeGenderPreview::~TellanAgeGenderPreview() {
  // Comes before the mutex is destroyed, because uninit() locks it.
  uninit();
  pthread_mutex_destroy(&mLock);
}

int32_t TellanAgeGenderPreview::init() {
  Locked hold(&mLock);  // the test for an engine too, so that two callers cannot both create one
  if (mBlock || mManager || mEngine) return praxon::agegender::kOk;
  mBlock = MMemAlloc(nullptr, kMemoryBytes);
  if (!mBlock) return praxon::agegender::kNoMemory;
  mManager = MMemMgrCreate(mBlock, kMemoryBytes);
  if (!mManager) {
    MMemFree(nullptr, mBlock);
    mBlock = nullptr;
    return praxon::agegender::kNoMemory;
  }
  const int32_t code = TQAE_InitAgeGenderEngine(mManager, &mEngine);
  if (code != praxon::agegender::kOk) {
    MMemMgrDestroy(mManager);
    MMemFree(nullptr, mBlock);
    // All three go back to null so that a later init() starts over instead of reporting success.
    mManager = mBlock = mEngine = nullptr;
  }
  return code;
}

int32_t TellanAgeGenderPreview::uninit() {
  Locked hold(&mLock);
  if (mManager) {
    if (mEngine) {
      // Waits for a background run, which still uses the manager's memory, so it has to come
      // before the manager is destroyed.
      TQAE_UninitAgeGenderEngine(mManager, &mEngine);
      mEngine = nullptr;
    }
    MMemMgrDestroy(mManager);
    mManager = nullptr;
  }
  if (mBlock) {
    MMemFree(nullptr, mBlock);
    mBlock = nullptr;
  }
  return praxon::agegender::kOk;
}

int32_t TellanAgeGenderPreview::detectAGender(TQVL_OFFSCREEN* frame, TQAE_FACEINPUT* faces,
                                              TQAE_AGEGENDERRESULT* result) {
  Locked hold(&mLock);
  if (!mEngine) return praxon::agegender::kBadArgument;
  // The result's age and gender pointers lead into the engine's own arrays: the next call
  // overwrites them and uninit() frees them.
  return TQAE_AgeGenderEstimation_Preview(mManager, mEngine, frame, faces, result);
}

}  // namespace android
