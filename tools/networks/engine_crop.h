#pragma once
// The engine's own eye-aligned crop, called on a B, G, R frame held by the tools.

#include <cstdint>

#include "tools/support/bgr_frame.h"

namespace praxon::tools {

// As the engine crops an upright face with eye centres A and B into `side` x `side` x 3 bytes.
void engineCrop(const BgrFrame& frame, int xA, int yA, int xB, int yB, int side, uint8_t* out);

}  // namespace praxon::tools
