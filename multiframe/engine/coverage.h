#pragma once
// The box of the base frame that a frame covers, and whether it is enough.

#include <cstdint>

#include "multiframe/engine/image_stab4.h"

namespace praxon {

struct CoverageBox {
  int32_t left;
  int32_t top;
  int32_t right;  // exclusive
  int32_t bottom;
};

// The frame's corners carried into the base frame by the inverse motion, narrowed to an axis-aligned
// box inside the base frame.
CoverageBox coverageBox(const qrv_istab4_ImageStab4& engine, const qrv_istab4_Mvec8Real& motion);

// True when the box is not inverted and holds coveragePercent of the frame's area; products are wide.
bool coversEnough(const qrv_istab4_ImageStab4& engine, const CoverageBox& box);

}  // namespace praxon
