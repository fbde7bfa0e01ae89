#pragma once
// The arrays of the solvers whose sums form a square grid of blocks (kinds 0 and 1): side x side
// blocks of kSums doubles, row after row, and beside them V vectors of a fixed number of doubles per
// block row. All come from the kit's arena, cleared.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kit/motion/arena_arrays.h"

namespace praxon {

template <int kSums, size_t V>
struct BlockArrays {
  double* grid = nullptr;
  std::array<double*, V> vectors{};

  // Cleared arrays for a grid of `side` blocks a side, vector k with widths[k] doubles a row, into
  // `out`; STATUS_NO_MEMORY, with nothing taken, when the arena cannot supply them all.
  static KitStatus take(qrv_istab4_Env* heap, int32_t side, const std::array<int, V>& widths,
                        BlockArrays& out) {
    out.grid = takeZeroed<double>(heap, static_cast<size_t>(side) * static_cast<size_t>(side) * kSums);
    for (size_t k = 0; k < V; ++k)
      out.vectors[k] = takeZeroed<double>(heap, static_cast<size_t>(widths[k]) * side);
    if (out.complete()) return STATUS_OK;
    out.giveBackAll(heap);
    return STATUS_NO_MEMORY;
  }

  bool complete() const {
    for (double* v : vectors)
      if (!v) return false;
    return grid != nullptr;
  }

  void giveBackAll(qrv_istab4_Env* heap) {
    giveBack(heap, grid);
    for (double*& v : vectors) giveBack(heap, v);
  }

  // The first `keep` block rows of `from` (a grid of fromSide a side): their first `keep` blocks and
  // their vector rows. Each grid row of this one holds `side` blocks.
  void carry(int32_t side, const BlockArrays& from, int32_t fromSide, int32_t keep,
             const std::array<int, V>& widths) {
    for (int32_t r = 0; r < keep; ++r)
      std::memcpy(grid + static_cast<ptrdiff_t>(r) * side * kSums,
                  from.grid + static_cast<ptrdiff_t>(r) * fromSide * kSums,
                  static_cast<size_t>(keep) * kSums * sizeof(double));
    for (size_t k = 0; k < V; ++k)
      std::memcpy(vectors[k], from.vectors[k], static_cast<size_t>(widths[k]) * keep * sizeof(double));
  }
};

}  // namespace praxon
