// The host-facing class of the spatial denoiser.

#include "praxon/QuorviSpatialNR.h"

#include <android/log.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/scoped.h"
#include "denoiser/front/padded_frame.h"
#include "praxon/quorvi_noise_reduction.h"

namespace android {
namespace {

// Runs up to three passes of noise reduction and enhancement on a frame of luma and interleaved
// chroma, through a C kit whose handle slot and work buffer the object owns. A successful init has
// to come before processImage, which packs padded rows into contiguous planes, runs the passes on
// them and copies the result back into the input frame; the output frame serves only as scratch
// space. The host's callback is polled between the steps and can abandon either call. Each run
// also leaves a snapshot of its settings, from which the EXIF records are built.
constexpr const char* kTag = "QuorviSpatialNR";
constexpr const char* kFormat = "YVU420_SEMIPLANAR";
// Returned when the callback asks to stop, but also by processImage for missing planes, no handle,
// no passes or temporaries that cannot be allocated.
constexpr int kAbandoned = static_cast<int>(0xC0000000u);
constexpr int kNoMemory = static_cast<int>(0x80000004u);
constexpr int kBadArgument = static_cast<int>(0x80000001u);

using Record = VqStatsData::VqGenericDataPair_t;

// The per-pass records, in the order they are appended; their values are filled in.
constexpr Record kPassRecords[9] = {
    {"ylevel[0]", "%d", VqStatsData::kVqInt, {0}}, {"clevel[0]", "%d", VqStatsData::kVqInt, {0}},
    {"spike[0]", "%d", VqStatsData::kVqInt, {0}},  {"ylevel[1]", "%d", VqStatsData::kVqInt, {0}},
    {"clevel[1]", "%d", VqStatsData::kVqInt, {0}}, {"spike[1]", "%d", VqStatsData::kVqInt, {0}},
    {"ylevel[2]", "%d", VqStatsData::kVqInt, {0}}, {"clevel[2]", "%d", VqStatsData::kVqInt, {0}},
    {"spike[2]", "%d", VqStatsData::kVqInt, {0}},
};

Record intRecord(const char* key, int32_t value) {
  Record r{key, "%d", VqStatsData::kVqInt, {0}};
  r.value.i = value;
  return r;
}

// A work buffer of at least `size` bytes in buffer: the one held when it is large enough, else a new
// one. False, with none held, when it cannot be had.
bool reserve(uint8_t*& buffer, int32_t& held, int32_t size) {
  // The old block is freed before the new one is requested, so the two never exist together and
  // the contents are not carried over.
  if (buffer && held < size) {
    std::free(buffer);
    buffer = nullptr;
    held = 0;
  }
  // A larger buffer is kept with its real size in held, so a later request up to that size needs
  // no allocation.
  if (buffer) return true;
  buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
  if (!buffer) return false;
  held = size;
  return true;
}

}  // namespace

// Creates no handle: processImage refuses to work until init has made one.
QuorviSpatialNR::QuorviSpatialNR(void* context, bool (*earlyExit)(void*))
    : handle_(nullptr),
      parameters_{},
      log_{},
      image_{},
      buffer_(nullptr),
      bufferSize_(0),
      earlyExit_(earlyExit),
      context_(context) {
  std::memset(formatName_, 0, sizeof formatName_);
  // Copies one byte less than the array holds; the cleared last byte keeps the name terminated.
  std::strncpy(formatName_, kFormat, sizeof formatName_ - 1);
}

QuorviSpatialNR::~QuorviSpatialNR() {
  // Threads of a kit left initialised wait inside the buffer: stop them before it goes.
  finalizeKit();
  release();
}

// Without a callback or with a null context the answer is always to go on.
bool QuorviSpatialNR::checkEarlyExit() { return earlyExit_ && context_ && earlyExit_(context_); }

void QuorviSpatialNR::setParameters(quorvi_input_t* params) {
  if (!params) return;
  parameters_ = *params;
  parameters_.numPasses = 0;
  std::memset(parameters_.pass, 0, sizeof parameters_.pass);
  // The unsigned cast turns a negative count into a huge one, so the single comparison rejects it
  // along with counts above 3. A rejected count leaves zero passes, and processImage then returns
  // kAbandoned.
  const auto passes = static_cast<uint32_t>(params->numPasses);
  if (passes <= 3) {
    parameters_.numPasses = params->numPasses;
    for (uint32_t i = 0; i < passes; ++i) parameters_.pass[i] = params->pass[i];
  }
}

void QuorviSpatialNR::getParameters(quorvi_input_t* params) {
  if (params) *params = parameters_;
}

const char* QuorviSpatialNR::getVersion() { return quorvi_NoiseReduction_getVersion(); }

// Frees memory without stopping the kit, so once initialize has succeeded finalizeKit must be
// called first. The pointers are cleared, which makes a second call harmless.
void QuorviSpatialNR::release() {
  std::free(buffer_);
  buffer_ = nullptr;
  bufferSize_ = 0;
  delete handle_;
  handle_ = nullptr;
}

// Does nothing when there is no handle or its slot is empty, as it is between its creation and
// initialize.
void QuorviSpatialNR::finalizeKit() {
  if (handle_ && *handle_) quorvi_NoiseReduction_finalize(handle_);
}

int QuorviSpatialNR::init(quorvi_input_t& params) {
  // Must precede the reuse of the buffer: reserve below may free or hand out again the memory that
  // an earlier kit still works in.
  finalizeKit();
  delete handle_;
  handle_ = new (std::nothrow) void*(nullptr);
  if (!handle_) {
    release();
    return kNoMemory;
  }
  setParameters(&params);
  const int32_t size = quorvi_NoiseReduction_getBufferSize(params.width, params.height, formatName_);
  if (checkEarlyExit()) {
    release();
    return kAbandoned;
  }
  // A size of zero or less skips the allocation and is passed on to initialize as it is.
  if (size > 0 && !reserve(buffer_, bufferSize_, size)) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: cannot allocate buffer error, %d", "init", kNoMemory);
    release();
    return kNoMemory;
  }
  if (checkEarlyExit()) {
    release();
    return kAbandoned;
  }
  // Gets the size asked for by this frame, which can be less than bufferSize_ when an older buffer
  // is reused.
  uint32_t status = quorvi_NoiseReduction_initialize(handle_, buffer_, size);
  if (status != 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: initialize error, %d", "init",
                        static_cast<int>(status));
    release();
    return static_cast<int>(status);
  }
  // From here on the kit is live, so each failing exit finalizes it before release frees its
  // buffer.
  if (checkEarlyExit()) {
    finalizeKit();
    release();
    return kAbandoned;
  }
  status = quorvi_NoiseReduction_setImageFormat(handle_, formatName_);
  if (status != 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: set image format error, %d", "init",
                        static_cast<int>(status));
    finalizeKit();
    release();
    return static_cast<int>(status);
  }
  return 0;
}

// Keeps the buffer and the handle slot, so that a following init can reuse the buffer; the
// destructor frees both.
int QuorviSpatialNR::deinit() {
  const uint32_t status = quorvi_NoiseReduction_finalize(handle_);
  if (status != 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: finalize, ret=0x%08x", "deinit", status);
  }
  return static_cast<int>(status);
}

// The stride is not passed on, so the rows must already be contiguous. That is why processImage
// packs padded frames first.
void QuorviSpatialNR::convertImageData(ZSLBuffer_t* frame, quorvi_ImageData* image) {
  image->width = frame->width;
  image->height = frame->height;
  image->dat[0] = frame->Y;
  image->dat[1] = frame->UV;
  image->dat[2] = nullptr;
}

void QuorviSpatialNR::getLogInfo(spatialNrLog_t& log) { log = log_; }

void QuorviSpatialNR::logParameters(spatialNrLog_t& log) {
  quorvi_NoiseReduction_getLumaNoiseReductionLevel(handle_, &log.lumaLevel);
  quorvi_NoiseReduction_getChromaNoiseReductionLevel(handle_, &log.chromaLevel);
  quorvi_NoiseReduction_getRemoveSpikeNoise(handle_, &log.spike);
  quorvi_NoiseReduction_getUnSharpMaskThreshold(handle_, &log.unsharpMaskThreshold);
  quorvi_NoiseReduction_getUnSharpMaskWeight(handle_, &log.unsharpMaskWeight);
}

// Applies the levels of each pass, then reduces noise and enhances, every time on the same image_.
// The first failing status ends the run and is returned unchanged.
int QuorviSpatialNR::runPasses() {
  for (int32_t i = 0; i < parameters_.numPasses; ++i) {
    if (checkEarlyExit()) return kAbandoned;
    const quorvi_pass_t& p = parameters_.pass[i];
    uint32_t status = quorvi_NoiseReduction_setLumaNoiseReductionLevel(handle_, p.ylevel);
    if (status != 0) {
      __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: luma noise reduction level, ret=0x%08x",
                          "processImage", status);
      return static_cast<int>(status);
    }
    status = quorvi_NoiseReduction_setChromaNoiseReductionLevel(handle_, p.clevel);
    if (status != 0) {
      __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: chroma noise reduction level, ret=0x%08x",
                          "processImage", status);
      return static_cast<int>(status);
    }
    status = quorvi_NoiseReduction_setRemoveSpikeNoise(handle_, p.spike);
    if (status != 0) {
      __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: remove spike noise, ret=0x%08x", "processImage",
                          status);
      return static_cast<int>(status);
    }
    // The kit is started once per frame, after the levels of the first pass are set.
    if (i == 0) {
      status = quorvi_NoiseReduction_start(handle_, &image_);
      if (status != 0) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: start, ret=0x%08x", "processImage", status);
        return static_cast<int>(status);
      }
    }
    if (checkEarlyExit()) return kAbandoned;
    status = quorvi_NoiseReduction_reduceNoise(handle_, &image_);
    if (status != 0) {
      __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: reduce noise, ret=0x%08x", "processImage", status);
      return static_cast<int>(status);
    }
    if (checkEarlyExit()) return kAbandoned;
    status = quorvi_NoiseReduction_enhanceImage(handle_, &image_);
    if (status != 0) {
      __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: enhance image, ret=0x%08x", "processImage", status);
      return static_cast<int>(status);
    }
  }
  // Asked once more after the last pass, so that a late stop also keeps processImage from copying
  // the result back.
  return checkEarlyExit() ? kAbandoned : 0;
}

int QuorviSpatialNR::processImage(ZSLBuffer_t& in, ZSLBuffer_t& out) {
  if (!in.Y || !in.UV) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: Frame NULL", "processImage");
    return kAbandoned;
  }
  if (!handle_) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: Instance NULL", "processImage");
    return kAbandoned;
  }
  if (parameters_.numPasses < 1) return kAbandoned;
  // Rows shorter than the width would make the packing read past the host's planes.
  if (in.width <= 0 || in.height <= 0 || in.stride < in.width) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: Frame %dx%d, stride %d", "processImage", in.width,
                        in.height, in.stride);
    return kBadArgument;
  }
  log_.params = parameters_;
  // Read before runPasses sets any level, so the log shows what the kit held before this frame's
  // passes.
  logParameters(log_);

  ZSLBuffer_t frame = in;
  uint8_t* tempLuma = nullptr;
  uint8_t* tempChroma = nullptr;
  // Covers every return below; for a pointer that is still null the delete does nothing.
  const praxon::ScopeExit freeTemporaries([&] {
    delete[] tempLuma;
    delete[] tempChroma;
  });
  const bool packed = in.width != in.stride;
  if (packed) {
    if (praxon::nr::canHoldPackedCopy(out, in)) {
      frame = ZSLBuffer_t{in.width, in.height, in.width, out.Y, out.UV};
    } else {
      // Half of the luma bytes is enough for height / 2 chroma rows, odd heights included: 3 x 5
      // gives 7 bytes for 2 rows of 3.
      const size_t lumaBytes = static_cast<size_t>(in.width) * static_cast<size_t>(in.height);
      tempLuma = new (std::nothrow) uint8_t[lumaBytes];
      tempChroma = new (std::nothrow) uint8_t[lumaBytes / 2];
      if (!tempLuma || !tempChroma) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: Cannot allocate temporary buffers", "processImage");
        return kAbandoned;
      }
      frame = ZSLBuffer_t{in.width, in.height, in.width, tempLuma, tempChroma};
    }
    praxon::nr::packFrame(in, frame.Y, frame.UV);
  }
  convertImageData(&frame, &image_);
  const int result = runPasses();
  // A padded input is still unchanged at this point, since the passes worked on its packed copy.
  if (result != 0) return result;
  if (packed) praxon::nr::unpackFrame(frame.Y, frame.UV, in);
  return 0;
}

void QuorviSpatialNR::genExifPairs(Vector<Record>& records) {
  records.add(intRecord("vendorCode", 0));
  Record version{"version", "%s", VqStatsData::kVqText, {0}};
  version.value.s = getVersion();
  records.add(version);
  records.add(intRecord("numPasses", log_.params.numPasses));
  for (int i = 0; i < 9; ++i) {
    Record r = kPassRecords[i];
    // The division picks the pass and the remainder the field, matching the order of kPassRecords:
    // i = 5 is the spike value of pass 1. All nine records are written; passes that were not set
    // read 0 because setParameters clears them.
    const quorvi_pass_t& p = log_.params.pass[i / 3];
    r.value.i = i % 3 == 0 ? p.ylevel : (i % 3 == 1 ? p.clevel : p.spike);
    records.add(r);
  }
}

}  // namespace android
