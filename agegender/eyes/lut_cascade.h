#pragma once
// The coarse detector's cascade and its detection over a fixed ladder of six scales.
//
// Stored form (little-endian, 32-bit fields unless stated):
//   0 a word the loader does not read      4 stage count      8 window width      12 window height
//   16 the stages, each: feature count n, eleven counts of its features of type 0 .. 10 (summing to
//      n), the stage threshold, then its n features in type order. A feature is two packed
//      rectangles (x, y, width, height bytes; a type-4 feature has a third, unused), 48 table
//      values, a stored offset a' (the binning offset is 8192 - a') and a scale b.
// Within the type pairs 0/1, 2/3, 7/8 and 9/10 a feature whose rectangles have equal heights is laid
// out side by side (the first type of the pair), any other one above the other (the second).
//
// A window's feature value is binned by t = (raw x 2^28 / sigma + a) >> 14, bin = (b t + 2^20) >> 21
// clamped to 0 .. 47; a stage passes when its table sum exceeds its threshold by at least 1.

#include <plinth/mmem.h>

#include "agegender/core/image.h"
#include "agegender/core/storage.h"
#include "agegender/eyes/eye_location.h"

#include <cstdint>

extern "C" {

struct AGEGENDER_ecl_LUTFeature {
  int32_t layout;  // the type whose geometry the feature uses
  uint8_t rects[8];
  int32_t a, b;
  int32_t table[48];
};

struct AGEGENDER_ecl_LUTStage {
  int32_t threshold;
  int32_t featureCount;
  int32_t typeCounts[11];
  const AGEGENDER_ecl_LUTFeature* features;
  int32_t* offsets;  // scale count areas of six words per feature, the largest scale first
};

struct AGEGENDER_ecl_LUTHidCascade {
  int32_t stagesInUse;
  int32_t scaleCount;
  int32_t windowWidth;
  int32_t windowHeight;
  const int64_t* areas;  // inner area of the variance window per scale, the largest first
  AGEGENDER_ecl_LUTStage* stages;
  AGEGENDER_qvkMat integral;  // copies of the headers of the integrals in use
  AGEGENDER_qvkMat squaredIntegral;
  int32_t squaredCorners[4];  // element offsets of the variance window at the current scale
  int32_t corners[4];
  int32_t stageCount;
};

// One detection: x, y, width and height in image pixels, then the member count and the mean margin
// of its group (0 and the window's margin for an ungrouped one).
struct AGEGENDER_ecl_Detection {
  int32_t x, y, width, height, count, margin;
};

// floor(16 sqrt(i)) for i below 256, then zeros.
extern const int32_t AGEGENDER_ecl_vkSquareRootTable[292];

// Null when out of memory or for data whose counts disagree or whose features are malformed.
AGEGENDER_ecl_LUTHidCascade* AGEGENDER_ecl_LoadLUTHidCascade(MHandle manager, const uint8_t* data,
                                                             int32_t scaleCount, int32_t cascadeType);
// A sequence of AGEGENDER_ecl_Detection in `storage`, or null when out of memory or for bad arguments.
AGEGENDER_qvkSeq* AGEGENDER_ecl_HaarDetectObjects(AGEGENDER_qvkImage* image,
                                                  AGEGENDER_ecl_LUTHidCascade* cascade,
                                                  AGEGENDER_qvkMemStorage* storage, MHandle manager,
                                                  int32_t minGroup);
uint32_t AGEGENDER_ecl_vkSqrt_32(uint32_t value);

// The coarse engine: the loaded cascade and the record and flag buffers that every face's result
// passes through.
struct TQEL_COARSEENGINE {
  AGEGENDER_ecl_LUTHidCascade* cascade;
  TQEL_EYERECORD* records;
  int32_t* found;
};

int32_t TQEL_InitialEngine_Coarse_AGEGENDER(MHandle manager, TQEL_COARSEENGINE** field);
int32_t TQEL_UninitialEngine_Coarse_AGEGENDER(MHandle manager, TQEL_COARSEENGINE* engine);
// One eye in each of two 80 x 80 views of the upper face (the second mirrored), per face. 0, 2 or 4.
int32_t TQEL_EyeCenterLocation_Coarse_AGEGENDER(MHandle manager, TQEL_COARSEENGINE* engine,
                                                const TQVL_OFFSCREEN* frame, const TQAE_FACEINPUT* faces,
                                                TQEL_EYERESULT* result);

}  // extern "C"

namespace praxon::agegender {

// A detection (x, y, width, height) in the 80 x 80 view of a region (left, top, width rw, height rh)
// back in frame pixels, for turn code 1 to 4; `mirrored` for the second view. Writes x, y, width,
// height into box.
void mapCoarseDetection(const AGEGENDER_ecl_Detection& d, bool mirrored, int32_t code, int32_t regionLeft,
                        int32_t regionTop, int32_t rw, int32_t rh, int32_t* box);

}  // namespace praxon::agegender
