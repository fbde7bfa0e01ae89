// The engine's events over POSIX threads: an auto-reset flag with a condition to wait for it. Exported
// for callers; the engine itself does not use them.

#include "agegender/core/aligned_alloc.h"
#include "agegender/engine/engine_context.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace {

struct Event {
  pthread_mutex_t mutex;
  pthread_cond_t condition;
  int32_t signalled;
};

}  // namespace

extern "C" void* vkq_MEventCreate(MHandle manager) {
  auto* e = praxon::agegender::allocCleared<Event>(sizeof(Event), manager);
  if (!e) return nullptr;
  if (pthread_mutex_init(&e->mutex, nullptr) != 0) {
    praxon::agegender::freeCell(&e, manager);
    return nullptr;
  }
  if (pthread_cond_init(&e->condition, nullptr) != 0) {
    pthread_mutex_destroy(&e->mutex);
    praxon::agegender::freeCell(&e, manager);
    return nullptr;
  }
  return e;
}

extern "C" int32_t vkq_MEventSignal(void* event) {
  auto* e = static_cast<Event*>(event);
  if (!e) return 2;
  if (pthread_mutex_lock(&e->mutex) != 0) return 1;
  e->signalled = 1;
  const int rc = pthread_cond_signal(&e->condition);
  pthread_mutex_unlock(&e->mutex);
  return rc == 0 ? 0 : 1;
}

// Waits until signalled, or for ever with 0xFFFFFFFF, or until the current whole second plus the
// time-out's whole seconds; then clears the flag. A time-out is no failure.
extern "C" int32_t vkq_MEventWait(void* event, uint32_t timeoutMs) {
  auto* e = static_cast<Event*>(event);
  if (!e) return 2;
  if (pthread_mutex_lock(&e->mutex) != 0) return 1;
  int rc = 0;
  if (timeoutMs == 0xFFFFFFFFu) {
    while (!e->signalled && rc == 0) rc = pthread_cond_wait(&e->condition, &e->mutex);
  } else {
    timespec until{};
    until.tv_sec = std::time(nullptr) + static_cast<time_t>(timeoutMs / 1000);
    while (!e->signalled && rc == 0) rc = pthread_cond_timedwait(&e->condition, &e->mutex, &until);
    if (rc == ETIMEDOUT) rc = 0;
  }
  e->signalled = 0;
  pthread_mutex_unlock(&e->mutex);
  return rc == 0 ? 0 : 1;
}

extern "C" int32_t vkq_MEventDestroy(MHandle manager, void* event) {
  auto* e = static_cast<Event*>(event);
  if (!e) return 2;
  const int a = pthread_cond_destroy(&e->condition), b = pthread_mutex_destroy(&e->mutex);
  praxon::agegender::freeCell(&e, manager);
  return (a == 0 && b == 0) ? 0 : 1;
}
