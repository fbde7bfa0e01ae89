// The interface's setters and getters. Every one checks the cell (and the result pointer) first, then
// the state: setters between initialize and start, getters after initialize; a setter then checks its
// range, unsigned, so that every negative value is out of range.

#include <cstring>

#include "multiframe/interface/image_stabilizer4.h"

namespace praxon {
namespace {

using Instance = qrv_istab4_ImageStabilizer4;
using Settings = qrv_istab4_ImageStabilizer4Settings;

// The two bits are tested on their own, so an instance can be both initialised and started.
// Setters need the first without the second; most getters need just the first.
constexpr uint32_t kInit = qrv_istab4_ImageStabilizer4_INIT;
constexpr uint32_t kStarted = qrv_istab4_ImageStabilizer4_STARTED;

// Runs store(instance) on an instance that takes settings.
template <class Store>
KitStatus set(quorvi_ImageStabilizer4* cell, Store store) {
  // instanceOf can yield null, so this test has to come before hasState, which takes the instance
  // by reference.
  Instance* s = instanceOf(cell);
  if (!s) return STATUS_BAD_ARGUMENT;
  // A started instance is refused even though it is still initialised, so a store never changes
  // settings once start has been recorded. The store's own checks come after this one: a bad value
  // on a started instance gives STATUS_BAD_STATE, not STATUS_BAD_ARGUMENT.
  if (!hasState(*s, kInit) || hasState(*s, kStarted)) return STATUS_BAD_STATE;
  return store(*s);
}

// Stores a value from 0 to highest, both ends included. T comes from the field pointer, so one
// template serves whatever type the field has. A refused value leaves the field as it was.
template <class T>
KitStatus setInRange(quorvi_ImageStabilizer4* cell, T Settings::*field, int32_t value, uint32_t highest) {
  return set(cell, [&](Instance& s) {
    // The cast folds both bounds into one comparison: -1 becomes 4294967295, which is above every
    // limit used here. It also means that no caller can put back the -1 with which defaultSettings
    // marks a coarse level as not chosen.
    if (static_cast<uint32_t>(value) > highest) return STATUS_BAD_ARGUMENT;
    s.settings.*field = value;
    return STATUS_OK;
  });
}

// Stores the value with no range check. T is deduced from both the field and the value, so the two
// types must match exactly; an int passed for a double field does not compile.
template <class T>
KitStatus setAny(quorvi_ImageStabilizer4* cell, T Settings::*field, T value) {
  return set(cell, [&](Instance& s) {
    s.settings.*field = value;
    return STATUS_OK;
  });
}

// Runs read(instance) on an initialised instance when every result pointer is given.
template <class Read>
KitStatus get(quorvi_ImageStabilizer4* cell, bool pointersGiven, Read read) {
  Instance* s = instanceOf(cell);
  // The caller works out pointersGiven before the call, and read, which writes through those
  // pointers, runs only after both checks. On an error the caller's variables are therefore
  // untouched.
  if (!s || !pointersGiven) return STATUS_BAD_ARGUMENT;
  // kStarted is not looked at, so settings can be read back before and after start.
  if (!hasState(*s, kInit)) return STATUS_BAD_STATE;
  read(*s);
  return STATUS_OK;
}

// Reads the interface's stored setting, not the engine parameter that transferSettings derives
// from it. The lambda may capture by reference because get runs it before returning.
template <class T>
KitStatus getField(quorvi_ImageStabilizer4* cell, T Settings::*field, T* out) {
  return get(cell, out != nullptr, [&](const Instance& s) { *out = s.settings.*field; });
}

// The names setImageFormat takes: the packed and semiplanar YUV 4:2:x formats and the 8-bit, unpacked
// 10-bit, 12-bit and 16-bit Bayer formats.
bool acceptedFormat(int32_t code) {
  // Both ends count as inside. The test relies on the numeric order of the format codes: a new
  // code placed inside one of these ranges is accepted without a change here, and one placed
  // between two ranges is refused.
  const auto within = [code](int32_t lo, int32_t hi) { return code >= lo && code <= hi; };
  return within(FORMAT_YUV422_YUYV, FORMAT_YUV422_UVYY) ||
         within(FORMAT_YUV422_SEMIPLANAR, FORMAT_YVU420_SEMIPLANAR) ||
         within(FORMAT_BAYER8_RGGB, FORMAT_BAYER10_UNPACKED_BGGR) ||
         within(FORMAT_BAYER12_UNPACKED_RGGB, FORMAT_BAYER16_BGGR);
}

}  // namespace
}  // namespace praxon

using namespace praxon;
using S = qrv_istab4_ImageStabilizer4Settings;

extern "C" {

KitStatus quorvi_ImageStabilizer4_setImageFormat(quorvi_ImageStabilizer4* cell, const char* format) {
  return set(cell, [&](Instance& s) {
    // The name is looked up inside the store, so a bad cell or state is reported before the name
    // is considered. A refused format leaves the earlier one in place.
    const int32_t code = qrv_istab4_Image_getImageFormat(format);
    if (!acceptedFormat(code)) return STATUS_UNSUPPORTED;
    // The format lives in the instance itself, outside Settings, so defaultSettings and
    // transferSettings do not touch it.
    s.format = code;
    return STATUS_OK;
  });
}

KitStatus quorvi_ImageStabilizer4_setNumberOfMergeImages(quorvi_ImageStabilizer4* cell, int32_t count) {
  return set(cell, [&](Instance& s) {
    // Like the format, the count is kept outside Settings; transferSettings takes a merge count as
    // an argument of its own and treats 1 specially, setting the strength map base and the
    // sharpness map floor to 1.0.
    s.mergeCount = count;
    return STATUS_OK;
  });
}

KitStatus quorvi_ImageStabilizer4_setAutoScaling(quorvi_ImageStabilizer4* cell, int32_t enable) {
  // Any non-zero value is stored as 1, so 5 reads back as 1. getAutoScaling depends on this, since
  // it reports 1 only for exactly 1.
  return setAny(cell, &S::autoScaling, enable != 0 ? 1 : 0);
}
KitStatus quorvi_ImageStabilizer4_setAutoSorting(quorvi_ImageStabilizer4* cell, int32_t enable) {
  return setAny(cell, &S::autoSorting, enable != 0 ? 1 : 0);
}
// The limit 7 protects a table index: transferLevels looks up kLevels, which has 8 rows, after
// checking only that the level is not negative. Raise the limit only together with the table.
// Level 7 gives an object blur of 5.0.
KitStatus quorvi_ImageStabilizer4_setObjBlurCorrectionLevel(quorvi_ImageStabilizer4* cell, int32_t level) {
  return setInRange(cell, &S::objBlurCorrectionLevel, level, 7);
}
// A level chosen here replaces the strength and the pass count set through the _internal calls,
// whatever the order of the calls, because transferLevels runs last. Level 4 gives a strength of 4
// x 1.8 = 7.2, or 4 x 2.5 = 10 when extended, with 2 passes. The limit 7 is again the last row of
// kLevels.
KitStatus quorvi_ImageStabilizer4_setLumaNoiseReductionLevel(quorvi_ImageStabilizer4* cell, int32_t level) {
  return setInRange(cell, &S::lumaNoiseReductionLevel, level, 7);
}
// Works as the luma level does, with the chroma columns: level 5 gives 4 x 3.0 = 12, or 4 x 7.5 =
// 30 when extended, with 3 passes.
KitStatus quorvi_ImageStabilizer4_setChromaNoiseReductionLevel(quorvi_ImageStabilizer4* cell, int32_t level) {
  return setInRange(cell, &S::chromaNoiseReductionLevel, level, 7);
}
KitStatus quorvi_ImageStabilizer4_setSaturationLevel(quorvi_ImageStabilizer4* cell, int32_t level) {
  return setInRange(cell, &S::saturationLevel, level, 4096);
}
// The gain is in percent: 150 becomes 1.5 in transferToneCurve. A gain of 0 does not scale to
// black but takes the branch that leaves the curve's gain at 0.0, and 100 together with a gamma of
// 100 sets gain and exponent to -1.0.
KitStatus quorvi_ImageStabilizer4_setGain(quorvi_ImageStabilizer4* cell, int32_t gain) {
  return setInRange(cell, &S::gain, gain, 1000);
}
// Also in percent, so 220 becomes an exponent of 2.2. Once a value is set here the gamma is no
// longer negative, and the substitute of 100 that transferToneCurve uses beside a gain no longer
// applies.
KitStatus quorvi_ImageStabilizer4_setGamma(quorvi_ImageStabilizer4* cell, int32_t gamma) {
  return setInRange(cell, &S::gamma, gamma, 1000);
}
KitStatus quorvi_ImageStabilizer4_setSharpnessEnhanceLevel(quorvi_ImageStabilizer4* cell, int32_t level) {
  return setInRange(cell, &S::sharpnessEnhanceLevel, level, 10000);
}
KitStatus quorvi_ImageStabilizer4_setObjBlurCorrectionLevel_internal(quorvi_ImageStabilizer4* cell,
                                                                     double level) {
  return setAny(cell, &S::objBlurCorrectionLevel_internal, level);
}
// This is the engine's own strength, without the factor 4 of the level tables, and it takes effect
// only while the coarse luma level is negative.
KitStatus quorvi_ImageStabilizer4_setLumaNoiseReductionLevel_internal(quorvi_ImageStabilizer4* cell,
                                                                      double level) {
  return setAny(cell, &S::lumaNoiseReductionLevel_internal, level);
}
KitStatus quorvi_ImageStabilizer4_setChromaNoiseReductionLevel_internal(quorvi_ImageStabilizer4* cell,
                                                                        double level) {
  return setAny(cell, &S::chromaNoiseReductionLevel_internal, level);
}
// The pass count also gives way to a coarse luma level, which brings 0 passes for level 0 and 2
// for the others.
KitStatus quorvi_ImageStabilizer4_setLumaNoiseReductionTimes_internal(quorvi_ImageStabilizer4* cell,
                                                                      int32_t times) {
  return setAny(cell, &S::lumaNoiseReductionTimes, times);
}
KitStatus quorvi_ImageStabilizer4_setChromaNoiseReductionTimes_internal(quorvi_ImageStabilizer4* cell,
                                                                        int32_t times) {
  return setAny(cell, &S::chromaNoiseReductionTimes, times);
}
KitStatus quorvi_ImageStabilizer4_setRemoveSpikeNoiseLevel_internal(quorvi_ImageStabilizer4* cell,
                                                                    int32_t level) {
  return setAny(cell, &S::removeSpikeNoiseLevel, level);
}
KitStatus quorvi_ImageStabilizer4_setSharpnessEnhanceSigma_internal(quorvi_ImageStabilizer4* cell,
                                                                    double sigma1, double sigma2) {
  return set(cell, [&](Instance& s) {
    // Element 0 becomes the engine's fine sigma and element 1 its coarse one, so the order
    // matters.
    s.settings.sharpnessEnhanceSigma[0] = sigma1;
    s.settings.sharpnessEnhanceSigma[1] = sigma2;
    return STATUS_OK;
  });
}

KitStatus quorvi_ImageStabilizer4_getImageFormat(quorvi_ImageStabilizer4* cell, char* buffer, int32_t size) {
  Instance* s = instanceOf(cell);
  if (!s || !buffer) return STATUS_BAD_ARGUMENT;
  if (!hasState(*s, kInit)) return STATUS_BAD_STATE;
  // The name is that of the output image's format, not the code that setImageFormat stored.
  const char* name = qrv_istab4_Image_getImageFormatStr(s->output.format);
  if (!name) return STATUS_SYSTEM_ERROR;
  // With no room even for the terminator nothing is written, yet the call succeeds. The test also
  // keeps size - 1 from going negative and turning into a huge size_t below.
  if (size < 1) return STATUS_OK;
  const size_t length = std::strlen(name);
  // A name that does not fit is cut without an error: with a size of 8, a name of 12 characters
  // keeps its first 7 and the terminator.
  const size_t kept = length < static_cast<size_t>(size - 1) ? length : static_cast<size_t>(size - 1);
  std::memcpy(buffer, name, kept);
  buffer[kept] = '\0';
  return STATUS_OK;
}

KitStatus quorvi_ImageStabilizer4_getNumberOfMergeImages(quorvi_ImageStabilizer4* cell, int32_t* count) {
  return get(cell, count != nullptr, [&](const Instance& s) { *count = s.mergeCount; });
}
KitStatus quorvi_ImageStabilizer4_getAutoScaling(quorvi_ImageStabilizer4* cell, int32_t* enable) {
  return get(cell, enable != nullptr,
             [&](const Instance& s) { *enable = s.settings.autoScaling == 1 ? 1 : 0; });
}
// Unlike getAutoScaling, every non-zero stored value reads as 1 here. The two differ only for a
// stored value other than 0 and 1, which the setters cannot produce but the engine's defaults,
// copied unchanged, could.
KitStatus quorvi_ImageStabilizer4_getAutoSorting(quorvi_ImageStabilizer4* cell, int32_t* enable) {
  return get(cell, enable != nullptr,
             [&](const Instance& s) { *enable = s.settings.autoSorting != 0 ? 1 : 0; });
}
// Gives -1 until a level has been set; callers must not take that for level 0.
KitStatus quorvi_ImageStabilizer4_getObjBlurCorrectionLevel(quorvi_ImageStabilizer4* cell, int32_t* level) {
  return getField(cell, &S::objBlurCorrectionLevel, level);
}
KitStatus quorvi_ImageStabilizer4_getLumaNoiseReductionLevel(quorvi_ImageStabilizer4* cell, int32_t* level) {
  return getField(cell, &S::lumaNoiseReductionLevel, level);
}
KitStatus quorvi_ImageStabilizer4_getChromaNoiseReductionLevel(quorvi_ImageStabilizer4* cell,
                                                               int32_t* level) {
  return getField(cell, &S::chromaNoiseReductionLevel, level);
}
KitStatus quorvi_ImageStabilizer4_getSaturationLevel(quorvi_ImageStabilizer4* cell, int32_t* level) {
  return getField(cell, &S::saturationLevel, level);
}
// Before any setGain this is the engine's default times 100, so it may lie outside the setter's
// range: a default of -1.0 reads as -100.
KitStatus quorvi_ImageStabilizer4_getGain(quorvi_ImageStabilizer4* cell, int32_t* gain) {
  return getField(cell, &S::gain, gain);
}
KitStatus quorvi_ImageStabilizer4_getGamma(quorvi_ImageStabilizer4* cell, int32_t* gamma) {
  return getField(cell, &S::gamma, gamma);
}
KitStatus quorvi_ImageStabilizer4_getSharpnessEnhanceLevel(quorvi_ImageStabilizer4* cell, int32_t* level) {
  return getField(cell, &S::sharpnessEnhanceLevel, level);
}
KitStatus quorvi_ImageStabilizer4_getObjBlurCorrectionLevel_internal(quorvi_ImageStabilizer4* cell,
                                                                     double* level) {
  return getField(cell, &S::objBlurCorrectionLevel_internal, level);
}
// Returns the stored strength even when a coarse level overrides it in the engine.
KitStatus quorvi_ImageStabilizer4_getLumaNoiseReductionLevel_internal(quorvi_ImageStabilizer4* cell,
                                                                      double* level) {
  return getField(cell, &S::lumaNoiseReductionLevel_internal, level);
}
KitStatus quorvi_ImageStabilizer4_getChromaNoiseReductionLevel_internal(quorvi_ImageStabilizer4* cell,
                                                                        double* level) {
  return getField(cell, &S::chromaNoiseReductionLevel_internal, level);
}
KitStatus quorvi_ImageStabilizer4_getLumaNoiseReductionTimes_internal(quorvi_ImageStabilizer4* cell,
                                                                      int32_t* times) {
  return getField(cell, &S::lumaNoiseReductionTimes, times);
}
KitStatus quorvi_ImageStabilizer4_getChromaNoiseReductionTimes_internal(quorvi_ImageStabilizer4* cell,
                                                                        int32_t* times) {
  return getField(cell, &S::chromaNoiseReductionTimes, times);
}
KitStatus quorvi_ImageStabilizer4_getRemoveSpikeNoiseLevel_internal(quorvi_ImageStabilizer4* cell,
                                                                    int32_t* level) {
  return getField(cell, &S::removeSpikeNoiseLevel, level);
}
KitStatus quorvi_ImageStabilizer4_getSharpnessEnhanceSigma_internal(quorvi_ImageStabilizer4* cell,
                                                                    double* sigma1, double* sigma2) {
  return get(cell, sigma1 && sigma2, [&](const Instance& s) {
    *sigma1 = s.settings.sharpnessEnhanceSigma[0];
    *sigma2 = s.settings.sharpnessEnhanceSigma[1];
  });
}

KitStatus quorvi_ImageStabilizer4_getAutoScalingRatio(quorvi_ImageStabilizer4* cell, double* ratio) {
  Instance* s = instanceOf(cell);
  if (!s || !ratio) return STATUS_BAD_ARGUMENT;
  // The crop comes from the engine, so this needs the DONE state and not merely an initialised
  // instance.
  if (!hasState(*s, qrv_istab4_ImageStabilizer4_DONE)) return STATUS_BAD_STATE;
  const qrv_istab4_ImageStab4& e = s->engine;
  // The engine's parameters are asked, not the interface's settings, so the answer matches what
  // the engine was given.
  if (e.params.autoScaling == 0) return STATUS_UNSUPPORTED;
  const int32_t across = e.cropRight - e.cropLeft;
  const int32_t down = e.cropBottom - e.cropTop;
  // An empty or inverted crop is refused before it can become a divisor. Right and bottom are
  // exclusive, as the plain differences show.
  if (across <= 0 || down <= 0) return STATUS_FAILED;
  // The larger ratio wins, the one that lets the crop cover the full frame both ways: a 3800 x
  // 2900 crop of 4000 x 3000 gives about 1.053 and 1.034, so the result is 1.053.
  const double rx = static_cast<double>(s->width) / across;
  const double ry = static_cast<double>(s->height) / down;
  *ratio = rx < ry ? ry : rx;
  return STATUS_OK;
}

KitStatus quorvi_ImageStabilizer4_getFrameStatus(quorvi_ImageStabilizer4* cell, int32_t index,
                                                 int32_t* merged, uint32_t* trackerBits) {
  Instance* s = instanceOf(cell);
  if (!s || !merged || !trackerBits) return STATUS_BAD_ARGUMENT;
  if (!hasState(*s, qrv_istab4_ImageStabilizer4_DONE)) return STATUS_BAD_STATE;
  const qrv_istab4_ImageStab4& e = s->engine;
  // Only frames added to the engine have entries; with none added, every index is refused.
  if (index < 0 || index >= e.addedCount) return STATUS_BAD_ARGUMENT;
  *merged = e.merged[index];
  *trackerBits = static_cast<uint32_t>(e.trackStatus[index]);
  return STATUS_OK;
}

}  // extern "C"
