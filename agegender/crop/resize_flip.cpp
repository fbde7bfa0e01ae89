// The plain 16.16 gray resize and the three flips of byte planes.

#include "agegender/core/codes.h"
#include "agegender/crop/rotate_converters.h"

#include <plinth/mmem.h>

#include <algorithm>
#include <cstddef>

using namespace praxon::agegender;

extern "C" int32_t qvkResize_Gray8(const uint8_t* src, int32_t srcW, int32_t srcH, int32_t srcPitch,
                                   uint8_t* dst, int32_t dstW, int32_t dstH, int32_t dstPitch) {
  // An empty output succeeds before the pointers are looked at, and it also keeps the divisions
  // below from dividing by zero.
  if (dstW <= 0 || dstH <= 0) return kOk;
  if (!src || !dst || srcW <= 0 || srcH <= 0) return kBadArgument;
  // Source pixels per output pixel in 16.16, in 64 bits because a size of 32768 times 65536 no
  // longer fits in 32. Going from 4 to 8 columns the step is 32768, so output 3 lies at 1.5 and
  // mixes columns 1 and 2 evenly.
  const int64_t stepX = (int64_t{srcW} * 65536) / dstW, stepY = (int64_t{srcH} * 65536) / dstH;
  int64_t posY = 0;
  for (int32_t j = 0; j < dstH; ++j, posY += stepY) {
    const int32_t y = static_cast<int32_t>(posY >> 16), fy = static_cast<int32_t>(posY - (int64_t{y} << 16));
    // A neighbour past the last row or column is the edge pixel itself.
    const uint8_t* r0 = src + static_cast<ptrdiff_t>(std::min(y, srcH - 1)) * srcPitch;
    const uint8_t* r1 = src + static_cast<ptrdiff_t>(std::min(y + 1, srcH - 1)) * srcPitch;
    uint8_t* out = dst + static_cast<ptrdiff_t>(j) * dstPitch;
    int64_t posX = 0;
    for (int32_t i = 0; i < dstW; ++i, posX += stepX) {
      const int32_t x = static_cast<int32_t>(posX >> 16),
                    fx = static_cast<int32_t>(posX - (int64_t{x} << 16));
      const int32_t xa = std::min(x, srcW - 1), xb = std::min(x + 1, srcW - 1);
      // Cut to a whole byte before the vertical blend: 10 and 21 at half way give 15, not 15.5.
      // This keeps the next product within 32 bits.
      const int32_t top = (r0[xa] * 65536 + fx * (r0[xb] - r0[xa])) >> 16;
      const int32_t bottom = (r1[xa] * 65536 + fx * (r1[xb] - r1[xa])) >> 16;
      out[i] = static_cast<uint8_t>((top * 65536 + fy * (bottom - top)) >> 16);
    }
  }
  return kOk;
}

extern "C" int32_t qvkFlipImageVertical(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                                        int32_t pitch) {
  if (!src || !dst) return kBadArgument;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = src + static_cast<ptrdiff_t>(y) * pitch;
    uint8_t* out = dst + static_cast<ptrdiff_t>(y) * pitch;
    // Reverses the width bytes alone; padding up to the pitch is not written.
    for (int32_t x = 0; x < width; ++x) out[x] = in[width - 1 - x];
  }
  return kOk;
}

extern "C" int32_t qvkFlipImageVerticalAndHorizon(const uint8_t* src, uint8_t* dst, int32_t width,
                                                  int32_t height, int32_t pitch) {
  if (!src || !dst) return kBadArgument;
  for (int32_t y = 0; y < height; ++y) {
    // Last row first, each read backwards: rows 1 2 and 3 4 become 4 3 and 2 1.
    const uint8_t* in = src + static_cast<ptrdiff_t>(height - 1 - y) * pitch;
    uint8_t* out = dst + static_cast<ptrdiff_t>(y) * pitch;
    for (int32_t x = 0; x < width; ++x) out[x] = in[width - 1 - x];
  }
  return kOk;
}

extern "C" int32_t qvkFlipImageHorizon(const uint8_t* src, uint8_t* dst, int32_t, int32_t height,
                                       int32_t pitch) {
  if (!src || !dst || pitch < 0) return kBadArgument;
  for (int32_t y = 0; y < height; ++y) {
    // Copies whole pitches, padding included, so both planes need height * pitch bytes, the last
    // row too. A negative pitch is refused above because it would turn into a huge size.
    MMemCpy(dst + static_cast<ptrdiff_t>(y) * pitch, src + static_cast<ptrdiff_t>(height - 1 - y) * pitch,
            static_cast<size_t>(pitch));
  }
  return kOk;
}
