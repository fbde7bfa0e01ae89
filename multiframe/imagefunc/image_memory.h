#pragma once
// How the image functions reach their memory: the rows of an image's planes through their pitches,
// and arena blocks that are given back when the call that took them ends (kit/runtime/arena_block.h).

#include <cstddef>
#include <cstdint>

#include "kit/image/image.h"
#include "kit/runtime/arena_block.h"

namespace praxon {

inline const uint8_t* rowOf(const qrv_istab4_Image& image, int plane, int32_t y) {
  return image.planes[plane].data + y * static_cast<ptrdiff_t>(image.planes[plane].pitch);
}
inline uint8_t* rowOf(qrv_istab4_Image& image, int plane, int32_t y) {
  return image.planes[plane].data + y * static_cast<ptrdiff_t>(image.planes[plane].pitch);
}

}  // namespace praxon
