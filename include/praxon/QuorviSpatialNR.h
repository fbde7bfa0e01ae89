#pragma once
// QuorviSpatialNR: single-frame spatial noise reduction of one YVU 4:2:0 frame, in one to three passes
// of luma and chroma denoising, in place.
//
// Calls: construct; init with the frame size and the passes; processImage once; getLogInfo and
// genExifPairs at any time; deinit; then init again for the next frame, or destroy. A second
// processImage without deinit and init in between fails (the kit starts once). The destructor and a
// second init finalize a kit left initialised before they release its memory.
//
// Ownership: the host owns both frames and every structure it passes; the class holds no pointer to
// them after a call. The class allocates its work buffer and handle cell in init and keeps them until
// the next init or its destruction.
//
// Threads: one host thread calls the object. init starts the kit's worker threads and pins the calling
// thread to CPU 0 until deinit, which allows it every CPU again.
//
// Results: 0 success; 0xC0000000 for an abandoned request (early exit), a missing frame or instance, no
// passes, or no memory for temporary planes; 0x80000001 for a frame without pixels or with a stride below
// its width; otherwise the failing kit call's status (0x80000004 when the work buffer cannot be
// allocated). Failures are logged with the tag "QuorviSpatialNR".

#include <praxon/host_types.h>
#include <praxon/quorvi_image_data.h>
#include <stdint.h>
#include <utils/Vector.h>

namespace android {

class QuorviSpatialNR {
 public:
  // One frame: a luma plane and height / 2 rows of V, U pairs, both with `stride` bytes per row.
  struct ZSLBuffer_t {
    int32_t width;
    int32_t height;
    int32_t stride;
    uint8_t* Y;
    uint8_t* UV;
  };

  struct quorvi_pass_t {
    int32_t ylevel;  // luma level 0 to 4
    int32_t clevel;  // chroma level 0 to 3
    int32_t spike;   // spike removal 0 or 1
  };

  struct quorvi_input_t {
    int32_t width;
    int32_t height;
    int32_t reserved;   // kept, not read
    int32_t numPasses;  // 1 to 3; other values are stored as 0
    quorvi_pass_t pass[3];
  };

  // The kit's settings as they were before the request's passes, and the request.
  struct spatialNrLog_t {
    int32_t lumaLevel;
    int32_t chromaLevel;
    int32_t spike;
    int32_t unsharpMaskThreshold;
    int32_t unsharpMaskWeight;
    quorvi_input_t params;
  };

  QuorviSpatialNR(void* context, bool (*earlyExit)(void*));
  ~QuorviSpatialNR();
  QuorviSpatialNR(const QuorviSpatialNR&) = delete;
  QuorviSpatialNR& operator=(const QuorviSpatialNR&) = delete;

  // False when the function or the context is NULL, else the host's answer.
  bool checkEarlyExit();
  // Copies the request; numPasses outside 0 to 3 stores no pass at all.
  void setParameters(quorvi_input_t* params);
  void getParameters(quorvi_input_t* params);
  // "Quorvi Denoiser Ver.1.2.1 2014/02/27"
  const char* getVersion();
  // Sizes and allocates the work buffer (kept when big enough), initialises the kit for
  // "YVU420_SEMIPLANAR". On failure the buffer and the cell are released.
  int init(quorvi_input_t& params);
  // Finalizes the kit; the buffer and the cell stay until the next init or destruction.
  int deinit();
  void convertImageData(ZSLBuffer_t* frame, quorvi_ImageData* image);
  void getLogInfo(spatialNrLog_t& log);
  void logParameters(spatialNrLog_t& log);
  // Denoises `in` in place. With rows padded (stride > width) the frame is packed first: into out's
  // planes when out has in's size, its own planes apart from in's and a stride of at least its width,
  // else into temporary planes; the result is copied back into `in`. An early exit leaves a packed
  // copy unfinished and `in` as it was; a frame filtered in place keeps the passes already done.
  int processImage(ZSLBuffer_t& in, ZSLBuffer_t& out);
  // Twelve records: "vendorCode", "version", "numPasses", then "ylevel[i]", "clevel[i]", "spike[i]" of
  // each of the three passes (0 for passes not requested), from the last processImage's log.
  void genExifPairs(Vector<VqStatsData::VqGenericDataPair_t>& records);

 private:
  void release();
  void finalizeKit();
  int runPasses();

  char formatName_[100];
  void** handle_;
  quorvi_input_t parameters_;
  spatialNrLog_t log_;
  quorvi_ImageData image_;
  uint8_t* buffer_;
  int32_t bufferSize_;
  bool (*earlyExit_)(void*);
  void* context_;
};

static_assert(sizeof(QuorviSpatialNR::quorvi_input_t) == 52, "thirteen words");
static_assert(sizeof(QuorviSpatialNR::spatialNrLog_t) == 72, "eighteen words");
static_assert(sizeof(void*) != 4 || sizeof(QuorviSpatialNR::ZSLBuffer_t) == 20, "five words on the target");

}  // namespace android
