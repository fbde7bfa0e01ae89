// Argument checks and destination of the shrink-to-luma members.

#include "kit/image/shrink_job.h"

#include "kit/image/pixel_format.h"

namespace praxon {

KitStatus checkShrink(ShrinkJob& job, qrv_istab4_Image* destination, const qrv_istab4_Image* source,
                      const qrv_istab4_Rect* rect, int32_t s, int64_t rowBytes) {
  // The images must differ because `prepareShrinkDestination` re-initialises the destination
  // before any pixel is read.
  if (!destination || !source || !rect || destination == source || s < 1) return STATUS_BAD_ARGUMENT;
  const qrv_istab4_Rect r = *rect;
  if (r.x0 < 0 || r.y0 < 0 || r.x0 > r.x1 || r.y0 > r.y1 || r.x1 > source->width || r.y1 > source->height)
    return STATUS_BAD_ARGUMENT;
  // The caller computes `rowBytes` from the full source width, not from the rectangle.
  if (!source->planes[0].data || source->planes[0].pitch < rowBytes) return STATUS_BAD_ARGUMENT;
  // The divisions truncate, so leftover columns and rows are dropped: 10 columns at s = 3 give 3,
  // and column 9 is unused.
  job = {destination, source, r, s, (r.x1 - r.x0) / s, (r.y1 - r.y0) / s};
  return STATUS_OK;
}

KitStatus prepareShrinkDestination(const ShrinkJob& job) {
  qrv_istab4_Image_init(job.destination, job.width, job.height, nullptr, FORMAT_UINT8);
  return job.destination->planes[0].data ? STATUS_OK : STATUS_NO_MEMORY;
}

}  // namespace praxon
