// The noise-reduction engine: thresholds, tables, the border stage and the inner passes.

#include "denoiser/engine/denoise.h"

#include <algorithm>
#include <cstring>

#include "common/scoped.h"
#include "denoiser/engine/block_filter.h"
#include "denoiser/engine/chroma_filters.h"
#include "denoiser/engine/luma_filters.h"
#include "denoiser/engine/row_wavefront.h"

namespace praxon::nr {
namespace {

// The inner passes filter inside a margin that keeps the reach of every routine that runs inside the
// frame: 20 pixels when the chroma filters run, 5 for luma alone. The border routines take the band
// outside it.
constexpr int32_t kMarginWithChroma = 20;
constexpr int32_t kMarginLumaOnly = 5;
constexpr int32_t kChromaThreshold = 12;
constexpr int32_t kTableEntries = 256;  // one per byte difference or count
constexpr uint32_t kTableBytesEach = kTableEntries * sizeof(int32_t);

// The engine's pool: at most 16 threads, queues of 16 tasks, and room for 16 tasks of 64 bytes.
constexpr int32_t kPoolThreads = 16, kPoolQueue = 16, kPoolPayloadBytes = 64, kPoolTasks = 16;
// The work-buffer formula that hosts size their buffers by: the quarter-size image never smaller than
// that of a 2880 x 2160 frame, and 7936 bytes for the tables beside it.
constexpr int32_t kLeastFullWidth = 2880, kLeastFullHeight = 2160;
constexpr uint64_t kTableBytes = 7936;

// Luma thresholds by level (rows 1 to 4) and zoom interval (r <= 1.5, <= 2, <= 3, above).
constexpr int32_t kLumaThresholds[4][4] = {{8, 7, 6, 5}, {16, 14, 12, 10}, {12, 10, 8, 7}, {16, 14, 12, 10}};

using Kernel = int32_t (*)(void* args, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
using BorderRoutine = KitStatus (*)(void* args);

template <int32_t (*F)(qrv_nr_DeNoiseYPackedArgs*, int32_t, int32_t, int32_t, int32_t)>
int32_t lumaKernel(void* a, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return F(static_cast<qrv_nr_DeNoiseYPackedArgs*>(a), x0, y0, x1, y1);
}
template <int32_t (*F)(qrv_nr_DeNoiseYccArgs*, int32_t, int32_t, int32_t, int32_t)>
int32_t chromaKernel(void* a, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return F(static_cast<qrv_nr_DeNoiseYccArgs*>(a), x0, y0, x1, y1);
}
template <class Args, int32_t (*F)(Args*)>
KitStatus borderTask(void* a) {
  return static_cast<KitStatus>(F(static_cast<Args*>(a)));
}

struct Stage {
  Kernel inner;
  BorderRoutine border;
};

Stage spikeStage() {
  return {lumaKernel<qrv_nr_DeNoiseYPacked_processRemoveSpikeNoise>,
          borderTask<qrv_nr_DeNoiseYPackedArgs, qrv_nr_DeNoiseYPacked_processPaddingRemoveSpikeNoise>};
}
Stage lumaStage(int32_t level) {
  if (level <= 2) {
    return {lumaKernel<qrv_nr_DeNoiseYPacked_processK3>,
            borderTask<qrv_nr_DeNoiseYPackedArgs, qrv_nr_DeNoiseYPacked_processPaddingK3>};
  }
  return {lumaKernel<qrv_nr_DeNoiseYPacked_processK5>,
          borderTask<qrv_nr_DeNoiseYPackedArgs, qrv_nr_DeNoiseYPacked_processPaddingK5>};
}
Stage chromaStage(int32_t format) {
  if (format == kFormatYuv420Planar) {
    return {chromaKernel<qrv_nr_DeNoiseYcc420P_process>,
            borderTask<qrv_nr_DeNoiseYccArgs, qrv_nr_DeNoiseYcc420P_processPadding>};
  }
  return {chromaKernel<qrv_nr_DeNoiseYcc420Sp_process>,
          borderTask<qrv_nr_DeNoiseYccArgs, qrv_nr_DeNoiseYcc420Sp_processPadding>};
}

// Runs one task on the pool to its end before anything else may start. A task that the pool refuses is
// not run: its status is the answer.
KitStatus runToEnd(qrv_nr_ParallelExecutor* pool, BorderRoutine task, const void* payload, int32_t bytes) {
  const KitStatus forked = qrv_nr_ParallelExecutor_fork(pool, task, payload, bytes);
  return forked | qrv_nr_ParallelExecutor_join(pool);
}

// Kernel rows that the luma kernels (K5 at most) and the chroma kernel (samples and cross) read
// above or below their own.
constexpr int32_t kLumaReach = 5;
constexpr int32_t kChromaReach = 11;

struct Tables {
  qrv_nr_Environment* env;
  int32_t* weight = nullptr;
  int32_t* reciprocal = nullptr;
  RowProgress* rows = nullptr;  // of the inner passes; without them the passes run on the caller
  size_t rowCount = 0;
  ~Tables() {
    qrv_nr_Heap_free(&env->heap, weight);
    qrv_nr_Heap_free(&env->heap, reciprocal);
    praxon::freeRecord(env, rows);
  }
};

// The border stage on a short-lived block filter's pool, the routines one after the other.
KitStatus runBorder(qrv_nr_DeNoise* engine, const qrv_nr_Rect& inner, const Stage& spike, const Stage& luma,
                    const Stage& chroma, qrv_nr_DeNoiseYPackedArgs* lumaArgs,
                    qrv_nr_DeNoiseYccArgs* chromaArgs) {
  qrv_nr_NRBlockFilter filter;
  KitStatus status = qrv_nr_construct_NRBlockFilter(&filter, engine->env);
  if (!failed(status)) status |= qrv_nr_NRBlockFilter_init(&filter, nullptr, &inner);
  if (!failed(status) && engine->spike)
    status |= runToEnd(&filter.pool, spike.border, lumaArgs, sizeof *lumaArgs);
  if (!failed(status) && engine->lumaLevel > 0) {
    status |= runToEnd(&filter.pool, luma.border, lumaArgs, sizeof *lumaArgs);
  }
  if (!failed(status) && engine->chromaLevel > 0) {
    status |= runToEnd(&filter.pool, chroma.border, chromaArgs, sizeof *chromaArgs);
  }
  status |= qrv_nr_destruct_NRBlockFilter(&filter);
  // The further chroma border passes run here, on the same block.
  for (int32_t pass = 1; !failed(status) && pass < engine->chromaLevel; ++pass)
    status |= chroma.border(chromaArgs);
  return status;
}

qrv_nr_DeNoiseYPackedArgs lumaArgs(qrv_nr_Image* image, const qrv_nr_Rect& margin, const qrv_nr_Rect& inner,
                                   int32_t threshold, int32_t shift, const Tables& t) {
  qrv_nr_DeNoiseYPackedArgs a{};
  a.src = a.dst = image;
  a.marginRect = margin;
  a.innerRect = inner;
  a.threshold = threshold;
  a.shift = shift;
  a.weightTable = t.weight;
  a.reciprocalTable = t.reciprocal;
  for (int32_t i = 0; i < 32; ++i) {
    a.reciprocalHigh[i] = static_cast<uint8_t>(t.reciprocal[i] >> 7);
    a.reciprocalLow[i] = static_cast<uint8_t>(t.reciprocal[i] & 127);
  }
  return a;
}

qrv_nr_DeNoiseYccArgs chromaArgs(qrv_nr_Image* image, const qrv_nr_Rect& margin, const qrv_nr_Rect& inner,
                                 int32_t threshold, const Tables& t) {
  qrv_nr_DeNoiseYccArgs a{};
  a.src = a.dst = image;
  a.marginRect = margin;
  a.innerRect = inner;
  a.threshold = threshold;
  a.sampleTable = qrv_nr_chromaSampleTable0;
  a.sampleTableXPos = qrv_nr_chromaSampleTable0XPos;
  a.sampleTableYPos = qrv_nr_chromaSampleTable0YPos;
  a.sampleTableXNeg = qrv_nr_chromaSampleTable0XNeg;
  a.sampleTableYNeg = qrv_nr_chromaSampleTable0YNeg;
  a.reciprocalTable = t.reciprocal;
  for (int32_t i = 0; i < 8; ++i) {
    a.reciprocalHigh5[i] = static_cast<uint8_t>(t.reciprocal[5 + i] >> 8);
    a.reciprocalLow5[i] = static_cast<uint8_t>(t.reciprocal[5 + i] & 255);
  }
  return a;
}

// The border routines are laid out for a frame of twice the margin at least, with every plane of its
// format.
bool frameFits(const qrv_nr_Image& dst, int32_t chromaLevel) {
  const int32_t side = leastFrameSide(chromaLevel);
  return dst.width >= side && dst.height >= side && dst.plane0 && dst.plane1 &&
         (dst.format != kFormatYuv420Planar || dst.plane2);
}

// The luma weights by difference (only with a luma level) and the Q15 reciprocals of the counts.
KitStatus fillTables(qrv_nr_DeNoise* engine, int32_t threshold, int32_t shift, Tables& tables) {
  const bool luma = engine->lumaLevel != 0;
  if (luma) {
    tables.weight = static_cast<int32_t*>(qrv_nr_Heap_malloc(&engine->env->heap, kTableBytesEach));
    if (!tables.weight) return praxon::STATUS_NO_MEMORY;
  }
  tables.reciprocal = static_cast<int32_t*>(qrv_nr_Heap_malloc(&engine->env->heap, kTableBytesEach));
  if (!tables.reciprocal) return praxon::STATUS_NO_MEMORY;
  for (int32_t d = 0; luma && d < kTableEntries; ++d)
    tables.weight[d] = std::clamp((threshold - d) >> shift, 0, 3);
  for (int32_t i = 0; i < kTableEntries; ++i) tables.reciprocal[i] = 32768 / std::max(i, 1);
  return praxon::STATUS_OK;
}

// The inside of the margin, narrowed to the zoom.
qrv_nr_Rect zoomedInner(const qrv_nr_Rect& z, const qrv_nr_Rect& margin) {
  return {std::max(margin.left, z.left), std::max(margin.top, z.top), std::min(margin.right, z.right),
          std::min(margin.bottom, z.bottom)};
}

struct Stages {
  Stage spike, luma, chroma;
};

// The inner passes: the luma passes follow one another down the frame, then the chroma passes, which
// read the finished luma: the same bytes as each pass over the upper half and then the lower half in
// turn. One chroma pass per level up to three, and one more, each with its own sample table.
KitStatus runInner(qrv_nr_DeNoise* engine, const qrv_nr_Rect& inner, const Stages& stages,
                   qrv_nr_DeNoiseYPackedArgs* luma, const qrv_nr_DeNoiseYccArgs& chroma, Tables& tables) {
  const int32_t height = inner.bottom - inner.top;
  tables.rowCount = std::max(wavefrontRecords(2, height), wavefrontRecords(kMaxWavePasses, height / 2 + 1));
  tables.rows = praxon::allocateRecord<RowProgress>(engine->env, static_cast<uint32_t>(tables.rowCount));
  qrv_nr_ParallelExecutor* pool = &engine->executor;
  WavePass lumaPasses[2];
  int32_t lumaCount = 0;
  if (engine->spike) lumaPasses[lumaCount++] = {stages.spike.inner, luma};
  if (engine->lumaLevel > 0) lumaPasses[lumaCount++] = {stages.luma.inner, luma};
  KitStatus status =
      runWavefront(pool, lumaPasses, lumaCount, inner, 1, kLumaReach, tables.rows, tables.rowCount);
  if (engine->chromaLevel <= 0 || failed(status)) return status;
  const qrv_nr_ChromaSample* const tablesOfPasses[kMaxWavePasses] = {
      qrv_nr_chromaSampleTable0, qrv_nr_chromaSampleTable1, qrv_nr_chromaSampleTable2,
      qrv_nr_chromaSampleTable3};
  const int32_t count = std::min(engine->chromaLevel, 3) + 1;
  qrv_nr_DeNoiseYccArgs own[kMaxWavePasses];
  WavePass chromaPasses[kMaxWavePasses];
  for (int32_t p = 0; p < count; ++p) {
    own[p] = chroma;
    own[p].sampleTable = tablesOfPasses[p];
    chromaPasses[p] = {stages.chroma.inner, &own[p]};
  }
  return status |
         runWavefront(pool, chromaPasses, count, inner, 2, kChromaReach, tables.rows, tables.rowCount);
}

}  // namespace

double zoomRatio(const qrv_nr_Rect& zoom, int32_t width) {
  if (zoom.left == 0 && zoom.right == 0) return 1.0;
  const int64_t span = int64_t{zoom.right} - zoom.left;
  const double d = span > 0 ? static_cast<double>(span + 1) : 1.0;
  return width / d;
}

int32_t lumaThreshold(int32_t level, double r) {
  const int32_t column = r <= 1.5 ? 0 : r <= 2.0 ? 1 : r <= 3.0 ? 2 : 3;
  return kLumaThresholds[std::clamp(level, 1, 4) - 1][column];
}

int32_t lumaShift(int32_t level) { return level == 1 ? 1 : 2; }

int32_t leastFrameSide(int32_t chromaLevel) {
  return 2 * (chromaLevel > 0 ? kMarginWithChroma : kMarginLumaOnly);
}

int32_t halfBandCut(const qrv_nr_Rect& inner) { return inner.top + (((inner.bottom - inner.top) / 2) & ~1); }

}  // namespace praxon::nr

using namespace praxon::nr;
using praxon::failed;
using praxon::KitStatus;

extern "C" {

uint32_t qrv_nr_DeNoise_getBufferSize(int32_t width, int32_t height) {
  const uint64_t a = static_cast<uint64_t>(std::max(width, kLeastFullWidth) >> 1);
  const uint64_t b = static_cast<uint64_t>(std::max(height, kLeastFullHeight) >> 1);
  const uint64_t bytes = a * b + kTableBytes + uint64_t(qrv_nr_NRBlockFilter_getBufferSize()) +
                         uint64_t(qrv_nr_ParallelExecutor_getBufferSize(kPoolThreads, kPoolQueue,
                                                                        kPoolPayloadBytes, kPoolTasks));
  return bytes <= UINT32_MAX ? static_cast<uint32_t>(bytes) : 0;
}

KitStatus qrv_nr_construct_DeNoise(qrv_nr_DeNoise* engine, qrv_nr_Environment* env) {
  if (!engine) return praxon::STATUS_BAD_ARGUMENT;
  *engine = qrv_nr_DeNoise{};
  engine->env = env;
  engine->lumaLevel = 1;
  engine->chromaLevel = 1;
  engine->gain = engine->saturation = engine->gamma = 100;
  engine->gainFactor = engine->saturationFactor = 32768;
  engine->gammaHigh = 100;
  PRAXON_TRY(qrv_nr_construct_ParallelExecutor(&engine->executor, env));
  engine->executor.callerJoins = 1;
  const KitStatus started = qrv_nr_ParallelExecutor_init(&engine->executor, kPoolThreads, kPoolQueue);
  if (failed(started)) return started | qrv_nr_destruct_ParallelExecutor(&engine->executor);
  return praxon::STATUS_OK;
}

KitStatus qrv_nr_destruct_DeNoise(qrv_nr_DeNoise* engine) {
  if (!engine) return praxon::STATUS_BAD_ARGUMENT;
  return qrv_nr_destruct_ParallelExecutor(&engine->executor);
}

KitStatus qrv_nr_DeNoise_setDenoiseLevel(qrv_nr_DeNoise* engine, int32_t luma, int32_t chroma) {
  if (!engine) return praxon::STATUS_BAD_ARGUMENT;
  if (luma < 0 || luma > 4 || chroma < 0 || chroma > 4) return praxon::STATUS_UNSUPPORTED;
  engine->lumaLevel = luma;
  engine->chromaLevel = chroma;
  return praxon::STATUS_OK;
}

KitStatus qrv_nr_DeNoise_getDenoiseLevel(const qrv_nr_DeNoise* engine, int32_t* luma, int32_t* chroma) {
  if (!engine || !luma || !chroma) return praxon::STATUS_BAD_ARGUMENT;
  *luma = engine->lumaLevel;
  *chroma = engine->chromaLevel;
  return praxon::STATUS_OK;
}

KitStatus qrv_nr_DeNoise_halfBandTask(void* payload) {
  const auto* band = static_cast<const qrv_nr_DeNoise_HalfBand*>(payload);
  const qrv_nr_Rect& r = *band->innerRect;
  const int32_t cut = halfBandCut(r);
  if (band->half == 0) return static_cast<KitStatus>(band->kernel(band->args, r.left, r.top, r.right, cut));
  return static_cast<KitStatus>(band->kernel(band->args, r.left, cut, r.right, r.bottom));
}

KitStatus qrv_nr_DeNoise_reduceNoise(qrv_nr_DeNoise* engine, qrv_nr_Image* src, qrv_nr_Image* dst) {
  if (!engine || !src || !dst) return praxon::STATUS_BAD_ARGUMENT;
  const double r = zoomRatio(engine->zoom, src->width);
  if (!isProcessed(src->format)) return praxon::STATUS_UNSUPPORTED;
  const int32_t lumaLevel = engine->lumaLevel, chromaLevel = engine->chromaLevel;
  const int32_t m = chromaLevel > 0 ? kMarginWithChroma : kMarginLumaOnly;
  if (!frameFits(*dst, chromaLevel)) return praxon::STATUS_BAD_ARGUMENT;

  Tables tables{engine->env};
  const int32_t threshold = lumaLevel != 0 ? lumaThreshold(lumaLevel, r) : 0;
  const int32_t shift = lumaShift(lumaLevel);
  PRAXON_TRY(fillTables(engine, threshold, shift, tables));

  const int32_t w = dst->width, h = dst->height;
  const qrv_nr_Rect margin{m, m, w - m, h - m};
  const qrv_nr_Rect inner = r != 1.0 ? zoomedInner(engine->zoom, margin) : margin;
  qrv_nr_DeNoiseYPackedArgs luma = lumaArgs(dst, margin, inner, threshold, shift, tables);
  qrv_nr_DeNoiseYccArgs chroma =
      chromaArgs(dst, margin, inner, chromaLevel > 0 ? kChromaThreshold : 0, tables);

  const Stages stages{spikeStage(), lumaStage(lumaLevel), chromaStage(dst->format)};
  const KitStatus status = runBorder(engine, inner, stages.spike, stages.luma, stages.chroma, &luma, &chroma);
  // An inverted or marginal zoom leaves nothing inside to filter.
  const bool innerEmpty = inner.left >= inner.right || inner.top >= inner.bottom;
  if (innerEmpty || failed(status)) return status;
  return status | runInner(engine, inner, stages, &luma, chroma, tables);
}

}  // extern "C"
