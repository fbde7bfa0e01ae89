/*
 * Bounds all the faces with one box, then fits its two axes separately through the same helper,
 * with wider margins and coarser alignment across than down.
 */
#include "front/flash_region.h"

#include <algorithm>

namespace praxon {
namespace {

constexpr int64_t kMarginLeft = 16, kMarginRight = 32, kMarginY = 4, kAlignX = 16;

// Division truncates towards zero, so a negative v is shifted first: -1 with step 16 gives -16,
// not 0.
int64_t floorTo(int64_t v, int64_t step) { return (v >= 0 ? v : v - step + 1) / step * step; }

// One axis: [lo, hi) of the faces to an even start and an even length inside [0, limit).
void place(int64_t lo, int64_t hi, int64_t before, int64_t after, int64_t align, int64_t limit,
           int64_t minSide, int32_t* start, int32_t* length) {
  int64_t s = lo > before ? floorTo(lo - before, align) : 0;
  // Faces from 100 to 200 across a 640-wide frame give s = 80 and e = 224 (232 rounded down), so n
  // = 144.
  const int64_t e = floorTo(std::min(hi + after, limit - 1), align);
  int64_t n = std::max(e - s, minSide);
  // Clearing the low bit keeps the length even when minSide or limit is odd.
  n = std::clamp<int64_t>(n, 2, limit) & ~int64_t{1};
  // A region that minSide widens past the frame's end moves back inside.
  s = std::min(s, (limit - n) & ~int64_t{1});
  *start = static_cast<int32_t>(s);
  *length = static_cast<int32_t>(n);
}

}  // namespace

FlashRegion chooseFlashRegion(const Vq_faceEyes_t* faces, int32_t count, int32_t frameWidth,
                              int32_t frameHeight, int32_t minSide) {
  // Widening before the addition keeps left + width from overflowing 32 bits.
  int64_t minLeft = faces[0].left, maxRight = int64_t{faces[0].left} + faces[0].width;
  int64_t minTop = faces[0].top, maxBottom = int64_t{faces[0].top} + faces[0].height;
  for (int32_t i = 1; i < count; ++i) {
    minLeft = std::min<int64_t>(minLeft, faces[i].left);
    maxRight = std::max(maxRight, int64_t{faces[i].left} + faces[i].width);
    minTop = std::min<int64_t>(minTop, faces[i].top);
    maxBottom = std::max(maxBottom, int64_t{faces[i].top} + faces[i].height);
  }
  FlashRegion r{};
  place(minLeft, maxRight, kMarginLeft, kMarginRight, kAlignX, frameWidth, minSide, &r.left, &r.width);
  place(minTop, maxBottom, kMarginY, kMarginY, 2, frameHeight, minSide, &r.top, &r.height);
  return r;
}

}  // namespace praxon
