// Fills: a pattern of one to four bytes repeated over the rows of a plane.

#include "kit/image/fill.h"

#include <cstring>

#include "kit/image/channel_map.h"
#include "kit/image/element_check.h"
#include "kit/image/image_size.h"
#include "kit/image/pixel_format.h"

namespace praxon {
namespace {

// Writes `bytes` bytes of each of `rows` rows: the pattern once, then the row copies itself in doubling
// steps, so that every row is filled by a few block copies at memory speed.
void fillPlane(const qrv_istab4_ImagePlane& plane, int64_t bytes, int64_t rows, const uint8_t* pattern,
               int patternBytes) {
  if (bytes <= 0) return;
  for (int64_t r = 0; r < rows; ++r) {
    uint8_t* row = plane.data + static_cast<ptrdiff_t>(r) * plane.pitch;
    if (patternBytes == 1) {
      std::memset(row, pattern[0], static_cast<size_t>(bytes));
      continue;
    }
    int64_t done = bytes < patternBytes ? bytes : patternBytes;
    std::memcpy(row, pattern, static_cast<size_t>(done));
    while (done < bytes) {
      const int64_t n = done < bytes - done ? done : bytes - done;
      std::memcpy(row + done, row, static_cast<size_t>(n));
      done += n;
    }
  }
}

bool fillable(const qrv_istab4_Image* image, int planes) {
  if (!image) return false;
  if (image->width <= 0 || image->height <= 0) return true;
  for (int k = 0; k < planes; ++k)
    if (!image->planes[k].data) return false;
  return true;
}

// Whether a fill of `bytesPerPixel` bytes a pixel stays inside the rows of plane 0: the elements of the
// image's own format are that wide, whatever its name says.
bool holdsFill(const qrv_istab4_Image& image, int32_t bytesPerPixel) {
  return image.width <= 0 || image.height <= 0 || holdsElements<uint8_t>(image, bytesPerPixel);
}

KitStatus fillElements(qrv_istab4_Image* image, const uint8_t* pattern, int patternBytes,
                       int32_t bytesPerPixel) {
  if (!fillable(image, 1) || !holdsFill(*image, bytesPerPixel)) return STATUS_BAD_ARGUMENT;
  if (image->width > 0)
    fillPlane(image->planes[0], image->width * bytesPerPixel, image->height, pattern, patternBytes);
  return STATUS_OK;
}

template <class T>
KitStatus fillValue(qrv_istab4_Image* image, T value) {
  uint8_t pattern[sizeof(T)];
  std::memcpy(pattern, &value, sizeof(T));
  return fillElements(image, pattern, sizeof(T), sizeof(T));
}

// The luma plane and the chroma planes of a 4:2:0 image; chroma rows hold `chromaBytes` per sample.
KitStatus fill420(qrv_istab4_Image* image, int chromaPlanes, uint8_t y, const uint8_t* chroma,
                  int chromaBytes) {
  if (!fillable(image, 1 + chromaPlanes)) return STATUS_BAD_ARGUMENT;
  if (image->width <= 0 || image->height <= 0) return STATUS_OK;
  // Pairs go only where the chroma rows hold them: a planar chroma row has half their bytes.
  if (chromaBytes == 2 && !holdsChromaPairs(*image)) return STATUS_BAD_ARGUMENT;
  fillPlane(image->planes[0], image->width, image->height, &y, 1);
  const int64_t samples = (int64_t{image->width} + 1) / 2;
  const int64_t rows = (int64_t{image->height} + 1) / 2;
  for (int k = 0; k < chromaPlanes; ++k)
    fillPlane(image->planes[1 + k], samples * chromaBytes, rows, chroma + k * chromaBytes, chromaBytes);
  return STATUS_OK;
}

uint8_t low8(int32_t v) { return static_cast<uint8_t>(v); }

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_ImageUint8_clear(qrv_istab4_Image* image, int32_t v) {
  return fillValue(image, low8(v));
}

KitStatus qrv_istab4_ImageRgb565_clear(qrv_istab4_Image* image, int32_t v) {
  return fillValue(image, static_cast<uint16_t>(v));
}
KitStatus qrv_istab4_ImageBayerUnpacked_clear(qrv_istab4_Image* image, int32_t v) {
  return qrv_istab4_ImageRgb565_clear(image, v);
}
KitStatus qrv_istab4_ImageUint16_clear(qrv_istab4_Image* image, int32_t v) {
  return qrv_istab4_ImageRgb565_clear(image, v);
}

KitStatus qrv_istab4_ImageInt32_clear(qrv_istab4_Image* image, int32_t v) { return fillValue(image, v); }
KitStatus qrv_istab4_ImageFloat_clear(qrv_istab4_Image* image, uint32_t bits) {
  return qrv_istab4_ImageInt32_clear(image, static_cast<int32_t>(bits));
}

KitStatus qrv_istab4_ImageRgb888_clear(qrv_istab4_Image* image, int32_t r, int32_t g, int32_t b) {
  if (!image) return STATUS_BAD_ARGUMENT;
  const ChannelPositions p = threeBytePositions(*image);
  if (!isFamily(image->format, FormatFamily::ThreeByteRgb)) {
    // Every channel lands on byte 0, blue last; bytes 1 and 2 of each pixel are left alone.
    if (!fillable(image, 1) || !holdsFill(*image, 3)) return STATUS_BAD_ARGUMENT;
    for (int32_t y = 0; y < image->height; ++y) {
      uint8_t* row = image->planes[0].data + ptrdiff_t{y} * image->planes[0].pitch;
      for (int32_t x = 0; x < image->width; ++x) row[3 * x] = low8(b);
    }
    return STATUS_OK;
  }
  uint8_t pattern[3] = {};
  pattern[p.c[0]] = low8(r);
  pattern[p.c[1]] = low8(g);
  pattern[p.c[2]] = low8(b);
  return fillElements(image, pattern, 3, 3);
}

KitStatus qrv_istab4_ImageUint8888_clear(qrv_istab4_Image* image, int32_t b, int32_t g, int32_t r,
                                         int32_t a) {
  if (!image) return STATUS_BAD_ARGUMENT;
  const ChannelPositions p = fourBytePositions(image->format);
  uint8_t pattern[4] = {};
  pattern[p.c[0]] = low8(b);
  pattern[p.c[1]] = low8(g);
  pattern[p.c[2]] = low8(r);
  pattern[p.c[3]] = low8(a);
  return fillElements(image, pattern, 4, 4);
}

KitStatus qrv_istab4_ImageYuv422Interleaved_clear_sub(qrv_istab4_Image* image, int32_t c0, int32_t c1,
                                                      int32_t c2, int32_t c3) {
  if (!fillable(image, 1) || !holdsFill(*image, 2)) return STATUS_BAD_ARGUMENT;
  // A group of four bytes for every two pixels, the last one too of an odd width: rows of two-byte
  // elements other than the interleaved formats' own end two bytes short of it.
  const int64_t groupBytes = (int64_t{image->width} + 1) / 2 * 4;
  if (image->width > 0 && image->height > 0 && singleRowBytes(image->width, image->format) < groupBytes)
    return STATUS_BAD_ARGUMENT;
  const uint8_t pattern[4] = {low8(c0), low8(c1), low8(c2), low8(c3)};
  if (image->width > 0) fillPlane(image->planes[0], groupBytes, image->height, pattern, 4);
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageYuv444Interleaved_clear_sub(qrv_istab4_Image* image, int32_t c0, int32_t c1,
                                                      int32_t c2) {
  const uint8_t pattern[3] = {low8(c0), low8(c1), low8(c2)};
  return fillElements(image, pattern, 3, 3);
}

KitStatus qrv_istab4_ImageYuv420Planar_clear(qrv_istab4_Image* image, int32_t y, int32_t u, int32_t v) {
  const uint8_t chroma[2] = {low8(u), low8(v)};
  return fill420(image, 2, low8(y), chroma, 1);
}

KitStatus qrv_istab4_ImageYuv420Semiplanar_clear(qrv_istab4_Image* image, int32_t y, int32_t c0, int32_t c1) {
  const uint8_t chroma[2] = {low8(c0), low8(c1)};
  return fill420(image, 1, low8(y), chroma, 2);
}

}  // extern "C"
