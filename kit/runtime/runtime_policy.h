#pragma once
// What the shared runtime templates need to know of this kit: its records, its arena, and that an
// operation on an empty slot is a wrong state here.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "common/runtime/system.h"
#include "kit/runtime/condition.h"
#include "kit/runtime/env.h"
#include "kit/runtime/executor.h"
#include "kit/runtime/lock.h"
#include "kit/runtime/queue.h"
#include "kit/runtime/thread.h"

namespace praxon {

struct KitRuntime {
  using Env = qrv_istab4_Env;
  using Lock = qrv_istab4_Lock;
  using Condition = qrv_istab4_Condition;
  using Queue = qrv_istab4_LinkedBlockingQueue;
  using Thread = qrv_istab4_Thread;
  using Pool = qrv_istab4_ParallelExecutor;
  using Task = qrv_istab4_ParallelExecutorTask;

  static constexpr KitStatus kEmptySlot = STATUS_BAD_STATE;
  // Every payload of the arena is 16-byte aligned, enough for anything the runtime places there.
  static constexpr size_t kArenaAlignment = 16;

  static void* allocate(Env* env, size_t bytes, size_t alignment) {
    if (!env || alignment > kArenaAlignment || bytes < 1 ||
        bytes > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
      return nullptr;
    return qrv_istab4_Heap2_malloc(&env->heap, static_cast<int32_t>(bytes));
  }
  static KitStatus release(Env* env, void* block, size_t /*alignment*/) {
    if (!block) return STATUS_OK;
    return env ? qrv_istab4_Heap2_free(&env->heap, block) : STATUS_BAD_ARGUMENT;
  }

  static void constructThread(Thread* thread, Env* env) { qrv_istab4_construct_Thread(thread, env); }
  static KitStatus startThread(Thread* thread, rt::ThreadFunction function, void* argument) {
    return qrv_istab4_Thread_start(thread, function, argument);
  }
  static KitStatus joinThread(Thread* thread) { return qrv_istab4_Thread_join(thread); }
  static KitStatus destructThread(Thread* thread) { return qrv_istab4_destruct_Thread(thread); }

  // A joining caller runs queued work on the first CPU of the list and is given the caller mask back
  // afterwards, so that between joins it is not tied to a CPU.
  static void pinCallerToRun(Pool* pool) {
    if (pool->affinity) rt::pinCallingThread(1u << (pool->cpuListLength > 0 ? pool->cpuList[0] : 0));
  }
  static void releaseCallerAfterRun(Pool* pool) {
    const uint32_t mask = pool->settings.callerMask;
    if (pool->affinity) rt::pinCallingThread(mask ? mask : rt::kAllCpus);
  }
  static void pinCallerAtInit(Pool*) {}
  static void releaseCallerAtDestruct(Pool*) {}
};

}  // namespace praxon
