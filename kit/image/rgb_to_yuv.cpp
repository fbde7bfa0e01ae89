// RGB to YUV: three RGB readers (pixel_access.h) times four YUV writers, joined by one row walk.

#include "kit/image/rgb_to_yuv.h"

#include <cstring>

#include "kit/image/bt601.h"
#include "kit/image/pixel_access.h"
#include "kit/image/pixel_format.h"

namespace praxon {
namespace {

using bt601::Rgb;

// Pairs from x0 while two columns remain, then a last single column. A writer without chroma pairs
// (the 4:4:4 targets) takes every pixel singly; endRow is for the writers that finish a row.
template <class Reader, class Writer>
void convertRows(const Reader& in, const qrv_istab4_Image& src, Writer& out, const qrv_istab4_Rect& r) {
  // An empty column range returns here, before `beginRow` is reached, so such a call costs the
  // same however many rows it spans.
  if (r.x0 >= r.x1) return;  // rows without columns write nothing: they are not stepped through
  for (ptrdiff_t y = r.y0; y < r.y1; ++y) {
    const uint8_t* row = rowOf(src, 0, y);
    out.beginRow(y);
    // `x` is declared outside both loops because the second resumes where the first stops: columns
    // 0 to 5 give pairs at 0 and 2, then a single at 4.
    ptrdiff_t x = r.x0;
    // Decided at compile time from the writer's members. Renaming `pair` or changing its
    // parameters in a writer would not fail to build; its pixels would silently go through
    // `single` instead.
    if constexpr (requires { out.pair(x, Rgb{}, Rgb{}); }) {
      for (; x + 1 < r.x1; x += 2) out.pair(x, in.read(row, x), in.read(row, x + 1));
    }
    for (; x < r.x1; ++x) out.single(x, in.read(row, x));
    if constexpr (requires { out.endRow(); }) out.endRow();
  }
}

// Planar and semiplanar 4:2:2 and 4:2:0: luma per pixel, chroma per pair at chroma column x / 2.
struct SubsampledWriter {
  // Held by reference, so the image must outlive the writer. The fields up to `rows420` are filled
  // by position in `subsampledWriter`, and reordering them changes what its braces mean.
  const qrv_istab4_Image& dst;
  int uPlane, vPlane;    // planes of U and V
  int uOffset, vOffset;  // of U and V inside a chroma sample
  int step;              // bytes of a chroma sample: 1 planar, 2 interleaved pair
  bool rows420;
  // Row state, valid once `beginRow` has run for the current row.
  uint8_t* y = nullptr;
  uint8_t* u = nullptr;
  uint8_t* v = nullptr;
  bool chroma = false;

  void beginRow(ptrdiff_t row) {
    y = rowOf(dst, 0, row);
    // In 4:2:0 an odd row writes luma alone: row 4 fills chroma row 2, and row 5 leaves it as it
    // is. A rectangle starting at an odd row therefore leaves the chroma row it shares with the
    // row above untouched.
    chroma = !rows420 || (row & 1) == 0;
    const ptrdiff_t chromaRow = rows420 ? row >> 1 : row;
    u = rowOf(dst, uPlane, chromaRow) + uOffset;
    v = rowOf(dst, vPlane, chromaRow) + vOffset;
  }
  // `x` must be even, which `toSubsampled` ensures by rounding x0; from an odd `x` the two lumas
  // would straddle two chroma samples. With interleaved chroma, x = 6 writes luma 6 and 7, and
  // chroma at byte 3 * 2 = 6 from `u` and from `v`, which already include their offsets.
  void pair(ptrdiff_t x, Rgb a, Rgb b) {
    y[x] = static_cast<uint8_t>(bt601::luma(a));
    y[x + 1] = static_cast<uint8_t>(bt601::luma(b));
    if (!chroma) return;
    u[(x >> 1) * step] = bt601::pairU(a, b);
    v[(x >> 1) * step] = bt601::pairV(a, b);
  }
  // Reached for a last column without a partner: in a row of 5 it is x = 4, whose chroma goes to
  // column 2 and comes from that pixel alone.
  void single(ptrdiff_t x, Rgb a) {
    y[x] = static_cast<uint8_t>(bt601::luma(a));
    if (!chroma) return;
    u[(x >> 1) * step] = bt601::chromaU(a);
    v[(x >> 1) * step] = bt601::chromaV(a);
  }
};

// Derives plane numbers and offsets from the format's layout and traits. The lookup is
// dereferenced without a null test because `toSubsampled` has already matched the format against
// its target.
SubsampledWriter subsampledWriter(const qrv_istab4_Image& dst) {
  const FormatInfo& f = *formatInfo(dst.format);
  const bool rows420 = f.chromaYShift != 0;
  if (f.layout == PlaneLayout::Planar) return {dst, 1, 2, 0, 0, 1, rows420};
  const bool vFirst = (f.traits & TRAIT_YVU_SEMIPLANAR) != 0;
  // Both chroma pointers lead into plane 1 and differ by one byte; swapping the two offsets is all
  // that separates V-first from U-first order.
  return {dst, 1, 1, vFirst ? 1 : 0, vFirst ? 0 : 1, 2, rows420};
}

// Interleaved 4:2:2: one four-byte group per pair, at the destination's pitch, or packed from the
// plane start for a crop. A last single column gives a group of that pixel alone; `repeatLast` adds a
// copy of each row's last group.
struct Interleaved422Writer {
  const qrv_istab4_Image& dst;
  ChannelPositions at;  // Y0, Y1, U, V
  bool packed;
  bool repeatLast;
  // Origin of the converted rectangle and the row length in groups; `groupsPerRow` matters for
  // packed output alone.
  ptrdiff_t x0, y0, groupsPerRow;
  uint8_t* row = nullptr;
  ptrdiff_t lastGroup = -1;

  void beginRow(ptrdiff_t y) {
    // Packed rows follow each other without regard to the destination's pitch: a crop of 5 columns
    // has 3 groups, so its third row starts at byte 2 * 3 * 4 = 24.
    row = packed ? dst.planes[0].data + (y - y0) * groupsPerRow * 4 : rowOf(dst, 0, y);
    lastGroup = -1;
  }
  uint8_t* group(ptrdiff_t x) {
    // Counted from x0 rather than from column 0, so a crop may start at an odd column: with x0 =
    // 3, the pair at 3 is group 0 and the pair at 5 is group 1. The index is kept for `endRow`.
    lastGroup = (x - x0) >> 1;
    return row + lastGroup * 4;
  }
  void pair(ptrdiff_t x, Rgb a, Rgb b) {
    uint8_t* g = group(x);
    g[at.c[0]] = static_cast<uint8_t>(bt601::luma(a));
    g[at.c[1]] = static_cast<uint8_t>(bt601::luma(b));
    g[at.c[2]] = bt601::pairU(a, b);
    g[at.c[3]] = bt601::pairV(a, b);
  }
  void single(ptrdiff_t x, Rgb a) {
    uint8_t* g = group(x);
    // The group has two luma places but one pixel to fill them, so both get the same value and no
    // byte of the group is left unwritten.
    g[at.c[0]] = g[at.c[1]] = static_cast<uint8_t>(bt601::luma(a));
    g[at.c[2]] = bt601::chromaU(a);
    g[at.c[3]] = bt601::chromaV(a);
  }
  void endRow() {
    // For a source 5 wide, groups 0 and 1 are converted and group 1 is copied to bytes 8 to 11.
    // The two ranges are adjacent and never overlap, as `memcpy` requires.
    if (repeatLast && lastGroup >= 0) std::memcpy(row + (lastGroup + 1) * 4, row + lastGroup * 4, 4);
  }
};

// Interleaved and planar 4:4:4: every pixel its own chroma.
struct Interleaved444Writer {
  // There is no `pair` here, which is what makes `convertRows` hand over pixels one at a time.
  const qrv_istab4_Image& dst;
  ChannelPositions at;  // Y, U, V
  uint8_t* row = nullptr;
  void beginRow(ptrdiff_t y) { row = rowOf(dst, 0, y); }
  void single(ptrdiff_t x, Rgb a) {
    uint8_t* p = row + 3 * x;
    p[at.c[0]] = static_cast<uint8_t>(bt601::luma(a));
    p[at.c[1]] = bt601::chromaU(a);
    p[at.c[2]] = bt601::chromaV(a);
  }
};

// The three planes are addressed separately for each row, so their pitches may differ.
struct Planar444Writer {
  const qrv_istab4_Image& dst;
  uint8_t* p[3] = {};
  void beginRow(ptrdiff_t y) {
    for (int k = 0; k < 3; ++k) p[k] = rowOf(dst, k, y);
  }
  void single(ptrdiff_t x, Rgb a) {
    p[0][x] = static_cast<uint8_t>(bt601::luma(a));
    p[1][x] = bt601::chromaU(a);
    p[2][x] = bt601::chromaV(a);
  }
};

qrv_istab4_Rect whole(const qrv_istab4_Image& image) { return {0, 0, image.width, image.height}; }

// Tests the source by the bytes the reader takes per pixel, passing -1 where the destination
// checks pass a format.
template <class Reader>
bool readable(const qrv_istab4_Image* src, const qrv_istab4_Rect& r) {
  return ordered(r) && holdsPixels(src, r.x1, r.y1, -1, Reader::kBytes);
}

// The planar and semiplanar 4:2:2 and 4:2:0 targets: the rectangle rounded to pairs, converted in place.
template <class Reader>
KitStatus toSubsampled(qrv_istab4_Image* dst, const qrv_istab4_Image* src, qrv_istab4_Rect* rect,
                       int32_t target, const Reader& in) {
  if (!dst || !src || !rect) return STATUS_BAD_ARGUMENT;
  if (dst->format != target) return STATUS_UNSUPPORTED;
  qrv_istab4_Rect r = *rect;
  // A chroma sample covers two columns, so the rectangle has to begin and end between pairs.
  // Columns 3 to 7 become 2 to 6; if 7 is the destination's width, x1 stays 7 and the last column
  // is converted singly. Columns 2 to 3 can shrink to none, and then nothing is written.
  r.x0 &= ~1;
  if (r.x1 != dst->width) r.x1 &= ~1;
  // A rectangle without rows succeeds before the planes are looked at, and the caller still gets
  // the rounded columns back.
  if (r.y1 <= r.y0) {
    *rect = r;
    return STATUS_OK;
  }
  // Checked after rounding, since the rounded rectangle is the one converted. On failure the
  // caller's rectangle keeps its old values.
  if (!readable<Reader>(src, r) || !holdsPixels(dst, r.x1, r.y1, target)) return STATUS_BAD_ARGUMENT;
  *rect = r;
  SubsampledWriter out = subsampledWriter(*dst);
  convertRows(in, *src, out, r);
  return STATUS_OK;
}

template <class Reader>
KitStatus toSubsampledWhole(qrv_istab4_Image* dst, const qrv_istab4_Image* src, int32_t target,
                            const Reader& in) {
  // Tested here because `whole` reads through the pointer; `dst` is left to `toSubsampled`.
  if (!src) return STATUS_BAD_ARGUMENT;
  qrv_istab4_Rect r = whole(*src);
  return toSubsampled(dst, src, &r, target, in);
}

// The interleaved 4:2:2 targets: a crop packed from the plane start, or the whole image in place.
template <class Reader>
KitStatus toInterleaved422(qrv_istab4_Image* dst, const qrv_istab4_Image* src, const qrv_istab4_Rect* rect,
                           const Reader& in, bool repeatLastOfOddRows = false) {
  if (!dst || !src) return STATUS_BAD_ARGUMENT;
  if (!isFamily(dst->format, FormatFamily::Yuv422Interleaved)) return STATUS_UNSUPPORTED;
  qrv_istab4_Rect r = rect ? *rect : whole(*src);
  bool repeat = false;
  // A width of 5 is cut to 4 and the third group becomes a copy of the second. A width of 1 is
  // left alone, because cutting it would leave no group to copy.
  if (!rect && repeatLastOfOddRows && (r.x1 & 1) && r.x1 > 1) {
    r.x1 &= ~1;
    repeat = true;
  }
  if (r.y1 <= r.y0) return STATUS_OK;
  if (!readable<Reader>(src, r)) return STATUS_BAD_ARGUMENT;
  // Rounded up, so a last single column counts as a group: 5 columns give 3. Widening the first
  // operand keeps the subtraction out of 32-bit arithmetic.
  const int64_t groups = (int64_t{r.x1} - r.x0 + 1) / 2;
  if (rect) {
    // Every group of the crop, row after row, within the bytes that the destination describes.
    const int64_t capacity =
        int64_t{dst->planes[0].pitch} * (dst->height - 1) + (int64_t{dst->width} + 1) / 2 * 4;
    // The last row counts by its width, not its pitch. With pitch 20, width 8 and height 4 the
    // capacity is 20 * 3 + 16 = 76 bytes: a crop of 3 groups by 6 rows needs 72 and fits, while 7
    // rows need 84 and are refused.
    if (!dst->planes[0].data || dst->height < 1 || groups * 4 * (r.y1 - r.y0) > capacity)
      return STATUS_BAD_ARGUMENT;
  } else if (!holdsPixels(dst, src->width, src->height, dst->format)) {
    // The size tested is the source's own and not `r`, whose x1 may have been cut to even: the
    // repeated group lies beyond that cut.
    return STATUS_BAD_ARGUMENT;
  }
  // Filled by position, in the order of the writer's fields. A given rectangle is what selects
  // packed output.
  Interleaved422Writer out{*dst, yuv422Positions(dst->format),  rect != nullptr, repeat, r.x0,
                           r.y0, static_cast<ptrdiff_t>(groups)};
  convertRows(in, *src, out, r);
  return STATUS_OK;
}

// The 4:4:4 targets: the whole image, by the writer that `writerFor` makes for the destination.
template <class Reader, class WriterFor>
KitStatus to444(qrv_istab4_Image* dst, const qrv_istab4_Image* src, bool accepted, const Reader& in,
                WriterFor writerFor) {
  // Null images are tested before `accepted`, which the callers also make false for a null
  // destination; the other order would report that case as unsupported.
  if (!dst || !src) return STATUS_BAD_ARGUMENT;
  if (!accepted) return STATUS_UNSUPPORTED;
  const qrv_istab4_Rect r = whole(*src);
  if (!readable<Reader>(src, r) || !holdsPixels(dst, r.x1, r.y1, dst->format)) return STATUS_BAD_ARGUMENT;
  // Made after the format has been accepted, since a writer may look up channel positions from it.
  auto out = writerFor(*dst);
  convertRows(in, *src, out, r);
  return STATUS_OK;
}

template <class Reader>
KitStatus toInterleaved444(qrv_istab4_Image* dst, const qrv_istab4_Image* src, const Reader& in) {
  // The `dst &&` is needed because this argument is evaluated before `to444` makes its own null
  // test.
  return to444(dst, src, dst && isFamily(dst->format, FormatFamily::Yuv444Interleaved), in,
               [](const qrv_istab4_Image& d) {
                 return Interleaved444Writer{d, yuv444Positions(d.format)};
               });
}

template <class Reader>
KitStatus toPlanar444(qrv_istab4_Image* dst, const qrv_istab4_Image* src, const Reader& in) {
  return to444(dst, src, dst && dst->format == FORMAT_YUV444_PLANAR, in,
               [](const qrv_istab4_Image& d) { return Planar444Writer{d}; });
}

// "RGB888" sources by bytes 0, 1, 2; the others by their channel maps.
ThreeBytePixels rgbBytes() { return {}; }

}  // namespace
}  // namespace praxon

using namespace praxon;
using Image = qrv_istab4_Image;
using Rect = qrv_istab4_Rect;

extern "C" {

// The planar and semiplanar entry points differ in target format and reader; plane order and
// chroma spacing follow from the format in `subsampledWriter`.
KitStatus qrv_istab4_ImageRgb888_toYuv422Planar(Image* dst, const Image* src) {
  return toSubsampledWhole(dst, src, FORMAT_YUV422_PLANAR, rgbBytes());
}
// `rect` is both input and output, and unlike in the interleaved forms it must not be null.
KitStatus qrv_istab4_ImageRgb888_toYuv422Planar_withRect(Image* dst, const Image* src, Rect* rect) {
  return toSubsampled(dst, src, rect, FORMAT_YUV422_PLANAR, rgbBytes());
}
KitStatus qrv_istab4_ImageRgb888_toYuv422Semiplanar(Image* dst, const Image* src) {
  return toSubsampledWhole(dst, src, FORMAT_YUV422_SEMIPLANAR, rgbBytes());
}
KitStatus qrv_istab4_ImageRgb888_toYuv422Semiplanar_withRect(Image* dst, const Image* src, Rect* rect) {
  return toSubsampled(dst, src, rect, FORMAT_YUV422_SEMIPLANAR, rgbBytes());
}
KitStatus qrv_istab4_ImageRgb888_toYvu422Semiplanar(Image* dst, const Image* src) {
  return toSubsampledWhole(dst, src, FORMAT_YVU422_SEMIPLANAR, rgbBytes());
}
KitStatus qrv_istab4_ImageRgb888_toYvu422Semiplanar_withRect(Image* dst, const Image* src, Rect* rect) {
  return toSubsampled(dst, src, rect, FORMAT_YVU422_SEMIPLANAR, rgbBytes());
}
KitStatus qrv_istab4_ImageRgb888_toYuv420Planar(Image* dst, const Image* src) {
  return toSubsampledWhole(dst, src, FORMAT_YUV420_PLANAR, rgbBytes());
}
KitStatus qrv_istab4_ImageRgb888_toYuv420Planar_withRect(Image* dst, const Image* src, Rect* rect) {
  return toSubsampled(dst, src, rect, FORMAT_YUV420_PLANAR, rgbBytes());
}
KitStatus qrv_istab4_ImageRgb888_toYuv420Semiplanar(Image* dst, const Image* src) {
  return toSubsampledWhole(dst, src, FORMAT_YUV420_SEMIPLANAR, rgbBytes());
}
KitStatus qrv_istab4_ImageRgb888_toYuv420Semiplanar_withRect(Image* dst, const Image* src, Rect* rect) {
  return toSubsampled(dst, src, rect, FORMAT_YUV420_SEMIPLANAR, rgbBytes());
}
KitStatus qrv_istab4_ImageRgb888_toYvu420Semiplanar(Image* dst, const Image* src) {
  return toSubsampledWhole(dst, src, FORMAT_YVU420_SEMIPLANAR, rgbBytes());
}
KitStatus qrv_istab4_ImageRgb888_toYvu420Semiplanar_withRect(Image* dst, const Image* src, Rect* rect) {
  return toSubsampled(dst, src, rect, FORMAT_YVU420_SEMIPLANAR, rgbBytes());
}
KitStatus qrv_istab4_ImageRgb888_toYuv422Interleaved(Image* dst, const Image* src) {
  return toInterleaved422(dst, src, nullptr, threeBytePixelsOf(src));
}
KitStatus qrv_istab4_ImageRgb888_toYuv422Interleaved_withRect(Image* dst, const Image* src,
                                                              const Rect* rect) {
  return toInterleaved422(dst, src, rect, threeBytePixelsOf(src));
}
KitStatus qrv_istab4_ImageRgb888_toYuv444Interleaved(Image* dst, const Image* src) {
  return toInterleaved444(dst, src, threeBytePixelsOf(src));
}
KitStatus qrv_istab4_ImageRgb888_toYuv444Planar(Image* dst, const Image* src) {
  return toPlanar444(dst, src, rgbBytes());
}

// One entry point serves both forms: a null `rect` converts the whole image in place, any other
// gives a packed crop.
KitStatus qrv_istab4_ImageUint8888_toYuv422Interleaved(Image* dst, const Image* src, const Rect* rect) {
  return toInterleaved422(dst, src, rect, fourBytePixelsOf(src));
}
KitStatus qrv_istab4_ImageUint8888_toYuv422Planar(Image* dst, const Image* src) {
  return toSubsampledWhole(dst, src, FORMAT_YUV422_PLANAR, fourBytePixelsOf(src));
}
KitStatus qrv_istab4_ImageUint8888_toYuv422Semiplanar(Image* dst, const Image* src) {
  return toSubsampledWhole(dst, src, FORMAT_YUV422_SEMIPLANAR, fourBytePixelsOf(src));
}
KitStatus qrv_istab4_ImageUint8888_toYvu422Semiplanar(Image* dst, const Image* src) {
  return toSubsampledWhole(dst, src, FORMAT_YVU422_SEMIPLANAR, fourBytePixelsOf(src));
}
KitStatus qrv_istab4_ImageUint8888_toYuv420Planar(Image* dst, const Image* src) {
  return toSubsampledWhole(dst, src, FORMAT_YUV420_PLANAR, fourBytePixelsOf(src));
}
KitStatus qrv_istab4_ImageUint8888_toYuv420Semiplanar(Image* dst, const Image* src) {
  return toSubsampledWhole(dst, src, FORMAT_YUV420_SEMIPLANAR, fourBytePixelsOf(src));
}
KitStatus qrv_istab4_ImageUint8888_toYvu420Semiplanar(Image* dst, const Image* src) {
  return toSubsampledWhole(dst, src, FORMAT_YVU420_SEMIPLANAR, fourBytePixelsOf(src));
}
KitStatus qrv_istab4_ImageUint8888_toYuv444Interleaved(Image* dst, const Image* src) {
  return toInterleaved444(dst, src, fourBytePixelsOf(src));
}
KitStatus qrv_istab4_ImageUint8888_toYuv444Planar(Image* dst, const Image* src) {
  return toPlanar444(dst, src, fourBytePixelsOf(src));
}

// The final `true` takes effect without a rectangle; a crop of odd width still ends in a group
// made from its last pixel.
KitStatus qrv_istab4_ImageRgb565_toYuv422Interleaved(Image* dst, const Image* src, const Rect* rect) {
  return toInterleaved422(dst, src, rect, Rgb565Pixels{}, true);
}

}  // extern "C"
