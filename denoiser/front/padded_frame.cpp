// Packed copies of padded frames.

#include "denoiser/front/padded_frame.h"

#include <cstddef>
#include <cstring>

namespace praxon::nr {
namespace {

// Copies frames with padded rows into contiguous planes and back, and decides whether another
// frame's memory can take such a copy. That decision compares half-open address ranges, which
// overlap when each begins before the other ends.
struct Span {
  uintptr_t begin, end;
  bool overlaps(const Span& o) const { return begin < o.end && o.begin < end; }
};

// The padding behind the last row is not counted: 3 rows of width 6 and stride 8 span 22 bytes,
// not 24.
Span span(const uint8_t* p, ptrdiff_t stride, int32_t rows, int32_t width) {
  const auto b = reinterpret_cast<uintptr_t>(p);
  if (rows <= 0) return {b, b};
  return {b, b + static_cast<uintptr_t>(stride * (rows - 1) + width)};
}

}  // namespace

void packFrame(const Frame& from, uint8_t* luma, uint8_t* chroma) {
  for (int32_t y = 0; y < from.height; ++y) {
    std::memcpy(luma + static_cast<ptrdiff_t>(y) * from.width,
                from.Y + static_cast<ptrdiff_t>(y) * from.stride, static_cast<size_t>(from.width));
  }
  for (int32_t y = 0; y < from.height / 2; ++y) {
    std::memcpy(chroma + static_cast<ptrdiff_t>(y) * from.width,
                from.UV + static_cast<ptrdiff_t>(y) * from.stride, static_cast<size_t>(from.width));
  }
}

// Writes just the width of each row, so the padding bytes of the target keep their values.
void unpackFrame(const uint8_t* luma, const uint8_t* chroma, const Frame& to) {
  for (int32_t y = 0; y < to.height; ++y) {
    std::memcpy(to.Y + static_cast<ptrdiff_t>(y) * to.stride, luma + static_cast<ptrdiff_t>(y) * to.width,
                static_cast<size_t>(to.width));
  }
  for (int32_t y = 0; y < to.height / 2; ++y) {
    std::memcpy(to.UV + static_cast<ptrdiff_t>(y) * to.stride, chroma + static_cast<ptrdiff_t>(y) * to.width,
                static_cast<size_t>(to.width));
  }
}

bool canHoldPackedCopy(const Frame& out, const Frame& in) {
  if (!out.Y || !out.UV || out.width != in.width || out.height != in.height || out.stride < out.width)
    return false;
  const Span inLuma = span(in.Y, in.stride, in.height, in.width),
             inChroma = span(in.UV, in.stride, in.height / 2, in.width);
  // Measured with the width as stride, because the copy is written packed whatever the stride of
  // out is.
  const Span outLuma = span(out.Y, out.width, out.height, out.width);
  const Span outChroma = span(out.UV, out.width, out.height / 2, out.width);
  // The two output planes are also checked against each other, or packing the chroma could
  // overwrite luma already copied.
  return !outLuma.overlaps(inLuma) && !outLuma.overlaps(inChroma) && !outChroma.overlaps(inLuma) &&
         !outChroma.overlaps(inChroma) && !outLuma.overlaps(outChroma);
}

}  // namespace praxon::nr
