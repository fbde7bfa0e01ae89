#pragma once
// What the initialisers, views and copies share: releasing what a descriptor holds and describing a
// caller's planes.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"
#include "kit/image/pixel_format.h"

namespace praxon {

inline bool ownsBlock(const qrv_istab4_Image& image) { return !image.external && image.planes[0].data; }

inline PlaneLayout planeLayoutOf(int32_t format) {
  const FormatInfo* f = formatInfo(format);
  return f ? f->layout : PlaneLayout::Single;
}

inline int planeCountOf(int32_t format) {
  const FormatInfo* f = formatInfo(format);
  return f ? planeCount(*f) : 1;
}

// Gives an owned block back to the arena, forgets external planes; the descriptor then has no planes.
void releasePlanes(qrv_istab4_Image& image);

// Releases what the image held and makes it an external w x h image of the format over the given
// planes and pitches (as many as the format's layout has).
void describeExternal(qrv_istab4_Image& image, int32_t width, int32_t height, int32_t format,
                      uint8_t* const data[3], const int32_t pitch[3]);

}  // namespace praxon
