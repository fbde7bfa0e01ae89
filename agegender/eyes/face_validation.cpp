/*
 * Vets a frame and its whole face list without writing anything, so a single bad face rejects the
 * list; after it passes, the locators can index their arrays of TQAE_MAX_FACES by face.
 */
#include "agegender/eyes/face_validation.h"

namespace praxon::agegender {

bool validFaces(const TQVL_OFFSCREEN* frame, const TQAE_FACEINPUT* faces, bool checkPlanes) {
  if (!frame || !faces || frame->width < 1 || frame->height < 1) return false;
  if (checkPlanes && (frame->format == 0 || !frame->planes[0] || frame->pitches[0] < 1)) return false;
  if (faces->count < 1 || faces->count > TQAE_MAX_FACES || !faces->rects || !faces->orientations)
    return false;
  for (int32_t i = 0; i < faces->count; ++i) {
    const TQAE_RECT& r = faces->rects[i];
    const int32_t code = faces->orientations[i];
    if (code < 1 || code > 12) return false;
    // Right and bottom are inclusive: in a frame 100 wide, 99 is the largest right.
    if (r.left < 0 || r.left >= frame->width || r.right < 0 || r.right >= frame->width || r.top < 0 ||
        r.top >= frame->height || r.bottom < 0 || r.bottom >= frame->height || r.left >= r.right ||
        r.top >= r.bottom) {
      return false;
    }
  }
  return true;
}

}  // namespace praxon::agegender
