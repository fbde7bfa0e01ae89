#pragma once
// QuorviTrivane: multi-frame noise reduction. A burst of 3 to 10 frames of one scene (YVU 4:2:0,
// "YVU420_SEMIPLANAR") is registered against its sharpest frame, merged without ghosts of moving
// objects, denoised, tone-corrected and sharpened into one output frame.
//
// Calls, per burst: init with the request; processImages with the frames; then getOutput, getLogInfo
// and genExifPairs at any time. processImages always finalizes the engine, so init comes again before
// the next burst. One host thread calls the object; the callbacks run on that thread.
//
// Ownership: the host owns every frame, the request and the vectors; the class keeps no pointer to
// them after a call. Each input frame that is not also the output is handed back through the release
// callback once the result is made; frames not handed back (an early exit, a failure) stay with the
// host. The class allocates its work buffer and handle cell in init and keeps them, reused by the next
// init when big enough, until its destruction. processImages starts the engine's worker threads and
// stops them before it returns.
//
// Results: 0 success. init: 0x80000001 for a side longer than quorvi_ImageStabilizer4_MAX_SIDE (65,534
// pixels), 0xC0000000 after an early exit, 0x80000004 when the buffer cannot be allocated, else the
// failing setter's code; a failed init frees the buffer and the cell.
// processImages: 0xC0000000 for no frames, no init (never called, or failed), or an output among the
// inputs without a scratch buffer; 0x80000001 for a scratch buffer of another size, a missing plane, too
// many frames, an odd, too small or too long size, a stride below the width, or a second processImages
// after one init (the first finalized the engine); else the first failing step's code (0x80000000 when
// no frame could be used), or the engine's finalize. An early exit returns 0 and leaves the output and
// the frames not yet handed back as they are. Failures are logged with the tag "QuorviTrivane".
//
// Tone curve (gain and gamma, percent): unless the gain is 0 or both are 100, every pixel of every
// input frame goes, in RGB, through the curve x -> 255 (gain / 100) (x / 255)^(gamma / 100), in place in
// the host's buffer, and every frame that is merged goes through it once more (Tone curve in
// quorvi_image_stabilizer4.h tells the arithmetic). A grey level y of the output and of every merged
// frame handed back thus becomes about 255 (gain / 100)^(1 + gamma / 100) (y / 255)^((gamma / 100)^2);
// a frame left out keeps the single pass. With gamma 100 a gain of g scales a mid-grey by about
// (g / 100)^2: a gain of 120 turns 100 into 143.

#include <praxon/host_types.h>
#include <praxon/quorvi_image_data.h>
#include <praxon/quorvi_image_stabilizer4.h>
#include <stdint.h>
#include <utils/Vector.h>

namespace android {

class QuorviTrivane {
 public:
  // One frame: luma rows, then height / 2 rows of V, U pairs, both with `stride` bytes per row.
  struct ZSLBuffers_t {
    uint32_t id;  // the host's buffer; 0 is never the output's
    int32_t width;
    int32_t height;
    int32_t stride;
    uint8_t* y;
    uint8_t* uv;
  };

  // The request. Negative settings take the defaults given; words marked reserved are not read.
  struct quorvi_input_t {
    int32_t numImages;
    int32_t width;
    int32_t height;
    int32_t reserved0[4];
    int32_t lux;  // reported in the debug records only
    uint8_t reserved1;
    uint8_t autoScalingEnable;  // non-zero: crop to what every frame covers, scaled back up
    uint8_t unsharpMaskEnable;  // zero: no sharpening, whatever unsharpMaskWeight says
    uint8_t reserved2;
    int32_t blurCorrectLevel;           // ghost removal 0 to 7; 3
    int32_t lumaNoiseReductionLevel;    // 0 to 7; 2
    int32_t chromaNoiseReductionLevel;  // 0 to 7; 2
    int32_t gain;                       // tone curve, percent 0 to 1000; 100
    int32_t saturation;                 // 0 to 4096, 1024 leaves the chroma; 1024
    int32_t gamma;                      // percent 0 to 1000; 100
    int32_t reserved3[2];
    int32_t unsharpMaskWeight;  // sharpening 0 to 10000 in 1/256; 1200
    int32_t reserved4[2];
    int32_t numThreads;     // worker threads, at most 17; 4 when 0 or less
    uint32_t affinityMask;  // CPUs of the workers; 0 = no pinning
  };

  struct quorvi_output_t {
    uint32_t outMotionCodeBF;   // always 0
    float outAutoScalingRatio;  // zoom of the auto-scaling crop of the last burst
  };

  // The engine's settings read back for the last burst, and its request with the defaults applied.
  struct trivaneLog_t {
    int32_t autoScalingEnable;
    int32_t blurCorrectLevel;
    int32_t lumaNoiseReductionLevel;
    int32_t chromaNoiseReductionLevel;
    int32_t unsharpMaskWeight;
    int32_t saturation;
    int32_t gain;
    int32_t gamma;
    int32_t blockSize;  // always 0
    int32_t reserved;
    quorvi_input_t params;
  };

  // What became of one input of a burst: merged into the output or left out, and the tracker's failure
  // bits for it (0 when it was followed; see quorvi_ImageStabilizer4_getFrameStatus). A frame that was
  // followed and is still left out covers too little of the base frame.
  struct frameStatus_t {
    int32_t merged;
    uint32_t trackerBits;
  };

  typedef void (*freeBufferCallback_t)(void* context, void* context2, unsigned int id);

  QuorviTrivane(void* context, void* context2, bool (*earlyExit)(void*), freeBufferCallback_t freeBuffer);
  ~QuorviTrivane();
  QuorviTrivane(const QuorviTrivane&) = delete;
  QuorviTrivane& operator=(const QuorviTrivane&) = delete;

  // False when the function or the context is NULL, else the host's answer.
  bool checkEarlyExit();
  // The release callback for frame `id`, when it and the context are set.
  void freeBuffer(unsigned int id);
  // Copies the request and applies the defaults in the copy.
  void setParameters(quorvi_input_t* params);
  void getParameters(quorvi_input_t* params);
  int getMinNumSamples();      // 3
  bool preserveInputBuffer();  // false
  const char* getVersion();    // "Quorvi Trivane Ver.4.0.0 KR-07 2015/09/17"
  int init(quorvi_input_t& params);
  void convertImageDataEx(ZSLBuffers_t* frame, quorvi_ImageDataEx* image);
  // The burst into `output`. When the output is also one of the inputs (same id, not 0) the engine
  // writes into `scratch`, which must have the output's size, and the result is copied over.
  int processImages(Vector<ZSLBuffers_t> inputs, ZSLBuffers_t& scratch, ZSLBuffers_t& output);
  // The same, and `frames` (room for one entry per input, or NULL) receives each input's status, in
  // the vector's order, once the result is made; it is left as it was when no result is made.
  int processImages(Vector<ZSLBuffers_t> inputs, ZSLBuffers_t& scratch, ZSLBuffers_t& output,
                    frameStatus_t* frames);
  void getOutput(quorvi_output_t& output);
  void getLogInfo(trivaneLog_t& log);
  void logParameters(trivaneLog_t& log);
  // Sixteen records: "vendorCode", "version", "lux", the eight settings of the log, "blockSize",
  // "outMotionCodeBF", "outAutoScalingRatio", "numThreads", "affinityMask".
  void genExifPairs(Vector<VqStatsData::VqGenericDataPair_t>& records);

 private:
  int failInit(int status);
  int processBurst(Vector<ZSLBuffers_t>& inputs, ZSLBuffers_t& scratch, ZSLBuffers_t& output,
                   frameStatus_t* frames);
  int runBurst(Vector<ZSLBuffers_t>& inputs, const ZSLBuffers_t& scratch, ZSLBuffers_t& output,
               bool outputIsInput, frameStatus_t* frames);
  void releaseInputs(const Vector<ZSLBuffers_t>& inputs, uint32_t outputId);

  char formatName[18];
  quorvi_ImageStabilizer4* handle;
  quorvi_input_t params;
  quorvi_output_t output;
  trivaneLog_t log;
  uint8_t* workBuffer;
  int32_t workBufferSize;
  bool (*earlyExit)(void*);
  freeBufferCallback_t freeBufferFn;
  void* context;
  void* context2;
};

static_assert(sizeof(QuorviTrivane::quorvi_input_t) == 88, "twenty-two words");
static_assert(sizeof(QuorviTrivane::quorvi_output_t) == 8, "two words");
static_assert(sizeof(QuorviTrivane::trivaneLog_t) == 128, "ten words and the request");
static_assert(sizeof(void*) != 4 || sizeof(QuorviTrivane::ZSLBuffers_t) == 24, "six words on the target");

}  // namespace android
