#pragma once
// The face crop that the networks read, computed here in the tools from two eye centres, with the
// engine's geometry: a square of about 2.2 eye distances, rotated so that the eye line is level,
// the eye midpoint on the centre column a quarter of the way down, sampled bilinearly with edges
// repeated. Pixels are B, G, R.

#include <cstdint>
#include <vector>

namespace praxon::tools {

struct BgrFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgr;  // rows of width x 3 bytes, no padding
};

// Eye-aligned crop of an upright face into `side` x `side` x 3 bytes (side 60 or 64).
void cropEyeAligned(const BgrFrame& frame, int xA, int yA, int xB, int yB, int side, uint8_t* out);

}  // namespace praxon::tools
