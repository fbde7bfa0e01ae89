#pragma once
// What every member of the shrink-to-luma family shares: the checks of its arguments and the
// re-initialisation of its destination.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"

namespace praxon {

struct ShrinkJob {
  qrv_istab4_Image* destination;
  const qrv_istab4_Image* source;
  qrv_istab4_Rect rect;
  int32_t s;
  int32_t width;  // of the destination
  int32_t height;

  const uint8_t* sourceRow(ptrdiff_t y) const {
    return source->planes[0].data + static_cast<ptrdiff_t>(y) * source->planes[0].pitch;
  }
  uint8_t* destinationRow(int32_t y) const {
    return destination->planes[0].data + static_cast<ptrdiff_t>(y) * destination->planes[0].pitch;
  }
};

// Checks the arguments (see shrink_to_luma.h); `rowBytes` is what a row of the source holds for its
// width in the layout that the member reads. Fills the job.
KitStatus checkShrink(ShrinkJob& job, qrv_istab4_Image* destination, const qrv_istab4_Image* source,
                      const qrv_istab4_Rect* rect, int32_t s, int64_t rowBytes);
// Re-initialises the destination as a "UINT8" image of the job's size; STATUS_NO_MEMORY when it has no
// buffer afterwards.
KitStatus prepareShrinkDestination(const ShrinkJob& job);

}  // namespace praxon
