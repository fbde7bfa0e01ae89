/*
 * Decides whether two boxes overlap enough to count: the area they share must exceed a tenth of
 * each box's own area.
 */
#include "agegender/eyes/savemem_cascade.h"

#include <algorithm>

extern "C" int32_t AGEGENDER_isValidOverlapping(int32_t left1, int32_t top1, int32_t right1, int32_t bottom1,
                                                int32_t left2, int32_t top2, int32_t right2,
                                                int32_t bottom2) {
  if (std::max(top1, top2) >= std::min(bottom1, bottom2) ||
      std::max(left1, left2) >= std::min(right1, right2)) {
    return 0;
  }
  const auto area = [](int64_t l, int64_t t, int64_t r, int64_t b) { return (r + 1 - l) * (b + 1 - t); };
  const int64_t a1 = area(left1, top1, right1, bottom1), a2 = area(left2, top2, right2, bottom2);
  const int64_t both = area(std::max(left1, left2), std::max(top1, top2), std::min(right1, right2),
                            std::min(bottom1, bottom2));
  // Corners are inclusive, so a box from 0,0 to 9,9 covers 100 and has to share more than 10.
  return (both > a1 / 10 && both > a2 / 10) ? 1 : 0;
}
