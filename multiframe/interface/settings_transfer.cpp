// How the interface's settings become the engine's parameters: the direct values first, then the
// tone curve, then the coarse levels 0 to 7 through compiled-in tables, which override the matching
// direct values.

#include "common/saturate.h"
#include "multiframe/interface/image_stabilizer4.h"

namespace praxon {
namespace {

struct LevelRow {
  double objectBlur;
  double luma;    // start
  double lumaEx;  // startEx
  double chroma;
  double chromaEx;
  int32_t lumaPasses;
  int32_t lumaStep;
  int32_t chromaPasses;
};

constexpr LevelRow kLevels[8] = {
    {0.0, 0.0, 0.0, 0.0, 0.0, 0, 0, 0}, {0.5, 1.0, 0.5, 1.0, 1.0, 2, 3, 3},
    {0.8, 1.3, 1.0, 1.5, 2.0, 2, 3, 3}, {1.2, 1.5, 1.5, 2.0, 3.5, 2, 3, 3},
    {1.5, 1.8, 2.5, 2.5, 4.5, 2, 3, 3}, {2.0, 2.0, 3.5, 3.0, 7.5, 2, 3, 3},
    {3.0, 2.2, 5.0, 3.5, 8.0, 2, 3, 3}, {5.0, 2.5, 8.0, 4.5, 10.0, 2, 3, 3},
};

// Strengths of the tables are a quarter of the engine's.
constexpr double kLevelStrengthScale = 4.0;

// The merge's object blur without a level: the engine's own default is not used by requests.
constexpr double kRequestObjectBlur = 1.2;

// The tone curve's gain, exponent and offset from the percent settings; a gain that stays at or
// below 0 leaves the curve off. A gamma never set counts as 100 once a gain is set, so that a gain
// alone brightens without the default exponent's inversion.
void transferToneCurve(const qrv_istab4_ImageStabilizer4Settings& s, qrv_istab4_ImageStab4Params& p) {
  const int32_t gamma = s.gamma < 0 && s.gain >= 0 ? 100 : s.gamma;
  if (s.gain != 0) {
    p.gammaGain = s.gain / 100.0;
    p.gammaExponent = gamma / 100.0;
    p.gammaOffset = 0.0;
    if (s.gain == 100 && gamma == 100) p.gammaGain = p.gammaExponent = -1.0;
  } else if (gamma != 0) {
    p.gammaGain = 0.0;
    p.gammaExponent = gamma / 100.0;
    p.gammaOffset = 0.0;
  }
}

void transferLevels(const qrv_istab4_ImageStabilizer4Settings& s, qrv_istab4_ImageStab4Params& p,
                    bool extended) {
  if (s.objBlurCorrectionLevel >= 0) p.objBlurStrength = kLevels[s.objBlurCorrectionLevel].objectBlur;
  if (s.lumaNoiseReductionLevel >= 0) {
    const LevelRow& row = kLevels[s.lumaNoiseReductionLevel];
    p.lumaStrength = kLevelStrengthScale * (extended ? row.lumaEx : row.luma);
    p.lumaPasses = row.lumaPasses;
    for (int32_t& step : p.lumaSteps) step = row.lumaStep;
  }
  if (s.chromaNoiseReductionLevel >= 0) {
    const LevelRow& row = kLevels[s.chromaNoiseReductionLevel];
    p.chromaStrength = kLevelStrengthScale * (extended ? row.chromaEx : row.chroma);
    p.chromaPasses = row.chromaPasses;
  }
}

}  // namespace

void defaultSettings(const qrv_istab4_ImageStab4Params& d, qrv_istab4_ImageStabilizer4Settings* s) {
  s->autoScaling = d.autoScaling;
  s->autoSorting = d.autoSorting;
  s->objBlurCorrectionLevel_internal = d.objBlurStrength;
  s->lumaNoiseReductionLevel_internal = d.lumaStrength;
  s->chromaNoiseReductionLevel_internal = d.chromaStrength;
  s->lumaNoiseReductionTimes = d.lumaPasses;
  s->chromaNoiseReductionTimes = d.chromaPasses;
  s->removeSpikeNoiseLevel = d.spikeLevel;
  s->saturationLevel = d.saturation;
  s->gain = saturateCast<int32_t>(d.gammaGain * 100);
  s->gamma = saturateCast<int32_t>(d.gammaExponent * 100);
  s->sharpnessEnhanceLevel = d.sharpness;
  s->sharpnessEnhanceSigma[0] = d.sharpSigmaFine;
  s->sharpnessEnhanceSigma[1] = d.sharpSigmaCoarse;
  s->objBlurCorrectionLevel = -1;
  s->lumaNoiseReductionLevel = -1;
  s->chromaNoiseReductionLevel = -1;
}

void transferSettings(const qrv_istab4_ImageStabilizer4Settings& s, int32_t mergeCount, bool extended,
                      qrv_istab4_ImageStab4Params* params) {
  qrv_istab4_ImageStab4Params& p = *params;
  p.autoScaling = s.autoScaling;
  p.autoSorting = s.autoSorting;
  p.objBlurStrength = kRequestObjectBlur;
  p.lumaStrength = s.lumaNoiseReductionLevel_internal;
  p.chromaStrength = s.chromaNoiseReductionLevel_internal;
  p.lumaPasses = s.lumaNoiseReductionTimes;
  p.chromaPasses = s.chromaNoiseReductionTimes;
  p.spikeLevel = s.removeSpikeNoiseLevel;
  p.saturation = s.saturationLevel;
  transferToneCurve(s, p);
  p.sharpness = s.sharpnessEnhanceLevel;
  p.sharpSigmaFine = s.sharpnessEnhanceSigma[0];
  p.sharpSigmaCoarse = s.sharpnessEnhanceSigma[1];
  if (mergeCount == 1) {
    p.strengthMapBase = 1.0;
    p.sharpMapFloor = 1.0;
  }
  transferLevels(s, p, extended);
}

}  // namespace praxon
