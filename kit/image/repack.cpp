// Repacking: the RGB readers and writers of pixel_access.h paired over a rectangle, and the plain
// widening and narrowing of bytes.

#include "kit/image/repack.h"

#include "kit/image/pixel_access.h"
#include "kit/image/pixel_format.h"

namespace praxon {
namespace {

qrv_istab4_Rect whole(const qrv_istab4_Image& image) { return {0, 0, image.width, image.height}; }

// Shared loop of the RGB conversions. It dereferences both images without a null test, so callers
// make that test first.
template <class Reader, class Writer>
KitStatus repack(qrv_istab4_Image* dst, const qrv_istab4_Image* src, const qrv_istab4_Rect* rect,
                 const Reader& in, const Writer& out) {
  // Without a rectangle the source's size decides; a larger destination keeps its remaining
  // pixels, a smaller one is refused below.
  const qrv_istab4_Rect r = rect ? *rect : whole(*src);
  // holdsPixels looks only at the far edges, so ordered() has to rule out negative starts and
  // reversed edges.
  if (!ordered(r) || !holdsPixels(src, r.x1, r.y1, -1, Reader::kBytes) ||
      !holdsPixels(dst, r.x1, r.y1, -1, Writer::kBytes))
    return STATUS_BAD_ARGUMENT;
  // holdsPixels accepts x1 = 0 without looking at the planes, so a plane address may still be null
  // here and must not be used.
  if (r.x0 >= r.x1) return STATUS_OK;  // no columns: no row to step through
  for (ptrdiff_t y = r.y0; y < r.y1; ++y) {
    const uint8_t* s = rowOf(*src, 0, y);
    uint8_t* d = rowOf(*dst, 0, y);
    for (ptrdiff_t x = r.x0; x < r.x1; ++x) out.write(d, x, in.read(s, x));
  }
  return STATUS_OK;
}

template <class Reader>
KitStatus repackTo8888(qrv_istab4_Image* dst, const qrv_istab4_Image* src, const qrv_istab4_Rect* rect,
                       const Reader& in) {
  if (!dst || !src) return STATUS_BAD_ARGUMENT;
  // The writer takes its channel positions from the destination's format, so that format must be a
  // four-byte one before the writer is built.
  if (!isFamily(dst->format, FormatFamily::FourByte)) return STATUS_UNSUPPORTED;
  return repack(dst, src, rect, in, FourBytePixels{fourBytePositions(dst->format)});
}

// For targets with a fixed byte order: the destination's format name is not compared, only its
// room for Writer::kBytes bytes a pixel.
template <class Reader, class Writer>
KitStatus repackChecked(qrv_istab4_Image* dst, const qrv_istab4_Image* src, const qrv_istab4_Rect* rect,
                        const Reader& in, const Writer& out) {
  if (!dst || !src) return STATUS_BAD_ARGUMENT;
  return repack(dst, src, rect, in, out);
}

// Every byte of a row to a 16-bit little-endian element b << 8, or every element to its high byte.
// `bytes` source bytes (elements) a pixel.
template <bool kWiden>
KitStatus resample16(qrv_istab4_Image* dst, const qrv_istab4_Image* src, ptrdiff_t samplesPerPixel) {
  if (!dst || !src) return STATUS_BAD_ARGUMENT;
  const ptrdiff_t w = src->width;
  const ptrdiff_t h = src->height;
  // Sample widths are 1 and 2 bytes in either direction, so 3 - inBytes is the destination's.
  // Widening three samples a pixel needs 3 source bytes and 6 destination bytes.
  const ptrdiff_t inBytes = kWiden ? 1 : 2;
  if (!holdsPixels(src, w, h, -1, samplesPerPixel * inBytes) ||
      !holdsPixels(dst, w, h, -1, samplesPerPixel * (3 - inBytes)))
    return STATUS_BAD_ARGUMENT;
  // The loops count samples, not pixels: 640 pixels of three samples are 1920 steps.
  const ptrdiff_t n = w * samplesPerPixel;
  if (n <= 0) return STATUS_OK;  // no columns: no row to step through
  for (ptrdiff_t y = 0; y < h; ++y) {
    const uint8_t* s = rowOf(*src, 0, y);
    uint8_t* d = rowOf(*dst, 0, y);
    if constexpr (kWiden) {
      for (ptrdiff_t i = 0; i < n; ++i) {
        // Low byte first: 0x80 becomes 0x8000, and 0xFF becomes 0xFF00 rather than 0xFFFF.
        d[2 * i] = 0;
        d[2 * i + 1] = s[i];
      }
    } else {
      // The low byte is dropped without rounding, so 0x12FF gives 0x12. This undoes the widening
      // exactly.
      for (ptrdiff_t i = 0; i < n; ++i) d[i] = s[2 * i + 1];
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

KitStatus qrv_istab4_ImageUint8_toUint16(Image* dst, const Image* src) {
  return resample16<true>(dst, src, 1);
}
KitStatus qrv_istab4_ImageUint16_toUint8(Image* dst, const Image* src) {
  return resample16<false>(dst, src, 1);
}
KitStatus qrv_istab4_ImageRgb888_toRgb161616(Image* dst, const Image* src) {
  return resample16<true>(dst, src, 3);
}

KitStatus qrv_istab4_ImageRgb565_toRgb888(Image* dst, const Image* src) {
  // White does not stay full scale: 0xFFFF reads as 248, 252, 248, because the shifted-in low bits
  // are 0.
  return repackChecked(dst, src, nullptr, Rgb565Pixels{}, ThreeBytePixels{});
}
KitStatus qrv_istab4_ImageRgb565_toUint8888(Image* dst, const Image* src) {
  return repackTo8888(dst, src, nullptr, Rgb565Pixels{});
}
KitStatus qrv_istab4_ImageRgb888_toRgb565(Image* dst, const Image* src) {
  // Low bits are cut, not rounded: (7, 3, 7) becomes 0, while (8, 4, 8) sets the lowest bit of
  // each field.
  return repackChecked(dst, src, nullptr, ThreeBytePixels{}, Rgb565Pixels{});
}
KitStatus qrv_istab4_ImageRgb888_toRgb565_withRect(Image* dst, const Image* src, const Rect* rect) {
  // repack() takes a null rectangle as the whole image, so a missing one has to be refused here.
  if (!rect) return STATUS_BAD_ARGUMENT;
  return repackChecked(dst, src, rect, ThreeBytePixels{}, Rgb565Pixels{});
}
KitStatus qrv_istab4_ImageRgb888_toUint8888(Image* dst, const Image* src) {
  return repackTo8888(dst, src, nullptr, ThreeBytePixels{});
}
KitStatus qrv_istab4_ImageRgb888_toUint8888_withRect(Image* dst, const Image* src, const Rect* rect) {
  if (!rect) return STATUS_BAD_ARGUMENT;
  return repackTo8888(dst, src, rect, ThreeBytePixels{});
}
KitStatus qrv_istab4_ImageUint8888_toRgb888(Image* dst, const Image* src) {
  // The reader follows the source format's channel order and skips alpha, so colours are copied
  // without blending. A null source still yields a reader, and repackChecked then refuses it.
  return repackChecked(dst, src, nullptr, fourBytePixelsOf(src), ThreeBytePixels{});
}
KitStatus qrv_istab4_ImageUint8888_toRgb565(Image* dst, const Image* src) {
  return repackChecked(dst, src, nullptr, fourBytePixelsOf(src), Rgb565Pixels{});
}

}  // extern "C"
