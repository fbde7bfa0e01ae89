#pragma once
// Face orientation codes: 1 to 4 are the quarter turns 0, 90, 270 and 180 degrees, 5 to 12 the angles
// between them in steps of 30 (30, 60, 120, 150, 210, 240, 300, 330).

#include <cstdint>

namespace praxon {

// Degrees of a code; an unknown code counts as 270.
constexpr int32_t orientationDegrees(int32_t code) {
  constexpr int32_t kDegrees[] = {0, 90, 270, 180, 30, 60, 120, 150, 210, 240, 300, 330};
  return code >= 1 && code <= 12 ? kDegrees[code - 1] : 270;
}

// The quarter-turn code of a face roll in degrees.
constexpr int32_t orientationOfRoll(int8_t roll) {
  if (roll >= -23 && roll <= 23) return 1;
  if (roll >= -68 && roll <= -24) return 2;
  if (roll >= 24 && roll <= 68) return 3;
  return 4;
}

}  // namespace praxon
