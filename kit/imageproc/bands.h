#pragma once
// The one band driver of the image operations: how an extent (rows, or columns for one pass) is cut
// into bands, and how the bands are forked, joined and their statuses combined.
//
// Every scheme gives at least one band: where a count below 1 would leave the work undone, one band
// runs on the calling thread. One band always runs on the calling thread, with or without an executor.
// Empty bands are not forked. A failed fork leaves its band undone, is ORed into the result, and the
// driver still joins, so that nothing keeps running after it returns.

#include <algorithm>
#include <cstdint>

#include "common/status.h"
#include "kit/imageproc/image_proc.h"
#include "kit/runtime/executor.h"

namespace praxon {

struct Rows {
  int32_t begin;
  int32_t end;  // exclusive
  bool empty() const { return begin >= end; }
};

class BandPlan {
 public:
  // How the edges of band i of n fall on an extent e.
  enum class Edges : uint8_t {
    Ceil,       // ceil(i e / n)
    Round4,     // (i e / n + 3) & ~3: every band but the last starts on a multiple of four
    Step,       // multiples of a fixed step
    RankSplit,  // multiples of e / n, the last band taking the rest
  };

  // n = the capacity of the executor's task queue (1 without one).
  static BandPlan capacity(const qrv_istab4_ImageProc& ctx, int32_t extent, Edges edges);
  // n = the executor's started workers, plus one when the joining caller runs tasks (1 without one).
  static BandPlan threads(const qrv_istab4_ImageProc& ctx, int32_t extent, Edges edges = Edges::Ceil);
  // The steps are formed in 64 bits, so that extents near INT32_MAX are cut like any other.
  // At most eight bands of a multiple of four rows: step ((e + 7) / 8 + 3) & ~3.
  static BandPlan fixed(int32_t extent) { return stepped(extent, ((int64_t{extent} + 7) / 8 + 3) & ~3); }
  // At most four bands of a multiple of four rows: step ((e + 3) / 4 + 3) & ~3.
  static BandPlan fixedOf4(int32_t extent) { return stepped(extent, ((int64_t{extent} + 3) / 4 + 3) & ~3); }
  // About eight bands that start on even rows: step ((e + 7) >> 4) x 2; one band below 9 rows.
  static BandPlan fixedEven(int32_t extent) { return stepped(extent, ((int64_t{extent} + 7) >> 4) * 2); }
  // At most eight bands of a multiple of eight columns: step ((e + 7) / 8 + 7) & ~7.
  static BandPlan columns(int32_t extent) { return stepped(extent, ((int64_t{extent} + 7) / 8 + 7) & ~7); }
  static BandPlan single(int32_t extent) { return BandPlan(Edges::Step, extent, 1, std::max(extent, 1)); }

  int32_t count() const { return count_; }
  int32_t extent() const { return extent_; }
  Rows band(int32_t i) const;

 private:
  BandPlan(Edges edges, int32_t extent, int32_t count, int32_t step)
      : edges_(edges), extent_(std::max(extent, 0)), count_(std::max(count, 1)), step_(step) {}
  static BandPlan stepped(int32_t extent, int64_t step);

  Edges edges_;
  int32_t extent_;
  int32_t count_;
  int32_t step_;
};

// Runs Task(job) for every non-empty band, with job = make(i, rows) for band i. Task is a function
// KitStatus(Job&); the job is copied into the forked task. The result is the OR of every fork, the
// join and, when it runs on the calling thread, the task.
template <auto Task, class Make>
KitStatus runBands(qrv_istab4_ParallelExecutor* executor, const BandPlan& plan, Make make) {
  using Job = decltype(make(int32_t{0}, Rows{}));
  if (plan.count() == 1) {
    Job job = make(0, plan.band(0));
    return Task(job);
  }
  constexpr auto trampoline = [](void* payload) -> KitStatus { return Task(*static_cast<Job*>(payload)); };
  KitStatus status = STATUS_OK;
  for (int32_t i = 0; i < plan.count(); ++i) {
    const Rows rows = plan.band(i);
    if (rows.empty()) continue;
    const Job job = make(i, rows);
    status |= qrv_istab4_ParallelExecutor_fork(executor, trampoline, &job, static_cast<int32_t>(sizeof job));
  }
  return status | qrv_istab4_ParallelExecutor_join(executor);
}

// The common case: a job with fields y0 and y1 that receive each band's rows.
template <auto Task, class Job>
KitStatus runRowBands(qrv_istab4_ParallelExecutor* executor, const BandPlan& plan, const Job& base) {
  return runBands<Task>(executor, plan, [&](int32_t, Rows rows) {
    Job job = base;
    job.y0 = rows.begin;
    job.y1 = rows.end;
    return job;
  });
}

}  // namespace praxon
