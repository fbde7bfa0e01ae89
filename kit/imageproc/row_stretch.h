#pragma once
// The group of eight of the 8-bit row stretch, shared with its test.

#include <cstdint>

namespace praxon {

// out[j] = (r[k] (128 - w) + r[k + 1] w + 64) >> 7 with t = (fraction >> 8) + offsets[j], k = t >> 7 and
// w = t & 127 (k at most 7): eight outputs from r[0] ... r[8].
void stretchGroupUint8(uint8_t* out, const uint8_t* r, const uint16_t* offsets, int32_t fraction);

}  // namespace praxon
