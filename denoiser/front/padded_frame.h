#pragma once
// Packing a host frame whose rows are padded into contiguous planes, and back.

#include <cstdint>

#include "praxon/QuorviSpatialNR.h"

namespace praxon::nr {

using Frame = android::QuorviSpatialNR::ZSLBuffer_t;

// height rows of width luma bytes and height / 2 rows of chroma bytes, from `from` stepping by its
// stride into packed planes, or back.
void packFrame(const Frame& from, uint8_t* luma, uint8_t* chroma);
void unpackFrame(const uint8_t* luma, const uint8_t* chroma, const Frame& to);

// Whether `out` can hold the packed copy of `in`: both planes, the same size, a stride of at least the
// width, and no byte shared with in's planes.
bool canHoldPackedCopy(const Frame& out, const Frame& in);

}  // namespace praxon::nr
