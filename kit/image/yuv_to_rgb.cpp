// YUV to RGB: three YUV pair readers times two RGB writers (pixel_access.h), and the nearest-pixel
// resampling of interleaved 4:4:4.

#include "kit/image/yuv_to_rgb.h"

#include "kit/image/bt601.h"
#include "kit/image/pixel_access.h"
#include "kit/image/pixel_format.h"

namespace praxon {
namespace {

// Two neighbouring luma samples and the one chroma sample that they share.
struct Pair {
  int32_t y0, y1, u, v;
};

// 4:2:0 with separate or interleaved chroma: the sample of chroma row y / 2, column x / 2.
struct Yuv420Reader {
  const qrv_istab4_Image& src;
  // Both step and the offsets count bytes: step is the distance from one U (or V) to the next in
  // its row.
  int uPlane, vPlane, uOffset, vOffset, step;
  const uint8_t* y = nullptr;
  const uint8_t* u = nullptr;
  const uint8_t* v = nullptr;
  // Must run before at() for each row. Luma rows 6 and 7 both take chroma row 3.
  void beginRow(ptrdiff_t row) {
    y = rowOf(src, 0, row);
    u = rowOf(src, uPlane, row >> 1) + uOffset;
    v = rowOf(src, vPlane, row >> 1) + vOffset;
  }
  Pair at(ptrdiff_t x, bool second) const {
    const ptrdiff_t c = (x >> 1) * step;
    // Without a second pixel y[x + 1] is not read, as it may lie past the end of the row; y1 is
    // then a filler 0.
    return {y[x], second ? y[x + 1] : 0, u[c], v[c]};
  }
};

struct Yuv422Reader {
  const qrv_istab4_Image& src;
  ChannelPositions p;  // Y0, Y1, U, V
  const uint8_t* row = nullptr;
  void beginRow(ptrdiff_t y) { row = rowOf(src, 0, y); }
  // The flag is not needed here: a group of four bytes holds both lumas, so reading Y1 stays
  // inside the group even when only one pixel is wanted. Pixels 6 and 7 both come from byte 12 on.
  Pair at(ptrdiff_t x, bool) const {
    const uint8_t* g = row + (x >> 1) * 4;
    return {g[p.c[0]], g[p.c[1]], g[p.c[2]], g[p.c[3]]};
  }
};

// The reader is taken by value because beginRow changes its row pointers. An r.x0 that is even, as
// from420 and from422 give, keeps the steps of two aligned with the chroma pairs.
template <class Reader, class Writer>
void convertRows(Reader in, const Writer& out, const qrv_istab4_Image& dst, const qrv_istab4_Rect& r) {
  if (r.x0 >= r.x1) return;  // rows without columns write nothing: they are not stepped through
  for (ptrdiff_t y = r.y0; y < r.y1; ++y) {
    in.beginRow(y);
    uint8_t* row = rowOf(dst, 0, y);
    ptrdiff_t x = r.x0;
    for (; x + 1 < r.x1; x += 2) {
      const Pair p = in.at(x, true);
      out.write(row, x, bt601::toRgb(p.y0, p.u, p.v));
      out.write(row, x + 1, bt601::toRgb(p.y1, p.u, p.v));
    }
    // The last column of an odd width: columns 0 to 4 run as pairs 0-1 and 2-3, then 4 alone.
    if (x < r.x1) {
      const Pair p = in.at(x, false);
      out.write(row, x, bt601::toRgb((x & 1) ? p.y1 : p.y0, p.u, p.v));
    }
  }
}

Yuv420Reader yuv420Reader(const qrv_istab4_Image& src) {
  if (src.format == FORMAT_YUV420_PLANAR) return {src, 1, 2, 0, 0, 1};
  return {src, 1, 1, 0, 1, 2};  // U at even, V at odd bytes
}

qrv_istab4_Rect whole(const qrv_istab4_Image& image) { return {0, 0, image.width, image.height}; }

// Works on a copy of the rectangle and stores it back only on success, so a caller that gets
// STATUS_BAD_ARGUMENT still has its own values.
template <class Writer>
KitStatus from420(qrv_istab4_Image* dst, const qrv_istab4_Image* src, qrv_istab4_Rect* rect, int32_t source,
                  const Writer& out, bool round) {
  qrv_istab4_Rect r = *rect;
  if (round) {
    r.x0 &= ~1;
    r.y0 &= ~1;
    // Both edges round down alike, so rectangles that touch still touch afterwards: for a
    // destination 7 wide, columns 0-5 and 5-7 become 0-4 and 4-7. The edge at the full width stays
    // odd, or the last column would never be converted.
    if (r.x1 != dst->width) r.x1 &= ~1;
    if (r.y1 != dst->height) r.y1 &= ~1;
  }
  // No rows is a success, reported before either image's planes are looked at.
  if (r.y1 <= r.y0) {
    *rect = r;
    return STATUS_OK;
  }
  if (!ordered(r) || !holdsPixels(src, r.x1, r.y1, source) ||
      !holdsPixels(dst, r.x1, r.y1, -1, Writer::kBytes))
    return STATUS_BAD_ARGUMENT;
  *rect = r;
  // A rectangle rounded to no column converts nothing and forms no row address (the planes of a
  // source without pixels in it may be missing).
  if (r.x1 > r.x0) convertRows(yuv420Reader(*src), out, *dst, r);
  return STATUS_OK;
}

KitStatus to888From420(qrv_istab4_Image* dst, const qrv_istab4_Image* src, qrv_istab4_Rect* rect,
                       int32_t source) {
  if (!dst || !src || !rect) return STATUS_BAD_ARGUMENT;
  return from420(dst, src, rect, source, ThreeBytePixels{}, true);
}

KitStatus to8888From420(qrv_istab4_Image* dst, const qrv_istab4_Image* src, int32_t source) {
  if (!dst || !src) return STATUS_BAD_ARGUMENT;
  // Has to precede fourBytePositions, which derives the byte order from this format.
  if (!isFamily(dst->format, FormatFamily::FourByte)) return STATUS_UNSUPPORTED;
  qrv_istab4_Rect r = whole(*src);
  // Not rounded: with a source 5 wide and a destination 8 wide, rounding would cut x1 to 4 and
  // lose the last column.
  return from420(dst, src, &r, source, FourBytePixels{fourBytePositions(dst->format)}, false);
}

template <class Writer>
KitStatus from422(qrv_istab4_Image* dst, const qrv_istab4_Image* src, const Writer& out) {
  if (!isFamily(src->format, FormatFamily::Yuv422Interleaved)) return STATUS_UNSUPPORTED;
  const qrv_istab4_Rect r = whole(*src);
  // The destination may be larger than the source; pixels outside the source's size are left
  // alone.
  if (!holdsPixels(src, r.x1, r.y1, src->format) || !holdsPixels(dst, r.x1, r.y1, -1, Writer::kBytes))
    return STATUS_BAD_ARGUMENT;
  convertRows(Yuv422Reader{*src, yuv422Positions(src->format)}, out, *dst, r);
  return STATUS_OK;
}

KitStatus resample444(qrv_istab4_Image* dst, const qrv_istab4_Image* src, const qrv_istab4_Rect* rect) {
  if (!dst || !src) return STATUS_BAD_ARGUMENT;
  if (!isFamily(src->format, FormatFamily::Yuv444Interleaved)) return STATUS_UNSUPPORTED;
  // Without a window the whole virtual image is converted, so that the destination receives all of the
  // source at its own size.
  const qrv_istab4_Rect r = rect ? *rect
                                 : qrv_istab4_Rect{0, 0, dst->width ? dst->width : src->width,
                                                   dst->height ? dst->height : src->height};
  const int64_t outW = dst->width ? dst->width : int64_t{r.x1} - r.x0;
  const int64_t outH = dst->height ? dst->height : int64_t{r.y1} - r.y0;
  // Besides refusing empty images, this keeps the divisions by outW and outH below from dividing
  // by zero.
  if (outW <= 0 || outH <= 0) return STATUS_FAILED;
  if (r.y1 <= r.y0) return STATUS_OK;
  // The window is bounded by the virtual size, while the destination only has to hold the window
  // itself, which lands at its top-left corner.
  if (!ordered(r) || r.x1 > outW || r.y1 > outH || !holdsPixels(src, src->width, src->height, src->format) ||
      !holdsPixels(dst, int64_t{r.x1} - r.x0, int64_t{r.y1} - r.y0, -1, 3))
    return STATUS_BAD_ARGUMENT;
  const ChannelPositions p = yuv444Positions(src->format);
  const int64_t sw = src->width;
  const int64_t sh = src->height;
  // Example with sw = 5 and outW = 3: stepWhole is 1 and stepRest 2, so x = 0, 1, 2 read source
  // columns 0, 1, 3.
  const int64_t stepWhole = sw / outW;
  const int64_t stepRest = sw % outW;
  if (r.x0 >= r.x1) return STATUS_OK;
  for (int64_t y = r.y0; y < r.y1; ++y) {
    // As y is below outH, the row stays below sh: 4 source rows shown on 8 give row 3 for y = 7.
    const uint8_t* in = rowOf(*src, 0, sh * y / outH);
    uint8_t* out = rowOf(*dst, 0, y - r.y0);
    // Source column floor(sw x / W), stepped without a division per pixel.
    int64_t sx = sw * r.x0 / outW;
    // Starting from the remainder at x0 makes a window pick the same source columns as a
    // conversion of the whole image.
    int64_t rest = sw * r.x0 % outW;
    for (int64_t x = r.x0; x < r.x1; ++x) {
      const uint8_t* s = in + 3 * sx;
      ThreeBytePixels{}.write(out, x - r.x0, bt601::toRgb(s[p.c[0]], s[p.c[1]], s[p.c[2]]));
      sx += stepWhole;
      rest += stepRest;
      // One subtraction is enough, since rest and stepRest are both below outW before the
      // addition.
      if (rest >= outW) rest -= outW, ++sx;
    }
  }
  return STATUS_OK;
}

}  // namespace
}  // namespace praxon

using namespace praxon;
using Image = qrv_istab4_Image;
using Rect = qrv_istab4_Rect;

extern "C" {

KitStatus qrv_istab4_ImageYuv420Planar_toRgb888(Image* dst, const Image* src) {
  // Tested here already because whole() reads the source; the destination is tested in
  // to888From420.
  if (!src) return STATUS_BAD_ARGUMENT;
  Rect r = whole(*src);
  return to888From420(dst, src, &r, FORMAT_YUV420_PLANAR);
}
KitStatus qrv_istab4_ImageYuv420Planar_toRgb888_withRect(Image* dst, const Image* src, Rect* rect) {
  return to888From420(dst, src, rect, FORMAT_YUV420_PLANAR);
}
KitStatus qrv_istab4_ImageYuv420Semiplanar_toRgb888(Image* dst, const Image* src) {
  if (!src) return STATUS_BAD_ARGUMENT;
  Rect r = whole(*src);
  return to888From420(dst, src, &r, FORMAT_YUV420_SEMIPLANAR);
}
KitStatus qrv_istab4_ImageYuv420Semiplanar_toRgb888_withRect(Image* dst, const Image* src, Rect* rect) {
  return to888From420(dst, src, rect, FORMAT_YUV420_SEMIPLANAR);
}
KitStatus qrv_istab4_ImageYuv420Planar_toUint8888(Image* dst, const Image* src) {
  return to8888From420(dst, src, FORMAT_YUV420_PLANAR);
}
KitStatus qrv_istab4_ImageYuv420Semiplanar_toUint8888(Image* dst, const Image* src) {
  return to8888From420(dst, src, FORMAT_YUV420_SEMIPLANAR);
}
KitStatus qrv_istab4_ImageYuv422Interleaved_toRgb888(Image* dst, const Image* src) {
  if (!dst || !src) return STATUS_BAD_ARGUMENT;
  return from422(dst, src, ThreeBytePixels{});
}
KitStatus qrv_istab4_ImageYuv422Interleaved_toUint8888(Image* dst, const Image* src) {
  if (!dst || !src) return STATUS_BAD_ARGUMENT;
  if (!isFamily(dst->format, FormatFamily::FourByte)) return STATUS_UNSUPPORTED;
  return from422(dst, src, FourBytePixels{fourBytePositions(dst->format)});
}
KitStatus qrv_istab4_ImageYuv444Interleaved_toRgb888(Image* dst, const Image* src) {
  return resample444(dst, src, nullptr);
}
KitStatus qrv_istab4_ImageYuv444Interleaved_toRgb888_withRect(Image* dst, const Image* src,
                                                              const Rect* rect) {
  // The window is neither rounded nor written back: in 4:4:4 each pixel has its own chroma, so odd
  // edges split nothing.
  return resample444(dst, src, rect);
}

}  // extern "C"
