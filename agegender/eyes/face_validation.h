#pragma once
// The checks that the eye locators make of a face list before they write anything.

#include <praxon/host_types.h>
#include <praxon/tqae_age_gender.h>

namespace praxon::agegender {

// Frame size at least 1 (and, with `checkPlanes`, a format, plane 0 and a positive pitch 0), 1 to 50
// faces, each with a code 1 to 12 and a rectangle inside the frame with left < right, top < bottom.
bool validFaces(const TQVL_OFFSCREEN* frame, const TQAE_FACEINPUT* faces, bool checkPlanes);

}  // namespace praxon::agegender
