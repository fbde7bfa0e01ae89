#pragma once
// The instance behind the programming interface: it sits at the front of the caller's work buffer,
// with the arena over the rest, and holds the engine, its parameter block, the interface's settings,
// the frame descriptors of a request and the two thread pools.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"
#include "kit/runtime/env.h"
#include "kit/runtime/executor.h"
#include "kit/runtime/pel.h"
#include "multiframe/engine/image_stab4.h"
#include "praxon/quorvi_image_stabilizer4.h"

extern "C" {

enum : int32_t {
  qrv_istab4_ImageStabilizer4_MAX_IMAGES = 10,
};

// Bits of the instance's state.
enum qrv_istab4_ImageStabilizer4State : uint32_t {
  qrv_istab4_ImageStabilizer4_INIT = 1,
  qrv_istab4_ImageStabilizer4_STARTED = 2,
  qrv_istab4_ImageStabilizer4_HAS_IMAGE = 4,
  qrv_istab4_ImageStabilizer4_DONE = 8,
};

// What the setters store; start moves it into the engine's parameter block.
struct qrv_istab4_ImageStabilizer4Settings {
  int32_t autoScaling;  // 0 or 1
  int32_t autoSorting;  // 0 or 1
  double objBlurCorrectionLevel_internal;
  double lumaNoiseReductionLevel_internal;
  double chromaNoiseReductionLevel_internal;
  int32_t lumaNoiseReductionTimes;
  int32_t chromaNoiseReductionTimes;
  int32_t removeSpikeNoiseLevel;
  int32_t saturationLevel;  // 1024 = unchanged
  int32_t gain;             // percent; negative until set
  int32_t gamma;            // percent; negative until set
  int32_t sharpnessEnhanceLevel;
  double sharpnessEnhanceSigma[2];  // fine, coarse
  int32_t objBlurCorrectionLevel;   // 0 to 7, -1 = not set
  int32_t lumaNoiseReductionLevel;
  int32_t chromaNoiseReductionLevel;
};

struct qrv_istab4_ImageStabilizer4 {
  qrv_istab4_Env env;  // over the buffer behind the instance
  qrv_istab4_ImageStab4 engine;
  qrv_istab4_ImageStab4Params params;
  qrv_istab4_ImageStabilizer4Settings settings;
  qrv_istab4_Image inputs[qrv_istab4_ImageStabilizer4_MAX_IMAGES];
  qrv_istab4_Image output;
  int32_t numImages;
  int32_t width;
  int32_t height;
  int32_t format;  // -1 until set or chosen by start
  int32_t addedCount;
  int32_t mergeCount;
  qrv_istab4_ParallelExecutor executor;
  qrv_istab4_Pel pel;
  uint32_t state;
};

}  // extern "C"

namespace praxon {

// The instance of a cell, or NULL for a NULL or empty cell.
inline qrv_istab4_ImageStabilizer4* instanceOf(quorvi_ImageStabilizer4* cell) {
  return cell ? static_cast<qrv_istab4_ImageStabilizer4*>(*cell) : nullptr;
}

inline bool hasState(const qrv_istab4_ImageStabilizer4& s, uint32_t bits) { return (s.state & bits) == bits; }

// The settings as initialize leaves them: the parameter block's defaults, no levels.
void defaultSettings(const qrv_istab4_ImageStab4Params& defaults,
                     qrv_istab4_ImageStabilizer4Settings* settings);

// Writes the settings into a parameter block, through the level tables of start (extended = false)
// or of startEx, for a request that merges `mergeCount` frames.
void transferSettings(const qrv_istab4_ImageStabilizer4Settings& settings, int32_t mergeCount, bool extended,
                      qrv_istab4_ImageStab4Params* params);

}  // namespace praxon
