#pragma once
// The crop that the networks read: a face cut from the frame into a small gray or B, G, R image,
// eye-aligned when its two eye centres are known, else its rectangle turned by its nominal angle.
//
// Eye-aligned: the eye line becomes horizontal, the square shown is about 2.2 eye distances wide for
// colour (two for gray) and the eye midpoint lands on the vertical centre line at a quarter (gray: a
// fifth) of the height, each widened by the margin (outW - 60) / 120 of a wider output.

#include <plinth/mmem.h>
#include <praxon/host_types.h>

#include "agegender/core/image.h"

#include <cstdint>

namespace praxon::agegender {

// The converter's arguments for one crop.
struct CropPlan {
  int32_t degrees;
  int32_t srcCx, srcCy;
  int32_t dstCx, dstCy;
  float xScale, yScale;  // equal for gray
};

// Eye centres A and B in frame pixels, the face's orientation code and the output's size and
// channel count (1 gray, 3 colour).
CropPlan eyeAlignedPlan(int32_t xA, int32_t yA, int32_t xB, int32_t yB, int32_t orientation, int32_t outW,
                        int32_t outH, int32_t channels);
// An inclusive face rectangle shown whole, centred and widened by the margin.
CropPlan rectanglePlan(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t orientation,
                       int32_t outW, int32_t outH);
// Clears the image and fills it by the plan (gray for one channel, B, G, R for three); the converter's
// status is returned but the crop does not act on it.
int32_t renderCrop(const TQVL_OFFSCREEN* frame, const CropPlan& plan, AGEGENDER_qvkImage* image);

}  // namespace praxon::agegender

extern "C" {

// 0 when the image holds the face (also, with the image cleared, when the frame's format cannot be
// read, and with the image untouched for a channel count other than 1 and 3); 5 when eyes are
// required and no eye pair is found (image untouched).
int32_t vkagCropSmallImageForCaffe(MHandle manager, void* eyeEngine, const TQVL_OFFSCREEN* frame,
                                   int32_t left, int32_t top, int32_t right, int32_t bottom,
                                   int32_t orientation, AGEGENDER_qvkImage* image, int32_t eyesRequired);

}  // extern "C"
