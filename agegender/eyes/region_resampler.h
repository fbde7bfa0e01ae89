#pragma once
// Resampling of an axis-aligned frame region into a small 8-bit gray image for the eye detectors:
// 16.16 bilinear stepping, optional mirroring of every output row and optional quarter or half turns.
// The region's columns l .. l + w and rows t .. t + h (both inclusive) map onto the whole output.

#include <praxon/host_types.h>

#include "agegender/core/image.h"

#include <cstdint>

extern "C" {

// For the fine detector and the band estimate. Orientation codes 1, 5, 12 upright, 2, 6, 7 a quarter
// turn clockwise, 3, 10, 11 counter-clockwise; 4, 8, 9 and other codes draw nothing. Formats 0x201,
// 0x204, 0x501, 0x503 and 0x504 (not mirrored), 0x601, 0x602, 0x605, 0x701, 0x801, 0x802, 0x803;
// others draw nothing. Always 0.
int32_t AGEGENDER_vkCvtSizeColor(AGEGENDER_qvkImage* dst, int32_t l, int32_t t, int32_t w, int32_t h,
                                 const TQVL_OFFSCREEN* frame, int32_t mirror, int32_t orientation);
// For the coarse detector: turn codes 1 upright, 2 clockwise, 3 counter-clockwise, 4 half a turn.
// Formats 0x101, 0x105, 0x201, 0x204, 0x302, 0x501, 0x503, 0x504, 0x601, 0x701, 0x801, 0x802. 0, or 3
// for another format.
int32_t AGEGENDER_ecl_vkCvtSizeColor(const TQVL_OFFSCREEN* frame, AGEGENDER_qvkImage* dst, int32_t l,
                                     int32_t t, int32_t w, int32_t h, int32_t mirror, int32_t turn);

}  // extern "C"

namespace praxon::agegender {

// True when AGEGENDER_vkCvtSizeColor draws frames of this format with this mirror flag and code.
bool fineResamplerDraws(uint32_t format, int32_t mirror, int32_t orientation);

}  // namespace praxon::agegender
