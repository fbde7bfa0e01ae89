#pragma once
// The tile grid of the tiled denoiser: where the tile edges fall, which tiles may take the unclamped
// group forms, and how strengths become bytes.

#include <algorithm>
#include <cstdint>

#include "common/saturate.h"
#include "kit/image/image.h"
#include "multiframe/denoiser/denoiser.h"

namespace praxon {

// The two grids: tile counts and the first outer tile's size, in luma pixels.
struct GridShape {
  int32_t columns;
  int32_t rows;
  int32_t outer;  // 48 (8 x 16) or 24 (6 x 10)
};
inline constexpr GridShape kWideGrid{8, 16, 48};
inline constexpr GridShape kNarrowGrid{6, 10, 24};

// count + 1 edges over `extent` pixels: outer tiles of `outer` pixels, the inner ones sharing the rest
// in multiples of 16. The first edge is 0 and the last the extent, so that every pixel belongs to one
// tile; edges never run backwards (small frames give empty tiles instead).
inline void tileEdges(int32_t* edges, int32_t count, int32_t extent, int32_t outer) {
  const int32_t inner = count - 2;
  for (int32_t i = 0; i <= count; ++i) {
    const int32_t e = ((i - 1) * (extent - 2 * outer)) / inner + outer;
    edges[i] = std::min(std::max(e & ~15, 0), extent);
  }
  edges[0] = 0;
  edges[count] = std::max(extent, 0);
  for (int32_t i = 1; i <= count; ++i) edges[i] = std::max(edges[i], edges[i - 1]);
}

// The pixels of one tile, in luma coordinates.
struct Tile {
  int32_t x0, x1, y0, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

inline Tile tileOf(const qrv_istab4_DenoiseTileShared& shared, int32_t column, int32_t row) {
  return {shared.columnEdges[column], shared.columnEdges[column + 1], shared.rowEdges[row],
          shared.rowEdges[row + 1]};
}

// Whether a tile may take the group forms: every tap within `reach` of it lies inside the frame and its
// width is a multiple of 16. Others take the per-pixel forms with coordinates limited to the frame.
inline bool groupsFit(const Tile& t, int32_t width, int32_t height, int32_t reach) {
  return t.x0 >= reach && t.y0 >= reach && t.x1 + reach <= width && t.y1 + reach <= height &&
         (t.x1 - t.x0) % 16 == 0;
}

// Visits the groups of a tile in place in an order that gives what a row-major walk gives: rows go in
// pairs, the second row `kLag` groups behind the first, so that the two rows' groups, which depend on
// each other only through those rows' own results, overlap in the processor. A group of the second
// row then sees the first row done up to kLag groups to its right, and a group of the first row the
// second row done only left of kLag - 1 groups before it: filters whose taps on the neighbouring row
// reach less than 8 (kLag - 1) pixels to either side read what a row-major walk would have given them.
inline constexpr int32_t kLag = 2;
template <class Group>
void pairedRowWalk(int32_t rows, int32_t groups, Group group) {
  for (int32_t r = 0; r < rows; r += 2) {
    const bool pair = r + 1 < rows;
    for (int32_t g = 0; g < groups + (pair ? kLag : 0); ++g) {
      if (g < groups) group(r, g);
      if (pair && g >= kLag) group(r + 1, g - kLag);
    }
  }
}

// A strength as a byte: truncated toward zero, NaN and negative values 0, above 255 255.
inline int32_t strengthByte(double d) { return std::clamp(saturateCast<int32_t>(d), 0, 255); }

}  // namespace praxon
