// Demosaicing: bilinear interpolation of the two missing colours of every site, with rounding, the
// borders reflected (row -1 is row 1, column W is column W - 2) so that every formula keeps its weights.

#include <algorithm>

#include "common/scoped.h"
#include "kit/image/bayer_rgb.h"
#include "kit/image/pixel_access.h"
#include "kit/image/pixel_format.h"

namespace praxon {
namespace {

// Readers for interpolate, which takes one as a template argument. The index x counts samples, not
// bytes, and may be a reflected column.
struct Sample8 {
  uint32_t operator()(const uint8_t* row, ptrdiff_t x) const { return row[x]; }
};
struct Sample16 {  // little-endian 16-bit elements
  uint32_t operator()(const uint8_t* row, ptrdiff_t x) const {
    // Assembled from single bytes, so the row needs no 16-bit alignment: bytes 0x34, 0x12 read as
    // 0x1234.
    return row[2 * x] | (uint32_t{row[2 * x + 1]} << 8);
  }
};

// Raw red, green and blue estimates of every pixel, handed to `store(pixel, r, g, b)`. With
// `averageGreen` a green site's own colour is (4 centre + its four diagonal greens + 4) >> 3.
template <class Sample, class Store>
void interpolate(const qrv_istab4_Image& src, const qrv_istab4_Image& dst, const FormatInfo& f,
                 bool averageGreen, const Store& store) {
  const Sample s;
  const ptrdiff_t w = src.width;
  const ptrdiff_t h = src.height;
  // redSite packs red's place in the 2 x 2 cell, column in bit 0 and row in bit 1: a value of 2
  // means column 0, row 1.
  const ptrdiff_t redX = f.redSite & 1;
  const ptrdiff_t redY = f.redSite >> 1;
  for (ptrdiff_t y = 0; y < h; ++y) {
    // Reflection moves by two rows, so the substitute row has the same colours as the absent one.
    // It needs at least two rows, which demosaicable ensures: with h = 2, row 1 takes row 0 as its
    // lower neighbour.
    const uint8_t* up = rowOf(src, 0, y > 0 ? y - 1 : 1);
    const uint8_t* mid = rowOf(src, 0, y);
    const uint8_t* down = rowOf(src, 0, y + 1 < h ? y + 1 : h - 2);
    const bool redRow = (y & 1) == redY;
    uint8_t* out = rowOf(dst, 0, y);
    for (ptrdiff_t x = 0; x < w; ++x) {
      const ptrdiff_t l = x > 0 ? x - 1 : 1;
      const ptrdiff_t r = x + 1 < w ? x + 1 : w - 2;
      const uint32_t c = s(mid, x);
      const uint32_t diagonal = s(up, l) + s(up, r) + s(down, l) + s(down, r);
      uint32_t red, green, blue;
      // Green sites form a checkerboard: with greenPhase 0 they are where x + y is even. In a red
      // row, red lies to the left and right of a green site and blue above and below; in a blue
      // row the two swap.
      if (((x + y + f.greenPhase) & 1) == 0) {
        // The weights add up to 8, and the 4 rounds to nearest: centre 100 with four diagonals of
        // 60 gives (400 + 240 + 4) >> 3 = 80.
        green = averageGreen ? (4 * c + diagonal + 4) >> 3 : c;
        const uint32_t across = (s(mid, l) + s(mid, r) + 1) >> 1;
        const uint32_t along = (s(up, x) + s(down, x) + 1) >> 1;
        red = redRow ? across : along;
        blue = redRow ? along : across;
      } else {
        // At a red or blue site the four direct neighbours are all green, and the four diagonal
        // ones all have the opposite colour.
        green = (s(up, x) + s(down, x) + s(mid, l) + s(mid, r) + 2) >> 2;
        const uint32_t opposite = (diagonal + 2) >> 2;
        const bool redSite = redRow && (x & 1) == redX;
        red = redSite ? c : opposite;
        blue = redSite ? opposite : c;
      }
      store(out + 3 * x, red, green, blue);
    }
  }
}

// Both sides must be at least 2 because the reflected indices 1, w - 2 and h - 2 would otherwise
// leave the image. The destination is only tested for null here; each caller prepares or checks
// its pixels.
bool demosaicable(const qrv_istab4_Image* destination, const qrv_istab4_Image* source,
                  int64_t bytesPerSample) {
  return destination && source && source->width >= 2 && source->height >= 2 &&
         holdsPixels(source, source->width, source->height, -1, bytesPerSample);
}

// Table entries are capped so that three products with a Q15 matrix stay inside 64 bits; a capped
// entry is far beyond full scale, where the output saturates at 255 for any positive matrix row.
constexpr int64_t kEntryCap = (int64_t{1} << 30) - 1;

// Entry i: (max(0, gain (i - black level) >> 15) << 10) / n, on a 10-bit scale.
void fillTable(int32_t* table, int64_t n, int32_t black, int32_t gain) {
  // The black level is in Q15, so 2097152 stands for level 64.
  const int64_t level = black >> 15;
  for (int64_t i = 0; i < n; ++i) {
    // Samples below the black level give a negative product and are held at 0.
    const int64_t scaled = std::max<int64_t>(0, (int64_t{gain} * (i - level)) >> 15);
    // Dividing by n brings every depth to the same scale. With gain 32768 and black 0, entry 4095
    // of a 4096-entry table becomes 4095 * 1024 / 4096 = 1023.
    table[i] = static_cast<int32_t>(std::min(kEntryCap, (scaled << 10) / n));
  }
}

KitStatus reinitialise(qrv_istab4_Image* destination, int32_t width, int32_t height) {
  qrv_istab4_Image_init(destination, width, height, nullptr, FORMAT_RGB888);
  return destination->planes[0].data ? STATUS_OK : STATUS_NO_MEMORY;
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_ImageBayer16ConvParam_init(qrv_istab4_ImageBayer16ConvParam* p) {
  if (!p) return STATUS_BAD_ARGUMENT;
  *p = {};
  // Gains of 1.0 in Q15 and an identity matrix, whose diagonal sits at indices 0, 4 and 8 of the
  // row-major nine. Black levels stay 0 from the reset above.
  for (int i = 0; i < 3; ++i) {
    p->gain[i] = 32768;
    p->unused[i] = 32768;
    p->matrix[4 * i] = 32768;
  }
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageBayer16_toRgb888WithParam(qrv_istab4_Image* destination,
                                                    const qrv_istab4_Image* source,
                                                    const qrv_istab4_ImageBayer16ConvParam* parameters) {
  // The source is tested for null before its format is read, and the format test comes before the
  // table entry is dereferenced below.
  if (!source || !qrv_istab4_Image_isBayerUnpacked(source->format) || !demosaicable(destination, source, 2))
    return STATUS_BAD_ARGUMENT;
  qrv_istab4_ImageBayer16ConvParam defaults;
  qrv_istab4_ImageBayer16ConvParam_init(&defaults);
  const qrv_istab4_ImageBayer16ConvParam& p = parameters ? *parameters : defaults;
  const FormatInfo& f = *formatInfo(source->format);
  // 10, 12 or 16 bits: the sample shift to 8 bits is 2, 4 or 8.
  const int64_t n = int64_t{1} << (8 + f.sampleShift);
  PRAXON_TRY(reinitialise(destination, source->width, source->height));

  qrv_istab4_Heap2* heap = &destination->env->heap;
  auto release = [heap](void* block) { qrv_istab4_Heap2_free(heap, block); };
  // One block holds the three tables end to end, and Scoped hands it back to the same heap on
  // every return path. The largest case, 65536 entries per table, takes 786432 bytes and fits the
  // int32_t size.
  const Scoped<void*, decltype(release)> block(
      qrv_istab4_Heap2_malloc(heap, static_cast<int32_t>(3 * n * static_cast<int64_t>(sizeof(int32_t)))),
      release);
  if (!block) return STATUS_NO_MEMORY;
  int32_t* tables[3];
  for (int c = 0; c < 3; ++c) {
    tables[c] = static_cast<int32_t*>(block.get()) + c * n;
    fillTable(tables[c], n, p.black[c], p.gain[c]);
  }
  // A 16-bit element can hold more than its format's depth, so indices are capped at the last
  // entry: 5000 in a 10-bit image reads entry 1023.
  const int64_t top = n - 1;
  interpolate<Sample16>(
      *source, *destination, f, true, [&](uint8_t* out, uint32_t r, uint32_t g, uint32_t b) {
        const int64_t v[3] = {tables[0][std::min<int64_t>(r, top)], tables[1][std::min<int64_t>(g, top)],
                              tables[2][std::min<int64_t>(b, top)]};
        for (int i = 0; i < 3; ++i) {
          const int64_t sum =
              p.matrix[3 * i] * v[0] + p.matrix[3 * i + 1] * v[1] + p.matrix[3 * i + 2] * v[2];
          // The shift removes 15 bits of matrix scale and 2 more to go from 10 to 8 bits: a table
          // value of 959 under the identity matrix gives 239. Negative matrix entries can take the
          // sum below 0, hence the lower clamp.
          out[i] = static_cast<uint8_t>(std::clamp<int64_t>(sum >> 17, 0, 255));
        }
      });
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageBayer16_toRgb888(qrv_istab4_Image* destination, const qrv_istab4_Image* source) {
  return qrv_istab4_ImageBayer16_toRgb888WithParam(destination, source, nullptr);
}

KitStatus qrv_istab4_ImageBayer8_toRgb888(qrv_istab4_Image* destination, const qrv_istab4_Image* source) {
  if (!source || !qrv_istab4_Image_isBayer8(source->format) || !demosaicable(destination, source, 1))
    return STATUS_BAD_ARGUMENT;
  // A destination of another size is reinitialised, while one of the same size keeps its memory
  // and so must already be RGB888 with room for the pixels.
  if (destination->width != source->width || destination->height != source->height) {
    PRAXON_TRY(reinitialise(destination, source->width, source->height));
  } else if (destination->format != FORMAT_RGB888 ||
             !holdsPixels(destination, source->width, source->height, FORMAT_RGB888)) {
    return STATUS_BAD_ARGUMENT;
  }
  interpolate<Sample8>(*source, *destination, *formatInfo(source->format), false,
                       [](uint8_t* out, uint32_t r, uint32_t g, uint32_t b) {
                         // The casts lose nothing: a rounded mean of bytes never exceeds 255, as
                         // (4 * 255 + 2) >> 2 = 255 shows.
                         out[0] = static_cast<uint8_t>(r);
                         out[1] = static_cast<uint8_t>(g);
                         out[2] = static_cast<uint8_t>(b);
                       });
  return STATUS_OK;
}

}  // extern "C"
