#pragma once
// The rules by which tracked faces are decided, refined and published.

#include "agegender/engine/engine_context.h"

#include <cstdint>

namespace praxon::agegender {

// Decides an entry from its five samples: the age is the mean of the three middle ones (truncated),
// the gender the majority.
void voteSamples(TQAE_TRACKEDFACE* entry);
// factor x old + (1 - factor) x estimate: the first product in single precision, the rest in double.
float blendEstimate(float factor, float old, int32_t estimate);
// A published gender value rounded half away from zero, and an age rounded half up.
int32_t publishedGender(float value);
int32_t publishedAge(float value);

}  // namespace praxon::agegender
