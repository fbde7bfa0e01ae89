// Passes of a filter kernel as a wavefront of rows on the engine's pool.

#include "denoiser/engine/row_wavefront.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>

namespace praxon::nr {
namespace {

// Polls of the row above before the clock is read, and between yields. On cores of its own the row
// above is nearly always a few polls away.
constexpr int32_t kPollsBeforeClock = 256;
constexpr int32_t kPollsBeforeYield = 1024;
// A wait this long means that the thread of the row above lost its processor. Every row below waits
// for that one, so a thread that met such a stall leaves the pass after its row, while another stays:
// a shorter chain of threads stalls less often, and the pass never runs slower than on one thread by
// more than the stalls already met.
constexpr int64_t kStallNanos = 200 * 1000;

struct Wave {
  RowKernel kernel;
  void* args;
  int32_t unit;
  int32_t firstRow, rows;  // kernel rows
  int32_t firstColumn;     // kernel columns
  int32_t chunks;
  int32_t right;  // luma x where the last chunk ends
  RowProgress* progress;
  int32_t nextRow;  // atomic; the next row that a thread takes
  int32_t active;   // atomic; invocations taking rows
};

std::atomic_ref<int32_t> chunksOf(RowProgress& p) { return std::atomic_ref<int32_t>(p.chunks); }

int64_t nanosNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// True when the row above stalled.
bool waitFor(RowProgress& above, int32_t chunks) {
  int32_t polls = 0;
  int64_t start = 0;
  for (; chunksOf(above).load(std::memory_order_acquire) < chunks; ++polls) {
    if (polls == kPollsBeforeClock) start = nanosNow();
    if (polls % kPollsBeforeYield == kPollsBeforeYield - 1) sched_yield();
  }
  return polls > kPollsBeforeClock && nanosNow() - start > kStallNanos;
}

bool runRow(Wave& w, int32_t row) {
  const int32_t y = (w.firstRow + row) * w.unit;
  bool stalled = false;
  for (int32_t k = 0; k < w.chunks; ++k) {
    if (row > 0) stalled |= waitFor(w.progress[row - 1], std::min(k + 2, w.chunks));
    const int32_t x0 = (w.firstColumn + k * kWavefrontChunk) * w.unit;
    const int32_t x1 = k + 1 == w.chunks ? w.right : x0 + kWavefrontChunk * w.unit;
    w.kernel(w.args, x0, y, x1, y + w.unit);
    chunksOf(w.progress[row]).store(k + 1, std::memory_order_release);
  }
  return stalled;
}

// Leaves the pass unless this is the last invocation taking rows.
bool leave(Wave& w) {
  std::atomic_ref<int32_t> active(w.active);
  for (int32_t n = active.load(); n > 1;) {
    if (active.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

// Every invocation takes rows until none is left, or until it leaves after a stall; the last one
// never leaves, so the pass ends however many threads join it.
KitStatus waveKernel(void* argument, int32_t /*index*/, int32_t /*count*/) {
  auto& w = *static_cast<Wave*>(argument);
  std::atomic_ref<int32_t>(w.active).fetch_add(1);
  for (;;) {
    const int32_t row = std::atomic_ref<int32_t>(w.nextRow).fetch_add(1);
    if (row >= w.rows) break;
    if (runRow(w, row) && leave(w)) return STATUS_OK;
  }
  std::atomic_ref<int32_t>(w.active).fetch_sub(1);
  return STATUS_OK;
}

}  // namespace

KitStatus runWavefront(qrv_nr_ParallelExecutor* pool, RowKernel kernel, void* args, const qrv_nr_Rect& rect,
                       int32_t unit, RowProgress* progress, int32_t progressRows) {
  const int32_t firstRow = rect.top / unit, rows = rect.bottom / unit - firstRow;
  const int32_t firstColumn = rect.left / unit, columns = rect.right / unit - firstColumn;
  if (rows <= 0 || columns <= 0) return STATUS_OK;
  if (!pool || !progress || rows > progressRows) {
    kernel(args, rect.left, rect.top, rect.right, rect.bottom);
    return STATUS_OK;
  }
  for (int32_t r = 0; r < rows; ++r) progress[r].chunks = 0;
  const int32_t chunks = (columns + kWavefrontChunk - 1) / kWavefrontChunk;
  Wave w{kernel, args, unit, firstRow, rows, firstColumn, chunks, rect.right, progress, 0, 0};
  KitStatus results = STATUS_OK;
  const KitStatus status = qrv_nr_ParallelExecutor_execute(pool, waveKernel, &w, 0, &results);
  return status | results;
}

}  // namespace praxon::nr
