#pragma once
// How the engine's own band tasks cut a plane of rows: as many bands as the executor's task queue
// holds (one without an executor), each forked with its own copy of a small record, then one join.

#include <cstdint>

#include "common/status.h"
#include "kit/runtime/executor.h"
#include "kit/runtime/queue.h"

namespace praxon {

struct RowBand {
  int32_t begin;
  int32_t end;  // exclusive; a band with begin >= end does nothing
};

inline int32_t engineBandCount(const qrv_istab4_ParallelExecutor* executor) {
  return executor ? qrv_istab4_LinkedBlockingQueue_getCapacity(&executor->taskQueue) : 1;
}

// Band i of n over h rows, its edges rounded up to a multiple of 4 and the last clamped to h.
inline RowBand quadBand(int32_t i, int32_t n, int32_t h) {
  const auto edge = [&](int32_t k) { return static_cast<int32_t>((int64_t{k} * h / n + 3) & ~int64_t{3}); };
  const int32_t end = edge(i + 1);
  return {edge(i), end < h ? end : h};
}

// Band i of n over h rows with even edges.
inline RowBand evenBand(int32_t i, int32_t n, int32_t h) {
  return {static_cast<int32_t>((int64_t{i} * h / n) & ~int64_t{1}),
          static_cast<int32_t>((int64_t{i + 1} * h / n) & ~int64_t{1})};
}

// Forks make(band) for every non-empty band of the rule over h rows and joins; the or of every fork
// and of the join. Nothing is left running when it returns.
template <class Job, class Rule, class Make>
KitStatus forkBands(qrv_istab4_ParallelExecutor* executor, rt::TaskFunction task, int32_t h, Rule rule,
                    Make make) {
  const int32_t n = engineBandCount(executor);
  KitStatus status = STATUS_OK;
  for (int32_t i = 0; i < n; ++i) {
    const RowBand band = rule(i, n, h);
    if (band.begin >= band.end) continue;
    const Job job = make(band);
    status |= qrv_istab4_ParallelExecutor_fork(executor, task, &job, static_cast<int32_t>(sizeof job));
  }
  return status | qrv_istab4_ParallelExecutor_join(executor);
}

}  // namespace praxon
