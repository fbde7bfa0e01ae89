// The host-facing class of the multi-frame engine: one burst per init, always through the Ex calls of
// the programming interface, with the input frames handed back once the result is made.

#include "praxon/QuorviTrivane.h"

#include <android/log.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace android {
namespace {

// Turns a list of semiplanar frames into one merged picture for a camera host. An init normalises
// the request, sizes a work buffer, places an engine in it and applies the levels; processImages
// then validates the frames, feeds them to the engine, fetches the result and ends with a reset
// and a finalize, so the next burst needs another init. The cell and the work buffer outlive a
// successful burst and are reused. Between steps the host is asked whether to give up. The ratio
// and the levels read back are kept in output and log, where the getters and the Exif records find
// them after the engine is gone.
constexpr const char* kTag = "QuorviTrivane";
constexpr const char* kFormat = "YVU420_SEMIPLANAR";
// Returned by init when the host gives up, and by processBurst for an empty list, no engine or a
// needed scratch buffer that is absent. A host that gives up inside runBurst yields 0 instead.
constexpr int kAbandoned = static_cast<int>(0xC0000000u);
constexpr int kNoMemory = static_cast<int>(0x80000004u);
constexpr int kBadArgument = static_cast<int>(0x80000001u);
// Stays unsigned because it is compared with the engine's raw status, whereas the codes above are
// returned as int.
constexpr uint32_t kUnsupported = 0x80000010u;
constexpr int kMinimumBurst = 3;

using Record = VqStatsData::VqGenericDataPair_t;

// The method name is always the first variadic argument, so every format must begin with a %s,
// followed by conversions that match args.
template <class... Args>
void logError(const char* method, const char* format, Args... args) {
  __android_log_print(ANDROID_LOG_ERROR, kTag, format, method, args...);
}

// The type also picks the print format: a value of 15 shows as f under kVqHex and as 15 otherwise.
Record intRecord(const char* key, int32_t value, VqStatsData::VqGenericDataType type = VqStatsData::kVqInt) {
  Record r{key, type == VqStatsData::kVqHex ? "%x" : "%d", type, {0}};
  r.value.i = value;
  return r;
}

// Whether a result made in `scratch` can be copied row by row into `out`: the same width and height,
// and rows at least that wide in both.
bool resultCopies(const QuorviTrivane::ZSLBuffers_t& scratch, const QuorviTrivane::ZSLBuffers_t& out) {
  // The strides may differ, since copyRows steps each side by its own: 4000 wide with strides 4096
  // and 4000 passes.
  return scratch.width == out.width && scratch.height == out.height && scratch.stride >= scratch.width &&
         out.stride >= out.width;
}

// Copies only width bytes of each row and leaves the padding alone. Offsets are widened before the
// multiplication, so a large plane does not overflow 32 bits. The two planes must not overlap.
void copyRows(uint8_t* to, int32_t toStride, const uint8_t* from, int32_t fromStride, int32_t width,
              int32_t rows) {
  for (int32_t r = 0; r < rows; ++r)
    std::memcpy(to + static_cast<ptrdiff_t>(r) * toStride, from + static_cast<ptrdiff_t>(r) * fromStride,
                static_cast<size_t>(width));
}

// The request's format and levels handed to the engine, in the order the engine takes them; the first
// refusal is logged and handed to `fail`.
template <class Fail>
int applySettings(quorvi_ImageStabilizer4* handle, const QuorviTrivane::quorvi_input_t& p, const char* format,
                  Fail fail) {
  // Each message takes exactly one %s and one %d, for the method and the status that logError
  // passes.
  const struct {
    uint32_t (*set)(quorvi_ImageStabilizer4*, int32_t);
    int32_t value;
    const char* message;
  } setters[] = {
      {quorvi_ImageStabilizer4_setNumberOfMergeImages, p.numImages, "%s: Error setNumberOfMergeImages, %d"},
      {quorvi_ImageStabilizer4_setObjBlurCorrectionLevel, p.blurCorrectLevel,
       "%s: Error setObjBlurCorrectionLevel, %d"},
      {quorvi_ImageStabilizer4_setLumaNoiseReductionLevel, p.lumaNoiseReductionLevel,
       "%s: Error setLumaNoiseReductionLevel, %d"},
      {quorvi_ImageStabilizer4_setChromaNoiseReductionLevel, p.chromaNoiseReductionLevel,
       "%s: Error setChromaNoiseReductionLevel, %d"},
      {quorvi_ImageStabilizer4_setSharpnessEnhanceLevel, p.unsharpMaskWeight,
       "%s: Error setSharpnessEnhanceLevel, %d"},
      {quorvi_ImageStabilizer4_setAutoScaling, p.autoScalingEnable, "%s: Error setAutoScaling, %d"},
      {quorvi_ImageStabilizer4_setSaturationLevel, p.saturation, "%s: Error saturation, %d"},
      {quorvi_ImageStabilizer4_setGain, p.gain, "%s: Error gain, %d"},
      {quorvi_ImageStabilizer4_setGamma, p.gamma, "%s: Error gamma, %d"},
  };
  int status = static_cast<int>(quorvi_ImageStabilizer4_setImageFormat(handle, format));
  if (status != 0) {
    logError("init", "%s: Error setImageFormat, %d", status);
    return fail(status);
  }
  for (const auto& s : setters) {
    status = static_cast<int>(s.set(handle, s.value));
    if (status != 0) {
      logError("init", s.message, status);
      // In init, fail deletes the cell that handle still points to, so no further setter may run
      // after it.
      return fail(status);
    }
  }
  return 0;
}

}  // namespace

QuorviTrivane::QuorviTrivane(void* context, void* context2, bool (*earlyExit)(void*),
                             freeBufferCallback_t freeBuffer)
    : handle(nullptr),
      params{},
      output{},
      log{},
      workBuffer(nullptr),
      workBufferSize(0),
      earlyExit(earlyExit),
      freeBufferFn(freeBuffer),
      context(context),
      context2(context2) {
  // The array's size sets the count, so it has to agree with the literal: 17 characters and the
  // terminator, 18 bytes.
  std::memcpy(formatName, kFormat, sizeof formatName);
}

QuorviTrivane::~QuorviTrivane() {
  // An engine is only left initialised by an init without processImages; it holds no thread then.
  delete handle;
  // The engine's instance sits inside this buffer and goes with it.
  std::free(workBuffer);
}

// Without a callback or a context the answer is false, and the request runs to its end.
bool QuorviTrivane::checkEarlyExit() { return earlyExit && context && earlyExit(context); }

// Both the callback and the first context must be set, otherwise the frame is not reported back;
// context2 is passed on unchecked.
void QuorviTrivane::freeBuffer(unsigned int id) {
  if (freeBufferFn && context) freeBufferFn(context, context2, id);
}

// A null request keeps the earlier parameters. Otherwise the values are copied and adjusted in the
// copy, so the caller's request is unchanged.
void QuorviTrivane::setParameters(quorvi_input_t* request) {
  if (!request) return;
  params = *request;
  quorvi_input_t& p = params;
  // Negative means unset, so 0 survives as a real level: -1 becomes 3 here, 0 stays 0.
  if (p.blurCorrectLevel < 0) p.blurCorrectLevel = 3;
  if (p.lumaNoiseReductionLevel < 0) p.lumaNoiseReductionLevel = 2;
  if (p.chromaNoiseReductionLevel < 0) p.chromaNoiseReductionLevel = 2;
  if (p.gain < 0) p.gain = 100;
  if (p.saturation < 0) p.saturation = 1024;
  if (p.gamma < 0) p.gamma = 100;
  // The enable flag wins over the weight: disabled with 800 gives 0, enabled with -1 gives 1200,
  // enabled with 0 stays 0.
  if (!p.unsharpMaskEnable)
    p.unsharpMaskWeight = 0;
  else if (p.unsharpMaskWeight < 0)
    p.unsharpMaskWeight = 1200;
  // The engine itself reads 0 or less as one thread per processor; replacing it here means that
  // choice is never passed on from a request.
  if (p.numThreads <= 0) p.numThreads = 4;
}

void QuorviTrivane::getParameters(quorvi_input_t* out) {
  if (out) *out = params;
}

int QuorviTrivane::getMinNumSamples() { return kMinimumBurst; }
// The inputs are not kept: the engine may apply its tone curve in place on them, and releaseInputs
// hands them back during the burst.
bool QuorviTrivane::preserveInputBuffer() { return false; }
const char* QuorviTrivane::getVersion() { return quorvi_ImageStabilizer4_getVersion(); }

// Brings the object back to its state before the first init and passes the status through, so that
// callers can return it directly. The finalize must come before the free, because it works on the
// instance inside workBuffer. An engine whose initialize reported an error may still be in the
// cell, hence the test of *handle.
int QuorviTrivane::failInit(int status) {
  if (handle && *handle) quorvi_ImageStabilizer4_finalize(handle);
  std::free(workBuffer);
  workBuffer = nullptr;
  workBufferSize = 0;
  delete handle;
  handle = nullptr;
  return status;
}

// Returns 0 with an engine ready for processImages, or a status after failInit has dropped both
// the cell and the buffer.
int QuorviTrivane::init(quorvi_input_t& request) {
  // The cell of an earlier init is reused; an engine still in it had no request started.
  if (!handle) {
    handle = new (std::nothrow) quorvi_ImageStabilizer4(nullptr);
    if (!handle) return failInit(kNoMemory);
  } else if (*handle) {
    // Must happen before the buffer below is freed or initialised again, since the old instance
    // lives in it.
    quorvi_ImageStabilizer4_finalize(handle);
  }
  setParameters(&request);
  // A frame that the engine would refuse at start takes no buffer.
  if (params.width > quorvi_ImageStabilizer4_MAX_SIDE || params.height > quorvi_ImageStabilizer4_MAX_SIDE) {
    logError("init", "%s: Error frame size, %d", kBadArgument);
    return failInit(kBadArgument);
  }
  // A size of 0 means that the engine cannot size the request or that the total exceeds 32 bits.
  // No buffer is allocated then, and initialize refuses the size.
  const auto size = static_cast<int32_t>(
      quorvi_ImageStabilizer4_getBufferSize(params.width, params.height, params.numImages, formatName));
  if (checkEarlyExit()) return failInit(kAbandoned);
  // The buffer only grows: one of 40 MB is kept for a request of 30 MB. Freeing first avoids
  // holding both buffers at once, and nothing in the old one is needed.
  if (size >= 1 && workBufferSize < size) {
    std::free(workBuffer);
    workBufferSize = 0;
    workBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (!workBuffer) {
      logError("init", "%s: Cannot allocate buffer, %d", kNoMemory);
      return failInit(kNoMemory);
    }
    workBufferSize = size;
  }
  if (checkEarlyExit()) return failInit(kAbandoned);
  // Passes the size of this request, not workBufferSize, which may be larger. On success the cell
  // points into workBuffer, which must then stay in place until finalize.
  auto status = static_cast<int>(quorvi_ImageStabilizer4_initialize(handle, workBuffer, size));
  if (status != 0) {
    logError("init", "%s: Error initializing module, %d", status);
    return failInit(status);
  }
  if (checkEarlyExit()) return failInit(kAbandoned);
  return applySettings(handle, params, formatName, [this](int status) { return failInit(status); });
}

// Only describes the planes; no pixels are copied. One stride serves both, as an interleaved
// chroma row is as wide in bytes as a luma row: 4000 pixels give 2000 pairs of 2 bytes.
void QuorviTrivane::convertImageDataEx(ZSLBuffers_t* frame, quorvi_ImageDataEx* image) {
  image->width = frame->width;
  image->height = frame->height;
  image->dat[0] = frame->y;
  image->dat[1] = frame->uv;
  image->pitch[0] = frame->stride;
  image->pitch[1] = frame->stride;
}

// Every frame but the output back to the host, in the vector's order, unless the host abandons the
// request on the way. An id of 0 is never the output's: frames of id 0 go back too.
void QuorviTrivane::releaseInputs(const Vector<ZSLBuffers_t>& inputs, uint32_t outputId) {
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (outputId == 0 || inputs[i].id != outputId) freeBuffer(inputs[i].id);
    if (checkEarlyExit()) return;
  }
}

// From start to the copy of the result; the first failure's status, 0 for success or an early exit.
int QuorviTrivane::runBurst(Vector<ZSLBuffers_t>& inputs, const ZSLBuffers_t& scratch, ZSLBuffers_t& out,
                            bool outputIsInput, frameStatus_t* frames) {
  // When the output is also an input, the engine would overwrite a frame it still has to read, so
  // it writes into scratch and the result is copied at the end.
  ZSLBuffers_t target = outputIsInput ? scratch : out;
  quorvi_ImageDataEx description{};
  convertImageDataEx(&target, &description);
  const auto n = static_cast<int32_t>(inputs.size());
  // Refuses more than 10 frames. The engine merges no more frames than the n given here.
  auto status = static_cast<int>(
      quorvi_ImageStabilizer4_startEx(handle, &description, n, params.numThreads, params.affinityMask));
  if (status != 0) {
    logError("processImages", "%s: Error in start, %d", status);
    return status;
  }
  for (int32_t i = 0; i < n; ++i) {
    // The 0 returned here looks like success to the caller; processBurst still resets and
    // finalizes the engine.
    if (checkEarlyExit()) return 0;
    quorvi_ImageDataEx frame{};
    convertImageDataEx(&inputs.editItemAt(static_cast<size_t>(i)), &frame);
    if (!frame.dat[0] || !frame.dat[1]) {
      logError("processImages", "%s: Input buffers NULL, %d", i);
      return kBadArgument;
    }
    // The order matters: input i becomes the engine's frame i, and the status loop below relies on
    // that index.
    status = static_cast<int>(quorvi_ImageStabilizer4_addImageEx(handle, &frame));
    if (status != 0) {
      logError("processImages", "%s: Error addImageEx, %d", status);
      return status;
    }
  }
  if (checkEarlyExit()) return 0;
  status = static_cast<int>(quorvi_ImageStabilizer4_getResult(handle));
  if (status != 0) {
    logError("processImages", "%s: Error getResult, %d", status);
    return status;
  }
  // Has to run before processBurst resets the engine. A caller that passes frames must provide
  // room for one entry per input.
  for (int32_t i = 0; frames && i < n; ++i)
    quorvi_ImageStabilizer4_getFrameStatus(handle, i, &frames[i].merged, &frames[i].trackerBits);
  if (checkEarlyExit()) return 0;
  // The inputs can go back only now, since the merge inside getResult still reads them. A failure
  // or an early exit above returns before any frame is released.
  releaseInputs(inputs, out.id);
  if (checkEarlyExit()) return 0;
  double ratio = 0.0;
  const uint32_t ratioStatus = quorvi_ImageStabilizer4_getAutoScalingRatio(handle, &ratio);
  if (ratioStatus != 0) {
    logError("processImages", "%s: Error getting scaling ratio, %d", static_cast<int>(ratioStatus));
    // Auto scaling off has no ratio; the result stands all the same.
    if (ratioStatus != kUnsupported) return static_cast<int>(ratioStatus);
  } else {
    output.outAutoScalingRatio = static_cast<float>(ratio);
  }
  // The chroma plane has half the rows at the full byte width: 4000 x 3000 copies 3000 luma rows
  // and 1500 chroma rows of 4000 bytes.
  if (outputIsInput) {
    copyRows(out.y, out.stride, scratch.y, scratch.stride, out.width, out.height);
    copyRows(out.uv, out.stride, scratch.uv, scratch.stride, out.width, out.height / 2);
  }
  return 0;
}

int QuorviTrivane::processImages(Vector<ZSLBuffers_t> inputs, ZSLBuffers_t& scratch, ZSLBuffers_t& out) {
  return processBurst(inputs, scratch, out, nullptr);
}

int QuorviTrivane::processImages(Vector<ZSLBuffers_t> inputs, ZSLBuffers_t& scratch, ZSLBuffers_t& out,
                                 frameStatus_t* frames) {
  return processBurst(inputs, scratch, out, frames);
}

// Shared by both forms of processImages. A refusal before runBurst leaves the engine initialised,
// and the next init finalizes it.
int QuorviTrivane::processBurst(Vector<ZSLBuffers_t>& inputs, ZSLBuffers_t& scratch, ZSLBuffers_t& out,
                                frameStatus_t* frames) {
  if (inputs.isEmpty()) {
    logError("processImages", "%s: No input frames");
    return kAbandoned;
  }
  if (!handle) {
    logError("processImages", "%s: Instance NULL");
    return kAbandoned;
  }
  bool outputIsInput = false;
  // An id of 0 matches nothing: output 7 among inputs 5, 6, 7 is found, while output 0 with an
  // input 0 is not.
  for (size_t i = 0; i < inputs.size(); ++i) outputIsInput |= out.id != 0 && inputs[i].id == out.id;
  if (outputIsInput && (!scratch.y || !scratch.uv)) {
    logError("processImages", "%s: Need valid scratch buffer if output ZSL in input queue");
    return kAbandoned;
  }
  if (outputIsInput && !resultCopies(scratch, out)) {
    logError("processImages", "%s: Scratch buffer of another size than the output, %d", kBadArgument);
    return kBadArgument;
  }
  // Taken before the burst, because finalize empties the cell and the levels could not be read
  // back afterwards.
  log.params = params;
  logParameters(log);
  const int first = runBurst(inputs, scratch, out, outputIsInput, frames);
  // Runs whatever the burst returned. After a refused start the engine reports a bad state here,
  // which is logged but does not change the result.
  const auto reset = static_cast<int>(quorvi_ImageStabilizer4_reset(handle));
  if (reset != 0) logError("processImages", "%s: Error reset, %d", reset);
  // Success empties the cell but keeps its allocation, so the next init finds handle set and
  // *handle null.
  const auto finalize = static_cast<int>(quorvi_ImageStabilizer4_finalize(handle));
  if (finalize != 0) logError("processImages", "%s: Error finalizing image");
  // The burst's own failure takes precedence; a finalize failure shows only after a burst that
  // returned 0.
  return first != 0 ? first : finalize;
}

void QuorviTrivane::getOutput(quorvi_output_t& out) { out = output; }
void QuorviTrivane::getLogInfo(trivaneLog_t& out) { out = log; }

// Reads the levels from the engine rather than from params, so it needs an initialised engine in
// the cell.
void QuorviTrivane::logParameters(trivaneLog_t& l) {
  quorvi_ImageStabilizer4_getObjBlurCorrectionLevel(handle, &l.blurCorrectLevel);
  quorvi_ImageStabilizer4_getLumaNoiseReductionLevel(handle, &l.lumaNoiseReductionLevel);
  quorvi_ImageStabilizer4_getChromaNoiseReductionLevel(handle, &l.chromaNoiseReductionLevel);
  quorvi_ImageStabilizer4_getSharpnessEnhanceLevel(handle, &l.unsharpMaskWeight);
  quorvi_ImageStabilizer4_getAutoScaling(handle, &l.autoScalingEnable);
  quorvi_ImageStabilizer4_getSaturationLevel(handle, &l.saturation);
  quorvi_ImageStabilizer4_getGain(handle, &l.gain);
  quorvi_ImageStabilizer4_getGamma(handle, &l.gamma);
}

// Works from log and output alone, so it can be called after the burst has finalized the engine.
// Records are appended behind those already in the list.
void QuorviTrivane::genExifPairs(Vector<VqStatsData::VqGenericDataPair_t>& records) {
  Record version{"version", "%s", VqStatsData::kVqText, {0}};
  // The record borrows the pointer; the version is a string literal, so it stays valid.
  version.value.s = getVersion();
  Record ratio{"outAutoScalingRatio", "%.3f", VqStatsData::kVqFloat, {0}};
  ratio.value.f = output.outAutoScalingRatio;
  const Record all[] = {
      intRecord("vendorCode", 0),
      version,
      intRecord("lux", log.params.lux),
      intRecord("autoScalingEnable", log.autoScalingEnable),
      intRecord("blurCorrectLevel", log.blurCorrectLevel),
      intRecord("lumaNoiseReductionLevel", log.lumaNoiseReductionLevel),
      intRecord("chromaNoiseReductionLevel", log.chromaNoiseReductionLevel),
      intRecord("unsharpMaskWeight", log.unsharpMaskWeight),
      intRecord("saturation", log.saturation),
      intRecord("gain", log.gain),
      intRecord("gamma", log.gamma),
      intRecord("blockSize", log.blockSize),
      intRecord("outMotionCodeBF", static_cast<int32_t>(output.outMotionCodeBF), VqStatsData::kVqHex),
      ratio,
      intRecord("numThreads", log.params.numThreads),
      intRecord("affinityMask", static_cast<int32_t>(log.params.affinityMask), VqStatsData::kVqHex),
  };
  for (const Record& r : all) records.add(r);
}

}  // namespace android
