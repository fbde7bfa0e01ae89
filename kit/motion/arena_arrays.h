#pragma once
// Arrays of the motion objects, taken from and given back to the arena of the kit.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/status.h"
#include "kit/runtime/env.h"

namespace praxon {

inline qrv_istab4_Heap2* heapOf(qrv_istab4_Env* env) { return env ? &env->heap : nullptr; }

// count elements of T, not cleared; NULL when the arena cannot supply them or the size does not fit.
template <class T>
T* takeArray(qrv_istab4_Env* env, size_t count) {
  if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()) / sizeof(T)) return nullptr;
  return static_cast<T*>(qrv_istab4_Heap2_malloc(heapOf(env), static_cast<int32_t>(count * sizeof(T))));
}

template <class T>
T* takeZeroed(qrv_istab4_Env* env, size_t count) {
  T* p = takeArray<T>(env, count);
  if (p) std::memset(static_cast<void*>(p), 0, count * sizeof(T));
  return p;
}

// Gives p back; p is cleared only when the arena took it (a status without the error bit).
template <class T>
KitStatus giveBack(qrv_istab4_Env* env, T*& p) {
  if (!p) return STATUS_OK;
  const KitStatus st = qrv_istab4_Heap2_free(heapOf(env), const_cast<void*>(static_cast<const void*>(p)));
  if ((st & STATUS_FAILED) == 0) p = nullptr;
  return st;
}

}  // namespace praxon
