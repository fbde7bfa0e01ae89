#pragma once
// What the interface asks of a caller's frame before it describes it to the engine.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"
#include "kit/image/interface_image.h"
#include "kit/image/pixel_format.h"
#include "praxon/quorvi_image_data.h"

namespace praxon {

// A frame of width x height in the format: even sides, its bytes within 32 bits, the planes that the
// format uses present and, with pitches, none below the width and no plane reaching beyond 2^31 - 1
// bytes from its start (row offsets are 32-bit on the device). Which sizes the engine can process is
// the engine's to say.
template <class Frame>
KitStatus checkFrame(const Frame& frame, int32_t width, int32_t height, int32_t format) {
  if (width < 1 || height < 1 || (width | height) & 1) return STATUS_BAD_ARGUMENT;
  const int64_t pixels = int64_t{width} * height;
  if (pixels * 2 > INT32_MAX) return STATUS_BAD_ARGUMENT;
  if (!frame.dat[0]) return STATUS_BAD_ARGUMENT;
  const bool twoPlanes = isSemiplanar420(format);
  if (twoPlanes && !frame.dat[1]) return STATUS_BAD_ARGUMENT;
  if constexpr (requires { frame.pitch; }) {
    if (frame.pitch[0] < width || (twoPlanes && frame.pitch[1] < width)) return STATUS_BAD_ARGUMENT;
    if (int64_t{frame.pitch[0]} * height > INT32_MAX) return STATUS_BAD_ARGUMENT;
    if (twoPlanes && int64_t{frame.pitch[1]} * (height / 2) > INT32_MAX) return STATUS_BAD_ARGUMENT;
  }
  return STATUS_OK;
}

}  // namespace praxon
