// Shrinks to luma, RGB and four-byte pixels to YUV 4:2:0, widening and clears.

#include "denoiser/image/conversions.h"

#include <algorithm>
#include <cstring>

namespace praxon::nr {
namespace {

// Converts pixels between layouts: subsampled 8-bit luma, YUV 4:2:0 from RGB or four-byte pixels,
// byte reordering, widening to 16 bits and constant fills. The exported functions mostly check
// their arguments and describe the layouts with small reader and writer structs, which shared
// loops then use. Rows are taken as contiguous, with no padding after the width. The shrinks set
// up their destination themselves, while the other conversions need planes that are already there
// and large enough.
constexpr int32_t kFourBytes = 4;

// Half-open: column x1 and row y1 lie outside.
struct Rect {
  int32_t x0, y0, x1, y1;
};

// The byte that a shrink samples at pixel (x, y) of the source.
struct Sampler {
  const uint8_t* base;
  ptrdiff_t pitch;  // bytes per row
  int32_t step;     // bytes per pixel
  int32_t offset;   // byte of the pixel that is sampled
  int32_t operator()(int32_t x, int32_t y) const { return base[y * pitch + x * step + offset]; }
};

// Each output pixel stands for a cell of factor x factor source pixels, and cells that do not fit
// whole are dropped: a rectangle 10 wide with factor 3 gives 3 columns. Whatever the factor, at
// most four pixels of a cell are read, so this is a sparse sample and not a full average.
KitStatus shrink(qrv_nr_Image* dst, const qrv_nr_Image* src, const int32_t* rect, int32_t factor,
                 Sampler at) {
  if (!dst || !src || !rect || factor < 1 || !src->plane0) return STATUS_BAD_ARGUMENT;
  const Rect r{rect[0], rect[1], rect[2], rect[3]};
  if (r.x0 < 0 || r.y0 < 0 || r.x1 > src->width || r.y1 > src->height || r.x0 > r.x1 || r.y0 > r.y1) {
    return STATUS_BAD_ARGUMENT;
  }
  const int32_t w = (r.x1 - r.x0) / factor, h = (r.y1 - r.y0) / factor;
  // Sets the size and format of dst. A plane missing afterwards counts as failed memory unless the
  // result is empty.
  qrv_nr_Image_init(dst, w, h, nullptr, kFormatUint8);
  if (!dst->plane0 && w > 0 && h > 0) return STATUS_NO_MEMORY;
  if (w < 1) return STATUS_OK;  // no row holds a pixel
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = r.x0 + factor * x, sy = r.y0 + factor * y;
      int32_t v;
      switch (factor) {
        case 1:
          v = at(sx, sy);
          break;
        case 2:
          // Averages two diagonal pixels and rounds down: 10 and 13 give 11.
          v = (at(sx, sy) + at(sx + 1, sy + 1)) >> 1;
          break;
        case 3:
        case 4:
          // Four samples two pixels apart. At factor 3 they are the corners of the cell, so sx + 2
          // is still inside the rectangle.
          v = (at(sx, sy) + at(sx + 2, sy) + at(sx, sy + 2) + at(sx + 2, sy + 2)) >> 2;
          break;
        default:
          // From factor 5 on, the top left pixel alone represents the cell.
          v = at(sx, sy);
          break;
      }
      dst->plane0[static_cast<ptrdiff_t>(y) * w + x] = static_cast<uint8_t>(v);
    }
  }
  return STATUS_OK;
}

// Where one converter writes: luma and the two chroma bytes of pair (x, x + 1) on chroma row cy.
struct Yuv420Writer {
  qrv_nr_Image* dst;
  // vFirst matters only for interleaved chroma; with planar set, u goes to plane1 and v to plane2
  // regardless.
  bool planar, vFirst;
  void write(int32_t x, int32_t y, uint8_t yValue) const {
    dst->plane0[static_cast<ptrdiff_t>(y) * dst->width + x] = yValue;
  }
  // Expects an even x: the pair's position is x / 2 in the separate planes and x itself in the
  // interleaved one.
  void writeChroma(int32_t x, int32_t cy, uint8_t u, uint8_t v) const {
    const int32_t w = dst->width;
    if (planar) {
      dst->plane1[static_cast<ptrdiff_t>(w / 2) * cy + x / 2] = u;
      dst->plane2[static_cast<ptrdiff_t>(w / 2) * cy + x / 2] = v;
    } else {
      uint8_t* p = dst->plane1 + static_cast<ptrdiff_t>(w) * cy + x;
      p[0] = vFirst ? v : u;
      p[1] = vFirst ? u : v;
    }
  }
};

// The width counts pixels and step the bytes of one; r, g and b are byte offsets inside a pixel,
// so one loop serves both channel orders.
struct RgbReader {
  const uint8_t* base;
  int32_t width, step, r, g, b;
  void at(int32_t x, int32_t y, int32_t& R, int32_t& G, int32_t& B) const {
    const uint8_t* p = base + (static_cast<ptrdiff_t>(y) * width + x) * step;
    R = p[r];
    G = p[g];
    B = p[b];
  }
};

// Walks each row in pairs that share one chroma sample. An even x0 is required, or the pairs would
// not line up with the chroma positions.
void toYuv420(const RgbReader& in, const Yuv420Writer& out, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (x0 >= x1) return;  // no row holds a pixel
  // For columns 0 to 6, x1 is 7 and pairsEnd 6: the pairs start at 0, 2 and 4, and column 6 is
  // handled alone below.
  const int32_t pairsEnd = x1 & ~1;
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x + 1 < pairsEnd; x += 2) {
      int32_t r0, g0, b0, r1, g1, b1;
      in.at(x, y, r0, g0, b0);
      in.at(x + 1, y, r1, g1, b1);
      const Yuv c = pairOf(r0, g0, b0, r1, g1, b1);
      out.write(x, y, lumaOf(r0, g0, b0));
      out.write(x + 1, y, lumaOf(r1, g1, b1));
      // Chroma comes from the even rows only; the odd rows add luma and are not averaged in.
      if ((y & 1) == 0) out.writeChroma(x, y / 2, c.u, c.v);
    }
    if (x1 & 1) {
      int32_t r, g, b;
      in.at(x1 - 1, y, r, g, b);
      out.write(x1 - 1, y, lumaOf(r, g, b));
      if ((y & 1) == 0) {
        // The lone column is passed twice because pairOf works on the sum of two pixels.
        const Yuv c = pairOf(r, g, b, r, g, b);
        out.writeChroma(x1 - 1, y / 2, c.u, c.v);
      }
    }
  }
}

// The same rectangle is used in both images, so it has to lie inside each. The destination must
// already carry the requested format, and a third plane is demanded just for the planar one.
bool fitsYuv(const qrv_nr_Image* dst, const qrv_nr_Image* src, int32_t format, const Rect& r) {
  return dst && src && src->plane0 && dst->plane0 && dst->plane1 &&
         (format != kFormatYuv420Planar || dst->plane2) && dst->format == format && r.x0 >= 0 && r.y0 >= 0 &&
         r.x0 <= r.x1 && r.y0 <= r.y1 && r.x1 <= src->width && r.y1 <= src->height && r.x1 <= dst->width &&
         r.y1 <= dst->height;
}

KitStatus rgbToYuv(qrv_nr_Image* dst, const qrv_nr_Image* src, int32_t* rect, int32_t format) {
  if (!rect) return STATUS_BAD_ARGUMENT;
  // Rounds in the caller's array, so the caller sees the area really converted, even when the
  // check below then rejects it.
  rect[0] &= ~1;
  // An odd right edge survives only at the destination's own border. With a destination 12 wide,
  // columns 3 to 9 become 2 to 8; with one 9 wide, the 9 is kept.
  if (dst && rect[2] != dst->width) rect[2] &= ~1;
  const Rect r{rect[0], rect[1], rect[2], rect[3]};
  if (!fitsYuv(dst, src, format, r)) return STATUS_BAD_ARGUMENT;
  toYuv420({src->plane0, src->width, 3, 0, 1, 2},
           {dst, format == kFormatYuv420Planar, format == kFormatYvu420Semiplanar}, r.x0, r.y0, r.x1, r.y1);
  return STATUS_OK;
}

// Converts the whole source into the top left of dst, which may be larger; the rest of it is left
// as it was.
KitStatus fourByteToYuv(qrv_nr_Image* dst, const qrv_nr_Image* src, int32_t format) {
  if (!src) return STATUS_BAD_ARGUMENT;
  const Rect r{0, 0, src->width, src->height};
  if (!fitsYuv(dst, src, format, r)) return STATUS_BAD_ARGUMENT;
  // Red is read from byte 2 and blue from byte 0; the fourth byte is ignored.
  toYuv420({src->plane0, src->width, kFourBytes, 2, 1, 0},
           {dst, format == kFormatYuv420Planar, format == kFormatYvu420Semiplanar}, 0, 0, r.x1, r.y1);
  return STATUS_OK;
}

// Compares planes and sizes but not formats, so the callers rely on both images having the bytes
// per pixel that they assume.
bool sameSize(const qrv_nr_Image* dst, const qrv_nr_Image* src) {
  return dst && src && dst->plane0 && src->plane0 && dst->width == src->width && dst->height == src->height;
}

template <class F>
void forEachPixel(const qrv_nr_Image* image, F&& f) {
  // Multiplied in pointer width, so that large images do not overflow 32 bits; a zero width or
  // height means no calls.
  const ptrdiff_t n = static_cast<ptrdiff_t>(image->width) * image->height;
  for (ptrdiff_t i = 0; i < n; ++i) f(i);
}

}  // namespace

// The weights add up to 32768, so grey keeps its value and 255 is the maximum without a clamp.
// Pure red gives 9798 * 255 >> 15 = 76.
uint8_t lumaOf(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint8_t>((9798 * r + 19235 * g + 3735 * b) >> 15);
}

// Works on sums of two pixels, hence a shift of 16 where lumaOf has 15. Each row of weights adds
// up to 0, so grey gives 128 for both values. A pure red pair gives u = -44 + 128 = 84 and v = 127
// + 128 = 255. The luma member is left 0; callers take luma from lumaOf for each pixel.
Yuv pairOf(int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1, int32_t b1) {
  const int32_t sr = r0 + r1, sg = g0 + g1, sb = b0 + b1;
  const int32_t u = std::clamp((-5538 * sr - 10846 * sg + 16384 * sb) >> 16, -128, 127);
  const int32_t v = std::clamp((16384 * sr - 13730 * sg - 2654 * sb) >> 16, -128, 127);
  return {0, static_cast<uint8_t>(u + 128), static_cast<uint8_t>(v + 128)};
}

}  // namespace praxon::nr

using namespace praxon::nr;
using praxon::KitStatus;

extern "C" {

// Chooses the sampler by the source format. A bad factor is reported before an unknown format is.
KitStatus qrv_nr_Image_toYUint8Shrink(qrv_nr_Image* dst, const qrv_nr_Image* src, const int32_t* rect,
                                      int32_t factor) {
  if (!src || factor < 1) return praxon::STATUS_BAD_ARGUMENT;
  if (src->format == kFormatRgb888) return qrv_nr_ImageRgb888_toYUint8Shrink(dst, src, rect, factor);
  if (isFourByte(src->format)) return qrv_nr_ImageUint8888_toYUint8Shrink(dst, src, rect, factor);
  if (isProcessed(src->format)) return qrv_nr_ImageYuvPlanarSemiplanar_toYUint8Shrink(dst, src, rect, factor);
  if (src->format == kFormatUint8) return qrv_nr_ImageUint8_toYUint8Shrink(dst, src, rect, factor);
  return praxon::STATUS_UNSUPPORTED;
}

KitStatus qrv_nr_ImageUint8_toYUint8Shrink(qrv_nr_Image* dst, const qrv_nr_Image* src, const int32_t* rect,
                                           int32_t factor) {
  // Tested here as well because the sampler is built from src before shrink can check it.
  if (!src) return praxon::STATUS_BAD_ARGUMENT;
  return shrink(dst, src, rect, factor, {src->plane0, src->width, 1, 0});
}
// Reads plane0 only, so the chroma layout makes no difference.
KitStatus qrv_nr_ImageYuvPlanarSemiplanar_toYUint8Shrink(qrv_nr_Image* dst, const qrv_nr_Image* src,
                                                         const int32_t* rect, int32_t factor) {
  if (!src) return praxon::STATUS_BAD_ARGUMENT;
  return shrink(dst, src, rect, factor, {src->plane0, src->width, 1, 0});
}
KitStatus qrv_nr_ImageRgb888_toYUint8Shrink(qrv_nr_Image* dst, const qrv_nr_Image* src, const int32_t* rect,
                                            int32_t factor) {
  if (!src) return praxon::STATUS_BAD_ARGUMENT;
  return shrink(dst, src, rect, factor, {src->plane0, static_cast<ptrdiff_t>(src->width) * 3, 3, 1});
}
KitStatus qrv_nr_ImageUint8888_toYUint8Shrink(qrv_nr_Image* dst, const qrv_nr_Image* src, const int32_t* rect,
                                              int32_t factor) {
  if (!src) return praxon::STATUS_BAD_ARGUMENT;
  // Byte 1 is green in this layout too; only the pixel step differs from the RGB case.
  return shrink(dst, src, rect, factor,
                {src->plane0, static_cast<ptrdiff_t>(src->width) * kFourBytes, kFourBytes, 1});
}

// May change rect, as rgbToYuv rounds its columns to pairs.
KitStatus qrv_nr_ImageRgb888_toYuv420Planar_withRect(qrv_nr_Image* dst, const qrv_nr_Image* src,
                                                     int32_t* rect) {
  return rgbToYuv(dst, src, rect, kFormatYuv420Planar);
}
KitStatus qrv_nr_ImageRgb888_toYuv420Semiplanar_withRect(qrv_nr_Image* dst, const qrv_nr_Image* src,
                                                         int32_t* rect) {
  return rgbToYuv(dst, src, rect, kFormatYuv420Semiplanar);
}
KitStatus qrv_nr_ImageRgb888_toYvu420Semiplanar_withRect(qrv_nr_Image* dst, const qrv_nr_Image* src,
                                                         int32_t* rect) {
  return rgbToYuv(dst, src, rect, kFormatYvu420Semiplanar);
}
KitStatus qrv_nr_ImageRgb888_toYuv420Planar(qrv_nr_Image* dst, const qrv_nr_Image* src) {
  if (!src) return praxon::STATUS_BAD_ARGUMENT;
  // A local rectangle, so the rounding stays hidden from the caller. If the source is 7 wide and
  // dst has another width, 6 columns are converted.
  int32_t rect[4] = {0, 0, src->width, src->height};
  return qrv_nr_ImageRgb888_toYuv420Planar_withRect(dst, src, rect);
}
KitStatus qrv_nr_ImageRgb888_toYuv420Semiplanar(qrv_nr_Image* dst, const qrv_nr_Image* src) {
  if (!src) return praxon::STATUS_BAD_ARGUMENT;
  int32_t rect[4] = {0, 0, src->width, src->height};
  return qrv_nr_ImageRgb888_toYuv420Semiplanar_withRect(dst, src, rect);
}
KitStatus qrv_nr_ImageRgb888_toYvu420Semiplanar(qrv_nr_Image* dst, const qrv_nr_Image* src) {
  if (!src) return praxon::STATUS_BAD_ARGUMENT;
  int32_t rect[4] = {0, 0, src->width, src->height};
  return qrv_nr_ImageRgb888_toYvu420Semiplanar_withRect(dst, src, rect);
}

KitStatus qrv_nr_ImageUint8888_toYuv420Planar(qrv_nr_Image* dst, const qrv_nr_Image* src) {
  return fourByteToYuv(dst, src, kFormatYuv420Planar);
}
KitStatus qrv_nr_ImageUint8888_toYuv420Semiplanar(qrv_nr_Image* dst, const qrv_nr_Image* src) {
  return fourByteToYuv(dst, src, kFormatYuv420Semiplanar);
}
KitStatus qrv_nr_ImageUint8888_toYvu420Semiplanar(qrv_nr_Image* dst, const qrv_nr_Image* src) {
  return fourByteToYuv(dst, src, kFormatYvu420Semiplanar);
}

// Swaps bytes 0 and 2 and drops the fourth, going from four bytes per pixel to three.
KitStatus qrv_nr_ImageUint8888_toRgb888(qrv_nr_Image* dst, const qrv_nr_Image* src) {
  if (!sameSize(dst, src)) return praxon::STATUS_BAD_ARGUMENT;
  forEachPixel(dst, [&](ptrdiff_t i) {
    const uint8_t* p = src->plane0 + i * kFourBytes;
    uint8_t* q = dst->plane0 + i * 3;
    q[0] = p[2];
    q[1] = p[1];
    q[2] = p[0];
  });
  return praxon::STATUS_OK;
}

// Touches neither image and reports the conversion as unsupported.
KitStatus qrv_nr_ImageRgb888_toUint8888(qrv_nr_Image*, const qrv_nr_Image*) {
  return praxon::STATUS_UNSUPPORTED;
}
KitStatus qrv_nr_ImageRgb888_toUint8888_withRect(qrv_nr_Image*, const qrv_nr_Image*, int32_t*) {
  return praxon::STATUS_UNSUPPORTED;
}

KitStatus qrv_nr_ImageUint8_toUint16(qrv_nr_Image* dst, const qrv_nr_Image* src) {
  if (!sameSize(dst, src)) return praxon::STATUS_BAD_ARGUMENT;
  forEachPixel(dst, [&](ptrdiff_t i) {
    // The value moves to the high byte and the low byte stays 0, so 255 becomes 65280 and not
    // 65535.
    const uint16_t v = static_cast<uint16_t>(src->plane0[i] << 8);
    // Copied bytewise because plane0 is a byte pointer with no promise of 16-bit alignment; the
    // value is stored in the machine's byte order.
    std::memcpy(dst->plane0 + 2 * i, &v, 2);
  });
  return praxon::STATUS_OK;
}

// Keeps the channel order and doubles the pixel from 3 to 6 bytes, each channel widened as in the
// single-channel case.
KitStatus qrv_nr_ImageRgb888_toRgb161616(qrv_nr_Image* dst, const qrv_nr_Image* src) {
  if (!sameSize(dst, src)) return praxon::STATUS_BAD_ARGUMENT;
  forEachPixel(dst, [&](ptrdiff_t i) {
    for (int c = 0; c < 3; ++c) {
      const uint16_t v = static_cast<uint16_t>(src->plane0[3 * i + c] << 8);
      std::memcpy(dst->plane0 + 6 * i + 2 * c, &v, 2);
    }
  });
  return praxon::STATUS_OK;
}

KitStatus qrv_nr_ImageUint8_clear(qrv_nr_Image* image, uint8_t value) {
  if (!image || !image->plane0) return praxon::STATUS_BAD_ARGUMENT;
  std::memset(image->plane0, value, static_cast<size_t>(image->width) * static_cast<size_t>(image->height));
  return praxon::STATUS_OK;
}

// The values are stored in the order given, with c0 at the lowest address.
KitStatus qrv_nr_ImageRgb888_clear(qrv_nr_Image* image, uint8_t c0, uint8_t c1, uint8_t c2) {
  if (!image || !image->plane0) return praxon::STATUS_BAD_ARGUMENT;
  forEachPixel(image, [&](ptrdiff_t i) {
    uint8_t* p = image->plane0 + 3 * i;
    p[0] = c0;
    p[1] = c1;
    p[2] = c2;
  });
  return praxon::STATUS_OK;
}

KitStatus qrv_nr_ImageUint8888_clear(qrv_nr_Image* image, uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3) {
  if (!image || !image->plane0) return praxon::STATUS_BAD_ARGUMENT;
  forEachPixel(image, [&](ptrdiff_t i) {
    uint8_t* p = image->plane0 + kFourBytes * i;
    p[0] = c0;
    p[1] = c1;
    p[2] = c2;
    p[3] = c3;
  });
  return praxon::STATUS_OK;
}

KitStatus qrv_nr_ImageRgb888_getRgbIndex(const qrv_nr_Image* image, int32_t* r, int32_t* g, int32_t* b) {
  if (!image || !r || !g || !b) return praxon::STATUS_BAD_ARGUMENT;
  *r = *g = *b = 0;
  // The outputs are zeroed before this test, so a caller that gets the unsupported status still
  // finds defined values.
  if (image->format != kFormatRgb888) return praxon::STATUS_UNSUPPORTED;
  *r = 0;
  *g = 1;
  *b = 2;
  return praxon::STATUS_OK;
}

KitStatus qrv_nr_ImageUint8888_getUint8888Index(int32_t*, int32_t*, int32_t*, int32_t*, int32_t) {
  return praxon::STATUS_UNSUPPORTED;
}

}  // extern "C"
