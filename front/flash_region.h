#pragma once
// The part of the frame that the flash-eye corrector converts: every face with a margin, aligned for
// the chroma pairs and kept inside the frame.

#include <praxon/ZanFlashEyes.h>

#include <cstdint>

namespace praxon {

struct FlashRegion {
  int32_t left, top, width, height;  // all even
};

// The region of `count` faces (count >= 1) in a frame of frameWidth x frameHeight (both at least 2):
// 16 pixels to the left and 32 to the right of the faces, 4 above and below, left on a multiple of
// 16; at least minSide on each side when the frame is that large.
FlashRegion chooseFlashRegion(const Vq_faceEyes_t* faces, int32_t count, int32_t frameWidth,
                              int32_t frameHeight, int32_t minSide);

}  // namespace praxon
