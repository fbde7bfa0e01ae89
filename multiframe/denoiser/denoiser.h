#pragma once
// The multi-frame engine's denoiser: the tiled in-place denoiser of a merged 4:2:0 semiplanar frame
// (spike removal, luma passes, chroma passes over a grid of tiles on the kernel scheduler), its tile
// steps and kernels, and the whole-image luma, chroma and spike operations that read one image and
// write another, one row per work item.
//
// Every step is guided by a strength map, one byte per luma pixel read through its plane 0 and pitch 0;
// a chroma pixel (p, r) takes the map byte and the luma sample at luma (2p, 2r). Strengths are bytes
// (0 to 255); doubles handed in are truncated toward zero into that range (NaN gives 0).

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"
#include "kit/runtime/env.h"
#include "kit/runtime/pel.h"

extern "C" {

// What every tile job of one run points at; it lives on the caller's stack for the run.
struct qrv_istab4_DenoiseTileShared {
  qrv_istab4_Image* image;  // denoised in place: plane 0 luma, plane 1 the interleaved chroma
  const qrv_istab4_Image* map;
  const int32_t* columnEdges;  // tile column c covers luma columns columnEdges[c] .. columnEdges[c + 1] - 1
  const int32_t* rowEdges;
};

// One tile of the spike stage or of a luma pass.
struct qrv_istab4_DenoiseTileJob {
  int32_t column;
  int32_t row;
  int32_t param;    // spike stage: the spike level; luma passes: the luma strength (0 to 255)
  uint32_t border;  // 1: coordinates limited to the frame, one pixel at a time
  const qrv_istab4_DenoiseTileShared* shared;
};

// One tile of a chroma pass.
struct qrv_istab4_DenoiseChromaTileJob {
  int32_t column;
  int32_t row;
  uint32_t border;
  uint32_t param1;  // strength of the first byte of each pair (0 to 255)
  uint32_t param2;  // strength of the second byte
  const qrv_istab4_DenoiseTileShared* shared;
};

struct qrv_istab4_RemoveSpikeArgs {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  const qrv_istab4_Image* map;
  uint8_t level;
};

struct qrv_istab4_DenoiseYArgs {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  const qrv_istab4_Image* map;
  uint32_t param;  // strength in eighths, 0 to 255
};

struct qrv_istab4_DenoiseUVArgs {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  const qrv_istab4_Image* luma;  // one byte per chroma pixel
  const qrv_istab4_Image* map;
  uint32_t param1;  // strengths in eighths, 0 to 255
  uint32_t param2;
};

static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_DenoiseTileJob) == 20, "five words on the target");
static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_DenoiseChromaTileJob) == 24, "six words on the target");
static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_RemoveSpikeArgs) == 16, "four words on the target");
static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_DenoiseYArgs) == 16, "four words on the target");
static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_DenoiseUVArgs) == 24, "six words on the target");

// ---- The tiled denoiser ------------------------------------------------------------------------------

// Denoises `image` in place over a grid of 8 x 16 tiles: a spike stage when spikeLevel is not 0, then
// lumaPasses luma passes (at most three; lumaSteps[p] picks the filter 1 to 4, any other value skips
// the pass), then chromaPasses chroma passes (filters 1, 2, 3, 1, 2, 3, 1, ...). strengths holds the
// luma strength and the strengths of the first and second chroma byte. The result is that of running
// the stages one after another, each over its tiles in row-major order. The grid covers the whole
// frame; frames too small for the tiles to run side by side run one tile at a time, every tile with
// coordinates limited to the frame. STATUS_NO_MEMORY before anything is changed when the arena cannot
// hold the jobs, events and edges; a refused task ends the creation of tasks, and the run waits for
// those created and returns the refusal. The statuses of the waits and of the releases of the tasks'
// events are ORed into the result.
praxon::KitStatus qrv_istab4_ImageStab4Denoiser_denoiseInplace(qrv_istab4_Pel* pel, qrv_istab4_Env* env,
                                                               qrv_istab4_Image* image,
                                                               const qrv_istab4_Image* map,
                                                               int32_t spikeLevel, const int32_t* lumaSteps,
                                                               int32_t lumaPasses, int32_t chromaPasses,
                                                               const double* strengths);
// The same over 6 x 10 tiles with narrower outer tiles and luma filters 1 to 3 only.
praxon::KitStatus qrv_istab4_ImageStab4Denoiser_denoiseInplace_nw(
    qrv_istab4_Pel* pel, qrv_istab4_Env* env, qrv_istab4_Image* image, const qrv_istab4_Image* map,
    int32_t spikeLevel, const int32_t* lumaSteps, int32_t lumaPasses, int32_t chromaPasses,
    const double* strengths);

// Tile steps: each processes its job's tile in place and returns 0.
praxon::KitStatus qrv_istab4_ImageStab4Denoiser_lumaTileStep1(const qrv_istab4_DenoiseTileJob* job);
praxon::KitStatus qrv_istab4_ImageStab4Denoiser_lumaTileStep2(const qrv_istab4_DenoiseTileJob* job);
praxon::KitStatus qrv_istab4_ImageStab4Denoiser_lumaTileStep3(const qrv_istab4_DenoiseTileJob* job);
praxon::KitStatus qrv_istab4_ImageStab4Denoiser_lumaTileStep4(const qrv_istab4_DenoiseTileJob* job);
praxon::KitStatus qrv_istab4_ImageStab4Denoiser_chromaTileStep1(const qrv_istab4_DenoiseChromaTileJob* job);
praxon::KitStatus qrv_istab4_ImageStab4Denoiser_chromaTileStep2(const qrv_istab4_DenoiseChromaTileJob* job);
praxon::KitStatus qrv_istab4_ImageStab4Denoiser_chromaTileStep3(const qrv_istab4_DenoiseChromaTileJob* job);

// ---- Whole-image operations -------------------------------------------------------------------------

// dst = src with its dark spikes pulled toward their neighbourhood (luma only); level truncated to an
// unsigned integer of which the low 8 bits count. src and dst must differ. The status of the run.
praxon::KitStatus qrv_istab4_ImageStab4Denoiser_removeSpikePEL(qrv_istab4_Pel* pel, qrv_istab4_Image* dst,
                                                               const qrv_istab4_Image* src,
                                                               const qrv_istab4_Image* map, double level);
// Rows k H / n to (k H + H) / n - 1 of dst; 0.
praxon::KitStatus qrv_istab4_ImageStab4Denoiser_removeSpikeBody(const qrv_istab4_RemoveSpikeArgs* args,
                                                                int32_t k, int32_t n);

// dst luma = src luma denoised with the strength 8 x strength (0 to 255), one row per work item. src and
// dst must differ and share their luma pitch. The status of the run.
praxon::KitStatus qrv_istab4_ImageStab4Denoiser_denoiseYPEL(qrv_istab4_Pel* pel, qrv_istab4_Image* dst,
                                                            const qrv_istab4_Image* src,
                                                            const qrv_istab4_Image* map, double strength);
praxon::KitStatus qrv_istab4_ImageStab4Denoiser_denoiseYBody(const qrv_istab4_DenoiseYArgs* args, int32_t y);

// dst chroma = src chroma denoised with the strengths 8 x strength1 and 8 x strength2, guided by `luma`
// at chroma resolution, one chroma row per work item (as many as `luma` has rows). The status of the run.
praxon::KitStatus qrv_istab4_ImageStab4Denoiser_denoiseUVPEL(qrv_istab4_Pel* pel, qrv_istab4_Image* dst,
                                                             const qrv_istab4_Image* src,
                                                             const qrv_istab4_Image* luma,
                                                             const qrv_istab4_Image* map, double strength1,
                                                             double strength2);
praxon::KitStatus qrv_istab4_ImageStab4Denoiser_denoiseUVBody(const qrv_istab4_DenoiseUVArgs* args,
                                                              int32_t k);

// ---- Kernels (the arguments above; every work item runs the body on it) -----------------------------

#define PRAXON_DENOISER_KERNEL(name)                                                                         \
  praxon::KitStatus name(const qrv_istab4_PelContext* context, void* argument, int32_t* cursor, int32_t end, \
                         uint32_t cpuMask, int32_t* pinned)
PRAXON_DENOISER_KERNEL(qrv_istab4_ImageStab4Denoiser_denoiseUVKernel);
PRAXON_DENOISER_KERNEL(qrv_istab4_ImageStab4Denoiser_denoiseYKernel);
PRAXON_DENOISER_KERNEL(qrv_istab4_ImageStab4Denoiser_removeSpikeKernel);
PRAXON_DENOISER_KERNEL(qrv_istab4_ImageStab4Denoiser_removeSpikeTileKernel);
PRAXON_DENOISER_KERNEL(qrv_istab4_ImageStab4Denoiser_lumaTileStep1Kernel);
PRAXON_DENOISER_KERNEL(qrv_istab4_ImageStab4Denoiser_lumaTileStep2Kernel);
PRAXON_DENOISER_KERNEL(qrv_istab4_ImageStab4Denoiser_lumaTileStep3Kernel);
PRAXON_DENOISER_KERNEL(qrv_istab4_ImageStab4Denoiser_lumaTileStep4Kernel);
PRAXON_DENOISER_KERNEL(qrv_istab4_ImageStab4Denoiser_chromaTileStep3Kernel);
PRAXON_DENOISER_KERNEL(qrv_istab4_ImageStab4Denoiser_chromaTileStep2Kernel);
PRAXON_DENOISER_KERNEL(qrv_istab4_ImageStab4Denoiser_chromaTileStep1Kernel);
#undef PRAXON_DENOISER_KERNEL

}  // extern "C"

namespace praxon {

// The spike step of one tile, in place; item and context are not used. 0.
KitStatus _remove_spike_kernel_func(const qrv_istab4_DenoiseTileJob* job, int32_t item, const void* context);

}  // namespace praxon
