#pragma once
// The one element check: whether a plane can be read or written as elements of a given width, shared
// by the image layer's conversions and fills and by every operation of the kit above it.

#include <cstddef>
#include <cstdint>

#include "kit/image/image.h"
#include "kit/image/pixel_format.h"

namespace praxon {

// Bytes of one element of plane 0 (1 for the luma of planar and semiplanar layouts); 0 for no format.
inline int32_t elementBytes(int32_t format) {
  const FormatInfo* f = formatInfo(format);
  if (!f) return 0;
  if (f->layout != PlaneLayout::Single) return 1;
  return f->unitPixels ? f->unitBytes / f->unitPixels : 0;
}

// Whether plane 0 of `image` can be read or written as groups of `count` elements of T. Its elements
// are that wide at least, and its first row and pitch keep T's own alignment (unaligned loads of
// numbers fault on the device); byte groups such as a pixel of three bytes or an interleaved pair need
// none. An image without pixels is never read, so neither its address nor its pitch is asked.
template <class T>
bool holdsElements(const qrv_istab4_Image& image, int32_t count = 1) {
  constexpr uintptr_t mask = alignof(T) - 1;
  if (elementBytes(image.format) < int64_t{count} * int64_t{sizeof(T)}) return false;
  if (image.width <= 0 || image.height <= 0) return true;
  return ((reinterpret_cast<uintptr_t>(image.planes[0].data) | static_cast<uint32_t>(image.planes[0].pitch)) &
          mask) == 0;
}

// Whether the chroma of `image` can be read or written as interleaved pairs, 2 ceil(w / 2) bytes a
// row: a semiplanar layout with its chroma plane (a planar one has rows of half that), or an image
// without pixels.
inline bool holdsChromaPairs(const qrv_istab4_Image& image) {
  if (image.width <= 0 || image.height <= 0) return true;
  const FormatInfo* f = formatInfo(image.format);
  return f && f->layout == PlaneLayout::Semiplanar && image.planes[1].data;
}

}  // namespace praxon
