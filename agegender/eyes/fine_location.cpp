// The fine eye location of one upright face: the left half and the mirrored right half of the face
// (or windows around the coarse eyes) scanned with the open-eye cascade, then the closed-eye one.

#include "agegender/core/codes.h"
#include "agegender/core/image.h"
#include "agegender/eyes/eye_engine.h"
#include "agegender/eyes/face_validation.h"
#include "agegender/eyes/region_resampler.h"

#include <algorithm>

namespace praxon::agegender {
namespace {

constexpr int32_t kImageW = 90;
constexpr int32_t kHalfFaceH = 108;
constexpr int32_t kCoarseWindowH = 65;

struct Half {
  int32_t left, top, width, height;  // the region resampled
  int32_t expectX, expectY;          // where the eye is expected
  bool found = false;
  int32_t cx = 0, cy = 0, w = 0, h = 0;  // the eye in frame pixels
};

// Maps a found rectangle of the 90-wide image back into the frame.
void place(Half& half, const AGEGENDER_vkRect& r, bool mirrored, bool closed, int32_t imageH) {
  const int32_t column = mirrored ? kImageW - r.x - r.width / 2 : r.x + r.width / 2;
  const int32_t row = r.y + r.height / 2 - (closed ? 4 : 0);
  half.found = true;
  half.cx = half.left + column * half.width / kImageW;
  half.cy = half.top + row * half.height / imageH;
  half.w = r.width * half.width / kImageW;
  half.h = r.height * half.height / imageH;
}

}  // namespace
}  // namespace praxon::agegender

using namespace praxon::agegender;

extern "C" int32_t TQEL_EyeCenterLocation_Fine_AGEGENDER(MHandle manager, TQEL_FINEENGINE* engine,
                                                         const TQVL_OFFSCREEN* frame,
                                                         const TQAE_FACEINPUT* faces, TQEL_EYERESULT* result,
                                                         TQEL_AbandonCallback abandon, void* context) {
  if (!engine || !result || !result->records || !result->found || !validFaces(frame, faces, false)) {
    return kBadArgument;
  }
  // A frame that the resampler cannot draw (either half) would leave the images with stale pixels.
  if (!fineResamplerDraws(frame->format, 0, faces->orientations[0]) ||
      !fineResamplerDraws(frame->format, 1, faces->orientations[0])) {
    return kNoWorkImage;
  }
  AGEGENDER_qvkImage* second = createImage({kImageW, kHalfFaceH}, kDepth8U, 1, manager);
  if (!second) return kNoWorkImage;
  const TQAE_RECT& f = faces->rects[0];
  const int32_t code = faces->orientations[0];
  const int32_t w = f.right + 1 - f.left, h = f.bottom + 1 - f.top;
  const int32_t FW = frame->width, FH = frame->height;
  clearMemStorage(engine->storage, manager);
  TQEL_EYERECORD& record = result->records[0];
  const bool coarse = result->found[0] == 1;
  Half halves[2];
  int32_t imageH, minGroup;
  if (!coarse) {
    halves[0] = {f.left, f.top, w / 2, 3 * h / 5, f.left + w / 4, f.top + 3 * h / 10};
    halves[1] = {f.left + w / 2, f.top, w / 2, 3 * h / 5, f.left + w / 2 + w / 4, f.top + 3 * h / 10};
    imageH = kHalfFaceH;
    engine->open->stagesInUse = 7;
    minGroup = 2;
  } else {
    const int32_t* boxes[2] = {&record.firstX, &record.secondX};
    for (int k = 0; k < 2; ++k) {
      const int32_t cx = boxes[k][0] + boxes[k][2] / 2, cy = boxes[k][1] + boxes[k][3] / 2;
      int32_t x = cx - w / 4, y = cy - 9 * h / 50;
      if (x < 0)
        x = 0;
      else if (cx + w / 4 >= FW)
        x = FW - 1 - w / 2;
      if (y < 0)
        y = 0;
      else if (cy + 9 * h / 50 >= FH)
        y = FH - 1 - 9 * h / 25;
      halves[k] = {x, y, w / 2, 9 * h / 25, cx, cy};
      halves[k].w = boxes[k][2];
      halves[k].h = boxes[k][3];
    }
    imageH = kCoarseWindowH;
    engine->open->stagesInUse = 9;
    minGroup = 3;
  }
  AGEGENDER_qvkImage* images[2] = {engine->gray, second};
  int32_t status = kOk;
  for (int k = 0; k < 2; ++k) {
    images[k]->height = imageH;
    AGEGENDER_vkCvtSizeColor(images[k], halves[k].left, halves[k].top, halves[k].width, halves[k].height,
                             frame, k, code);
  }
  for (int pass = 0; pass < 2 && status == kOk; ++pass) {
    // The open-eye cascade first; the closed-eye one, with all its stages, when it finds nothing.
    AGEGENDER_vkHidScaledHaarCascade* cascade = pass == 0 ? engine->open : engine->closed;
    for (int k = 0; k < 2 && status == kOk; ++k) {
      images[k]->height = imageH;
      AGEGENDER_qvkSeq* found = AGEGENDER_vkEyeFeatureDetection_SaveMem(
          images[k], engine->integral, engine->squaredIntegral, cascade, engine->storage, manager, minGroup,
          0, abandon, context);
      if (!found)
        status = kNoMemory;
      else if (found->total > 0) {
        place(halves[k], *static_cast<const AGEGENDER_vkRect*>(getSeqElem(found, 0, nullptr)), k == 1,
              pass == 1, imageH);
      }
    }
    if (halves[0].found || halves[1].found) break;
  }
  engine->gray->height = kHalfFaceH;
  releaseImage(&second, manager);
  if (status != kOk) return status;

  const bool pair = coarse || (halves[0].found && halves[1].found);
  // An eye that was not found follows the other one: its size and vertical shift, and its column
  // mirrored about the face (or kept where the coarse detector put it).
  for (int k = 0; k < 2; ++k) {
    Half& me = halves[k];
    const Half& other = halves[1 - k];
    if (me.found) continue;
    if (other.found) {
      me.w = other.w;
      me.h = other.h;
      me.cy = me.expectY + (other.cy - other.expectY);
      me.cx = coarse ? me.expectX : 2 * f.left + w - other.cx;
    } else {
      me.cx = me.expectX;
      me.cy = me.expectY;
      if (!coarse) me.w = me.h = 0;
    }
  }
  if (!pair) {
    record = {};
    result->found[0] = 0;
    result->foundCount = 0;
    return kOk;
  }
  int32_t* boxes[2] = {&record.firstX, &record.secondX};
  for (int k = 0; k < 2; ++k) {
    boxes[k][0] = std::max(halves[k].cx - halves[k].w / 2, 0);
    boxes[k][1] = std::max(halves[k].cy - halves[k].h / 2, 0);
    boxes[k][2] = halves[k].w;
    boxes[k][3] = halves[k].h;
  }
  record.eyeCount = 2;
  result->found[0] = 1;
  result->foundCount = 1;
  // Eyes closer than a twelfth of the face width are no pair: the band decides.
  const int64_t dx = (record.firstX + record.firstWidth / 2) - (record.secondX + record.secondWidth / 2);
  const int64_t dy = (record.firstY + record.firstHeight / 2) - (record.secondY + record.secondHeight / 2);
  if (int64_t{w} * w > 144 * (dx * dx + dy * dy)) {
    record = {};
    result->found[0] = 0;
    result->foundCount = 0;
    return TQEL_EyeCenterLocation_Band_AGEGENDER(frame, f.left, f.top, f.right, f.bottom, code, result,
                                                 manager);
  }
  return kOk;
}
