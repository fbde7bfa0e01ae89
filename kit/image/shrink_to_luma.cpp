// Shrink to luma of the RGB, YUV and "UINT8" layouts: a few luma readers times the four rules of the
// factor, chosen once per call.

#include "kit/image/shrink_to_luma.h"

#include <cstring>

#include "kit/image/channel_map.h"
#include "kit/image/pixel_format.h"
#include "kit/image/shrink_job.h"

namespace praxon {
namespace {

// Luma of column c of a row whose pixels are kStride bytes apart, the luma `offset` bytes into each.
template <int kStride>
struct ByteLuma {
  int32_t offset;
  static constexpr bool kPlainBytes = kStride == 1;
  int32_t operator()(const uint8_t* row, ptrdiff_t c) const { return row[c * kStride + offset]; }
};

// The 6-bit green field of a little-endian 16-bit pixel, in bits 2 to 7.
struct Rgb565Luma {
  static constexpr bool kPlainBytes = false;
  int32_t operator()(const uint8_t* row, ptrdiff_t c) const {
    const uint32_t p = row[2 * c] | (uint32_t{row[2 * c + 1]} << 8);
    return static_cast<int32_t>(((p >> 5) & 63) << 2);
  }
};

// The left or the right luma of the four-byte group of a pixel pair.
struct Yuv422Luma {
  int32_t offset[2];  // of Y0 and Y1 in the group
  static constexpr bool kPlainBytes = false;
  int32_t operator()(const uint8_t* row, ptrdiff_t c) const { return row[(c >> 1) * 4 + offset[c & 1]]; }
};

enum class Rule { Copy, Diagonal, Corners3, Corners4, TopLeft };

// Output (x, y) from the cell whose top-left source pixel is (x0 + s x, y0 + s y). The reader, the
// width and the factor are held in locals: stores through the output bytes could otherwise alias
// them, and the row loops would not vectorise.
template <Rule kRule, class Luma>
void shrinkRows(const ShrinkJob& job, const Luma& reader, ptrdiff_t x0) {
  const Luma luma = reader;
  const ptrdiff_t s = job.s;
  const ptrdiff_t width = job.width;
  for (int32_t y = 0; y < job.height; ++y) {
    const ptrdiff_t cy = job.rect.y0 + s * y;
    const uint8_t* r0 = job.sourceRow(cy);
    uint8_t* out = job.destinationRow(y);
    if constexpr (kRule == Rule::Copy) {
      if constexpr (Luma::kPlainBytes) {
        std::memcpy(out, r0 + x0, static_cast<size_t>(width));
      } else {
        for (ptrdiff_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(luma(r0, x0 + x));
      }
    } else if constexpr (kRule == Rule::Diagonal) {
      const uint8_t* r1 = job.sourceRow(cy + 1);
      for (ptrdiff_t x = 0; x < width; ++x) {
        const ptrdiff_t cx = x0 + 2 * x;
        out[x] = static_cast<uint8_t>((luma(r0, cx) + luma(r1, cx + 1)) >> 1);
      }
    } else if constexpr (kRule == Rule::Corners3 || kRule == Rule::Corners4) {
      constexpr ptrdiff_t kStep = kRule == Rule::Corners3 ? 3 : 4;
      const uint8_t* r2 = job.sourceRow(cy + 2);
      for (ptrdiff_t x = 0; x < width; ++x) {
        const ptrdiff_t cx = x0 + kStep * x;
        out[x] =
            static_cast<uint8_t>((luma(r0, cx) + luma(r0, cx + 2) + luma(r2, cx) + luma(r2, cx + 2)) >> 2);
      }
    } else {
      for (ptrdiff_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(luma(r0, x0 + s * x));
    }
  }
}

template <class Luma>
void shrink(const ShrinkJob& job, const Luma& luma, ptrdiff_t x0) {
  switch (job.s) {
    case 1:
      return shrinkRows<Rule::Copy>(job, luma, x0);
    case 2:
      return shrinkRows<Rule::Diagonal>(job, luma, x0);
    case 3:
      return shrinkRows<Rule::Corners3>(job, luma, x0);
    case 4:
      return shrinkRows<Rule::Corners4>(job, luma, x0);
    default:
      return shrinkRows<Rule::TopLeft>(job, luma, x0);
  }
}

// Checks, re-initialises the destination and runs the luma reader over the rectangle. `formatOk` is
// false for a foreign format that the member refuses once the destination is re-initialised.
template <class Luma>
KitStatus runShrink(qrv_istab4_Image* destination, const qrv_istab4_Image* source,
                    const qrv_istab4_Rect* rect, int32_t s, int64_t bytesPerPixel, const Luma& luma,
                    bool formatOk = true, bool pairStart = false) {
  ShrinkJob job;
  const int64_t width = source ? source->width : 0;
  const int64_t rowBytes = pairStart ? (width + 1) / 2 * 4 : width * bytesPerPixel;
  PRAXON_TRY(checkShrink(job, destination, source, rect, s, rowBytes));
  PRAXON_TRY(prepareShrinkDestination(job));
  if (!formatOk) return STATUS_BAD_ARGUMENT;
  shrink(job, luma, pairStart ? job.rect.x0 & ~ptrdiff_t{1} : job.rect.x0);
  return STATUS_OK;
}

using Member = KitStatus (*)(qrv_istab4_Image*, const qrv_istab4_Image*, const qrv_istab4_Rect*, int32_t);

// The member of each family; none for the families without one.
Member memberFor(int32_t format) {
  const FormatInfo* f = formatInfo(format);
  if (!f || format == FORMAT_BGR888) return nullptr;
  switch (f->family) {
    case FormatFamily::Rgb565:
      return qrv_istab4_ImageRgb565_toYUint8Shrink;
    case FormatFamily::ThreeByteRgb:
      return qrv_istab4_ImageRgb888_toYUint8Shrink;
    case FormatFamily::FourByte:
      return qrv_istab4_ImageUint8888_toYUint8Shrink;
    case FormatFamily::Yuv422Interleaved:
      return qrv_istab4_ImageYuv422Interleaved_toYUint8Shrink;
    case FormatFamily::YuvPlanar:
      return qrv_istab4_ImageYuvPlanarSemiplanar_toYUint8Shrink;
    case FormatFamily::Yuv444Interleaved:
      return qrv_istab4_ImageYuv444Interleaved_toYUint8Shrink;
    case FormatFamily::Bayer8:
      return qrv_istab4_ImageBayer8_toYUint8Shrink;
    case FormatFamily::Bayer10Unpacked:
      return qrv_istab4_ImageBayer10Unpacked_toYUint8Shrink;
    case FormatFamily::Bayer10Packed:
      return qrv_istab4_ImageBayer10M8L2Packed_toYUint8Shrink;
    case FormatFamily::Bayer12Unpacked:
      return qrv_istab4_ImageBayer12Unpacked_toYUint8Shrink;
    case FormatFamily::Bayer16:
      return qrv_istab4_ImageBayer16_toYUint8Shrink;
    case FormatFamily::Uint8:
      return qrv_istab4_ImageUint8_toYUint8Shrink;
    case FormatFamily::Other:
      return nullptr;
  }
  return nullptr;
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_Image_toYUint8Shrink(qrv_istab4_Image* destination, const qrv_istab4_Image* source,
                                          const qrv_istab4_Rect* rect, int32_t s) {
  if (s == 0 || !source) return STATUS_BAD_ARGUMENT;
  const Member member = memberFor(source->format);
  if (!member) return STATUS_UNSUPPORTED;
  return member(destination, source, rect, s);
}

KitStatus qrv_istab4_ImageRgb565_toYUint8Shrink(qrv_istab4_Image* destination, const qrv_istab4_Image* source,
                                                const qrv_istab4_Rect* rect, int32_t s) {
  return runShrink(destination, source, rect, s, 2, Rgb565Luma{});
}

KitStatus qrv_istab4_ImageRgb888_toYUint8Shrink(qrv_istab4_Image* destination, const qrv_istab4_Image* source,
                                                const qrv_istab4_Rect* rect, int32_t s) {
  const int32_t green = source ? threeBytePositions(*source).c[1] : 0;
  return runShrink(destination, source, rect, s, 3, ByteLuma<3>{green});
}

KitStatus qrv_istab4_ImageUint8888_toYUint8Shrink(qrv_istab4_Image* destination,
                                                  const qrv_istab4_Image* source, const qrv_istab4_Rect* rect,
                                                  int32_t s) {
  const int32_t green = source ? fourBytePositions(source->format).c[1] : 0;
  return runShrink(destination, source, rect, s, 4, ByteLuma<4>{green});
}

KitStatus qrv_istab4_ImageYuv422Interleaved_toYUint8Shrink(qrv_istab4_Image* destination,
                                                           const qrv_istab4_Image* source,
                                                           const qrv_istab4_Rect* rect, int32_t s) {
  const bool known = source && isFamily(source->format, FormatFamily::Yuv422Interleaved);
  const ChannelPositions p = yuv422Positions(source ? source->format : FORMAT_NONE);
  return runShrink(destination, source, rect, s, 2, Yuv422Luma{{p.c[0], p.c[1]}}, known, true);
}

KitStatus qrv_istab4_ImageYuvPlanarSemiplanar_toYUint8Shrink(qrv_istab4_Image* destination,
                                                             const qrv_istab4_Image* source,
                                                             const qrv_istab4_Rect* rect, int32_t s) {
  return runShrink(destination, source, rect, s, 1, ByteLuma<1>{0});
}

KitStatus qrv_istab4_ImageYuv444Interleaved_toYUint8Shrink(qrv_istab4_Image* destination,
                                                           const qrv_istab4_Image* source,
                                                           const qrv_istab4_Rect* rect, int32_t s) {
  const bool known = source && isFamily(source->format, FormatFamily::Yuv444Interleaved);
  const int32_t y = yuv444Positions(source ? source->format : FORMAT_NONE).c[0];
  return runShrink(destination, source, rect, s, 3, ByteLuma<3>{y}, known);
}

KitStatus qrv_istab4_ImageUint8_toYUint8Shrink(qrv_istab4_Image* destination, const qrv_istab4_Image* source,
                                               const qrv_istab4_Rect* rect, int32_t s) {
  return runShrink(destination, source, rect, s, 1, ByteLuma<1>{0});
}

}  // extern "C"
