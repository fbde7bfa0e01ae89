#pragma once
// The noise-reduction engine: one call filters a YUV 4:2:0 frame in place. Spike removal and a luma
// sigma filter (K3 or K5, its threshold set by the luma level and the zoom) run on the luma plane, then
// two to four chroma passes with the sample tables 0 to 3. A border band is filtered first, then the
// inner rectangle, each pass over its upper half and then its lower half; the filters read filtered
// pixels back, so this order fixes the result. The inner passes are shared out across the engine's
// pool row by row with exactly those bytes (denoiser/engine/row_wavefront.h); without room in the heap
// for their row records they run on the calling thread.

#include <cstdint>

#include "common/status.h"
#include "denoiser/engine/denoise_args.h"
#include "denoiser/runtime/environment.h"
#include "denoiser/runtime/executor.h"

extern "C" {

struct qrv_nr_DeNoise {
  qrv_nr_Environment* env;
  int32_t spike;        // 1: remove spikes
  int32_t lumaLevel;    // 0 to 4
  int32_t chromaLevel;  // 0 to 3 (4 acts as 3 inside)
  int32_t unsharpThreshold;
  int32_t unsharpWeight;
  int32_t gain;              // percent
  int32_t saturation;        // percent
  int32_t gamma;             // percent
  int32_t gainFactor;        // Q15
  int32_t saturationFactor;  // Q15
  uint8_t gammaLow;          // percent of the pixels
  uint8_t gammaHigh;
  qrv_nr_Rect zoom;                  // the zoomed view in frame coordinates; all 0: no zoom
  qrv_nr_ParallelExecutor executor;  // the inner passes; the calling thread joins in
};

// Heap bytes the engine needs besides its record, for a frame of width x height: a quarter frame of
// at least 1440 x 1080, 7936 for its tables, and its two pools.
uint32_t qrv_nr_DeNoise_getBufferSize(int32_t width, int32_t height);
// Defaults; starts the engine's pool (online processors less one, at most 15 workers) and pins the
// calling thread to CPU 0 until the engine is destroyed. A failed start is returned, the pool undone.
praxon::KitStatus qrv_nr_construct_DeNoise(qrv_nr_DeNoise* engine, qrv_nr_Environment* env);
// Stops the pool and gives the calling thread every CPU back.
praxon::KitStatus qrv_nr_destruct_DeNoise(qrv_nr_DeNoise* engine);
// STATUS_UNSUPPORTED unless 0 <= luma <= 4 and 0 <= chroma <= 4.
praxon::KitStatus qrv_nr_DeNoise_setDenoiseLevel(qrv_nr_DeNoise* engine, int32_t luma, int32_t chroma);
praxon::KitStatus qrv_nr_DeNoise_getDenoiseLevel(const qrv_nr_DeNoise* engine, int32_t* luma,
                                                 int32_t* chroma);
// Filters dst in place (src and dst are one image). STATUS_UNSUPPORTED for a format other than 25, 26
// and 28 and STATUS_BAD_ARGUMENT for a frame too small for the margins (under 40 x 40 with chroma
// filtering, 10 x 10 without), both before anything is touched; STATUS_NO_MEMORY for the tables; the
// statuses of the pools otherwise.
praxon::KitStatus qrv_nr_DeNoise_reduceNoise(qrv_nr_DeNoise* engine, qrv_nr_Image* src, qrv_nr_Image* dst);

// One half of an inner pass as a task of its own: the upper half [top, cut) or the lower [cut, bottom)
// of innerRect, cut as halfBandCut does. The engine no longer calls it (its passes go row by row, with
// the bytes of the upper half followed by the lower one), but it stays exported: it is part of the kit's
// published surface, code built against the kit may fork it on a pool of its own (the lower half only
// after the upper has finished), and it states the order that the engine's passes must reproduce.
struct qrv_nr_DeNoise_HalfBand {
  int32_t half;  // 0 upper, 1 lower
  void* args;
  const qrv_nr_Rect* innerRect;
  int32_t (*kernel)(void* args, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
};
praxon::KitStatus qrv_nr_DeNoise_halfBandTask(void* payload);

}  // extern "C"

namespace praxon::nr {

// The luma threshold of a level (1 to 4) at zoom ratio r, and the weight shift.
int32_t lumaThreshold(int32_t level, double zoomRatio);
int32_t lumaShift(int32_t level);
// 1.0 without zoom, else the frame width over the zoomed width.
double zoomRatio(const qrv_nr_Rect& zoom, int32_t width);
// The shortest side of a frame that the engine filters: twice its margin, 40 pixels with the chroma
// filters on and 10 with them off.
int32_t leastFrameSide(int32_t chromaLevel);
// Row at which an inner rectangle's lower half starts: an even number of rows below its top.
int32_t halfBandCut(const qrv_nr_Rect& inner);

}  // namespace praxon::nr
