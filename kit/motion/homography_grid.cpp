/*
 * Copies the cells two grids share one at a time, since their row lengths differ.
 */
#include "kit/motion/homography_grid.h"

namespace praxon {

void carryGrid(const double* oldBlocks, int32_t oldN, double* newBlocks, int32_t newN) {
  const int32_t m = oldN < newN ? oldN : newN;
  // From 3 to 4 images, cell (1, 0) goes from index 2 to 3.
  for (int32_t r = 0; r + 1 < m; ++r)
    for (int32_t c = 0; c + 1 < m; ++c)
      std::memcpy(newBlocks + (static_cast<ptrdiff_t>(r) * (newN - 1) + c) * kMoments,
                  oldBlocks + (static_cast<ptrdiff_t>(r) * (oldN - 1) + c) * kMoments,
                  kMoments * sizeof(double));
}

}  // namespace praxon
