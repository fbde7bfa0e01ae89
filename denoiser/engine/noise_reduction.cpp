// The programming interface of the spatial denoiser.

#include "denoiser/engine/noise_reduction.h"

#include <algorithm>
#include <cstring>

namespace praxon::nr {
namespace {

using Instance = qrv_nr_NoiseReduction;

// Manages a denoiser instance that lives in a buffer lent by the caller and is reached through the
// caller's cell. Calls run in the order initialize, setImageFormat, start, then reduceNoise and
// enhanceImage for as many frames as wanted, and finalize. Settings are kept in the instance and
// copied to the engine, either by start or at once by the setters that stay open afterwards. The
// two frame calls point one work image at the caller's planes and rewrite them in place. Nothing
// here takes a lock, so calls on one instance must not overlap.
constexpr uint32_t kFirstMarker = 0x51A7D0E5u;
// Stored XORed with the address of the cell, which ties an instance to the cell it was initialised
// through: the same pointer copied into another cell fails the check in reach.
constexpr uintptr_t kLastMarker = 0x2E9C4B17u;

// kInitialised and kStarted decide which calls are accepted; the others record that a step has
// succeeded at least once. Bits are only added, until finalize wipes the record, so a started
// instance stays started for the rest of its life.
enum Flag : uint32_t {
  kInitialised = 1u << 0,
  kReflected = 1u << 1,
  kStarted = 1u << 2,
  kNoiseReduced = 1u << 3,
  kEnhanced = 1u << 4,
};

// Initialised accepts an instance both before and after start; the other two accept it on one side
// only.
enum class Need { Initialised, NotStarted, Started };

constexpr const char* kVersion = "Quorvi Denoiser Ver.1.2.1 2014/02/27";

// The checks that every call with a handle makes, in their order; the instance or a status.
KitStatus reach(void** cell, Need need, Instance** out) {
  if (!cell || !*cell) return STATUS_BAD_ARGUMENT;
  auto* instance = static_cast<Instance*>(*cell);
  // The markers are read through the pointer in the cell, so the cell must hold null or the
  // address of readable memory. A null cell has already been turned away with a different status.
  if (instance->firstMarker != kFirstMarker ||
      instance->lastMarker != (reinterpret_cast<uintptr_t>(cell) ^ kLastMarker)) {
    return STATUS_BAD_STATE;
  }
  if (!(instance->flags & kInitialised)) return STATUS_BAD_STATE;
  if (need == Need::NotStarted && (instance->flags & kStarted)) return STATUS_BAD_STATE;
  if (need == Need::Started && !(instance->flags & kStarted)) return STATUS_BAD_STATE;
  *out = instance;
  return STATUS_OK;
}

// Reads one setting for a getter. T is deduced from the member pointer, so a single body serves
// fields of different integer types, each converted to int32_t.
template <class T>
KitStatus get(void** cell, int32_t* out, T Instance::*field) {
  // A missing output counts with a missing cell, before the instance is looked at.
  if (!out) return STATUS_BAD_ARGUMENT;
  Instance* instance = nullptr;
  PRAXON_TRY(reach(cell, Need::Initialised, &instance));
  *out = instance->*field;
  return STATUS_OK;
}

// One unsigned comparison also refuses negative values: -1 becomes 4294967295, which is above
// every upper bound used here.
bool inRange(int32_t value, uint32_t lo, uint32_t hi) {
  const auto u = static_cast<uint32_t>(value);
  return u >= lo && u <= hi;
}

void emptyImage(qrv_nr_Image* image) { qrv_nr_Image_init(image, 0, 0, nullptr, kFormatNone); }

// Points the work image at a frame of the started format, which has two planes or three: a missing
// plane is STATUS_BAD_ARGUMENT, any other refusal (a negative size) STATUS_FAILED.
KitStatus pointWork(Instance* instance, const quorvi_ImageData* frame) {
  const int32_t format = instance->input.format;
  if (!frame->dat[0] || !frame->dat[1] || (format == kFormatYuv420Planar && !frame->dat[2]))
    return STATUS_BAD_ARGUMENT;
  return failed(qrv_nr_IF_initImage(&instance->work, frame, format)) ? STATUS_FAILED : STATUS_OK;
}

}  // namespace

// Turns a percentage into a Q15 factor, percent * 32768 / 100 to the nearest integer, for
// percentages that are not negative. The added 100 is half the divisor: 1 gives 65636 / 200 = 328
// (exactly 327.68), and 100 gives 6553700 / 200 = 32768, which is 1.0.
int32_t percentToQ15(int32_t percent) {
  // The product passes the 32-bit range from 32768 percent on, hence the 64-bit arithmetic. The
  // setters stop at 25500, whose factor is 8355840.
  const int64_t numerator = int64_t{percent} * 65536 + 100;
  int64_t q = numerator / 200;
  if (numerator % 200 == 0 && (q & 1)) --q;
  return static_cast<int32_t>(q);
}

}  // namespace praxon::nr

using namespace praxon::nr;
using praxon::KitStatus;
using Instance = qrv_nr_NoiseReduction;

extern "C" {

const char* quorvi_NoiseReduction_getVersion(void) { return kVersion; }

// Returns 0 for every refusal, so a caller must test for 0 before allocating.
int32_t quorvi_NoiseReduction_getBufferSize(int32_t width, int32_t height, const char* format) {
  if (width <= 0 || height <= 0 || !format) return 0;
  const int32_t code = qrv_nr_Image_getImageFormat(format);
  if (!isProcessed(code)) return 0;
  // The frame size is only tested for zero and is not part of the total, because the work image
  // points at the caller's own planes.
  const uint32_t frame = qrv_nr_Image_getSize(width, height, code, kTotalBytes);
  const uint32_t engine = qrv_nr_DeNoise_getBufferSize(width, height);
  const uint32_t filters = qrv_nr_ImageProc_getBufferSize(width, height, code);
  if (frame == 0 || engine == 0 || filters == 0) return 0;
  // Summed in 64 bits so that two large 32-bit sizes cannot wrap round to a small total; a sum
  // that does not fit the signed result is reported as 0.
  const uint64_t total = uint64_t{sizeof(Instance)} + engine + filters;
  return total <= INT32_MAX ? static_cast<int32_t>(total) : 0;
}

uint32_t quorvi_NoiseReduction_initialize(void** cell, void* buffer, int32_t size) {
  if (!cell || !buffer || size <= 0) return praxon::STATUS_BAD_ARGUMENT;
  // The environment starts on the stack because the instance that will hold it has yet to be
  // allocated from the buffer it manages.
  qrv_nr_Environment local;
  qrv_nr_construct_Environment(&local, buffer, static_cast<uint32_t>(size));
  auto* instance = praxon::allocateRecord<Instance>(&local);
  if (!instance) {
    qrv_nr_destruct_Environment(&local);
    return praxon::STATUS_NO_MEMORY;
  }
  std::memset(static_cast<void*>(instance), 0, sizeof *instance);
  qrv_nr_construct_Environment(&instance->env, nullptr, 0);
  // Moves the working environment into the instance and leaves the empty one in local. The engine,
  // images and filters are given the address of instance->env, which must outlive this call; local
  // does not.
  qrv_nr_swap_Environment(&instance->env, &local);
  qrv_nr_Environment* env = &instance->env;
  if (praxon::failed(qrv_nr_construct_DeNoise(&instance->engine, env))) {
    // Swapped back before the record is freed: the environment that frees the record must not lie
    // inside it.
    qrv_nr_swap_Environment(&instance->env, &local);
    std::memset(static_cast<void*>(instance), 0, sizeof *instance);
    praxon::freeRecord(&local, instance);
    qrv_nr_destruct_Environment(&local);
    return praxon::STATUS_FAILED;
  }
  qrv_nr_construct_Image(&instance->input, env);
  qrv_nr_construct_Image(&instance->work, env);
  qrv_nr_construct_ImageProc(&instance->filters, env);
  instance->input.format = kFormatNone;
  // These defaults reach the engine when start copies them. Whatever is not set here, such as
  // spike, gammaLow and zoom, stays 0 from the memset.
  instance->unsharpThreshold = 10;
  instance->unsharpWeight = 100;
  instance->gamma = 100;
  instance->gain = 100;
  instance->saturation = 100;
  instance->lumaLevel = 1;
  instance->chromaLevel = 1;
  instance->gammaHigh = 100;
  instance->lastMarker = reinterpret_cast<uintptr_t>(cell) ^ kLastMarker;
  instance->firstMarker = kFirstMarker;
  // The cell is written only after this, so a failed initialize leaves it as it was.
  instance->flags = kInitialised;
  *cell = instance;
  return praxon::STATUS_OK;
}

uint32_t quorvi_NoiseReduction_finalize(void** cell) {
  Instance* instance = nullptr;
  PRAXON_TRY(reach(cell, Need::Initialised, &instance));
  // The parts are taken down while instance->env is still in place, since they were built on it.
  qrv_nr_destruct_ImageProc(&instance->filters);
  emptyImage(&instance->input);
  emptyImage(&instance->work);
  const KitStatus stopped = qrv_nr_destruct_DeNoise(&instance->engine);
  // Copied out because the record that contains it is about to be wiped and freed. The wipe
  // removes the other copy, so the heap is released once, through local.
  qrv_nr_Environment local = instance->env;
  std::memset(static_cast<void*>(instance), 0, sizeof *instance);
  praxon::freeRecord(&local, instance);
  qrv_nr_destruct_Environment(&local);
  *cell = nullptr;
  // The pool's workers have been joined whatever it reports; a failure to stop them cleanly is told.
  return praxon::failed(stopped) ? stopped : praxon::STATUS_OK;
}

// The format is fixed by start, because both the input image and each later work image are laid
// out by it.
uint32_t quorvi_NoiseReduction_setImageFormat(void** cell, const char* format) {
  Instance* instance = nullptr;
  PRAXON_TRY(reach(cell, Need::NotStarted, &instance));
  if (!format) return praxon::STATUS_BAD_ARGUMENT;
  const int32_t code = qrv_nr_Image_getImageFormat(format);
  if (!isProcessed(code)) return praxon::STATUS_UNSUPPORTED;
  instance->input.format = code;
  return praxon::STATUS_OK;
}

uint32_t quorvi_NoiseReduction_getImageFormat(void** cell, char* text, int32_t size) {
  if (!text || size < 1) return praxon::STATUS_BAD_ARGUMENT;
  Instance* instance = nullptr;
  PRAXON_TRY(reach(cell, Need::Initialised, &instance));
  const char* name = qrv_nr_Image_getImageFormatStr(instance->input.format);
  if (!name) return praxon::STATUS_SYSTEM_ERROR;
  // A name that is too long is cut and still returns STATUS_OK: with size 8, at most seven
  // characters and the terminator are written. Size 1 yields just the terminator.
  const size_t n = std::min(std::strlen(name), static_cast<size_t>(size - 1));
  std::memcpy(text, name, n);
  text[n] = '\0';
  return praxon::STATUS_OK;
}

// Closed after start because the percentage is turned into the engine's Q15 factor there. The
// upper bound of 25500 fits the 16-bit cast.
uint32_t quorvi_NoiseReduction_setGain(void** cell, int32_t gain) {
  Instance* instance = nullptr;
  PRAXON_TRY(reach(cell, Need::NotStarted, &instance));
  if (!inRange(gain, 1, 25500)) return praxon::STATUS_BAD_ARGUMENT;
  instance->gain = static_cast<uint16_t>(gain);
  return praxon::STATUS_OK;
}
uint32_t quorvi_NoiseReduction_getGain(void** cell, int32_t* gain) {
  return get(cell, gain, &Instance::gain);
}

// Follows the same rule as the gain: start derives the engine's factor from it.
uint32_t quorvi_NoiseReduction_setSaturationCorrection(void** cell, int32_t saturation) {
  Instance* instance = nullptr;
  PRAXON_TRY(reach(cell, Need::NotStarted, &instance));
  if (!inRange(saturation, 1, 25500)) return praxon::STATUS_BAD_ARGUMENT;
  instance->saturation = static_cast<uint16_t>(saturation);
  return praxon::STATUS_OK;
}
uint32_t quorvi_NoiseReduction_getSaturationCorrection(void** cell, int32_t* saturation) {
  return get(cell, saturation, &Instance::saturation);
}

uint32_t quorvi_NoiseReduction_setGammaCorrection(void** cell, int32_t gamma, int32_t low, int32_t high) {
  Instance* instance = nullptr;
  PRAXON_TRY(reach(cell, Need::NotStarted, &instance));
  // All three values are checked before any is stored, so a refused call changes nothing. As low
  // must be below high, low can be at most 99 and high at least 1.
  if (!inRange(gamma, 0, 500) || !inRange(low, 0, 100) || !inRange(high, 0, 100) || low >= high) {
    return praxon::STATUS_BAD_ARGUMENT;
  }
  instance->gamma = gamma;
  instance->gammaLow = static_cast<uint8_t>(low);
  instance->gammaHigh = static_cast<uint8_t>(high);
  return praxon::STATUS_OK;
}
uint32_t quorvi_NoiseReduction_getGammaCorrection(void** cell, int32_t* gamma, int32_t* low, int32_t* high) {
  if (!gamma || !low || !high) return praxon::STATUS_BAD_ARGUMENT;
  Instance* instance = nullptr;
  PRAXON_TRY(reach(cell, Need::Initialised, &instance));
  *gamma = instance->gamma;
  *low = instance->gammaLow;
  *high = instance->gammaHigh;
  return praxon::STATUS_OK;
}

// This setter and those for chroma, spikes and the unsharp mask stay open after start. They write
// the instance's copy, which the getters and start read, and the engine's copy, so that the next
// frame uses the new value.
uint32_t quorvi_NoiseReduction_setLumaNoiseReductionLevel(void** cell, int32_t level) {
  Instance* instance = nullptr;
  PRAXON_TRY(reach(cell, Need::Initialised, &instance));
  if (!inRange(level, 0, 4)) return praxon::STATUS_BAD_ARGUMENT;
  instance->lumaLevel = static_cast<uint8_t>(level);
  instance->engine.lumaLevel = level;
  return praxon::STATUS_OK;
}
uint32_t quorvi_NoiseReduction_getLumaNoiseReductionLevel(void** cell, int32_t* level) {
  return get(cell, level, &Instance::lumaLevel);
}

uint32_t quorvi_NoiseReduction_setChromaNoiseReductionLevel(void** cell, int32_t level) {
  Instance* instance = nullptr;
  PRAXON_TRY(reach(cell, Need::Initialised, &instance));
  // Going from 0 to a higher level after start also raises the engine's least frame side from 10
  // to 40 pixels. A 20 x 20 frame accepted by start at level 0 is then refused by the engine, and
  // reduceNoise returns STATUS_FAILED.
  if (!inRange(level, 0, 3)) return praxon::STATUS_BAD_ARGUMENT;
  instance->chromaLevel = static_cast<uint8_t>(level);
  instance->engine.chromaLevel = level;
  return praxon::STATUS_OK;
}
uint32_t quorvi_NoiseReduction_getChromaNoiseReductionLevel(void** cell, int32_t* level) {
  return get(cell, level, &Instance::chromaLevel);
}

uint32_t quorvi_NoiseReduction_setRemoveSpikeNoise(void** cell, int32_t flag) {
  Instance* instance = nullptr;
  PRAXON_TRY(reach(cell, Need::Initialised, &instance));
  if (!inRange(flag, 0, 1)) return praxon::STATUS_BAD_ARGUMENT;
  instance->spike = static_cast<uint8_t>(flag);
  instance->engine.spike = flag;
  return praxon::STATUS_OK;
}
uint32_t quorvi_NoiseReduction_getRemoveSpikeNoise(void** cell, int32_t* flag) {
  return get(cell, flag, &Instance::spike);
}

uint32_t quorvi_NoiseReduction_setUnSharpMaskThreshold(void** cell, int32_t threshold) {
  Instance* instance = nullptr;
  PRAXON_TRY(reach(cell, Need::Initialised, &instance));
  if (!inRange(threshold, 0, 255)) return praxon::STATUS_BAD_ARGUMENT;
  instance->unsharpThreshold = threshold;
  instance->engine.unsharpThreshold = threshold;
  return praxon::STATUS_OK;
}
uint32_t quorvi_NoiseReduction_getUnSharpMaskThreshold(void** cell, int32_t* threshold) {
  return get(cell, threshold, &Instance::unsharpThreshold);
}

uint32_t quorvi_NoiseReduction_setUnSharpMaskWeight(void** cell, int32_t weight) {
  Instance* instance = nullptr;
  PRAXON_TRY(reach(cell, Need::Initialised, &instance));
  // A percentage that enhanceImage divides by 100: 1200 becomes an amount of 12.0, and 100
  // switches the sharpening off.
  if (!inRange(weight, 0, 1200)) return praxon::STATUS_BAD_ARGUMENT;
  instance->unsharpWeight = weight;
  instance->engine.unsharpWeight = weight;
  return praxon::STATUS_OK;
}
uint32_t quorvi_NoiseReduction_getUnSharpMaskWeight(void** cell, int32_t* weight) {
  return get(cell, weight, &Instance::unsharpWeight);
}

uint32_t quorvi_NoiseReduction_setZoomRect(void** cell, quorvi_NoiseReductionRect rect) {
  Instance* instance = nullptr;
  PRAXON_TRY(reach(cell, Need::Initialised, &instance));
  // The bounds are those of the started frame: before start there are none, and nothing fits.
  if (!(instance->flags & kStarted)) return praxon::STATUS_BAD_ARGUMENT;
  // For a frame 1920 pixels wide, right can be at most 1919. A rectangle of four zeros passes and
  // means no zoom to the engine.
  if (rect.left < 0 || rect.top < 0 || rect.right >= instance->input.width ||
      rect.bottom >= instance->input.height) {
    return praxon::STATUS_BAD_ARGUMENT;
  }
  instance->zoom = {rect.left, rect.top, rect.right, rect.bottom};
  // Written straight to the engine because qrv_nr_NoiseReduction_reflectParams, which has already
  // run by now, does not copy the zoom.
  instance->engine.zoom = instance->zoom;
  return praxon::STATUS_OK;
}

uint32_t quorvi_NoiseReduction_start(void** cell, const quorvi_ImageData* frame) {
  // The frame is checked before the instance's state, so a bad frame gives STATUS_BAD_ARGUMENT
  // even when the instance has already been started.
  if (!cell || !*cell || !frame || frame->width <= 0 || frame->height <= 0 || !frame->dat[0]) {
    return praxon::STATUS_BAD_ARGUMENT;
  }
  Instance* instance = nullptr;
  PRAXON_TRY(reach(cell, Need::NotStarted, &instance));
  if (!isProcessed(instance->input.format)) return praxon::STATUS_UNSUPPORTED;
  // A frame that the engine would refuse at every call is refused here, by the levels set now.
  const int32_t side = leastFrameSide(instance->chromaLevel);
  if (frame->width < side || frame->height < side) return praxon::STATUS_BAD_ARGUMENT;
  // The planes are taken as given: start needs only the frame's geometry.
  uint8_t* planes[3] = {frame->dat[0], frame->dat[1], frame->dat[2]};
  // The size stored here is what setZoomRect later checks its bounds against.
  if (praxon::failed(
          qrv_nr_Image_init(&instance->input, frame->width, frame->height, planes, instance->input.format))) {
    return praxon::STATUS_FAILED;
  }
  if (praxon::failed(qrv_nr_ImageProc_init(&instance->filters))) return praxon::STATUS_FAILED;
  // The status can be dropped: it fails only for a null or uninitialised instance, and reach has
  // ruled out both.
  qrv_nr_NoiseReduction_reflectParams(instance);
  // Set last, so that after a failed start the settings are still open and start can be called
  // again.
  instance->flags |= kStarted;
  return praxon::STATUS_OK;
}

uint32_t quorvi_NoiseReduction_reduceNoise(void** cell, const quorvi_ImageData* frame) {
  Instance* instance = nullptr;
  PRAXON_TRY(reach(cell, Need::Started, &instance));
  if (!frame) return praxon::STATUS_BAD_ARGUMENT;
  PRAXON_TRY(pointWork(instance, frame));
  // With both levels at 0 the engine is not called at all, so spike removal does not run either,
  // even when it is switched on. The call still succeeds and leaves the planes as they are.
  if (instance->engine.lumaLevel != 0 || instance->engine.chromaLevel != 0) {
    // Source and destination are the same image, as the engine filters in place. Its different
    // statuses, such as running out of memory, all reach the caller as STATUS_FAILED.
    if (qrv_nr_DeNoise_reduceNoise(&instance->engine, &instance->work, &instance->work) !=
        praxon::STATUS_OK) {
      return praxon::STATUS_FAILED;
    }
  }
  instance->flags |= kNoiseReduced;
  return praxon::STATUS_OK;
}

// Needs a started instance but not an earlier reduceNoise, so a frame can be sharpened without
// being denoised.
uint32_t quorvi_NoiseReduction_enhanceImage(void** cell, const quorvi_ImageData* frame) {
  Instance* instance = nullptr;
  PRAXON_TRY(reach(cell, Need::Started, &instance));
  if (!frame) return praxon::STATUS_BAD_ARGUMENT;
  PRAXON_TRY(pointWork(instance, frame));
  // A weight of 150 gives an amount of 1.5 and 50 gives 0.5. Exactly 100 skips the filter, while 0
  // still runs it with an amount of 0.
  if (instance->unsharpWeight != 100) {
    const double amount = instance->unsharpWeight / 100.0;
    if (qrv_nr_ImageProc_filterAdaSharp7x7_uint8(&instance->filters, &instance->work, &instance->work, 0.9,
                                                 0.7, amount,
                                                 instance->unsharpThreshold) != praxon::STATUS_OK) {
      return praxon::STATUS_FAILED;
    }
  }
  instance->flags |= kEnhanced;
  return praxon::STATUS_OK;
}

// Copies every setting but the zoom into the engine. Gain, saturation and gamma get there only
// this way, as their setters write just the instance. It takes the instance itself rather than a
// cell, so it tests the flag but not the markers.
KitStatus qrv_nr_NoiseReduction_reflectParams(qrv_nr_NoiseReduction* instance) {
  if (!instance || !(instance->flags & kInitialised)) return praxon::STATUS_BAD_STATE;
  qrv_nr_DeNoise& e = instance->engine;
  e.spike = instance->spike;
  e.lumaLevel = instance->lumaLevel;
  e.chromaLevel = instance->chromaLevel;
  e.unsharpThreshold = instance->unsharpThreshold;
  e.unsharpWeight = instance->unsharpWeight;
  e.gain = instance->gain;
  e.saturation = instance->saturation;
  e.gamma = instance->gamma;
  e.gammaLow = instance->gammaLow;
  e.gammaHigh = instance->gammaHigh;
  // The engine gets both the percentage and its factor: a gain of 200 is stored as 200 and as
  // 65536, which is 2.0 in Q15.
  e.gainFactor = percentToQ15(instance->gain);
  e.saturationFactor = percentToQ15(instance->saturation);
  instance->flags |= kReflected;
  return praxon::STATUS_OK;
}

}  // extern "C"
