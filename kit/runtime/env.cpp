// The environment: an arena and one spare word, and the kit's clock.

#include <time.h>

#include <utility>

#include "kit/runtime/env.h"

using praxon::KitStatus;

extern "C" {

KitStatus qrv_istab4_construct_Env(qrv_istab4_Env* env, void* buffer, int32_t size) {
  if (!env) return praxon::STATUS_BAD_ARGUMENT;
  *env = qrv_istab4_Env{};
  return qrv_istab4_construct_Heap2(&env->heap, buffer, size);
}

KitStatus qrv_istab4_destruct_Env(qrv_istab4_Env* env) {
  if (!env) return praxon::STATUS_BAD_ARGUMENT;
  return qrv_istab4_destruct_Heap2(&env->heap);
}

void qrv_istab4_swap_Env(qrv_istab4_Env* a, qrv_istab4_Env* b) {
  // Only the records change places, not the buffers: a block taken from a must afterwards be freed
  // through b.
  if (a && b) std::swap(*a, *b);
}

int64_t qrv_istab4_Env_getTick(void) {
  timespec t;
  if (clock_gettime(CLOCK_MONOTONIC_RAW, &t) != 0) return 0;
  // The seconds are widened before multiplying because time_t can be 32 bits: 3 s and 5 ns give
  // 3000000005, beyond a signed 32-bit integer.
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

}  // extern "C"
