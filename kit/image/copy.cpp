// Copies of rectangles between images of one format, row by row at each image's pitch.

#include <cstring>

#include "kit/image/image.h"
#include "kit/image/image_planes.h"
#include "kit/image/image_size.h"

namespace praxon {
namespace {

bool aligned(int32_t v, int32_t unit) { return v % unit == 0; }

// Copies `rows` rows of `bytes` bytes. Two descriptors over the same memory give the same addresses,
// and rows that overlap in part are moved as a whole.
void copyRows(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int64_t bytes,
              int64_t rows) {
  if (bytes <= 0) return;
  for (int64_t r = 0; r < rows; ++r, dst += dstPitch, src += srcPitch)
    if (dst != src) std::memmove(dst, src, static_cast<size_t>(bytes));
}

// Bytes that a row of a single-plane image holds from byte `offset` on; the copy of a packed Bayer row
// moves whole groups of five bytes and stops at the end of the shorter row.
int64_t rowBytesFrom(const qrv_istab4_Image& image, int64_t offset) {
  return singleRowBytes(image.width, image.format) - offset;
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_Image_partialCopy(qrv_istab4_Image* destination, const qrv_istab4_Image* source,
                                       int32_t dx, int32_t dy, const qrv_istab4_Rect* rect) {
  if (!destination || !source || !rect) return STATUS_BAD_ARGUMENT;
  const qrv_istab4_Rect r = *rect;
  const int64_t w = int64_t{r.x1} - r.x0;
  const int64_t h = int64_t{r.y1} - r.y0;
  if (w < 0 || h < 0 || r.x0 < 0 || r.y0 < 0 || r.x1 > source->width || r.y1 > source->height || dx < 0 ||
      dy < 0 || dx + w > destination->width || dy + h > destination->height ||
      destination->format != source->format)
    return STATUS_BAD_ARGUMENT;
  if (w == 0 || h == 0) return STATUS_OK;
  const FormatInfo* f = formatInfo(source->format);
  if (!f || !f->copyable) return STATUS_UNSUPPORTED;
  if (!aligned(r.x0, f->alignX) || !aligned(dx, f->alignX) || !aligned(r.y0, f->alignY) ||
      !aligned(dy, f->alignY))
    return STATUS_BAD_ARGUMENT;
  const int n = planeCount(*f);
  for (int k = 0; k < n; ++k)
    if (!source->planes[k].data || !destination->planes[k].data) return STATUS_BAD_ARGUMENT;

  // Plane 0: whole storage units (a pixel, a pixel pair, a group of four packed samples).
  const int64_t srcOffset = int64_t{r.x0 / f->unitPixels} * f->unitBytes;
  const int64_t dstOffset = int64_t{dx / f->unitPixels} * f->unitBytes;
  int64_t bytes = (w + f->unitPixels - 1) / f->unitPixels * f->unitBytes;
  if (f->unitPixels > 1 && n == 1) {
    const int64_t srcRoom = rowBytesFrom(*source, srcOffset);
    const int64_t dstRoom = rowBytesFrom(*destination, dstOffset);
    if (bytes > srcRoom) bytes = srcRoom;
    if (bytes > dstRoom) bytes = dstRoom;
  }
  const qrv_istab4_ImagePlane& s0 = source->planes[0];
  const qrv_istab4_ImagePlane& d0 = destination->planes[0];
  copyRows(d0.data + ptrdiff_t{dy} * d0.pitch + dstOffset, d0.pitch,
           s0.data + ptrdiff_t{r.y0} * s0.pitch + srcOffset, s0.pitch, bytes, h);

  // Chroma planes: whole chroma samples, (h + 1) / 2 rows for 4:2:0.
  const int64_t xs = f->chromaXShift;
  const int64_t ys = f->chromaYShift;
  const int64_t chromaBytes = ((w + (int64_t{1} << xs) - 1) >> xs) * f->chromaBytes;
  const int64_t chromaRows = (h + (int64_t{1} << ys) - 1) >> ys;
  for (int k = 1; k < n; ++k) {
    const qrv_istab4_ImagePlane& s = source->planes[k];
    const qrv_istab4_ImagePlane& d = destination->planes[k];
    copyRows(d.data + ptrdiff_t{dy >> ys} * d.pitch + ptrdiff_t{dx >> xs} * f->chromaBytes, d.pitch,
             s.data + ptrdiff_t{r.y0 >> ys} * s.pitch + ptrdiff_t{r.x0 >> xs} * f->chromaBytes, s.pitch,
             chromaBytes, chromaRows);
  }
  return STATUS_OK;
}

KitStatus qrv_istab4_Image_copy(qrv_istab4_Image* destination, const qrv_istab4_Image* source) {
  if (!destination || !source || destination == source) return STATUS_BAD_ARGUMENT;
  if (destination->width != source->width || destination->height != source->height) {
    if (destination->external) return STATUS_BAD_ARGUMENT;
    PRAXON_TRY(qrv_istab4_Image_init(destination, source->width, source->height, nullptr, source->format));
  }
  const qrv_istab4_Rect whole = {0, 0, source->width, source->height};
  return qrv_istab4_Image_partialCopy(destination, source, 0, 0, &whole);
}

}  // extern "C"
