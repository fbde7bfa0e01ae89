// Mosaic sampling: every pixel of a picture keeps the one channel that the filter phase puts there.

#include "kit/image/bayer_rgb.h"
#include "kit/image/bt601.h"
#include "kit/image/channel_map.h"
#include "kit/image/pixel_access.h"
#include "kit/image/pixel_format.h"

namespace praxon {
namespace {

// Source pixels as R, G, B.
struct MappedRgb {
  ThreeBytePixels pixels;
  bt601::Rgb operator()(const uint8_t* row, ptrdiff_t x) const { return pixels.read(row, x); }
};
struct Yuv444AsRgb {
  ChannelPositions at;  // Y, U, V
  bt601::Rgb operator()(const uint8_t* row, ptrdiff_t x) const {
    const uint8_t* p = row + 3 * x;
    return bt601::toRgb(p[at.c[0]], p[at.c[1]], p[at.c[2]]);
  }
};

// `shift` scales a channel byte into the destination's samples of `bytes` bytes (little-endian).
template <class Read>
KitStatus sample(qrv_istab4_Image* destination, const qrv_istab4_Image* source, FormatFamily family,
                 const Read& read, int bytes, int shift) {
  if (!destination || !source || !isFamily(destination->format, family)) return STATUS_BAD_ARGUMENT;
  // With format -1 only plane 0 is checked, for three bytes a pixel, so the source may carry
  // another format name.
  if (!holdsPixels(source, source->width, source->height, -1, 3)) return STATUS_BAD_ARGUMENT;
  // The mosaic is made of whole 2 x 2 cells, so an odd last column or row is dropped: 641 x 481
  // gives 640 x 480.
  const int32_t w = source->width & ~1;
  const int32_t h = source->height & ~1;
  qrv_istab4_Image_init(destination, w, h, nullptr, destination->format);
  // A 1 x 1 source rounds down to 0 x 0 and succeeds here, before an absent plane could count as
  // lack of memory.
  if (w == 0 || h == 0) return STATUS_OK;
  if (!destination->planes[0].data) return STATUS_NO_MEMORY;
  const FormatInfo& f = *formatInfo(destination->format);
  // redSite numbers the cell's corners row by row: 1 (GRBG) is column 1 of row 0, 2 (GBRG) is
  // column 0 of row 1.
  const ptrdiff_t redX = f.redSite & 1;
  const ptrdiff_t redY = f.redSite >> 1;
  for (ptrdiff_t y = 0; y < h; ++y) {
    const uint8_t* in = rowOf(*source, 0, y);
    uint8_t* out = rowOf(*destination, 0, y);
    for (ptrdiff_t x = 0; x < w; ++x) {
      const bt601::Rgb p = read(in, x);
      // For RGGB greenPhase is 1, so (1, 0) and (0, 1) are green; (0, 0) is then red, and (1, 1)
      // is left for blue.
      const bool green = ((x + y + f.greenPhase) & 1) == 0;
      const bool red = !green && (y & 1) == redY && (x & 1) == redX;
      const uint32_t v = static_cast<uint32_t>(green ? p.g : red ? p.r : p.b) << shift;
      for (int i = 0; i < bytes; ++i) out[bytes * x + i] = static_cast<uint8_t>(v >> (8 * i));
    }
  }
  return STATUS_OK;
}

MappedRgb mapped(const qrv_istab4_Image* source) { return {threeBytePixelsOf(source)}; }

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_ImageRgb888_toBayer8(qrv_istab4_Image* destination, const qrv_istab4_Image* source) {
  return sample(destination, source, FormatFamily::Bayer8, mapped(source), 1, 0);
}

KitStatus qrv_istab4_ImageRgb888_toBayer16(qrv_istab4_Image* destination, const qrv_istab4_Image* source) {
  // Shift 0 keeps the 0 to 255 range inside the 16-bit sample: 200 is stored as 0xC8, 0x00.
  return sample(destination, source, FormatFamily::Bayer16, mapped(source), 2, 0);
}

KitStatus qrv_istab4_Image_conv_Rgb888ToBayer16(qrv_istab4_Image* destination,
                                                const qrv_istab4_Image* source) {
  // Unlike the routine above, this one reads R, G, B from bytes 0, 1, 2 whatever the source's
  // channel map, and scales to the full sample: 200 becomes 0xC800.
  return sample(destination, source, FormatFamily::Bayer16, MappedRgb{}, 2, 8);
}

KitStatus qrv_istab4_ImageYuv444Interleaved_toBayer8(qrv_istab4_Image* destination,
                                                     const qrv_istab4_Image* source) {
  // The positions are looked up before sample() can refuse a null source, so the format must not
  // be read through it.
  const int32_t format = source ? source->format : FORMAT_NONE;
  return sample(destination, source, FormatFamily::Bayer8, Yuv444AsRgb{yuv444Positions(format)}, 1, 0);
}

}  // extern "C"
