// Views: external descriptors over a rectangle, or one plane, of another image.

#include "kit/image/image.h"
#include "kit/image/image_planes.h"

namespace praxon {
namespace {

// The checks that every view makes of its arguments, without overflow.
bool viewArgumentsValid(const qrv_istab4_Image* view, const qrv_istab4_Image* source, int32_t x, int32_t y,
                        int32_t w, int32_t h) {
  // The null tests must come first, since the next two statements read the source. Empty
  // rectangles are refused too.
  if (!view || !source || x < 0 || y < 0 || w < 1 || h < 1) return false;
  // The sums are formed in 64 bits: x = 2147483647 with w = 1 gives 2147483648, which fails the
  // test, where a 32-bit sum would overflow.
  if (int64_t{x} + w > source->width || int64_t{y} + h > source->height) return false;
  // Plane 0 alone is tested here; whoever uses planes 1 and 2 has to test them itself.
  return source->planes[0].data && source->planes[0].pitch >= 1;
}

// Address of the sample that covers pixel (x, y) in plane k: rows and columns scaled down by the
// plane's subsampling, columns rounded down to a whole storage unit (a pixel pair, a chroma pair).
uint8_t* planeAt(const qrv_istab4_Image& source, const FormatInfo& f, int k, int32_t x, int32_t y) {
  const qrv_istab4_ImagePlane& p = source.planes[k];
  // With units of 2 pixels in 4 bytes, x = 5 gives unit 2 and byte 8, the start of the pair that
  // holds pixels 4 and 5.
  if (k == 0) return p.data + ptrdiff_t{y} * p.pitch + ptrdiff_t{x / f.unitPixels} * f.unitBytes;
  // With both shifts 1 and 2 chroma bytes, pixel (5, 5) maps to row 2, byte 4. The shifts round
  // down.
  return p.data + ptrdiff_t{y >> f.chromaYShift} * p.pitch + ptrdiff_t{x >> f.chromaXShift} * f.chromaBytes;
}

// Here x and y are source pixels, which planeAt scales, but w and h are already counted in samples
// of plane k. The format must be known to formatInfo, because its result is dereferenced untested.
KitStatus singlePlaneView(qrv_istab4_Image* view, const qrv_istab4_Image* source, int k, int32_t x, int32_t y,
                          int32_t w, int32_t h, int32_t format) {
  if (!source->planes[k].data) return STATUS_BAD_ARGUMENT;
  const FormatInfo& f = *formatInfo(source->format);
  uint8_t* data[3] = {planeAt(*source, f, k, x, y)};
  const int32_t pitch[3] = {source->planes[k].pitch};
  describeExternal(*view, w, h, format, data, pitch);
  return STATUS_OK;
}

// A view of plane 1 (U) or 2 (V) of a planar source.
KitStatus chromaPlaneView(qrv_istab4_Image* view, const qrv_istab4_Image* source, int k, int32_t x, int32_t y,
                          int32_t w, int32_t h) {
  if (!viewArgumentsValid(view, source, x, y, w, h)) return STATUS_BAD_ARGUMENT;
  const FormatInfo* f = formatInfo(source->format);
  // A semiplanar source is refused because its U and V share plane 1, which a one-byte view cannot
  // separate.
  if (!f || f->layout != PlaneLayout::Planar) return STATUS_UNSUPPORTED;
  // The size is shifted down like the position: with a shift of 1, w = 5 gives 2 samples.
  return singlePlaneView(view, source, k, x, y, w >> f->chromaXShift, h >> f->chromaYShift, FORMAT_UINT8);
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

// The view receives addresses inside the source's planes, so the source's pixels must outlive it.
KitStatus qrv_istab4_Image_initSubImage(qrv_istab4_Image* view, const qrv_istab4_Image* source, int32_t x,
                                        int32_t y, int32_t w, int32_t h) {
  if (!viewArgumentsValid(view, source, x, y, w, h)) return STATUS_BAD_ARGUMENT;
  const FormatInfo* f = formatInfo(source->format);
  if (!f || !f->viewable) return STATUS_UNSUPPORTED;
  const int n = planeCount(*f);
  // All further planes are tested before describeExternal runs, so a refused call leaves the view
  // as it was.
  for (int k = 1; k < n; ++k)
    if (!source->planes[k].data || source->planes[k].pitch < 1) return STATUS_BAD_ARGUMENT;
  uint8_t* data[3] = {};
  int32_t pitch[3] = {};
  for (int k = 0; k < n; ++k) {
    data[k] = planeAt(*source, *f, k, x, y);
    pitch[k] = source->planes[k].pitch;
  }
  describeExternal(*view, w, h, source->format, data, pitch);
  return STATUS_OK;
}

KitStatus qrv_istab4_Image_initSubImageY(qrv_istab4_Image* view, const qrv_istab4_Image* source, int32_t x,
                                         int32_t y, int32_t w, int32_t h) {
  if (!viewArgumentsValid(view, source, x, y, w, h)) return STATUS_BAD_ARGUMENT;
  const FormatInfo* f = formatInfo(source->format);
  if (!f || f->layout == PlaneLayout::Single) return STATUS_UNSUPPORTED;
  return singlePlaneView(view, source, 0, x, y, w, h, FORMAT_UINT8);
}

KitStatus qrv_istab4_Image_initSubImageU(qrv_istab4_Image* view, const qrv_istab4_Image* source, int32_t x,
                                         int32_t y, int32_t w, int32_t h) {
  return chromaPlaneView(view, source, 1, x, y, w, h);
}

KitStatus qrv_istab4_Image_initSubImageV(qrv_istab4_Image* view, const qrv_istab4_Image* source, int32_t x,
                                         int32_t y, int32_t w, int32_t h) {
  return chromaPlaneView(view, source, 2, x, y, w, h);
}

KitStatus qrv_istab4_Image_initSubImageUV(qrv_istab4_Image* view, const qrv_istab4_Image* source, int32_t x,
                                          int32_t y, int32_t w, int32_t h) {
  if (!viewArgumentsValid(view, source, x, y, w, h)) return STATUS_BAD_ARGUMENT;
  const FormatInfo* f = formatInfo(source->format);
  if (!f || f->layout != PlaneLayout::Semiplanar) return STATUS_UNSUPPORTED;
  // One element is a chroma pair, hence half the width. An 8 x 6 rectangle with a vertical shift
  // of 1 becomes 4 x 3 elements, their two bytes in the source's order.
  return singlePlaneView(view, source, 1, x, y, w >> 1, h >> f->chromaYShift, FORMAT_UINT88);
}

}  // extern "C"
