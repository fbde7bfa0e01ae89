// The engine object: construction, destruction, the work-memory estimate and the preparation of a
// burst (map size, difference limits, initial crop rectangle).

#include <cstring>

#include "common/saturate.h"
#include "kit/motion/kinetra.h"
#include "multiframe/engine/image_stab4.h"
#include "multiframe/engine/tracker_setup.h"
#include "multiframe/imagefunc/image_func.h"
#include "praxon/quorvi_image_stabilizer4.h"

namespace praxon {
namespace {

// The warps reach the pixels of a frame through signed Q15 positions of 32 bits, and the end of each
// row, one past its last pixel, is such a position too: a side of 65536 pixels would have no end. The
// resize that stretches the strength map back to the frame takes no side beyond 65535 either.
static_assert(int64_t{quorvi_ImageStabilizer4_MAX_SIDE} * 32768 <= INT32_MAX);

// A map size with its two low bits cleared: (w h / d / d) pixels in the frame's aspect.
void mapSize(int32_t width, int32_t height, double invDivisor, int32_t* mapWidth, int32_t* mapHeight) {
  // The product is taken in double from its first factor on, so frames whose pixel count exceeds
  // 32 bits do not overflow here. A 4000 x 3000 frame with divisor 8 asks for 187500 pixels.
  const double area = invDivisor * (invDivisor * width * height);
  int32_t w = 0, h = 0;
  qrv_istab4_ImageProc_getSizeArea(&w, &h, width, height, saturateCast<int32_t>(area));
  *mapWidth = w & ~3;
  *mapHeight = h & ~3;
}

template <class F>
void forEachImage(qrv_istab4_ImageStab4* e, F f) {
  // Construction and destruction both walk this set, so an image field added to the engine must be
  // added here too, or it is neither constructed nor released.
  for (qrv_istab4_Image& image : e->smallImages) f(&image);
  for (qrv_istab4_Image* image :
       {&e->mergeTarget, &e->outputView, &e->outputLumaView, &e->outputChromaView, &e->strengthMapFull,
        &e->strengthMap, &e->mapReference, &e->mapFrame, &e->warpedSmall, &e->weightSums, &e->diffMap})
    f(image);
}

// One side of the initial crop: the centred 1/zoom of `side`, both edges even.
void cropSide(int32_t side, double zoom, int32_t* first, int32_t* end) {
  // The start is rounded up to even and the end down, so the crop holds whole 2 x 2 chroma blocks.
  // A side of 1000 at zoom 1.6 keeps 625 with an offset of 187.5, and the crop runs from 188 to
  // 812. A zoom below 1 makes the offset negative, and the clamps then give the whole side.
  const int32_t kept = saturateCast<int32_t>(side / zoom);
  const double offset = (side - kept) * 0.5;
  const int32_t lead = saturateCast<int32_t>(offset);
  *first = ((lead > 0 ? lead : 0) + 1) & ~1;
  const int32_t trail = saturateCast<int32_t>(side - offset);
  *end = (trail < side ? trail : side) & ~1;
}

}  // namespace

bool frameSizeGivesResult(const qrv_istab4_ImageStab4Params& params, int32_t width, int32_t height) {
  if (width < 1 || height < 1 || params.mapDivisor < 1) return false;
  if (width > quorvi_ImageStabilizer4_MAX_SIDE || height > quorvi_ImageStabilizer4_MAX_SIDE) return false;
  int32_t mapWidth = 0, mapHeight = 0;
  mapSize(width, height, 1.0 / params.mapDivisor, &mapWidth, &mapHeight);
  // Clearing the two low bits turns a map side below 4 into 0, so a long, thin frame can fail here
  // although its area is large enough.
  if (mapWidth < 1 || mapHeight < 1) return false;
  // With sorting on, intake scores every quarter-size copy.
  if (params.autoSorting && !blurScoreTakes(quarterSide(width), quarterSide(height))) return false;
  return trackerFollows(params, width, height);
}

}  // namespace praxon

using namespace praxon;

extern "C" {

int32_t qrv_istab4_ImageStab4_getBufferSize(int32_t width, int32_t height, int32_t frameCount, int32_t format,
                                            const qrv_istab4_ImageStab4Params* params) {
  qrv_istab4_ImageStab4Params defaults;
  if (!params) {
    qrv_istab4_ImageStab4Params_setDefault(&defaults);
    params = &defaults;
  }
  const int32_t d = params->mapDivisor;
  if (width < 1 || height < 1 || frameCount < 0 || d < 1) return 0;
  const int64_t pixels = int64_t{width} * height;
  // This bound also keeps the cast of the map area below in range.
  if (pixels > INT32_MAX) return 0;
  int32_t a = 0, b = 0;
  if (qrv_istab4_ImageProc_getSizeArea(&a, &b, width, height, static_cast<int32_t>(pixels / d / d)) !=
      STATUS_OK)
    return 0;
  a &= ~1;
  b &= ~1;
  const int64_t frame = qrv_istab4_Image_getSize(width, height, format, 0);
  // A quarter-size copy has a sixteenth of the frame's pixels, hence the shift by 4 for each
  // frame.
  const int64_t stages =
      frameCount * (frame >> 4) + 2 * ((pixels >> 4) + 1024) + 4 * int64_t{a} * b + 3 * int64_t{width} * b;
  // The lower bound of the estimate: 4000 x 3000 gives 4000 * 3640 = 14560000, so with the fixed
  // 4194304 the result is at least 18754304.
  const int64_t floor = int64_t{width} * (int64_t{height} + 640);
  const int64_t total = (stages > floor ? stages : floor) + 4194304;
  return total > INT32_MAX ? 0 : static_cast<int32_t>(total);
}

KitStatus qrv_istab4_construct_ImageStab4(qrv_istab4_ImageStab4* engine, qrv_istab4_Env* env) {
  if (!engine) return STATUS_BAD_ARGUMENT;
  // Must come first: it wipes the whole object, including an executor or `pel` stored earlier.
  std::memset(static_cast<void*>(engine), 0, sizeof *engine);
  engine->env = env;
  qrv_istab4_construct_ImageProc(&engine->imageProcContext, env);
  qrv_istab4_construct_Kinetra(&engine->kinetra, env);
  forEachImage(engine, [env](qrv_istab4_Image* image) { qrv_istab4_construct_Image(image, env); });
  for (int32_t& limit : engine->diffLimits) limit = 32767;
  qrv_istab4_ImageStab4Params_setDefault(&engine->params);
  return STATUS_OK;
}

KitStatus qrv_istab4_destruct_ImageStab4(qrv_istab4_ImageStab4* engine) {
  if (!engine) return STATUS_BAD_ARGUMENT;
  qrv_istab4_destruct_ImageProc(&engine->imageProcContext);
  qrv_istab4_destruct_Kinetra(&engine->kinetra);
  forEachImage(engine, releaseImage);
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageStab4_setParallelExecutor(qrv_istab4_ImageStab4* engine,
                                                    qrv_istab4_ParallelExecutor* executor) {
  if (!engine) return STATUS_BAD_ARGUMENT;
  // Only stored here. The image-processing context receives it in init, so a change after init
  // does not reach that context.
  engine->executor = executor;
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageStab4_clean(qrv_istab4_ImageStab4* engine) {
  if (!engine) return STATUS_BAD_ARGUMENT;
  qrv_istab4_ImageStab4& e = *engine;
  std::memset(e.excluded, 0, sizeof e.excluded);
  std::memset(e.trackStatus, 0, sizeof e.trackStatus);
  std::memset(e.merged, 0, sizeof e.merged);
  std::memset(e.blurScores, 0, sizeof e.blurScores);
  e.addedCount = e.mergedCount = e.visitedCount = e.allAdded = 0;
  // Forgets the caller's output, so setOutput has to follow init, which runs this function.
  e.output = e.currentOutput = nullptr;
  const double zoom = e.params.zoomRatio;
  if (zoom > 1.0) e.params.autoScaling = 1;
  cropSide(e.width, zoom, &e.cropLeft, &e.cropRight);
  cropSide(e.height, zoom, &e.cropTop, &e.cropBottom);
  for (qrv_istab4_Mvec8Real& m : e.motions) qrv_istab4_Mvec8Real_setIdentity(&m);
  for (qrv_istab4_Image* view : {&e.warpedSmall, &e.mergeTarget, &e.outputLumaView, &e.outputChromaView})
    releaseImage(view);
  releaseImage(&e.outputView);
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageStab4_init(qrv_istab4_ImageStab4* engine, int32_t width, int32_t height,
                                     int32_t frameCount, const qrv_istab4_ImageStab4Params* params) {
  if (!engine) return STATUS_BAD_ARGUMENT;
  // As unsigned, a negative count becomes huge and fails the same comparison; 0 and 32 pass.
  if (static_cast<uint32_t>(frameCount) > qrv_istab4_ImageStab4_MAX_FRAMES) return STATUS_BAD_ARGUMENT;
  qrv_istab4_ImageStab4& e = *engine;
  // The size is stored before the cleaning, which computes the crop rectangle from it.
  e.width = width;
  e.height = height;
  e.frameCount = frameCount;
  qrv_istab4_ImageStab4_clean(engine);
  e.imageProc = &e.imageProcContext;
  qrv_istab4_ImageProc_setParallelExecutor(e.imageProc, e.executor);
  if (params) e.params = *params;
  if (e.params.mapDivisor < 1) return STATUS_BAD_ARGUMENT;
  e.invMapDivisor = 1.0 / e.params.mapDivisor;
  mapSize(width, height, e.invMapDivisor, &e.mapWidth, &e.mapHeight);
  PRAXON_TRY(qrv_istab4_Image_init(&e.diffMap, e.mapWidth, e.mapHeight, nullptr, FORMAT_UINT8));
  // Sums need 16 bits: the reference counts 128 and each further frame at most 128, so 32 frames
  // reach 4096.
  PRAXON_TRY(qrv_istab4_Image_init(&e.weightSums, e.mapWidth, e.mapHeight, nullptr, FORMAT_UINT16));
  const bool second = e.params.diffLimitSet != 0;
  // Weights in the order red, red with green, blue. In the form that reads them, a blue difference
  // of 200 counts (16383 * 200) >> 15 = 99 with the first set and 24 with the second.
  e.diffLimits[0] = second ? 32767 : 16383;
  e.diffLimits[1] = second ? 29490 : 32767;
  e.diffLimits[2] = second ? 4095 : 16383;
  return STATUS_OK;
}

}  // extern "C"
