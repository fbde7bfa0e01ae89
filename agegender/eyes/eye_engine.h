#pragma once
// The records of the eye-centre locator's engine and of its fine detector.

#include "agegender/core/image.h"
#include "agegender/core/storage.h"
#include "agegender/eyes/eye_location.h"
#include "agegender/eyes/lut_cascade.h"
#include "agegender/eyes/savemem_cascade.h"

#include <cstdint>

namespace praxon::agegender {

// The side of the locator's work image, into which a turned face is resampled upright.
inline constexpr int32_t kWorkSide = 300;
// The fine detector's half-face image; its integral images have a row and a column more.
inline constexpr int32_t kFineImageW = 90, kFineImageH = 108;

}  // namespace praxon::agegender

extern "C" {

struct TQEL_FINEENGINE {
  AGEGENDER_qvkImage* gray;             // 90 x 108
  AGEGENDER_qvkImage* integral;         // 91 x 109, signed 32-bit
  AGEGENDER_qvkImage* squaredIntegral;  // 91 x 109
  AGEGENDER_vkHidScaledHaarCascade* open;
  AGEGENDER_vkHidScaledHaarCascade* closed;
  AGEGENDER_qvkMemStorage* storage;
};

struct TQEL_ENGINE {
  TQEL_COARSEENGINE* coarse;
  TQEL_FINEENGINE* fine;
  AGEGENDER_qvkImage* work;  // points at workHeader
  TQEL_EYERESULT* result;    // points at resultBlock
  AGEGENDER_qvkImage workHeader;
  uint8_t workPixels[praxon::agegender::kWorkSide * praxon::agegender::kWorkSide];
  TQEL_EYERESULT resultBlock;
  int32_t found[TQAE_MAX_FACES];
  TQEL_EYERECORD records[TQAE_MAX_FACES];
};

// 0, 2 (rejected face list) or 6 (an image could not be made), or 4 when a scan runs out of memory.
int32_t TQEL_EyeCenterLocation_Fine_AGEGENDER(MHandle manager, TQEL_FINEENGINE* engine,
                                              const TQVL_OFFSCREEN* frame, const TQAE_FACEINPUT* faces,
                                              TQEL_EYERESULT* result, TQEL_AbandonCallback abandon,
                                              void* context);
// The two darkest horizontal blobs of the eye band of an upright face; always sets a pair. 0 or 4.
int32_t TQEL_EyeCenterLocation_Band_AGEGENDER(const TQVL_OFFSCREEN* frame, int32_t left, int32_t top,
                                              int32_t right, int32_t bottom, int32_t orientation,
                                              TQEL_EYERESULT* result, MHandle manager);

// The span search and the sampler of the upright resampling of a turned face (Q15 positions).
int32_t AGEGENDER_TQML_FindStartX(int32_t x, int32_t y, int32_t stepX, int32_t stepY, int32_t dstWidth,
                                  int32_t frameWidth, int32_t frameHeight);
int32_t AGEGENDER_TQML_FindEndX(int32_t x, int32_t y, int32_t stepX, int32_t stepY, int32_t start,
                                int32_t dstWidth, int32_t frameWidth, int32_t frameHeight);
int32_t AGEGENDER_TQEL_CvtSetDstImg(const uint8_t* source, int32_t sourceStride, int32_t frameHeight,
                                    int32_t frameWidth, uint32_t format, uint8_t* dst, int32_t dstStride,
                                    int32_t dstHeight, const int32_t* starts, const int32_t* ends, int32_t A,
                                    int32_t B, int32_t X0, int32_t Y0);

}  // extern "C"

namespace praxon::agegender {

// The mapping of a work image onto the frame: work pixel (c, r) samples Q15 position
// (X0 + r B + c A, Y0 + r A - c B); M is the rectangle's longer side.
struct UprightMapping {
  int64_t A, B, X0, Y0;
  int32_t M;
};

// Resamples a turned face upright into the engine's work image (rewriting its header). 0, 2 for a
// face too small for a work image, 3 for a frame format without a gray rule, 4 out of memory.
int32_t resampleUpright(TQEL_ENGINE* engine, const TQVL_OFFSCREEN* frame, const TQAE_RECT& given,
                        const TQAE_RECT& enlarged, int32_t orientation, UprightMapping* mapping,
                        MHandle manager);
// Maps the two boxes of a work-image record back into the frame.
void mapRecordToFrame(const UprightMapping& m, TQEL_EYERECORD* record);

}  // namespace praxon::agegender
