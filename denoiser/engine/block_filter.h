#pragma once
// Up to eight in-place filters over a rectangle, run as a wavefront of square blocks on a pool: a block
// runs filter k + 1 only when the blocks around it have finished filter k, so that no two tasks work on
// neighbouring pixels at once. The noise-reduction engine uses only its set-up and its pool.

#include <cstdint>

#include "common/status.h"
#include "denoiser/engine/denoise_args.h"
#include "denoiser/runtime/executor.h"

extern "C" {

using qrv_nr_BlockFilterFunction = int32_t (*)(void* argument, int32_t x0, int32_t y0, int32_t x1,
                                               int32_t y1);

struct qrv_nr_NRBlockFilter {
  qrv_nr_BlockFilterFunction filters[8];
  void* arguments[8];
  int32_t count;
  qrv_nr_Rect rect;               // x0, y0, x1, y1 of the area
  int32_t block;                  // side of a block in pixels
  int32_t gridWidth, gridHeight;  // cells, with one frame cell on every side
  uint8_t* grid;  // 255 frame; 2k filters 0 .. k - 1 done; 2k + 1 filter k scheduled or running
  uint32_t lock;  // spin word over the grid
  qrv_nr_ParallelExecutor pool;
  qrv_nr_Environment* env;
};

// Heap bytes of the pool: a pool of (8, 8, 208, 1024).
int32_t qrv_nr_NRBlockFilter_getBufferSize(void);
praxon::KitStatus qrv_nr_construct_NRBlockFilter(qrv_nr_NRBlockFilter* filter, qrv_nr_Environment* env);
praxon::KitStatus qrv_nr_destruct_NRBlockFilter(qrv_nr_NRBlockFilter* filter);
// Lays the grid over rect (blocks of an eighth of its longer side, rounded up to a multiple of 32 and
// at least 32) and starts the pool, one queue entry per cell. With outRect, the grid covers whole blocks
// only and outRect receives their area. STATUS_NO_MEMORY, or the pool's status.
praxon::KitStatus qrv_nr_NRBlockFilter_init(qrv_nr_NRBlockFilter* filter, qrv_nr_Rect* outRect,
                                            const qrv_nr_Rect* rect);
// STATUS_UNSUPPORTED when eight are there already.
praxon::KitStatus qrv_nr_NRBlockFilter_addFilter(qrv_nr_NRBlockFilter* filter,
                                                 qrv_nr_BlockFilterFunction function, void* argument);
// Every filter over every block; returns when all have run, with the pool's statuses.
praxon::KitStatus qrv_nr_NRBlockFilter_run(qrv_nr_NRBlockFilter* filter);

struct qrv_nr_NRBlockFilter_Block {
  int32_t bx, by;  // grid cell, 1-based inside the frame
  qrv_nr_NRBlockFilter* filter;
};
praxon::KitStatus qrv_nr_NRBlockFilter_blockTask(void* block);

}  // extern "C"
