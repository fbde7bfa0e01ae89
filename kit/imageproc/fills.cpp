// Fills of whole images: luma, chroma and scalar planes set to one value in bands of rows.

#include <algorithm>
#include <bit>
#include <cstring>

#include "kit/image/fill.h"
#include "kit/imageproc/bands.h"
#include "kit/imageproc/pixels.h"

namespace praxon {
namespace {

// One band of a fill: rows y0 to y1 - 1, counted from the start of the plane. fillPlane leaves
// both at 0 for runRowBands to work from, while callerFill puts the clipped band in directly.
struct FillJob {
  const qrv_istab4_Image* image;
  // First element to write in row 0. callerFill has already moved it right by x0 columns, so
  // fillRows needs no column offset.
  uint8_t* plane;
  int32_t pitch;
  // Counts elements of T, not pixels: a row of cw chroma pairs filled as bytes has 2 * cw of them.
  int64_t elements;  // per row
  uint32_t value;    // the element's bits in the low bytes
  int32_t y0, y1;
};

template <class T>
KitStatus fillRows(FillJob& job) {
  // The cast keeps the low bytes only, so 0x12345 fills a 16-bit plane with 0x2345.
  const T v = static_cast<T>(job.value);
  for (int32_t y = job.y0; y < job.y1; ++y) {
    // The row index is widened before the multiplication: row 50000 at pitch 50000 lies 2.5e9
    // bytes in, beyond 32 bits.
    T* row = reinterpret_cast<T*>(job.plane + ptrdiff_t{y} * job.pitch);
    for (int64_t x = 0; x < job.elements; ++x) row[x] = v;
  }
  return STATUS_OK;
}

// Elements of T, `elements` a row, `rows` rows, on capacity bands rounded to four rows; the caller has
// checked that the plane holds elements of T.
template <class T>
KitStatus fillPlane(const qrv_istab4_ImageProc& ctx, uint8_t* plane, int32_t pitch, int64_t elements,
                    int32_t rows, uint32_t value) {
  // An empty plane succeeds here before its pointer is used, so it may be null.
  if (elements <= 0 || rows <= 0) return STATUS_OK;
  const FillJob job{nullptr, plane, pitch, elements, value, 0, 0};
  return runRowBands<fillRows<T>>(ctx.executor, BandPlan::capacity(ctx, rows, BandPlan::Edges::Round4), job);
}

// Lets float planes go through the uint32_t fill: 1.0f becomes 0x3F800000, and the same bits are
// stored in each element.
uint32_t floatBits(float v) { return std::bit_cast<uint32_t>(v); }

// The neutral 4:2:0 frame: black luma, chroma 128 in every byte.
KitStatus clearNeutral(const qrv_istab4_ImageProc& ctx, qrv_istab4_Image& image) {
  const int32_t cw = halfUp(image.width), ch = halfUp(image.height);
  KitStatus s =
      fillPlane<uint8_t>(ctx, image.planes[0].data, image.planes[0].pitch, image.width, image.height, 0);
  // A failed luma fill returns before any chroma is written.
  if (failed(s)) return s;
  if (image.format == FORMAT_YUV420_PLANAR) {
    s |= fillPlane<uint8_t>(ctx, image.planes[1].data, image.planes[1].pitch, cw, ch, 0x80);
    if (failed(s)) return s;
    return s | fillPlane<uint8_t>(ctx, image.planes[2].data, image.planes[2].pitch, cw, ch, 0x80);
  }
  // Interleaved chroma is one plane of cw pairs, filled as 2 * cw bytes. Both channels take 128,
  // so their order in the pair does not matter here.
  return s | fillPlane<uint8_t>(ctx, image.planes[1].data, image.planes[1].pitch, 2 * int64_t{cw}, ch, 0x80);
}

// An empty image passes without chroma planes, since nothing would be written to them. Otherwise
// plane 1 is required, and plane 2 as well for the planar layout.
bool chromaPresent(const qrv_istab4_Image& image) {
  if (image.width == 0 || image.height == 0) return true;
  if (!image.planes[1].data) return false;
  return image.format != FORMAT_YUV420_PLANAR || image.planes[2].data;
}

// A caller's band of groups of `perElement` elements of T set to `value`.
template <class T>
KitStatus callerFill(qrv_istab4_Image* image, uint32_t value, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                     int32_t perElement = 1) {
  if (!usable(image) || !holdsElements<T>(*image, perElement)) return STATUS_BAD_ARGUMENT;
  // The band is clipped rather than refused: columns -3 to 9 become 0 to 9, and a band wholly
  // outside the image returns STATUS_OK with nothing written.
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, image->width), y1 = std::min(y1, image->height);
  if (x0 >= x1 || y0 >= y1) return STATUS_OK;
  // Columns count groups, so both start and length scale by perElement: columns 3 to 9 of byte
  // pairs start at byte 6 and cover 14 elements.
  FillJob job{image,
              image->planes[0].data + ptrdiff_t{x0} * perElement * int32_t{sizeof(T)},
              image->planes[0].pitch,
              (int64_t{x1} - x0) * perElement,
              value,
              y0,
              y1};
  return fillRows<T>(job);
}

template <class T>
KitStatus fixedFill(void* payload, uint32_t value, int32_t perElement = 1) {
  const auto* j = static_cast<const qrv_istab4_ImageProcFillJob*>(payload);
  if (!j) return STATUS_BAD_ARGUMENT;
  return callerFill<T>(j->image, value, j->x0, j->y0, j->x1, j->y1, perElement);
}

// Unlike fixedFill, reads a payload type that carries the value, so the two kinds of job are not
// interchangeable.
template <class T>
KitStatus valueFill(void* payload) {
  const auto* j = static_cast<const qrv_istab4_ImageProcFillValueJob*>(payload);
  if (!j) return STATUS_BAD_ARGUMENT;
  return callerFill<T>(j->image, j->value, j->x0, j->y0, j->x1, j->y1);
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_ImageProc_clear(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* image, int32_t c0,
                                     int32_t c1, int32_t c2) {
  if (!validArguments(ctx, image)) return STATUS_BAD_ARGUMENT;
  // Tested before masking: c0 = 256 also means black after & 255, but takes the general route
  // below.
  const bool neutral = c0 == 0 && c1 == 128 && c2 == 128;
  switch (image->format) {
    case FORMAT_YUV420_PLANAR:
    case FORMAT_YUV420_SEMIPLANAR:
    case FORMAT_YVU420_SEMIPLANAR:
      if (!chromaPresent(*image)) return STATUS_BAD_ARGUMENT;
      if (neutral) return clearNeutral(*ctx, *image);
      if (image->format == FORMAT_YUV420_PLANAR)
        return qrv_istab4_ImageYuv420Planar_clear(image, c0 & 255, c1 & 255, c2 & 255);
      return qrv_istab4_ImageYuv420Semiplanar_clear(image, c0 & 255, c1 & 255, c2 & 255);
    case FORMAT_UINT8:
      return qrv_istab4_ImageUint8_clear(image, c0 & 255);
    case FORMAT_INT32:
      return qrv_istab4_ImageInt32_clear(image, c0);
    case FORMAT_UINT16:
      return qrv_istab4_ImageUint16_clear(image, c0 & 0xFFFF);
    case FORMAT_FLOAT:
      // Converted as a number, not reinterpreted: c0 = 1 stores 1.0f. Magnitudes above 2^24 may
      // round.
      return qrv_istab4_ImageFloat_clear(image, floatBits(static_cast<float>(c0)));
    default:
      return STATUS_BAD_ARGUMENT;
  }
}

KitStatus qrv_istab4_ImageProc_clearY(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* image, int32_t v) {
  if (!validArguments(ctx, image)) return STATUS_BAD_ARGUMENT;
  const qrv_istab4_Image& im = *image;
  // T appears in no parameter and cannot be deduced, hence the explicit operator()<T> calls below.
  auto plane = [&]<class T>(uint32_t value) {
    return fillPlane<T>(*ctx, im.planes[0].data, im.planes[0].pitch, im.width, im.height, value);
  };
  switch (im.format) {
    case FORMAT_YUV420_SEMIPLANAR:
    case FORMAT_YVU420_SEMIPLANAR:
      if (!chromaPresent(im)) return STATUS_BAD_ARGUMENT;
      // The chroma is reset to 128 too, so the whole frame turns grey at level v.
      return qrv_istab4_ImageYuv420Semiplanar_clear(image, v & 255, 128, 128);
    case FORMAT_UINT8:
      return plane.operator()<uint8_t>(static_cast<uint32_t>(v) & 255u);
    case FORMAT_INT32:
      return plane.operator()<uint32_t>(static_cast<uint32_t>(v));
    case FORMAT_UINT16:
      return plane.operator()<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu);
    case FORMAT_FLOAT:
      return plane.operator()<uint32_t>(floatBits(static_cast<float>(v)));
    default:
      return STATUS_BAD_ARGUMENT;
  }
}

KitStatus qrv_istab4_ImageProc_ImageFloat_clearY(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* image,
                                                 float v) {
  if (!validArguments(ctx, image)) return STATUS_BAD_ARGUMENT;
  // Four-byte elements on their alignment: a plane of narrower ones would be overrun.
  if (image->width > 0 && image->height > 0 && !holdsElements<uint32_t>(*image)) return STATUS_BAD_ARGUMENT;
  return fillPlane<uint32_t>(*ctx, image->planes[0].data, image->planes[0].pitch, image->width, image->height,
                             floatBits(v));
}

void qrv_istab4_ImageProc_debugDumpImage(void) {}

KitStatus qrv_istab4_ImageProc_clearWorkerUint8Zero(void* job) { return fixedFill<uint8_t>(job, 0); }
KitStatus qrv_istab4_ImageProc_clearWorkerUint8Gray(void* job) { return fixedFill<uint8_t>(job, 0x80); }
// Columns of the job count chroma pairs, two bytes each.
KitStatus qrv_istab4_ImageProc_clearWorkerUvGray(void* job) { return fixedFill<uint8_t>(job, 0x80, 2); }
KitStatus qrv_istab4_ImageProc_clearYWorkerUint8(void* job) { return valueFill<uint8_t>(job); }
KitStatus qrv_istab4_ImageProc_clearYWorkerUint16Zero(void* job) { return fixedFill<uint16_t>(job, 0); }
KitStatus qrv_istab4_ImageProc_clearYWorkerUint16(void* job) { return valueFill<uint16_t>(job); }
KitStatus qrv_istab4_ImageProc_clearYWorkerInt32Zero(void* job) { return fixedFill<uint32_t>(job, 0); }
KitStatus qrv_istab4_ImageProc_clearYWorkerInt32(void* job) { return valueFill<uint32_t>(job); }
KitStatus qrv_istab4_ImageProc_clearYWorkerFloatZero(void* job) { return fixedFill<uint32_t>(job, 0); }
// The job's value must already hold the float's bit pattern, as floatBits gives it; no conversion
// happens on this path.
KitStatus qrv_istab4_ImageProc_clearYWorkerFloat(void* job) { return valueFill<uint32_t>(job); }

}  // extern "C"
