// Passes of filter kernels as a wavefront of rows on the engine's pool.

#include "denoiser/engine/row_wavefront.h"

#include <time.h>

#include <algorithm>
#include <atomic>

namespace praxon::nr {
namespace {

// Polls of the row above before a wait sleeps. On cores of its own the row above is nearly always a
// few polls away; a longer wait means that its thread lost its processor, and spinning on would only
// keep that processor from it.
constexpr int32_t kPollsBeforeSleep = 2048;
// A wait this long means that the thread of the row above lost its processor. Every row below waits
// for that one, so a thread that met such a stall leaves the pass after its row, while another stays:
// a shorter chain of threads stalls less often, and the pass never runs slower than on one thread by
// more than the stalls already met.
constexpr int64_t kStallNanos = 200 * 1000;

struct Wave {
  const WavePass* passes;
  int32_t count;
  int32_t unit;
  int32_t reach;           // kernel rows
  int32_t firstRow, rows;  // kernel rows
  int32_t firstColumn;     // kernel columns
  int32_t chunks;
  int32_t right;          // luma x where the last chunk ends
  RowProgress* progress;  // rows records of pass 0, then of pass 1, ...
  int32_t items;          // slots of the order in which rows are taken
  int32_t nextItem;       // atomic; the next slot that a thread takes
  int32_t active;         // atomic; invocations taking rows
  RowProgress& of(int32_t pass, int32_t row) const { return progress[pass * rows + row]; }
};

int64_t nanosNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// True when the row above stalled.
bool waitFor(RowProgress& above, int32_t chunks) {
  if (rt::progressOf(above.chunks) >= chunks) return false;
  const int64_t start = nanosNow();
  return rt::awaitProgress(above.chunks, chunks, kPollsBeforeSleep) && nanosNow() - start > kStallNanos;
}

// Row `row` of pass `pass`, chunk by chunk behind the row above and behind the pass before.
bool runRow(Wave& w, int32_t pass, int32_t row) {
  const int32_t y = (w.firstRow + row) * w.unit;
  const int32_t ahead = std::min(row + w.reach, w.rows - 1);
  const WavePass& p = w.passes[pass];
  bool stalled = false;
  for (int32_t k = 0; k < w.chunks; ++k) {
    const int32_t needed = std::min(k + 2, w.chunks);
    if (row > 0) stalled |= waitFor(w.of(pass, row - 1), needed);
    if (pass > 0) stalled |= waitFor(w.of(pass - 1, ahead), needed);
    const int32_t x0 = (w.firstColumn + k * kWavefrontChunk) * w.unit;
    const int32_t x1 = k + 1 == w.chunks ? w.right : x0 + kWavefrontChunk * w.unit;
    p.kernel(p.args, x0, y, x1, y + w.unit);
    rt::advance(w.of(pass, row).chunks, k + 1);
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

// Rows are taken in the order of slot = (row + pass * (reach + 1)) * count + pass: everything a row
// waits for lies in earlier slots, so the row of the earliest slot in progress never waits for a
// thread. Slots whose row lies outside the rectangle are skipped. Every invocation takes rows until
// none is left, or until it leaves after a stall; the last one never leaves, so the passes end however
// many threads join them.
KitStatus waveKernel(void* argument, int32_t /*index*/, int32_t /*count*/) {
  auto& w = *static_cast<Wave*>(argument);
  std::atomic_ref<int32_t>(w.active).fetch_add(1);
  for (;;) {
    const int32_t slot = std::atomic_ref<int32_t>(w.nextItem).fetch_add(1);
    if (slot >= w.items) break;
    const int32_t pass = slot % w.count, row = slot / w.count - pass * (w.reach + 1);
    if (row < 0 || row >= w.rows) continue;
    if (runRow(w, pass, row) && leave(w)) return STATUS_OK;
  }
  std::atomic_ref<int32_t>(w.active).fetch_sub(1);
  return STATUS_OK;
}

}  // namespace

KitStatus runWavefront(qrv_nr_ParallelExecutor* pool, const WavePass* passes, int32_t count,
                       const qrv_nr_Rect& rect, int32_t unit, int32_t reach, RowProgress* progress,
                       size_t progressRecords) {
  const int32_t firstRow = rect.top / unit, rows = rect.bottom / unit - firstRow;
  const int32_t firstColumn = rect.left / unit, columns = rect.right / unit - firstColumn;
  if (rows <= 0 || columns <= 0 || count <= 0) return STATUS_OK;
  if (!pool || !progress || progressRecords < wavefrontRecords(count, rows)) {
    for (int32_t i = 0; i < count; ++i)
      passes[i].kernel(passes[i].args, rect.left, rect.top, rect.right, rect.bottom);
    return STATUS_OK;
  }
  for (size_t r = 0; r < wavefrontRecords(count, rows); ++r) progress[r].chunks = {};
  const int32_t chunks = (columns + kWavefrontChunk - 1) / kWavefrontChunk;
  const int32_t items = (rows + (count - 1) * (reach + 1)) * count;
  Wave w{passes, count, unit, reach, firstRow, rows, firstColumn, chunks, rect.right, progress, items, 0, 0};
  KitStatus results = STATUS_OK;
  const KitStatus status = qrv_nr_ParallelExecutor_execute(pool, waveKernel, &w, 0, &results);
  return status | results;
}

}  // namespace praxon::nr
