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

constexpr int32_t kCoarseWindowH = 65;
// A closed eye's centre lies this many rows above the middle of its detection.
constexpr int32_t kClosedEyeRaise = 4;
// Eyes whose centres are closer than a twelfth of the face width are no pair: w^2 > 144 d^2.
constexpr int64_t kLeastEyeDistanceSquared = 12 * 12;

struct Half {
  int32_t left, top, width, height;  // the region resampled
  int32_t expectX, expectY;          // where the eye is expected
  bool found = false;
  int32_t cx = 0, cy = 0, w = 0, h = 0;  // the eye in frame pixels
};

// How the two halves of a face are searched.
struct Search {
  Half halves[2];
  int32_t imageH;      // rows of the resampled half images
  int32_t openStages;  // stages of the open-eye cascade in use
  int32_t minGroup;    // alike detections that make an eye
};

// Without coarse eyes: the upper three fifths of each half of the face, the eye expected at the middle
// of its top half; a short open-eye cascade and pairs of detections suffice.
Search searchFaceHalves(const TQAE_RECT& f, int32_t w, int32_t h) {
  Search s{};
  s.halves[0] = {f.left, f.top, w / 2, 3 * h / 5, f.left + w / 4, f.top + 3 * h / 10};
  s.halves[1] = {f.left + w / 2, f.top, w / 2, 3 * h / 5, f.left + w / 2 + w / 4, f.top + 3 * h / 10};
  s.imageH = kFineImageH;
  s.openStages = 7;
  s.minGroup = 2;
  return s;
}

// Around the coarse detector's eyes: a window half the face wide and 9/25 of it high, centred on each
// box and pushed back inside the frame; nine stages and three detections, since the eye is expected.
Search searchAroundCoarseEyes(const TQEL_EYERECORD& record, int32_t w, int32_t h, int32_t frameW,
                              int32_t frameH) {
  Search s{};
  const int32_t* boxes[2] = {&record.firstX, &record.secondX};
  for (int k = 0; k < 2; ++k) {
    const int32_t cx = boxes[k][0] + boxes[k][2] / 2, cy = boxes[k][1] + boxes[k][3] / 2;
    int32_t x = cx - w / 4, y = cy - 9 * h / 50;
    if (x < 0)
      x = 0;
    else if (cx + w / 4 >= frameW)
      x = frameW - 1 - w / 2;
    if (y < 0)
      y = 0;
    else if (cy + 9 * h / 50 >= frameH)
      y = frameH - 1 - 9 * h / 25;
    s.halves[k] = {x, y, w / 2, 9 * h / 25, cx, cy};
    s.halves[k].w = boxes[k][2];
    s.halves[k].h = boxes[k][3];
  }
  s.imageH = kCoarseWindowH;
  s.openStages = 9;
  s.minGroup = 3;
  return s;
}

// Maps a found rectangle of the 90-wide image back into the frame.
void place(Half& half, const AGEGENDER_vkRect& r, bool mirrored, bool closed, int32_t imageH) {
  const int32_t column = mirrored ? kFineImageW - r.x - r.width / 2 : r.x + r.width / 2;
  const int32_t row = r.y + r.height / 2 - (closed ? kClosedEyeRaise : 0);
  half.found = true;
  half.cx = half.left + column * half.width / kFineImageW;
  half.cy = half.top + row * half.height / imageH;
  half.w = r.width * half.width / kFineImageW;
  half.h = r.height * half.height / imageH;
}

// Scans the two half images (the second mirrored) with the open-eye cascade and, when that finds
// nothing on either side, with the closed-eye one, which keeps all its stages.
int32_t scanHalves(MHandle manager, TQEL_FINEENGINE* engine, AGEGENDER_qvkImage* const images[2], Search& s,
                   TQEL_AbandonCallback abandon, void* context) {
  engine->open->stagesInUse = s.openStages;
  for (int pass = 0; pass < 2; ++pass) {
    AGEGENDER_vkHidScaledHaarCascade* cascade = pass == 0 ? engine->open : engine->closed;
    for (int k = 0; k < 2; ++k) {
      images[k]->height = s.imageH;
      AGEGENDER_qvkSeq* found = AGEGENDER_vkEyeFeatureDetection_SaveMem(
          images[k], engine->integral, engine->squaredIntegral, cascade, engine->storage, manager, s.minGroup,
          0, abandon, context);
      if (!found) return kNoMemory;
      if (found->total > 0) {
        place(s.halves[k], *static_cast<const AGEGENDER_vkRect*>(getSeqElem(found, 0, nullptr)), k == 1,
              pass == 1, s.imageH);
      }
    }
    if (s.halves[0].found || s.halves[1].found) break;
  }
  return kOk;
}

// An eye that was not found follows the other one: its size and vertical shift, and its column
// mirrored about the face (`mirrorSum` is twice the face's middle column), or kept where the coarse
// detector put it.
void followFoundEye(Half halves[2], bool coarse, int32_t mirrorSum) {
  for (int k = 0; k < 2; ++k) {
    Half& me = halves[k];
    const Half& other = halves[1 - k];
    if (me.found) continue;
    if (other.found) {
      me.w = other.w;
      me.h = other.h;
      me.cy = me.expectY + (other.cy - other.expectY);
      me.cx = coarse ? me.expectX : mirrorSum - other.cx;
    } else {
      me.cx = me.expectX;
      me.cy = me.expectY;
      if (!coarse) me.w = me.h = 0;
    }
  }
}

void writePair(TQEL_EYERECORD& record, const Half halves[2]) {
  int32_t* boxes[2] = {&record.firstX, &record.secondX};
  for (int k = 0; k < 2; ++k) {
    boxes[k][0] = std::max(halves[k].cx - halves[k].w / 2, 0);
    boxes[k][1] = std::max(halves[k].cy - halves[k].h / 2, 0);
    boxes[k][2] = halves[k].w;
    boxes[k][3] = halves[k].h;
  }
  record.eyeCount = 2;
}

bool tooClose(const TQEL_EYERECORD& record, int32_t faceW) {
  const int64_t dx = (record.firstX + record.firstWidth / 2) - (record.secondX + record.secondWidth / 2);
  const int64_t dy = (record.firstY + record.firstHeight / 2) - (record.secondY + record.secondHeight / 2);
  return int64_t{faceW} * faceW > kLeastEyeDistanceSquared * (dx * dx + dy * dy);
}

void clearPair(TQEL_EYERESULT* result, TQEL_EYERECORD& record) {
  record = {};
  result->found[0] = 0;
  result->foundCount = 0;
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
  AGEGENDER_qvkImage* second = createImage({kFineImageW, kFineImageH}, kDepth8U, 1, manager);
  if (!second) return kNoWorkImage;
  const TQAE_RECT& f = faces->rects[0];
  const int32_t code = faces->orientations[0];
  const int32_t w = f.right + 1 - f.left, h = f.bottom + 1 - f.top;
  clearMemStorage(engine->storage, manager);
  TQEL_EYERECORD& record = result->records[0];
  const bool coarse = result->found[0] == 1;
  Search search =
      coarse ? searchAroundCoarseEyes(record, w, h, frame->width, frame->height) : searchFaceHalves(f, w, h);
  AGEGENDER_qvkImage* images[2] = {engine->gray, second};
  for (int k = 0; k < 2; ++k) {
    const Half& half = search.halves[k];
    images[k]->height = search.imageH;
    AGEGENDER_vkCvtSizeColor(images[k], half.left, half.top, half.width, half.height, frame, k, code);
  }
  const int32_t status = scanHalves(manager, engine, images, search, abandon, context);
  engine->gray->height = kFineImageH;
  releaseImage(&second, manager);
  if (status != kOk) return status;

  Half* halves = search.halves;
  const bool pair = coarse || (halves[0].found && halves[1].found);
  followFoundEye(halves, coarse, 2 * f.left + w);
  if (!pair) {
    clearPair(result, record);
    return kOk;
  }
  writePair(record, halves);
  result->found[0] = 1;
  result->foundCount = 1;
  if (tooClose(record, w)) {
    clearPair(result, record);
    // The band estimate sets a new pair.
    return TQEL_EyeCenterLocation_Band_AGEGENDER(frame, f.left, f.top, f.right, f.bottom, code, result,
                                                 manager);
  }
  return kOk;
}
