#pragma once
// How the engine and its image functions cut a plane of rows into band tasks: as many bands as the
// executor's task queue holds (one without an executor), each forked with its own copy of a small
// record, then one join.

#include <cstdint>

#include "common/saturate.h"
#include "common/status.h"
#include "kit/image/element_check.h"
#include "kit/image/image.h"
#include "kit/image/image_size.h"
#include "kit/runtime/executor.h"
#include "kit/runtime/queue.h"

namespace praxon {

// The band count: the capacity of the executor's task queue, 1 without an executor.
inline int32_t bandCount(const qrv_istab4_ParallelExecutor* executor) {
  return executor ? qrv_istab4_LinkedBlockingQueue_getCapacity(&executor->taskQueue) : 1;
}

// The end of row pair i of h rows (the last of an odd height is one row), formed without passing
// INT32_MAX.
inline int32_t pairEnd(int32_t i, int32_t h) { return stepBelow(2 * i, 2, h); }

// Whether the image has at least width x height pixels, the sizes formed in 64 bits so that a scaled
// size does not wrap: a function refuses a source (or a destination) that lacks a pixel it would read
// (or write) before it touches anything.
inline bool spansAtLeast(const qrv_istab4_Image& image, int64_t width, int64_t height) {
  return image.width >= width && image.height >= height;
}

// Whether the luma of `image` can be read or written as bytes and, with `chroma`, its chroma as the
// interleaved pairs of a 4:2:0 semiplanar frame: what every image function asks of the formats of the
// images it touches, before it touches any.
inline bool holdsFrame(const qrv_istab4_Image& image, bool chroma) {
  return holdsElements<uint8_t>(image) && (!chroma || holdsChromaPairs(image));
}

// The same of a destination and the source it is made from; for a destination without pixels nothing
// is read or written, so neither is asked.
inline bool framesHold(const qrv_istab4_Image& dst, const qrv_istab4_Image& src, bool chroma) {
  if (dst.width <= 0 || dst.height <= 0) return true;
  return holdsFrame(dst, chroma) && holdsFrame(src, chroma);
}

struct RowBand {
  int32_t begin;
  int32_t end;  // exclusive; a band with begin >= end does nothing
};

// Edge i of n over h rows, even (the shrinks and the image update).
inline int32_t evenEdge(int32_t i, int32_t n, int32_t h) {
  return static_cast<int32_t>(int64_t{i} * h / n) & ~1;
}

// Band i of n over h rows, its edges rounded up to a multiple of 4 and the last clamped to h.
inline RowBand quadBand(int32_t i, int32_t n, int32_t h) {
  const auto edge = [&](int32_t k) { return static_cast<int32_t>((int64_t{k} * h / n + 3) & ~int64_t{3}); };
  const int32_t end = edge(i + 1);
  return {edge(i), end < h ? end : h};
}

// Forks task(job) for bands i = 0 .. n - 1, job = make(i); the first refused fork ends the forking.
// Joins in any case, so that no task outlives the records it points at, and returns the refusal or the
// join's status.
template <class Job, class Make>
KitStatus forkBands(qrv_istab4_ParallelExecutor* executor, rt::TaskFunction task, int32_t n, Make make) {
  KitStatus refused = STATUS_OK;
  for (int32_t i = 0; i < n && !failed(refused); ++i) {
    const Job job = make(i);
    refused = qrv_istab4_ParallelExecutor_fork(executor, task, &job, static_cast<int32_t>(sizeof job));
  }
  const KitStatus joined = qrv_istab4_ParallelExecutor_join(executor);
  return failed(refused) ? refused : joined;
}

// The same with a task typed on its record.
template <class Job, KitStatus (*Task)(Job*), class Make>
KitStatus forkBands(qrv_istab4_ParallelExecutor* executor, int32_t n, Make make) {
  constexpr auto trampoline = [](void* payload) -> KitStatus { return Task(static_cast<Job*>(payload)); };
  return forkBands<Job>(executor, trampoline, n, make);
}

// Forks task(make(band)) for the bands of `rule` (quadBand) over h rows.
template <class Job, class Rule, class Make>
KitStatus forkRowBands(qrv_istab4_ParallelExecutor* executor, rt::TaskFunction task, int32_t h, Rule rule,
                       Make make) {
  const int32_t n = bandCount(executor);
  return forkBands<Job>(executor, task, n, [&](int32_t i) { return make(rule(i, n, h)); });
}

}  // namespace praxon
