// The engine's thread wrappers over POSIX threads: a preview run is started and joined through them.

#include "agegender/engine/engine_context.h"

#include <pthread.h>

static_assert(sizeof(pthread_t) <= sizeof(uintptr_t));

extern "C" uintptr_t vkq_MThreadCreate(vkq_ThreadRoutine routine, void* argument) {
  if (!routine) return 0;
  pthread_t thread;
  if (pthread_create(&thread, nullptr, routine, argument) != 0) return 0;
  return static_cast<uintptr_t>(thread);
}

extern "C" int32_t vkq_MThreadExit(uintptr_t thread) {
  if (!thread) return 0;
  return pthread_join(static_cast<pthread_t>(thread), nullptr) == 0 ? 0 : 1;
}

extern "C" int32_t vkq_MThreadDestory(uintptr_t thread) { return vkq_MThreadExit(thread); }
