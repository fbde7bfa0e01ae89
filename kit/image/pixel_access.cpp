// Checks of the images that a conversion reads and writes.

#include "kit/image/pixel_access.h"

#include "kit/image/element_check.h"
#include "kit/image/pixel_format.h"

namespace praxon {

bool holdsPixels(const qrv_istab4_Image* image, int64_t x1, int64_t y1, int32_t format,
                 int64_t bytesPerPixel) {
  if (!image || x1 > image->width || y1 > image->height) return false;
  if (x1 <= 0 || y1 <= 0) return true;
  const FormatInfo* f = format < 0 ? nullptr : formatInfo(format);
  // Whatever the format's name, its elements must be as wide as the pixels read or written there.
  if (!f)
    return image->planes[0].data && holdsElements<uint8_t>(*image, static_cast<int32_t>(bytesPerPixel)) &&
           image->planes[0].pitch >= x1 * bytesPerPixel;
  // The pixels must lie where the expected format puts them: the same planes, storage and subsampling.
  const FormatInfo* g = formatInfo(image->format);
  if (!g || g->layout != f->layout || g->unitPixels != f->unitPixels || g->unitBytes != f->unitBytes ||
      g->chromaXShift != f->chromaXShift || g->chromaYShift != f->chromaYShift)
    return false;
  const int64_t lumaBytes = (x1 + f->unitPixels - 1) / f->unitPixels * f->unitBytes;
  if (!image->planes[0].data || image->planes[0].pitch < lumaBytes) return false;
  const int64_t chromaBytes =
      ((x1 + (int64_t{1} << f->chromaXShift) - 1) >> f->chromaXShift) * f->chromaBytes;
  for (int k = 1; k < planeCount(*f); ++k)
    if (!image->planes[k].data || image->planes[k].pitch < chromaBytes) return false;
  return true;
}

}  // namespace praxon
