#pragma once
// The instance behind quorvi_NoiseReduction_*: its own copy of every parameter, the state flags, the
// engine, two image descriptors and the filter context, all inside the caller's work buffer.

#include <cstdint>

#include "denoiser/engine/denoise.h"
#include "denoiser/filters/image_proc.h"
#include "praxon/quorvi_noise_reduction.h"

extern "C" {

struct qrv_nr_NoiseReduction {
  uint32_t firstMarker;  // written last by initialize
  qrv_nr_Environment env;
  qrv_nr_DeNoise engine;
  qrv_nr_Image input;  // its format is the one set; start points it at the frame's geometry
  qrv_nr_Image work;   // the frame of the current call
  qrv_nr_ImageProc filters;
  uint32_t flags;
  int32_t unsharpThreshold;
  int32_t unsharpWeight;
  int32_t gamma;
  uint16_t gain;
  uint16_t saturation;
  uint8_t lumaLevel;
  uint8_t chromaLevel;
  uint8_t spike;
  uint8_t gammaLow;
  uint8_t gammaHigh;
  qrv_nr_Rect zoom;
  uintptr_t lastMarker;  // the handle cell's address, xor a fixed value
};

// Copies the settings into the engine, with the gain and saturation as Q15 factors.
praxon::KitStatus qrv_nr_NoiseReduction_reflectParams(qrv_nr_NoiseReduction* instance);

}  // extern "C"

namespace praxon::nr {

// value x 32768 / 100, rounded half to even.
int32_t percentToQ15(int32_t percent);

}  // namespace praxon::nr
