#pragma once
// Band rules and fork/join helpers of the engine's image functions.

#include <algorithm>
#include <cstdint>

#include "common/status.h"
#include "kit/runtime/executor.h"
#include "kit/runtime/queue.h"

namespace praxon {

// The band count of the engine's band operations: the capacity of the executor's task queue, 1 without
// an executor.
inline int32_t bandCount(const qrv_istab4_ParallelExecutor* executor) {
  return executor ? qrv_istab4_LinkedBlockingQueue_getCapacity(&executor->taskQueue) : 1;
}

// Edge i of n over h rows, even (the shrinks and the image update).
inline int32_t evenEdge(int32_t i, int32_t n, int32_t h) {
  return static_cast<int32_t>(int64_t{i} * h / n) & ~1;
}

// Forks Task(job) for every band, job = make(i); the first refused fork ends the forking. Joins in any
// case, so that no task outlives the records it points at, and returns the refusal or the join's status.
template <class Job, KitStatus (*Task)(Job*), class Make>
KitStatus forkBands(qrv_istab4_ParallelExecutor* executor, int32_t n, Make make) {
  constexpr auto trampoline = [](void* payload) -> KitStatus { return Task(static_cast<Job*>(payload)); };
  KitStatus refused = STATUS_OK;
  for (int32_t i = 0; i < n && !failed(refused); ++i) {
    Job job = make(i);
    refused = qrv_istab4_ParallelExecutor_fork(executor, trampoline, &job, static_cast<int32_t>(sizeof job));
  }
  const KitStatus joined = qrv_istab4_ParallelExecutor_join(executor);
  return failed(refused) ? refused : joined;
}

}  // namespace praxon
