// The instance's life: version and sizing, initialize and finalize, the start of a request and the
// reset between bursts.

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "kit/runtime/syscall.h"
#include "multiframe/interface/frame_checks.h"
#include "multiframe/interface/image_stabilizer4.h"

namespace praxon {
namespace {

using Instance = qrv_istab4_ImageStabilizer4;

constexpr uint32_t kInit = qrv_istab4_ImageStabilizer4_INIT;
constexpr uint32_t kStarted = qrv_istab4_ImageStabilizer4_STARTED;
constexpr int32_t kDefaultMergeCount = 11;
// The pool holds at most this many threads and each of its queues this many tasks: the band count of
// every band operation of the engine.
constexpr int32_t kPoolThreads = 64;
constexpr int32_t kPoolQueue = 64;

// The instance's place in the buffer: the first address aligned for its members.
Instance* placeInstance(void* buffer, int32_t size, int32_t* arenaBytes) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
  const uintptr_t aligned = (start + alignof(Instance) - 1) & ~uintptr_t{alignof(Instance) - 1};
  const uint64_t front = (aligned - start) + sizeof(Instance);
  if (static_cast<uint64_t>(size) < front) return nullptr;
  *arenaBytes = static_cast<int32_t>(static_cast<uint64_t>(size) - front);
  return reinterpret_cast<Instance*>(aligned);
}

// Starts both pools with the request's threads: 0 or less lets each take one per processor.
KitStatus startPools(Instance& s, int32_t numThreads, uint32_t cpuMask) {
  qrv_istab4_ParallelExecutor& pool = s.executor;
  pool.numWorkers = numThreads > 0 ? numThreads : -1;
  pool.affinity = cpuMask != 0 ? 1 : 0;
  pool.cpuMask = cpuMask;
  KitStatus status = qrv_istab4_ParallelExecutor_init(&pool, kPoolThreads, kPoolQueue);
  qrv_istab4_ImageStab4_setParallelExecutor(&s.engine, &pool);
  s.pel.requested.participants = numThreads > 0 ? numThreads : 0;
  s.pel.requested.cpuMask = cpuMask;
  s.pel.requested.pinOneCpuEach = 1;
  status |= qrv_istab4_Pel_init(&s.pel);
  s.engine.pel = &s.pel;
  return status;
}

// Whether the scheduler takes the request's threads (for 0 or less, one per processor): its workers
// and the caller, who takes part, are at most 17.
bool schedulerTakes(Instance& s, int32_t numThreads) {
  const int32_t participants = numThreads > 0 ? numThreads : qrv_istab4_Syscall_getNumberOfProcessors(&s.env);
  const int32_t workers = participants - (s.pel.requested.callerParticipates ? 1 : 0);
  return workers <= qrv_istab4_PEL_MAX_WORKERS;
}

// Of steps that all had to run, the status of the first that failed: one code, not a blend of several.
KitStatus firstFailure(std::initializer_list<KitStatus> statuses) {
  for (const KitStatus s : statuses)
    if (failed(s)) return s;
  return STATUS_OK;
}

// The engine for a burst of the request, writing into the request's output.
KitStatus prepareEngine(Instance& s) {
  const KitStatus init = qrv_istab4_ImageStab4_init(&s.engine, s.width, s.height, s.numImages, &s.params);
  return firstFailure({init, qrv_istab4_ImageStab4_setOutput(&s.engine, &s.output)});
}

template <class Frame, class Describe>
KitStatus startRequest(quorvi_ImageStabilizer4* cell, Frame* output, int32_t numImages, int32_t numThreads,
                       uint32_t cpuMask, bool extended, Describe describe) {
  Instance* s = instanceOf(cell);
  if (!s || !output) return STATUS_BAD_ARGUMENT;
  if (!hasState(*s, kInit) || hasState(*s, kStarted)) return STATUS_BAD_STATE;
  if (numImages < 1 || numImages > qrv_istab4_ImageStabilizer4_MAX_IMAGES) return STATUS_BAD_ARGUMENT;
  if (!schedulerTakes(*s, numThreads)) return STATUS_BAD_ARGUMENT;
  const int32_t format = s->format < 0 ? qrv_istab4_Image_getImageFormat("YVU420_SEMIPLANAR") : s->format;
  PRAXON_TRY(checkFrame(*output, output->width, output->height, format));
  // The request's parameters, as the settings make them: frames from which the engine could make no
  // result with them are refused before anything changes.
  const int32_t mergeCount = numImages < s->mergeCount ? numImages : s->mergeCount;
  qrv_istab4_ImageStab4Params params = s->params;
  transferSettings(s->settings, mergeCount, extended, &params);
  if (!frameSizeGivesResult(params, output->width, output->height)) return STATUS_BAD_ARGUMENT;
  s->numImages = numImages;
  s->mergeCount = mergeCount;
  s->width = output->width;
  s->height = output->height;
  s->format = format;
  s->addedCount = 0;
  const KitStatus described = describe(&s->output, *output, *s);
  const KitStatus pools = startPools(*s, numThreads, cpuMask);
  s->params = params;
  const KitStatus engine = prepareEngine(*s);
  s->state |= kStarted;
  return firstFailure({described, pools, engine});
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

const char* quorvi_ImageStabilizer4_getVersion(void) { return "Quorvi Trivane Ver.4.0.0 KR-07 2015/09/17"; }

uint32_t quorvi_ImageStabilizer4_getBufferSize(int32_t width, int32_t height, int32_t numImages,
                                               const char* format) {
  const int32_t engine = qrv_istab4_ImageStab4_getBufferSize(
      width, height, numImages, qrv_istab4_Image_getImageFormat(format), nullptr);
  if (engine <= 0) return 0;
  const int64_t total = int64_t{engine} + qrv_istab4_IF_getImageSize(width, height, format);
  return total > INT32_MAX ? 0 : static_cast<uint32_t>(total);
}

KitStatus quorvi_ImageStabilizer4_initialize(quorvi_ImageStabilizer4* cell, void* buffer, int32_t size) {
  if (!cell || !buffer || size < 1) return STATUS_BAD_ARGUMENT;
  *cell = nullptr;
  int32_t arenaBytes = 0;
  Instance* s = placeInstance(buffer, size, &arenaBytes);
  if (!s) return STATUS_SYSTEM_ERROR;
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  KitStatus status = qrv_istab4_construct_Env(&s->env, s + 1, arenaBytes);
  status |= qrv_istab4_construct_ImageStab4(&s->engine, &s->env);
  status |= qrv_istab4_ImageStab4Params_setDefault(&s->params);
  defaultSettings(s->params, &s->settings);
  for (qrv_istab4_Image& input : s->inputs) status |= qrv_istab4_construct_Image(&input, &s->env);
  status |= qrv_istab4_construct_Image(&s->output, &s->env);
  status |= qrv_istab4_construct_ParallelExecutor(&s->executor, &s->env);
  status |= qrv_istab4_construct_Pel(&s->pel, &s->env);
  s->mergeCount = kDefaultMergeCount;
  s->format = -1;
  *cell = s;
  s->state = kInit;
  return status;
}

KitStatus quorvi_ImageStabilizer4_finalize(quorvi_ImageStabilizer4* cell) {
  Instance* s = instanceOf(cell);
  if (!s) return STATUS_BAD_ARGUMENT;
  if (!hasState(*s, kInit)) return STATUS_BAD_STATE;
  qrv_istab4_destruct_ImageStab4(&s->engine);
  qrv_istab4_destruct_Pel(&s->pel);
  qrv_istab4_destruct_ParallelExecutor(&s->executor);
  for (qrv_istab4_Image& input : s->inputs) qrv_istab4_Image_init(&input, 0, 0, nullptr, FORMAT_NONE);
  qrv_istab4_Image_init(&s->output, 0, 0, nullptr, FORMAT_NONE);
  if (qrv_istab4_destruct_Env(&s->env) != STATUS_OK) return STATUS_SYSTEM_ERROR;
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  *cell = nullptr;
  return STATUS_OK;
}

KitStatus quorvi_ImageStabilizer4_start(quorvi_ImageStabilizer4* cell, quorvi_ImageData* output,
                                        int32_t numImages, int32_t numThreads, uint32_t cpuMask) {
  return startRequest(cell, output, numImages, numThreads, cpuMask, false,
                      [](qrv_istab4_Image* image, const quorvi_ImageData& frame, const Instance& s) {
                        return qrv_istab4_IF_initImage(image, &frame, s.format);
                      });
}

KitStatus quorvi_ImageStabilizer4_startEx(quorvi_ImageStabilizer4* cell, quorvi_ImageDataEx* output,
                                          int32_t numImages, int32_t numThreads, uint32_t cpuMask) {
  return startRequest(cell, output, numImages, numThreads, cpuMask, true,
                      [](qrv_istab4_Image* image, const quorvi_ImageDataEx& frame, const Instance& s) {
                        return qrv_istab4_IF_initImageEx(image, &frame, s.format);
                      });
}

KitStatus quorvi_ImageStabilizer4_reset(quorvi_ImageStabilizer4* cell) {
  Instance* s = instanceOf(cell);
  if (!s) return STATUS_BAD_ARGUMENT;
  if (!hasState(*s, kStarted)) return STATUS_BAD_STATE;
  s->addedCount = 0;
  const KitStatus destructed = qrv_istab4_destruct_ImageStab4(&s->engine);
  const KitStatus constructed = qrv_istab4_construct_ImageStab4(&s->engine, &s->env);
  const KitStatus pool = qrv_istab4_ImageStab4_setParallelExecutor(&s->engine, &s->executor);
  s->engine.pel = &s->pel;
  const KitStatus engine = prepareEngine(*s);
  s->state = kInit | kStarted;
  return firstFailure({destructed, constructed, pool, engine});
}

}  // extern "C"
