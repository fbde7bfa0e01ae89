#pragma once
// Readers and writers of RGB pixels in the three storages that hold them, and the checks that a
// conversion makes of its images before it touches a byte.

#include <cstdint>

#include "kit/image/bt601.h"
#include "kit/image/channel_map.h"
#include "kit/image/image.h"

namespace praxon {

// "RGB565": a little-endian word, each field widened by shifting alone (the low bits stay 0).
struct Rgb565Pixels {
  static constexpr int kBytes = 2;
  bt601::Rgb read(const uint8_t* row, ptrdiff_t x) const {
    const uint32_t p = row[2 * x] | (uint32_t{row[2 * x + 1]} << 8);
    return {static_cast<int32_t>((p >> 8) & 0xF8), static_cast<int32_t>(((p >> 5) & 63) << 2),
            static_cast<int32_t>((p & 31) << 3)};
  }
  void write(uint8_t* row, ptrdiff_t x, bt601::Rgb c) const {
    const uint32_t p = ((static_cast<uint32_t>(c.r) >> 3) << 11) | ((static_cast<uint32_t>(c.g) >> 2) << 5) |
                       (static_cast<uint32_t>(c.b) >> 3);
    row[2 * x] = static_cast<uint8_t>(p);
    row[2 * x + 1] = static_cast<uint8_t>(p >> 8);
  }
};

// Three bytes a pixel, R, G and B at the given positions (0, 1, 2 unless a channel map says otherwise).
struct ThreeBytePixels {
  static constexpr int kBytes = 3;
  int32_t r = 0, g = 1, b = 2;
  bt601::Rgb read(const uint8_t* row, ptrdiff_t x) const {
    const uint8_t* p = row + 3 * x;
    return {p[r], p[g], p[b]};
  }
  void write(uint8_t* row, ptrdiff_t x, bt601::Rgb c) const {
    uint8_t* p = row + 3 * x;
    p[r] = static_cast<uint8_t>(c.r);
    p[g] = static_cast<uint8_t>(c.g);
    p[b] = static_cast<uint8_t>(c.b);
  }
};

// Four bytes a pixel at the positions of a four-byte format; written with alpha 255.
struct FourBytePixels {
  static constexpr int kBytes = 4;
  ChannelPositions at;  // B, G, R, A
  bt601::Rgb read(const uint8_t* row, ptrdiff_t x) const {
    const uint8_t* p = row + 4 * x;
    return {p[at.c[2]], p[at.c[1]], p[at.c[0]]};
  }
  void write(uint8_t* row, ptrdiff_t x, bt601::Rgb c) const {
    uint8_t* p = row + 4 * x;
    p[at.c[0]] = static_cast<uint8_t>(c.b);
    p[at.c[1]] = static_cast<uint8_t>(c.g);
    p[at.c[2]] = static_cast<uint8_t>(c.r);
    p[at.c[3]] = 255;
  }
};

// A source's pixels by its channel map. A null image reads in the plain order; the conversion's own
// checks then refuse it.
inline ThreeBytePixels threeBytePixelsOf(const qrv_istab4_Image* image) {
  if (!image) return {};
  const ChannelPositions p = threeBytePositions(*image);
  return {p.c[0], p.c[1], p.c[2]};
}
inline FourBytePixels fourBytePixelsOf(const qrv_istab4_Image* image) {
  return {fourBytePositions(image ? image->format : FORMAT_NONE)};
}

// Whether a conversion may touch columns 0 to x1 - 1 and rows 0 to y1 - 1 of the image: they lie inside
// its description, the image's format stores them as `format` does (same planes and subsampling), and
// each plane is present with rows long enough. A negative format checks plane 0 alone, for
// `bytesPerPixel` bytes a pixel, which the elements of the image's own format must hold.
bool holdsPixels(const qrv_istab4_Image* image, int64_t x1, int64_t y1, int32_t format = -1,
                 int64_t bytesPerPixel = 1);

// Whether the rectangle is ordered and starts inside the first quadrant.
inline bool ordered(const qrv_istab4_Rect& r) {
  return r.x0 >= 0 && r.y0 >= 0 && r.x0 <= r.x1 && r.y0 <= r.y1;
}

}  // namespace praxon
