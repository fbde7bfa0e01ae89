// The defaults of the engine's parameter block.

#include "multiframe/engine/image_stab4.h"

namespace {

// With these values noise reduction leaves the chroma as it is, because saturation 1024 is a
// factor of one and the curve mode is off. The strength map runs from 64 where only the reference
// contributed down to 32, and the sharpening gain from 64 up to 128.
constexpr qrv_istab4_ImageStab4Params kDefaults = {
    .diffLimitSet = 0,
    .saturation = 1024,
    .objBlurStrength = 1.6,
    .chromaCurveMode = 0,
    .lumaStrength = 6.0,
    .chromaStrength = 14.0,
    .strengthMapBase = 2.0,
    .lumaPasses = 2,
    .lumaSteps = {3, 2, 1},
    .chromaPasses = 3,
    .sharpness = 700,
    .spikeLevel = 8,
    .sharpSigmaFine = 0.3,
    .sharpSigmaCoarse = 1.2,
    .sharpMapFloor = 0.5,
    .gammaGain = -3.9,
    .gammaExponent = -1.3,
    .gammaOffset = -0.0,
    .autoSorting = 1,
    .blurSigma = 0.7,
    .mergeMode = 0,
    .autoScaling = 1,
    .scalingSeparate = 0,
    .trackerAreaShift = 2,
    .mapDivisor = 8,
    .coveragePercent = 95,
    .zoomRatio = 1.0,
};

}  // namespace

// Overwrites the whole block, so a caller's own settings go in after this call.
extern "C" praxon::KitStatus qrv_istab4_ImageStab4Params_setDefault(qrv_istab4_ImageStab4Params* params) {
  if (!params) return praxon::STATUS_FAILED;
  *params = kDefaults;
  return praxon::STATUS_OK;
}
