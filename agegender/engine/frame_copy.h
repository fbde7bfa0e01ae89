#pragma once
// The engine's copy of a preview frame: a frame header followed in the same block by its planes.

#include <plinth/mmem.h>
#include <praxon/host_types.h>

#include <cstdint>

namespace praxon::agegender {

// True for a frame of one of the six formats whose planes are present, whose size is at least 1 and
// whose pitches hold a row.
bool validFrame(const TQVL_OFFSCREEN* frame);
// A copy laid out for `frame` (its format, size and pitches), pixels cleared; null when out of memory.
TQVL_OFFSCREEN* createFrameCopy(const TQVL_OFFSCREEN* frame, MHandle manager);
// True when `copy` was laid out for a frame of this format, size and pitches.
bool sameLayout(const TQVL_OFFSCREEN* copy, const TQVL_OFFSCREEN* frame);
void copyFramePixels(TQVL_OFFSCREEN* copy, const TQVL_OFFSCREEN* frame);

}  // namespace praxon::agegender
