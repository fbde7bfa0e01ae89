// The flash-eye corrector's object: its life, its region of the frame and its debug records.

#include <fastcv/fastcv.h>
#include <praxon/ZanFlashEyes.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "front/debug_records.h"
#include "front/flash_region.h"

namespace android {

// Holds one frame, its face list and a private copy of the parameters, and brackets the pupil
// correction with colour conversions. roiSelectAndConvertTo444 picks the part of the frame around
// the faces and unpacks its chroma into two full-size planes; process then edits luma and planes,
// and convertColorsToSPu8 packs them back, so the three run in that order. regionLuma_ is the
// shared sign that a region is ready: it is null until a conversion has succeeded. genExifPairs
// reports the parameters and the outcomes that process left in the face list.
static_assert(sizeof(flashEyeInputParams_t) == 80);
static_assert(sizeof(ZanFlashEyes::roiData_t) == 48);
static_assert(sizeof(Vq_faceEyes_t) == 32);
static_assert(sizeof(point2D) == 8);
// Checked only where pointers take 4 bytes, since the size of this struct depends on the pointer
// size.
static_assert(sizeof(void*) != 4 || sizeof(ZanFlashEyes::ZSLBuffers_t) == 20);

ZanFlashEyes::ZanFlashEyes()
    : params_{}, p_(&params_), chosen1_(nullptr), chosen2_(nullptr), crPlane_(nullptr), cbPlane_(nullptr) {
  // init() frees the chosen records and the planes before it sets them, so the initialiser list
  // must have made those pointers null first.
  init();
}

ZanFlashEyes::ZanFlashEyes(flashEyeInputParams_t params, Vq_frameFaces_t* faces, ZSLBuffers_t* frame)
    : ZanFlashEyes() {
  // These follow the delegated constructor because its init() sets faces_, frame_ and the sizes to
  // null and zero. The parameters are copied, so the caller's struct may go away; p_ points at the
  // copy inside this object.
  faces_ = faces;
  frame_ = frame;
  params_ = params;
  p_ = &params_;
  // Without a frame the sizes stay 0 and a later region selection with faces returns 1.
  if (frame) {
    frameWidth_ = regionWidth_ = frame->width;
    frameHeight_ = regionHeight_ = frame->height;
    stride_ = frame->stride;
  }
  regionTop_ = regionLeft_ = 0;
}

ZanFlashEyes::~ZanFlashEyes() {
  std::free(chosen1_);
  std::free(chosen2_);
  releasePlanes();
  candidates1_.clear();
  candidates2_.clear();
}

// A second init on a live object gives back what the first and the conversion took.
void ZanFlashEyes::init() {
  std::free(chosen1_);
  std::free(chosen2_);
  releasePlanes();
  chosen1_ = static_cast<roiData_t*>(std::calloc(1, sizeof(roiData_t)));
  chosen2_ = static_cast<roiData_t*>(std::calloc(1, sizeof(roiData_t)));
  faces_ = nullptr;
  frame_ = nullptr;
  frameWidth_ = frameHeight_ = regionWidth_ = regionHeight_ = stride_ = regionTop_ = regionLeft_ = 0;
  regionLumaFrame_ = nullptr;
  blueBright_ = 0;
  eyeDistance_ = 0;
}

void ZanFlashEyes::releasePlanes() {
  fcvMemFree(crPlane_);
  fcvMemFree(cbPlane_);
  crPlane_ = cbPlane_ = nullptr;
  // regionLuma_ points into the frame and is not owned, so it is only cleared. Clearing it
  // together with the planes keeps the three either all set or all null.
  regionLuma_ = nullptr;
}

const char* ZanFlashEyes::getVersion() const { return "ZanFlashEye: ver 00.00.02"; }

int ZanFlashEyes::roiSelectAndConvertTo444() {
  // Planes of an earlier region go first, so that an early return cannot leave old planes paired
  // with new bounds.
  releasePlanes();
  // No faces is a success with nothing prepared: the result is 0 but regionLuma_ stays null, and
  // convertColorsToSPu8 then does nothing.
  if (!faces_ || faces_->count < 1 || !faces_->faces) return 0;
  if (!frame_ || !frame_->luma || !frame_->chroma || frameWidth_ < 2 || frameHeight_ < 2 ||
      stride_ < frameWidth_)
    return 1;
  const praxon::FlashRegion r =
      praxon::chooseFlashRegion(faces_->faces, faces_->count, frameWidth_, frameHeight_, p_->maxRoiSide);
  regionTop_ = r.top;
  regionLeft_ = r.left;
  regionWidth_ = r.width;
  regionHeight_ = r.height;
  // The row offset is widened to ptrdiff_t before the multiplication, so that a large frame cannot
  // overflow 32 bits.
  regionLumaFrame_ = frame_->luma + static_cast<ptrdiff_t>(r.top) * stride_ + r.left;
  // The corrector counts a region's pixels, and a window's, in 32 bits: a larger region is refused as
  // one whose planes cannot be had.
  const int64_t planeSize = int64_t{r.width} * r.height;
  // For example, a region of 50000 x 50000 gives 2500000000, above 2147483647, and is refused; the
  // product is formed in 64 bits so that the test sees the true value.
  if (planeSize > INT32_MAX) return 1;
  crPlane_ = static_cast<uint8_t*>(fcvMemAlloc(static_cast<uint32_t>(planeSize), 16));
  cbPlane_ = static_cast<uint8_t*>(fcvMemAlloc(static_cast<uint32_t>(planeSize), 16));
  if (!crPlane_ || !cbPlane_) {
    releasePlanes();
    return 1;
  }
  // Chroma has half the rows, but each row is as many bytes wide as luma because two interleaved
  // samples share it. So top 100 and left 40 lead to chroma row 50, byte 40.
  const uint8_t* chroma = frame_->chroma + static_cast<ptrdiff_t>(r.top / 2) * stride_ + r.left;
  // Luma is given as both source and destination and stays in the frame; only chroma gets new
  // storage, packed with a pitch of r.width rather than stride_.
  fcvColorYCbCr420PseudoPlanarToYCbCr444Planaru8(regionLumaFrame_, chroma, r.width, r.height, stride_,
                                                 stride_, regionLumaFrame_, crPlane_, cbPlane_, stride_,
                                                 r.width, r.width);
  // Set last, once the planes are filled, because process and convertColorsToSPu8 take a non-null
  // value as leave to run.
  regionLuma_ = regionLumaFrame_;
  return 0;
}

void ZanFlashEyes::convertColorsToSPu8() {
  if (!regionLuma_ || !crPlane_ || !cbPlane_) return;
  uint8_t* luma = frame_->luma + static_cast<ptrdiff_t>(regionTop_) * stride_ + regionLeft_;
  uint8_t* chroma = frame_->chroma + static_cast<ptrdiff_t>(regionTop_ >> 1) * stride_ + regionLeft_;
  fcvColorYCbCr444PlanarToYCbCr420PseudoPlanaru8(regionLuma_, crPlane_, cbPlane_, regionWidth_, regionHeight_,
                                                 stride_, regionWidth_, regionWidth_, luma, chroma, stride_,
                                                 stride_);
}

void ZanFlashEyes::genExifPairs(Vector<VqStatsData::VqGenericDataPair_t>& records) {
  const flashEyeInputParams_t& p = *p_;
  using praxon::appendInt;
  appendInt(records, "flashEyeEnable", p.flashEyeEnable);
  appendInt(records, "replace", p.replace);
  appendInt(records, "dbgDrawFaces", p.dbgDrawFaces);
  appendInt(records, "secondAlg", p.secondAlg);
  appendInt(records, "maxNumFaces", p.maxNumFaces);
  appendInt(records, "blueBrightDetectEnable", p.blueBrightDetectEnable);
  appendInt(records, "redEyeCorrectEnable", p.redEyeCorrectEnable);
  appendInt(records, "whiteEyeCorrectiEnable", p.whiteEyeCorrectiEnable);
  appendInt(records, "blueBrightCorrectionEnable", p.blueBrightCorrectionEnable);
  praxon::appendFloat(records, "roiRatio", p.roiRatio);
  appendInt(records, "maxRoiSide", p.maxRoiSide);
  appendInt(records, "minRoiSide", p.minRoiSide);
  appendInt(records, "maxDetectThreshold", p.maxDetectThreshold);
  appendInt(records, "minDetectThreshold", p.minDetectThreshold);
  appendInt(records, "maxLumaIntensity", p.maxLumaIntensity);
  appendInt(records, "minLumaDeltaIntensity", p.minLumaDeltaIntensity);
  appendInt(records, "maxAngleError", p.maxAngleError);
  appendInt(records, "minCRDetectRED", p.minCRDetectRED);
  appendInt(records, "minDeltaYCRRED", p.minDeltaYCRRED);
  appendInt(records, "minDeltaCBCRRED", p.minDeltaCBCRRED);
  appendInt(records, "minCRDetectionRED2", p.minCRDetectionRED2);
  appendInt(records, "minDeltaYCRRED2", p.minDeltaYCRRED2);
  appendInt(records, "minDeltaCBCRRED2", p.minDeltaCBCRRED2);
  appendInt(records, "minCBDetectBLUE", p.minCBDetectBLUE);
  appendInt(records, "minDeltaCBCRBLUE", p.minDeltaCBCRBLUE);
  appendInt(records, "maxLumaHistIntensity", p.maxLumaHistIntensity);
  // Outcomes are reported only for a list with faces. process adds two per face it finishes, first
  // eye then second, so the repeated key is told apart by position alone.
  if (!faces_ || faces_->count < 1) return;
  for (size_t i = 0; i < faces_->outcomes.size(); ++i) appendInt(records, "AlgR", faces_->outcomes[i]);
}

void ZanFlashEyes::copy2Droi(const uint8_t* image, uint8_t* packed, int32_t stride, int32_t row, int32_t col,
                             int32_t rows, int32_t cols) {
  // Rows land in packed without padding, at a pitch of cols. Nothing is clipped here: the caller
  // must keep the window inside the image.
  for (int32_t y = 0; y < rows; ++y)
    std::memcpy(packed + static_cast<ptrdiff_t>(y) * cols,
                image + static_cast<ptrdiff_t>(row + y) * stride + col, static_cast<size_t>(cols));
}

void ZanFlashEyes::copy2DfromRoi(uint8_t* image, const uint8_t* packed, int32_t stride, int32_t row,
                                 int32_t col, int32_t rows, int32_t cols) {
  // The inverse of copy2Droi; it must get the same row, column and size, or the window lands
  // elsewhere.
  for (int32_t y = 0; y < rows; ++y)
    std::memcpy(image + static_cast<ptrdiff_t>(row + y) * stride + col,
                packed + static_cast<ptrdiff_t>(y) * cols, static_cast<size_t>(cols));
}

}  // namespace android
