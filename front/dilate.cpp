// Grey-level dilations of a window, with a zero border as wide as the neighbourhood's reach.

#include <praxon/ZanFlashEyes.h>

#include <algorithm>
#include <cstring>

namespace android {
namespace {

// The maximum over the offsets (dx, dy) with |dx|, |dy| <= reach, less those that `skip` excludes.
template <class Skip>
void dilate(const uint8_t* src, uint8_t* dst, int32_t rows, int32_t cols, int reach, Skip skip) {
  if (rows <= 0 || cols <= 0) return;
  std::memset(dst, 0, static_cast<size_t>(rows) * cols);
  for (int32_t y = reach; y < rows - reach; ++y) {
    for (int32_t x = reach; x < cols - reach; ++x) {
      uint8_t m = 0;
      for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
          if (!skip(dx, dy)) m = std::max(m, src[static_cast<ptrdiff_t>(y + dy) * cols + x + dx]);
      dst[static_cast<ptrdiff_t>(y) * cols + x] = m;
    }
  }
}

}  // namespace

void ZanFlashEyes::dilate3x3(const uint8_t* src, uint8_t* dst, int32_t rows, int32_t cols) {
  dilate(src, dst, rows, cols, 1, [](int, int) { return false; });
}

void ZanFlashEyes::dilate5C(const uint8_t* src, uint8_t* dst, int32_t rows, int32_t cols) {
  dilate(src, dst, rows, cols, 2,
         [](int dx, int dy) { return (dx == -2 || dx == 2) && (dy == -2 || dy == 2); });
}

}  // namespace android
