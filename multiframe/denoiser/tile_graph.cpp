// The tiled denoiser's task graph: one single-item task per tile and stage, linked by events so that
// the result is that of the stages run one after another, each sweeping its tiles in row-major order,
// while tiles on one skewed diagonal run side by side and a stage starts behind the previous one.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "multiframe/denoiser/chroma_rule.h"
#include "multiframe/denoiser/denoiser.h"
#include "multiframe/denoiser/luma_rule.h"
#include "multiframe/denoiser/tile_grid.h"

namespace praxon {
namespace {

constexpr qrv_istab4_PelKernel kSpikeTile{&qrv_istab4_ImageStab4Denoiser_removeSpikeTileKernel, 0};
constexpr qrv_istab4_PelKernel kLumaStep[4] = {{&qrv_istab4_ImageStab4Denoiser_lumaTileStep1Kernel, 0},
                                               {&qrv_istab4_ImageStab4Denoiser_lumaTileStep2Kernel, 0},
                                               {&qrv_istab4_ImageStab4Denoiser_lumaTileStep3Kernel, 0},
                                               {&qrv_istab4_ImageStab4Denoiser_lumaTileStep4Kernel, 0}};
constexpr qrv_istab4_PelKernel kChromaStep[3] = {{&qrv_istab4_ImageStab4Denoiser_chromaTileStep1Kernel, 0},
                                                 {&qrv_istab4_ImageStab4Denoiser_chromaTileStep2Kernel, 0},
                                                 {&qrv_istab4_ImageStab4Denoiser_chromaTileStep3Kernel, 0}};
constexpr int32_t kLumaReach[4] = {kLumaFilter1.reach, kLumaFilter2.reach, kLumaFilter3.reach,
                                   kLumaFilter4.reach};
constexpr int32_t kChromaReach[3] = {2 * kChromaFilter1.reach, 2 * kChromaFilter2.reach,
                                     2 * kChromaFilter3.reach};
constexpr int32_t kSpikeReach = 3;
constexpr int32_t kMaxLumaPasses = 3;  // the engine's parameter block holds three step values

// Chroma passes 1 and 4 run filter 2, passes 2 and 5 filter 3, every other pass filter 1.
int32_t chromaFilterOf(int32_t pass) { return pass == 1 || pass == 4 ? 1 : pass == 2 || pass == 5 ? 2 : 0; }

// Arena blocks of one run, given back when the run ends.
class RunBlocks {
 public:
  explicit RunBlocks(qrv_istab4_Env* env) : heap_(&env->heap) {}
  RunBlocks(const RunBlocks&) = delete;
  RunBlocks& operator=(const RunBlocks&) = delete;
  ~RunBlocks() {
    for (int32_t i = count_; i-- > 0;) qrv_istab4_Heap2_free(heap_, blocks_[i]);
  }
  template <class T>
  T* take(int32_t elements) {
    void* p = qrv_istab4_Heap2_malloc(heap_, elements * static_cast<int32_t>(sizeof(T)));
    if (!p) failed_ = true;
    blocks_[count_++] = p;
    return static_cast<T*>(p);
  }
  bool failed() const { return failed_; }

 private:
  qrv_istab4_Heap2* heap_;
  void* blocks_[6] = {};
  int32_t count_ = 0;
  bool failed_ = false;
};

// Whether tiles of one stage may run side by side: no filter reaches past a neighbouring tile into
// the next one, which holds when every tile that has tiles on both sides is at least the reach wide
// and high.
bool tilesHoldReach(const int32_t* edges, int32_t count, int32_t reach) {
  for (int32_t i = 1; i + 1 < count; ++i)
    if (edges[i + 1] - edges[i] < reach) return false;
  return true;
}

// Stages that may be enqueued at once. Each task holds a scheduler event until its batch is
// completed, and up to three dependency links until the tasks that it waits for finish; the scheduler
// has a fixed number of both and, when they run out, waits for other work to give some back, which
// could never come from a caller that is still enqueuing.
int32_t stagesPerBatch(const GridShape& grid) {
  const int32_t tiles = grid.columns * grid.rows;
  return std::max(1, std::min<int32_t>(qrv_istab4_PEL_EVENTS, qrv_istab4_PEL_DEPENDENCIES / 3) / tiles);
}

struct Run {
  const GridShape& grid;
  qrv_istab4_Pel* pel;
  uint32_t* events;
  int32_t created = 0;
  int32_t previousStage = -1;  // event index of the previous stage's first tile
  int32_t stagesInBatch = 0;
  bool oneAtATime = false;
  KitStatus refusal = STATUS_OK;
  KitStatus completedBatches = STATUS_OK;

  // Enqueues one stage, tile by tile in row-major order, after completing the batch before it when
  // that is full; false once a task is refused.
  template <class Job>
  bool stage(const qrv_istab4_PelKernel& kernel, Job* jobs, const Job& base) {
    if (stagesInBatch == stagesPerBatch(grid)) {
      completedBatches |= complete();
      created = stagesInBatch = 0;
      previousStage = -1;
    }
    const int32_t nc = grid.columns, nr = grid.rows, first = created;
    for (int32_t r = 0; r < nr; ++r)
      for (int32_t c = 0; c < nc; ++c) {
        Job& job = jobs[r * nc + c];
        job = base;
        job.column = c;
        job.row = r;
        job.border = (oneAtATime || c == 0 || c == nc - 1 || r == 0 || r == nr - 1) ? 1u : 0u;
        uint32_t waits[3];
        int32_t count = 0;
        if (oneAtATime) {
          if (created > 0) waits[count++] = events[created - 1];
        } else {
          if (previousStage >= 0)
            waits[count++] = events[previousStage + std::min(r + 1, nr - 1) * nc + std::min(c + 1, nc - 1)];
          if (c > 0) waits[count++] = events[first + r * nc + c - 1];
          if (r > 0 && c < nc - 1) waits[count++] = events[first + (r - 1) * nc + c + 1];
        }
        refusal = qrv_istab4_Pel_enqueueTask(pel, &kernel, &job, count, waits, &events[created]);
        // A task not enqueued in time leaves its tile undone as surely as a refused one.
        if (timedOut(refusal)) refusal = STATUS_FAILED;
        if (failed(refusal)) return false;
        ++created;
      }
    previousStage = first;
    ++stagesInBatch;
    return true;
  }

  // Waits for every task created (again after a time-out: the tasks read the caller's stack), then
  // releases their events. The statuses of both, ORed.
  KitStatus complete() {
    KitStatus status = STATUS_OK;
    if (created > 0) {
      KitStatus s;
      while ((s = qrv_istab4_Pel_waitForEvents(pel, created, events)) == STATUS_TIMEOUT) {
      }
      status |= s;
    }
    for (int32_t i = 0; i < created; ++i) status |= qrv_istab4_Pel_releaseEvent(pel, events[i]);
    return status;
  }
};

struct Request {
  qrv_istab4_Pel* pel;
  qrv_istab4_Env* env;
  qrv_istab4_Image* image;
  const qrv_istab4_Image* map;
  int32_t spikeLevel;
  const int32_t* lumaSteps;
  int32_t lumaPasses;
  int32_t chromaPasses;
  const double* strengths;
};

KitStatus denoiseTiles(const GridShape& grid, int32_t lumaFilters, const Request& q) {
  if (!q.env || !q.image || !q.map) return STATUS_BAD_ARGUMENT;
  const int32_t lumaPasses = std::clamp(q.lumaPasses, 0, kMaxLumaPasses);
  const int32_t chromaPasses = std::max(q.chromaPasses, 0);
  const bool spike = q.spikeLevel != 0;
  if ((lumaPasses > 0 && !q.lumaSteps) || ((lumaPasses > 0 || chromaPasses > 0) && !q.strengths))
    return STATUS_BAD_ARGUMENT;
  const int32_t tiles = grid.columns * grid.rows;
  // The chroma pass count comes unchecked from an internal setting: one whose jobs could not be
  // counted could not be allocated either.
  if ((int64_t{lumaPasses} + chromaPasses + 1) * tiles > INT32_MAX) return STATUS_NO_MEMORY;
  const int32_t stages = lumaPasses + chromaPasses + (spike ? 1 : 0);

  RunBlocks blocks(q.env);
  auto* spikeJobs = blocks.take<qrv_istab4_DenoiseTileJob>(spike ? tiles : 0);
  auto* lumaJobs = blocks.take<qrv_istab4_DenoiseTileJob>(lumaPasses * tiles);
  auto* chromaJobs = blocks.take<qrv_istab4_DenoiseChromaTileJob>(chromaPasses * tiles);
  auto* events = blocks.take<uint32_t>(stages * tiles);
  auto* columnEdges = blocks.take<int32_t>(grid.columns + 1);
  auto* rowEdges = blocks.take<int32_t>(grid.rows + 1);
  if (blocks.failed()) return STATUS_NO_MEMORY;

  tileEdges(columnEdges, grid.columns, q.image->width, grid.outer);
  tileEdges(rowEdges, grid.rows, q.image->height, grid.outer);
  const qrv_istab4_DenoiseTileShared shared{q.image, q.map, columnEdges, rowEdges};

  auto lumaFilterOf = [&](int32_t pass) {
    return q.lumaSteps[pass] >= 1 && q.lumaSteps[pass] <= lumaFilters ? q.lumaSteps[pass] - 1 : -1;
  };
  int32_t reach = spike ? kSpikeReach : 0;
  for (int32_t p = 0; p < lumaPasses; ++p)
    if (lumaFilterOf(p) >= 0) reach = std::max(reach, kLumaReach[lumaFilterOf(p)]);
  for (int32_t p = 0; p < chromaPasses; ++p) reach = std::max(reach, kChromaReach[chromaFilterOf(p)]);

  Run run{grid, q.pel, events};
  run.oneAtATime =
      !tilesHoldReach(columnEdges, grid.columns, reach) || !tilesHoldReach(rowEdges, grid.rows, reach);
  const int32_t lumaStrength = lumaPasses > 0 || chromaPasses > 0 ? strengthByte(q.strengths[0]) : 0;
  bool going =
      !spike || run.stage(kSpikeTile, spikeJobs, qrv_istab4_DenoiseTileJob{0, 0, q.spikeLevel, 0, &shared});
  for (int32_t p = 0; going && p < lumaPasses; ++p)
    if (lumaFilterOf(p) >= 0)
      going = run.stage(kLumaStep[lumaFilterOf(p)], lumaJobs + p * tiles,
                        qrv_istab4_DenoiseTileJob{0, 0, lumaStrength, 0, &shared});
  for (int32_t p = 0; going && p < chromaPasses; ++p)
    going = run.stage(
        kChromaStep[chromaFilterOf(p)], chromaJobs + p * tiles,
        qrv_istab4_DenoiseChromaTileJob{0, 0, 0, static_cast<uint32_t>(strengthByte(q.strengths[1])),
                                        static_cast<uint32_t>(strengthByte(q.strengths[2])), &shared});
  // Both grids report what the waits and releases report: a task that the scheduler could not see
  // through is no success.
  const KitStatus completion = run.completedBatches | run.complete();
  return run.refusal | completion;
}

}  // namespace
}  // namespace praxon

using praxon::KitStatus;

extern "C" {

KitStatus qrv_istab4_ImageStab4Denoiser_denoiseInplace(qrv_istab4_Pel* pel, qrv_istab4_Env* env,
                                                       qrv_istab4_Image* image, const qrv_istab4_Image* map,
                                                       int32_t spikeLevel, const int32_t* lumaSteps,
                                                       int32_t lumaPasses, int32_t chromaPasses,
                                                       const double* strengths) {
  return praxon::denoiseTiles(
      praxon::kWideGrid, 4,
      {pel, env, image, map, spikeLevel, lumaSteps, lumaPasses, chromaPasses, strengths});
}

KitStatus qrv_istab4_ImageStab4Denoiser_denoiseInplace_nw(qrv_istab4_Pel* pel, qrv_istab4_Env* env,
                                                          qrv_istab4_Image* image,
                                                          const qrv_istab4_Image* map, int32_t spikeLevel,
                                                          const int32_t* lumaSteps, int32_t lumaPasses,
                                                          int32_t chromaPasses, const double* strengths) {
  return praxon::denoiseTiles(
      praxon::kNarrowGrid, 3,
      {pel, env, image, map, spikeLevel, lumaSteps, lumaPasses, chromaPasses, strengths});
}

}  // extern "C"
