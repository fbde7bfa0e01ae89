// The eye-centre locator: its engine, and the location of every face of a list on an upright view,
// by the coarse detector, the fine detector and the band estimate in turn.

#include "agegender/eyes/eye_location.h"

#include "agegender/core/aligned_alloc.h"
#include "agegender/core/codes.h"
#include "agegender/core/pixel_formats.h"
#include "agegender/eyes/eye_engine.h"
#include "agegender/eyes/face_validation.h"
#include "agegender/models/models.h"

#include <cstring>
#include <initializer_list>

namespace praxon::agegender {
namespace {

// What the engine's creation must be able to take at once; refused up front when it cannot.
constexpr size_t kProbeBytes = 1534976;
constexpr int32_t kScales = 6;

// Frees a fine engine and whatever it holds; a null one is left alone.
void releaseFine(TQEL_FINEENGINE* fine, MHandle manager) {
  // When the coarse part fails, releaseEngine gets here before a fine engine exists.
  if (!fine) return;
  freeCell(&fine->open, manager);
  freeCell(&fine->closed, manager);
  releaseImage(&fine->gray, manager);
  releaseImage(&fine->integral, manager);
  releaseImage(&fine->squaredIntegral, manager);
  releaseMemStorage(&fine->storage, manager);
  freeCell(&fine, manager);
}

// On failure gives back what it had made.
int32_t createFine(TQEL_FINEENGINE** out, MHandle manager) {
  auto* fine = allocCleared<TQEL_FINEENGINE>(sizeof(TQEL_FINEENGINE), manager);
  if (!fine) return kNoMemory;
  fine->open = AGEGENDER_vkLoadHidScaledHaarCascade_SAVEMEM(AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Open,
                                                            kScales, manager);
  fine->closed = AGEGENDER_vkLoadHidScaledHaarCascade_SAVEMEM(AGEGENDER_TQEL_cascBlink_Save_Mem_Eye_Close,
                                                              kScales, manager);
  fine->gray = createImage({kFineImageW, kFineImageH}, kDepth8U, 1, manager);
  fine->integral = createImage({kFineImageW + 1, kFineImageH + 1}, kDepth32S, 1, manager);
  fine->squaredIntegral = createImage({kFineImageW + 1, kFineImageH + 1}, kDepth32S, 1, manager);
  fine->storage = createMemStorage(0, manager);
  // Every part is attempted before this single test, so releaseFine may meet any mix of made and
  // null parts.
  if (!fine->open || !fine->closed || !fine->gray || !fine->integral || !fine->squaredIntegral ||
      !fine->storage) {
    releaseFine(fine, manager);
    return kNoMemory;
  }
  // Each cascade gets a copy of the image headers, while the pixels stay those of the engine's two
  // integral images. The cascades therefore share one pair of buffers and must scan in turn, and
  // replacing an image later would leave the copied headers behind.
  for (AGEGENDER_vkHidScaledHaarCascade* c : {fine->open, fine->closed}) {
    c->integral = *fine->integral;
    c->squaredIntegral = *fine->squaredIntegral;
  }
  *out = fine;
  return kOk;
}

// Frees an engine, whole or as far as a failed creation got.
void releaseEngine(TQEL_ENGINE* engine, MHandle manager) {
  // Both calls accept a null part, which is what makes this usable on a half-built engine. The
  // parts go first because their pointers are inside the block freed last.
  TQEL_UninitialEngine_Coarse_AGEGENDER(manager, engine->coarse);
  releaseFine(engine->fine, manager);
  freeCell(&engine, manager);
}

}  // namespace
}  // namespace praxon::agegender

using namespace praxon::agegender;

extern "C" int32_t TQEL_InitialEngine_AGEGENDER(MHandle manager, void** cell) {
  if (!cell) return kBadArgument;
  void* probe = MMemAlloc(manager, kProbeBytes);
  if (!probe) return kNoMemory;
  // The probe reserves nothing: its block goes straight back, and the allocations that follow can
  // still fail and are checked one by one.
  MMemFree(manager, probe);
  auto* engine = allocCleared<TQEL_ENGINE>(sizeof(TQEL_ENGINE), manager);
  if (!engine) return kNoMemory;
  // The work image's pixels and the result's arrays are members of the engine, and the pointers
  // set here lead back into the same block. The engine must therefore not be copied or moved, and
  // the work image goes with the block, not through releaseImage.
  engine->workHeader = {kImageTag, kWorkSide, kWorkSide, kDepth8U, 1, kWorkSide, engine->workPixels};
  engine->work = &engine->workHeader;
  engine->resultBlock = {engine->records, engine->found, 0, 0};
  engine->result = &engine->resultBlock;
  // If this fails, fine is still null from the cleared allocation, and the caller's cell is not
  // written.
  int32_t code = TQEL_InitialEngine_Coarse_AGEGENDER(manager, &engine->coarse);
  if (code == kOk) code = createFine(&engine->fine, manager);
  if (code != kOk) {
    releaseEngine(engine, manager);
    return code;
  }
  *cell = engine;
  return kOk;
}

extern "C" int32_t TQEL_UnInitialEngine_AGEGENDER(MHandle manager, void* handle) {
  auto* engine = static_cast<TQEL_ENGINE*>(handle);
  // Unlike the coarse release, a null handle is an error here.
  if (!engine || !engine->fine) return kBadArgument;
  releaseEngine(engine, manager);
  return kOk;
}

extern "C" int32_t TQEL_EyeCenterLocation_AGEGENDER(MHandle manager, void* handle,
                                                    const TQVL_OFFSCREEN* frame, const TQAE_FACEINPUT* faces,
                                                    TQEL_EYERESULT* result, TQEL_AbandonCallback abandon,
                                                    void* context) {
  auto* engine = static_cast<TQEL_ENGINE*>(handle);
  if (!engine || !result || !validFaces(frame, faces, true)) return kBadArgument;
  std::memset(engine->found, 0, sizeof engine->found);
  std::memset(engine->records, 0, sizeof engine->records);
  result->records = engine->records;
  result->found = engine->found;
  result->faceCount = faces->count;
  result->foundCount = 0;
  int32_t code = kOk;
  for (int32_t i = 0; i < faces->count; ++i) {
    const TQAE_RECT given = faces->rects[i];
    int32_t orientation = faces->orientations[i];
    // A little more of the face, when that stays inside the frame.
    TQAE_RECT rect = given;
    // A twentieth of the face is added on each side, on all four or on none. Columns 100 to 299
    // give dx = (299 + 1 - 100) / 20 = 10 and become 90 to 309, provided the frame is at least 311
    // wide and the rows fit too.
    const int32_t dx = (given.right + 1 - given.left) / 20, dy = (given.bottom + 1 - given.top) / 20;
    if (given.left > dx && given.top > dy && given.right + dx < frame->width - 1 &&
        given.bottom + dy < frame->height - 1) {
      rect = {given.left - dx, given.top - dy, given.right + dx, given.bottom + dy};
    }
    const TQVL_OFFSCREEN* view = frame;
    TQVL_OFFSCREEN work{};
    UprightMapping mapping{};
    const bool turned = orientation != 1;
    if (turned) {
      // From here on a turned face is handled as an upright one that fills the work image; the
      // mapping is kept to bring its boxes back. The header is read after the call, since
      // resampling rewrites its size and pitch.
      code = resampleUpright(engine, frame, given, rect, orientation, &mapping, manager);
      if (code != kOk) return code;
      work.format = kFormatGray;
      work.width = engine->workHeader.width;
      work.height = engine->workHeader.height;
      work.planes[0] = engine->workHeader.data;
      work.pitches[0] = engine->workHeader.pitch;
      view = &work;
      rect = {0, 0, work.width - 1, work.height - 1};
      orientation = 1;
    }
    const TQAE_FACEINPUT one{&rect, &orientation, 1};
    // The coarse call points this slot at its own arrays, which the fine call needs: it refuses
    // null ones, and found[0] tells it whether to search around the coarse eyes or in the face
    // halves. The order of the two calls is thus fixed.
    TQEL_EYERESULT slot{};
    code = TQEL_EyeCenterLocation_Coarse_AGEGENDER(manager, engine->coarse, view, &one, &slot);
    if (code == kOk)
      code =
          TQEL_EyeCenterLocation_Fine_AGEGENDER(manager, engine->fine, view, &one, &slot, abandon, context);
    // The band estimate is the last resort, for a face that still has no pair after the fine scan.
    if (code == kOk && slot.foundCount == 0) {
      code = TQEL_EyeCenterLocation_Band_AGEGENDER(view, rect.left, rect.top, rect.right, rect.bottom, 1,
                                                   &slot, manager);
    }
    if (code != kOk) return code;
    // Eyes of a turned face are still in work-image pixels here and must be mapped before the
    // record is copied out.
    if (turned) mapRecordToFrame(mapping, &slot.records[0]);
    // The slot's arrays belong to the coarse engine, which clears them for the next face, so entry
    // 0 is copied to this face's place now.
    engine->found[i] = slot.found[0];
    engine->records[i] = slot.records[0];
    result->foundCount += slot.foundCount;
  }
  // The engine's own result block already points at the same arrays and only needs the counts. An
  // earlier error return leaves these counts unchanged.
  engine->resultBlock.faceCount = faces->count;
  engine->resultBlock.foundCount = result->foundCount;
  return code;
}
