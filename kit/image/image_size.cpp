// Size queries, from the format table.

#include "kit/image/image_size.h"

#include <climits>

#include "kit/image/image.h"
#include "kit/image/pixel_format.h"

namespace praxon {

int64_t imageSize(int32_t width, int32_t height, int32_t format, int32_t query) {
  if (width < 0 || height < 0) return 0;
  const FormatInfo* f = formatInfo(format);
  const bool halfRows = f && f->chromaYShift;  // 4:2:0: the luma counts an even number of rows
  const int64_t w = width;
  const int64_t h = height;
  const int64_t rows = halfRows ? roundUpEven(h) : h;
  const int64_t chromaRows = halfRows ? (h + 1) / 2 : h;
  switch (query) {
    case SIZE_ROWS:
    case SIZE_Y_ROWS:
      return rows;
    case SIZE_U_ROWS:
    case SIZE_V_ROWS:
    case SIZE_UV_ROWS:
      return chromaRows;
    default:
      break;
  }
  if (!f) return 0;
  if (query == SIZE_TOTAL) {
    const int64_t pixels = (f->evenWidth ? roundUpEven(w) : w) * (f->evenHeight ? roundUpEven(h) : h);
    // Every format takes at least a byte a pixel, so a count of pixels beyond 32 bits is answer enough,
    // and the product below cannot wrap.
    if (pixels > INT32_MAX) return pixels;
    return pixels * f->sizeNum / f->sizeDen;
  }
  const int planes = planeCount(*f);
  if (planes == 1) return 0;
  const int64_t evenWidth = roundUpEven(w);
  // Bytes of the luma and of each chroma plane; 4:4:4 planes keep the width, the others an even one.
  const int64_t lumaWidth = f->chromaXShift ? evenWidth : w;
  const int64_t lumaBytes = lumaWidth * rows;
  const int64_t chromaBytes = (lumaWidth >> f->chromaXShift) * (rows >> f->chromaYShift);
  switch (query) {
    case SIZE_Y_BYTES:
      return lumaBytes;
    case SIZE_Y_ROW_BYTES:
      return evenWidth;
    case SIZE_U_BYTES:
    case SIZE_V_BYTES:
      return planes == 3 ? chromaBytes : 0;
    case SIZE_U_ROW_BYTES:
    case SIZE_V_ROW_BYTES:
      return planes == 3 ? evenWidth >> f->chromaXShift : 0;
    case SIZE_UV_BYTES:
      return planes == 2 ? evenWidth * (rows >> f->chromaYShift) : 0;
    case SIZE_UV_ROW_BYTES:
      return planes == 2 ? evenWidth : 0;
    default:
      return 0;
  }
}

}  // namespace praxon

extern "C" int32_t qrv_istab4_Image_getSize(int32_t width, int32_t height, int32_t format, int32_t query) {
  const int64_t n = praxon::imageSize(width, height, format, query);
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}
