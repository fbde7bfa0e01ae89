#pragma once
// Boosted cascades of lookup-table features in the fine detector's compiled-in format, and the scans
// that run them over a gray image.
//
// Stored form (little-endian, 32-bit fields unless stated):
//   0  extra bytes: 200 x features + 4 x offset words      4  stage count
//   8  feature count                                      12  window width     16  window height
//   20 the stages, each:
//      0 its feature count n; 4 .. 52 thirteen counts of its features of type 0 .. 12 (summing to n);
//      56 the stage threshold; 60 n binning pairs (offset a, scale b); 60 + 8n n tables of 48 values;
//      60 + 200n n packed rectangles of 8 bytes b0 .. b7.
//   Features are ordered by type within a stage. A feature takes 3 offset words, one more for types 5
//   and 7 to 12 and three more for type 6.
//
// A window's value of a feature is binned by the window's contrast: t = (a + raw x 2^27 / sigma) >> 14,
// bin = (b t + 2^19) >> 20 clamped to 0 .. 47; a stage passes when the sum of its features' table
// values exceeds its threshold.

#include <plinth/mmem.h>

#include "agegender/core/image.h"
#include "agegender/core/storage.h"
#include "agegender/eyes/eye_location.h"

#include <cstdint>

extern "C" {

struct AGEGENDER_vkHaarStage {
  int32_t threshold;
  int32_t featureCount;
  int32_t typeCounts[13];
  const int32_t* pairs;   // (a, b) per feature
  const int32_t* tables;  // 48 per feature
  int32_t* offsets;       // per feature, for the current scale (see AGEGENDER_vkScaleHaarFeatures)
  const uint8_t* rects;   // 8 per feature
};

// Feature offsets and corners are element offsets into the integral images, standing for the
// addresses that a 32-bit build would keep: a window at (x, y) adds x + row length x y.
struct AGEGENDER_vkHidScaledHaarCascade {
  int32_t stagesInUse;
  int32_t featureCount;
  int32_t scaleCount;
  int32_t innerArea;  // of the variance window at the current scale
  int32_t windowWidth;
  int32_t windowHeight;
  AGEGENDER_vkHaarStage* stages;
  AGEGENDER_qvkImage integral;  // copies of the integral images' headers
  AGEGENDER_qvkImage squaredIntegral;
  int32_t squaredCorners[4];  // top-left, top-right, bottom-left, bottom-right
  int32_t corners[4];
  int32_t stageCount;  // stages in the data
};

// Rectangles found by the scans.
struct AGEGENDER_vkRect {
  int32_t x, y, width, height;
};

extern const double AGEGENDER_pre_scale115[12];
extern const int32_t AGEGENDER_pre_factorTable115[16];
extern const double AGEGENDER_pre_scale11[16];
extern const int32_t AGEGENDER_pre_factorTable11[16];
extern const double AGEGENDER_pre_scale12[9];
extern const int32_t AGEGENDER_pre_factorTable12[9];

// Null when out of memory or for data whose counts disagree or whose rectangles leave the window.
AGEGENDER_vkHidScaledHaarCascade* AGEGENDER_vkLoadHidScaledHaarCascade_SAVEMEM(const uint8_t* data,
                                                                               int32_t scaleCount,
                                                                               MHandle manager);
void AGEGENDER_vkSetHaarCascadeScale(AGEGENDER_vkHidScaledHaarCascade* cascade, double scale);
void AGEGENDER_vkScaleHaarFeatures(AGEGENDER_vkHidScaledHaarCascade* cascade, int32_t factorQ24);
// -1 when the window at (x, y) passes every stage in use, 0 when it has no contrast, else the 1-based
// index of the stage that rejects it. *margin receives the sum of (stage sum - threshold).
int32_t AGEGENDER_vkRunLUTHaarCascade(const AGEGENDER_vkHidScaledHaarCascade* cascade, int32_t x, int32_t y,
                                      int64_t* margin);
uint32_t AGEGENDER_vkSqrt_64(uint64_t value);

// Scans the image at scale count scales, largest first. With a minimum group size of 0 every accepted
// window is returned; otherwise alike windows are grouped and the best group of the reference size
// becomes the one result. A sequence of AGEGENDER_vkRect in `storage`, or null when out of memory.
AGEGENDER_qvkSeq* AGEGENDER_vkEyeFeatureDetection_SaveMem(
    AGEGENDER_qvkImage* image, AGEGENDER_qvkImage* integral, AGEGENDER_qvkImage* squaredIntegral,
    AGEGENDER_vkHidScaledHaarCascade* cascade, AGEGENDER_qvkMemStorage* storage, MHandle manager,
    int32_t minGroup, int32_t unused, TQEL_AbandonCallback abandon, void* context);
// Every accepted window over the 1.1 ladder, smallest first, ungrouped.
AGEGENDER_qvkSeq* AGEGENDER_vkEyeFeatureDetection_Coarse_SaveMem(
    AGEGENDER_qvkImage* image, AGEGENDER_qvkImage* integral, AGEGENDER_qvkImage* squaredIntegral,
    AGEGENDER_vkHidScaledHaarCascade* cascade, AGEGENDER_qvkMemStorage* storage, MHandle manager,
    int32_t unused, TQEL_AbandonCallback abandon, void* context);

// 1 when the inclusive rectangles overlap by more than a tenth of each one's area.
int32_t AGEGENDER_isValidOverlapping(int32_t left1, int32_t top1, int32_t right1, int32_t bottom1,
                                     int32_t left2, int32_t top2, int32_t right2, int32_t bottom2);

}  // extern "C"
