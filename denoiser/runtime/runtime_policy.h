#pragma once
// What the shared runtime templates need to know of this kit: its records, its heap, and that an
// operation on an empty slot does nothing here.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "common/runtime/system.h"
#include "denoiser/runtime/condition.h"
#include "denoiser/runtime/environment.h"
#include "denoiser/runtime/executor.h"
#include "denoiser/runtime/heap.h"
#include "denoiser/runtime/lock.h"
#include "denoiser/runtime/queue.h"
#include "denoiser/runtime/thread.h"

namespace praxon {

struct DenoiserRuntime {
  using Env = qrv_nr_Environment;
  using Lock = qrv_nr_Lock;
  using Condition = qrv_nr_Condition;
  using Queue = qrv_nr_LinkedBlockingQueue;
  using Thread = qrv_nr_Thread;
  using Pool = qrv_nr_ParallelExecutor;
  using Task = qrv_nr_ParallelExecutorTask;

  static constexpr KitStatus kEmptySlot = STATUS_OK;
  // What the heap's own payloads guarantee; anything more goes through the aligned allocation.
  static constexpr size_t kHeapAlignment = 4;

  static void* allocate(Env* env, size_t bytes, size_t alignment) {
    if (!env || bytes < 1 || bytes > std::numeric_limits<uint32_t>::max()) return nullptr;
    const auto size = static_cast<uint32_t>(bytes);
    if (alignment <= kHeapAlignment) return qrv_nr_Heap_malloc(&env->heap, size);
    return qrv_nr_Env_mallocAlignment(env, size, static_cast<uint32_t>(alignment));
  }
  static KitStatus release(Env* env, void* block, size_t alignment) {
    if (!block) return STATUS_OK;
    if (!env) return STATUS_BAD_ARGUMENT;
    return alignment <= kHeapAlignment ? qrv_nr_Heap_free(&env->heap, block)
                                       : qrv_nr_Env_freeAlignment(env, block);
  }

  static void constructThread(Thread* thread, Env* env) { qrv_nr_construct_Thread(thread, env); }
  static KitStatus startThread(Thread* thread, rt::ThreadFunction function, void* argument) {
    return qrv_nr_Thread_start(thread, function, argument);
  }
  static KitStatus joinThread(Thread* thread) { return qrv_nr_Thread_join(thread); }
  static KitStatus destructThread(Thread* thread) { return qrv_nr_destruct_Thread(thread); }

  // A joining caller is pinned as worker 0 for the pool's lifetime, not per join.
  static void pinCallerToRun(Pool*) {}
  static void releaseCallerAfterRun(Pool*) {}
  static void pinCallerAtInit(Pool* pool) {
    if (pool->callerJoins && pool->affinity) rt::Executor<DenoiserRuntime>::pinAsWorker(pool, 0);
  }
  static void releaseCallerAtDestruct(Pool* pool) {
    if (pool->callerJoins && pool->affinity) rt::pinCallingThread(rt::kAllCpus);
  }
};

}  // namespace praxon
