#pragma once
// The search order of the block matchers and of the pre-alignment: the centre, then rings 1 .. R
// around it, each visited down its right column, leftwards along its bottom row, up its left column,
// rightwards along its top row and last at its top-right corner (y grows downwards). Nearer offsets
// come first, so that with strictly-better replacement the nearest of equal candidates wins.

#include <cstdint>

namespace praxon {

template <class Visit>
void forEachSpiral(int32_t radius, Visit visit) {
  visit(0, 0);
  for (int32_t r = 1; r <= radius; ++r) {
    for (int32_t j = -(r - 1); j <= r - 1; ++j) visit(r, j);
    for (int32_t i = r; i >= -(r - 1); --i) visit(i, r);
    for (int32_t j = r; j >= -(r - 1); --j) visit(-r, j);
    for (int32_t i = -r; i <= r - 1; ++i) visit(i, -r);
    visit(r, -r);
  }
}

}  // namespace praxon
