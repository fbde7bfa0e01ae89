// The block wavefront.

#include "denoiser/engine/block_filter.h"

#include <algorithm>
#include <cstring>

#include "denoiser/runtime/spin_guard.h"

namespace praxon::nr {
namespace {

// Splits a rectangle into square blocks and drives the filters across them, with one progress byte
// per block deciding what may run next. The calls go construct, init, addFilter, run; init resets
// the filter count, so filters added before it are dropped. run forks block (1, 1) alone, and
// blockTask does the rest: it filters its block, raises its byte and forks the neighbours that
// were waiting for it. Frame bytes of 255 lie above the largest progress value, 16 after eight
// filters, so the frame counts as finished.
constexpr uint8_t kFrameCell = 255;
constexpr int32_t kBlockQuantum = 32;

uint8_t& cell(qrv_nr_NRBlockFilter* f, int32_t x, int32_t y) { return f->grid[y * f->gridWidth + x]; }

qrv_nr_Rect blockRect(const qrv_nr_NRBlockFilter* f, int32_t bx, int32_t by) {
  const qrv_nr_Rect& r = f->rect;
  // The frame takes column and row 0, hence bx - 1. The last column and row are cut at the rect:
  // 1920 pixels in blocks of 256 leave column 8 with 1792 to 1920.
  return {r.left + (bx - 1) * f->block, r.top + (by - 1) * f->block,
          std::min(r.left + bx * f->block, r.right), std::min(r.top + by * f->block, r.bottom)};
}

KitStatus forkBlock(qrv_nr_NRBlockFilter* f, int32_t bx, int32_t by) {
  const qrv_nr_NRBlockFilter_Block b{bx, by, f};
  return qrv_nr_ParallelExecutor_fork(&f->pool, qrv_nr_NRBlockFilter_blockTask, &b, sizeof b);
}

constexpr int32_t ceilDiv(int32_t a, int32_t b) { return (a + b - 1) / b; }

}  // namespace
}  // namespace praxon::nr

using namespace praxon::nr;
using praxon::KitStatus;

extern "C" {

int32_t qrv_nr_NRBlockFilter_getBufferSize(void) {
  // The reserve that the work-buffer formula counts for the pool: eight threads, queues of eight and
  // 1024 tasks of 208 bytes.
  return qrv_nr_ParallelExecutor_getBufferSize(8, 8, 208, 1024);
}

KitStatus qrv_nr_construct_NRBlockFilter(qrv_nr_NRBlockFilter* filter, qrv_nr_Environment* env) {
  if (!filter) return praxon::STATUS_BAD_ARGUMENT;
  // The filter may be raw storage such as a stack variable; zeroing makes grid null before init or
  // destruct passes it to the heap.
  std::memset(static_cast<void*>(filter), 0, sizeof *filter);
  filter->env = env;
  return qrv_nr_construct_ParallelExecutor(&filter->pool, env);
}

KitStatus qrv_nr_destruct_NRBlockFilter(qrv_nr_NRBlockFilter* filter) {
  if (!filter) return praxon::STATUS_BAD_ARGUMENT;
  qrv_nr_Heap_free(&filter->env->heap, filter->grid);
  filter->grid = nullptr;
  return qrv_nr_destruct_ParallelExecutor(&filter->pool);
}

KitStatus qrv_nr_NRBlockFilter_init(qrv_nr_NRBlockFilter* filter, qrv_nr_Rect* outRect,
                                    const qrv_nr_Rect* rect) {
  if (!filter || !rect) return praxon::STATUS_BAD_ARGUMENT;
  qrv_nr_Heap_free(&filter->env->heap, filter->grid);
  filter->grid = nullptr;
  // An empty, inverted or tiny rect still gets blocks of the smallest size: the side is a divisor.
  const int32_t w = std::max(rect->right - rect->left, 0), h = std::max(rect->bottom - rect->top, 0);
  // For 1920 x 1080, 1920 / 8 = 240 rounds up to 256, which makes 8 x 5 blocks and 10 x 7 cells
  // with the frame.
  filter->block = std::max((std::max(w, h) / 8 + 31) / kBlockQuantum * kBlockQuantum, kBlockQuantum);
  filter->rect = *rect;
  if (outRect) {
    // One column and row fewer than would cover the rect: 1920 x 1080 gives 7 x 4 blocks, and
    // outRect ends at 1792 x 1024.
    filter->gridWidth = ceilDiv(w, filter->block) + 1;
    filter->gridHeight = ceilDiv(h, filter->block) + 1;
    *outRect = {rect->left, rect->top, rect->left + filter->block * (filter->gridWidth - 2),
                rect->top + filter->block * (filter->gridHeight - 2)};
  } else {
    filter->gridWidth = ceilDiv(w, filter->block) + 2;
    filter->gridHeight = ceilDiv(h, filter->block) + 2;
  }
  const int32_t cells = filter->gridWidth * filter->gridHeight;
  filter->grid = static_cast<uint8_t*>(qrv_nr_Heap_malloc(&filter->env->heap, static_cast<uint32_t>(cells)));
  if (!filter->grid) return praxon::STATUS_NO_MEMORY;
  filter->pool.callerJoins = 0;
  filter->count = 0;
  // At most 16 threads, and room in the queues for a task per block.
  return qrv_nr_ParallelExecutor_init(&filter->pool, 16, std::max(cells, 1));
}

KitStatus qrv_nr_NRBlockFilter_addFilter(qrv_nr_NRBlockFilter* filter, qrv_nr_BlockFilterFunction function,
                                         void* argument) {
  if (!filter || !function) return praxon::STATUS_BAD_ARGUMENT;
  if (filter->count >= 8) return praxon::STATUS_UNSUPPORTED;
  filter->filters[filter->count] = function;
  filter->arguments[filter->count] = argument;
  ++filter->count;
  return praxon::STATUS_OK;
}

KitStatus qrv_nr_NRBlockFilter_run(qrv_nr_NRBlockFilter* filter) {
  if (!filter || !filter->grid) return praxon::STATUS_BAD_STATE;
  const int32_t gw = filter->gridWidth, gh = filter->gridHeight;
  if (filter->count == 0 || gw < 3 || gh < 3) return praxon::STATUS_OK;
  // One block wide or high, the wavefront's rules stall part of the grid: run it in order here.
  if (gw == 3 || gh == 3) {
    for (int32_t k = 0; k < filter->count; ++k) {
      for (int32_t by = 1; by < gh - 1; ++by) {
        for (int32_t bx = 1; bx < gw - 1; ++bx) {
          const qrv_nr_Rect r = blockRect(filter, bx, by);
          filter->filters[k](filter->arguments[k], r.left, r.top, r.right, r.bottom);
        }
      }
    }
    return praxon::STATUS_OK;
  }
  std::memset(filter->grid, 0, static_cast<size_t>(gw) * gh);
  for (int32_t x = 0; x < gw; ++x) cell(filter, x, 0) = cell(filter, x, gh - 1) = kFrameCell;
  for (int32_t y = 0; y < gh; ++y) cell(filter, 0, y) = cell(filter, gw - 1, y) = kFrameCell;
  filter->lock = 0;
  // Filter 0 is scheduled. The byte must be set before the fork, because the task works out its
  // filter number from it.
  cell(filter, 1, 1) = 1;
  const KitStatus status = forkBlock(filter, 1, 1);
  return status | qrv_nr_ParallelExecutor_join(&filter->pool);
}

KitStatus qrv_nr_NRBlockFilter_blockTask(void* payload) {
  const auto* b = static_cast<const qrv_nr_NRBlockFilter_Block*>(payload);
  qrv_nr_NRBlockFilter* f = b->filter;
  const int32_t bx = b->bx, by = b->by;
  // The byte is 2k + 1 here, so 5 means filter 2.
  const int32_t k = cell(f, bx, by) / 2;
  const qrv_nr_Rect r = blockRect(f, bx, by);
  f->filters[k](f->arguments[k], r.left, r.top, r.right, r.bottom);
  KitStatus status = praxon::STATUS_OK;
  // Raising the byte and testing the neighbours must be one step: of the blocks that another one
  // waits for, the last to finish then sees its conditions met and forks it.
  const SpinGuard lock(f->lock);
  auto g = [&](int32_t x, int32_t y) -> int32_t { return cell(f, x, y); };
  cell(f, bx, by) += 1;
  const int32_t t = 2 * (k + 1);
  // The block up and to the left may start filter k + 1 when its left and upper right neighbours
  // have finished k + 1 and this block has finished k. On the top row or left column the first
  // grid test meets a frame byte and stops before bx - 2 or by - 2 leaves the grid.
  if (f->count > k + 1 && g(bx - 1, by - 1) <= t && g(bx - 2, by - 1) > t + 1 && g(bx, by - 2) > t + 1) {
    cell(f, bx - 1, by - 1) += 1;
    status |= forkBlock(f, bx - 1, by - 1);
  }
  // The right neighbour may start filter k when the block at its upper right has finished k and
  // the one at its lower right k - 1. For filter 0 the second bound is 0 and holds at once.
  if (bx < f->gridWidth - 2 && g(bx + 2, by - 1) >= t && g(bx + 2, by + 1) >= t - 2) {
    cell(f, bx + 1, by) += 1;
    status |= forkBlock(f, bx + 1, by);
  }
  if (bx > 1 && by < f->gridHeight - 2 && g(bx - 2, by + 1) >= t && g(bx, by + 2) >= t - 2) {
    cell(f, bx - 1, by + 1) += 1;
    status |= forkBlock(f, bx - 1, by + 1);
  }
  return status;
}

}  // extern "C"
