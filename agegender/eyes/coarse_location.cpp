// The coarse eye location: per upright face, one eye in each of two overlapping 80 x 80 views of the
// upper face, the second view mirrored so that both eyes look alike to the cascade.

#include "agegender/core/aligned_alloc.h"
#include "agegender/core/codes.h"
#include "agegender/core/storage.h"
#include "agegender/eyes/face_validation.h"
#include "agegender/eyes/lut_cascade.h"
#include "agegender/eyes/region_resampler.h"
#include "agegender/models/models.h"

#include <cstring>

namespace praxon::agegender {
namespace {

constexpr int32_t kView = 80;
constexpr int32_t kScales = 6;
constexpr int32_t kCascadeType = 1;
constexpr int32_t kMinGroup = 3;

struct Region {
  int32_t left, top;
};

// The largest detection (the first of equal ones), or null.
const AGEGENDER_ecl_Detection* largest(const AGEGENDER_qvkSeq* seq) {
  const AGEGENDER_ecl_Detection* best = nullptr;
  // Starting at -1 lets a detection of zero area still win over null.
  int64_t bestArea = -1;
  for (int32_t i = 0; seq && i < seq->total; ++i) {
    const auto* d = static_cast<const AGEGENDER_ecl_Detection*>(getSeqElem(seq, i, nullptr));
    const int64_t area = int64_t{d->width} * d->height;
    if (area > bestArea) bestArea = area, best = d;
  }
  return best;
}

}  // namespace

// Undoes the mirroring, then the scaling and the turn of one detection. The view has the axes of
// the upright face, so for codes 2 and 3 its rows run along frame columns: y is scaled by sx, and
// width and height change places. The results go to box as x, y, width, height.
void mapCoarseDetection(const AGEGENDER_ecl_Detection& d, bool mirrored, int32_t code, int32_t regionLeft,
                        int32_t regionTop, int32_t rw, int32_t rh, int32_t* box) {
  const Region r{regionLeft, regionTop};
  // Q16 frame pixels per view pixel; the fraction is cut off. For rw = 150, sx is 122880 (1.875),
  // so view column 20 maps to 37, not 37.5.
  const int64_t sx = (int64_t{rw} << 16) / kView, sy = (int64_t{rh} << 16) / kView;
  const auto at = [](int64_t v, int64_t scale) { return static_cast<int32_t>((v * scale) >> 16); };
  // In the mirrored view the box is measured from the other edge to its far side: x 10 with width
  // 20 becomes 80 - 10 - 20 = 50.
  const int32_t x = mirrored ? kView - d.x - d.width : d.x;
  switch (code) {
    case 1:
      box[0] = r.left + at(x, sx), box[1] = r.top + at(d.y, sy), box[2] = at(d.width, sx),
      box[3] = at(d.height, sy);
      break;
    case 2:
      // View x runs up the frame here, so the top edge of the box comes from the far end of its
      // view width, counted from the bottom of the region.
      box[0] = r.left + at(d.y, sx), box[1] = r.top + rh - at(d.width, sy) - at(x, sy);
      box[2] = at(d.height, sx), box[3] = at(d.width, sy);
      break;
    case 3:
      box[0] = r.left + rw - at(d.height, sx) - at(d.y, sx), box[1] = r.top + at(x, sy);
      box[2] = at(d.height, sx), box[3] = at(d.width, sy);
      break;
    default:
      box[0] = r.left + rw - at(x, sx) - at(d.width, sx),
      box[1] = r.top + rh - at(d.y, sy) - at(d.height, sy);
      box[2] = at(d.width, sx), box[3] = at(d.height, sy);
      break;
  }
}

}  // namespace praxon::agegender

using namespace praxon::agegender;

extern "C" int32_t TQEL_InitialEngine_Coarse_AGEGENDER(MHandle manager, TQEL_COARSEENGINE** field) {
  if (!field) return kBadArgument;
  AGEGENDER_ecl_LUTHidCascade* cascade =
      AGEGENDER_ecl_LoadLUTHidCascade(manager, cascade_eyelocation_v14, kScales, kCascadeType);
  if (!cascade) return kBadArgument;
  auto* records = allocCleared<TQEL_EYERECORD>(sizeof(TQEL_EYERECORD) * TQAE_MAX_FACES, manager);
  auto* found = allocCleared<int32_t>(sizeof(int32_t) * TQAE_MAX_FACES, manager);
  auto* engine = allocCleared<TQEL_COARSEENGINE>(sizeof(TQEL_COARSEENGINE), manager);
  // One test covers the three allocations. The caller's field is written only after it passes, so
  // a failure leaves that pointer as it was.
  if (!records || !found || !engine) {
    freeCell(&cascade, manager);
    freeCell(&records, manager);
    freeCell(&found, manager);
    freeCell(&engine, manager);
    return kNoMemory;
  }
  *engine = {cascade, records, found};
  *field = engine;
  return kOk;
}

extern "C" int32_t TQEL_UninitialEngine_Coarse_AGEGENDER(MHandle manager, TQEL_COARSEENGINE* engine) {
  // releaseEngine comes here with null when the coarse part was never made, so that counts as
  // success.
  if (!engine) return kOk;
  freeCell(&engine->cascade, manager);
  freeCell(&engine->records, manager);
  freeCell(&engine->found, manager);
  freeCell(&engine, manager);
  return kOk;
}

extern "C" int32_t TQEL_EyeCenterLocation_Coarse_AGEGENDER(MHandle manager, TQEL_COARSEENGINE* engine,
                                                           const TQVL_OFFSCREEN* frame,
                                                           const TQAE_FACEINPUT* faces,
                                                           TQEL_EYERESULT* result) {
  if (!engine || !result || !validFaces(frame, faces, false)) return kBadArgument;
  // The result only points at the engine's arrays, so the next call overwrites what an earlier
  // result shows.
  result->records = engine->records;
  result->found = engine->found;
  std::memset(engine->records, 0, sizeof(TQEL_EYERECORD) * TQAE_MAX_FACES);
  std::memset(engine->found, 0, sizeof(int32_t) * TQAE_MAX_FACES);
  result->faceCount = faces->count;
  result->foundCount = 0;
  for (int32_t i = 0; i < faces->count; ++i) {
    const TQAE_RECT& f = faces->rects[i];
    const int32_t code = faces->orientations[i];
    TQEL_EYERECORD& record = engine->records[i];
    const int32_t w = f.right - f.left, h = f.bottom - f.top;
    AGEGENDER_qvkMemStorage* storage = createMemStorage(0, manager);
    if (!storage) return kBadArgument;
    clearMemStorage(storage, manager);
    engine->cascade->stagesInUse = engine->cascade->stageCount;
    AGEGENDER_qvkImage* view = createImage({kView, kView}, kDepth8U, 1, manager);
    if (!view) {
      releaseMemStorage(&storage, manager);
      return kNoMemory;
    }
    record.eyeCount = 0;
    // Each region spans three quarters of the face both ways, so the two share half of it. With
    // code 1 and w = 200, rw is 150 and the regions cover columns 0 to 149 and 50 to 199 of the
    // face. A side of 1 gives 0 and skips the search.
    const int32_t rw = 3 * w / 4, rh = 3 * h / 4;
    Region a{}, b{};
    bool search = rw > 0 && rh > 0;
    // Both regions lie against the frame side where the top of the face is: left for code 2, right
    // for code 3, bottom for code 4. Region a holds the left of the upright face, which makes its
    // eye the first of the record.
    switch (code) {
      case 1:
        a = {f.left, f.top}, b = {f.left + w / 4, f.top};
        break;
      case 2:
        a = {f.left, f.top + h / 4}, b = {f.left, f.top};
        break;
      case 3:
        a = {f.left + w / 4, f.top}, b = {f.left + w / 4, f.top + h / 4};
        break;
      case 4:
        a = {f.left + w / 4, f.top + h / 4}, b = {f.left, f.top + h / 4};
        break;
      // Codes 5 to 12 pass validFaces but have no regions here, so the face keeps its zeroed
      // record and found flag.
      default:
        search = false;
        break;
    }
    int32_t code2 = kOk;
    for (int side = 0; search && side < 2 && code2 == kOk; ++side) {
      const Region r = side ? b : a;
      // A view that could not be drawn holds stale pixels: no eye from it.
      if (AGEGENDER_ecl_vkCvtSizeColor(frame, view, r.left, r.top, rw, rh, side, code) != kOk) continue;
      AGEGENDER_qvkSeq* found =
          AGEGENDER_ecl_HaarDetectObjects(view, engine->cascade, storage, manager, kMinGroup);
      // largest treats the null sequence as empty, so this turn still runs on to the releases
      // below before the code is returned.
      if (!found) code2 = kNoMemory;
      if (const AGEGENDER_ecl_Detection* d = largest(found)) {
        mapCoarseDetection(*d, side == 1, code, r.left, r.top, rw, rh,
                           side ? &record.secondX : &record.firstX);
        ++record.eyeCount;
      }
      // The detection d belongs to the sequence built with this storage, so its box must be mapped
      // before the storage is cleared.
      clearMemStorage(storage, manager);
    }
    releaseImage(&view, manager);
    releaseMemStorage(&storage, manager);
    if (code2 != kOk) return code2;
    // A single eye leaves its box and an eyeCount of 1 but no found flag; the fine detector then
    // searches the face halves as if there were no coarse eyes.
    if (record.eyeCount == 2) {
      engine->found[i] = 1;
      ++result->foundCount;
    }
  }
  return kOk;
}
