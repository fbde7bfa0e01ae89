// The 7-tap row filter and the halo rows of the band passes.

#include "multiframe/imagefunc/seven_tap_bands.h"

#include "multiframe/imagefunc/image_func.h"

namespace praxon {

// Filters one row with its end pixels repeated outward. Clamping is confined to the columns near
// the ends, so the middle loop can index src directly.
void filterRow7(int16_t* dst, const uint8_t* src, int32_t n, const SevenTaps& t) {
  auto at = [&](int32_t x) -> int32_t { return src[std::clamp(x, 0, n - 1)]; };
  auto edge = [&](int32_t x) {
    int32_t sum = t.c[0] * at(x);
    for (int j = 1; j <= 3; ++j) sum += t.c[j] * (at(x - j) + at(x + j));
    // Q15 taps less 10 bits leave 5 fraction bits: a flat row of 255 under taps summing to 32768
    // gives 8160, which is 255 * 32.
    dst[x] = static_cast<int16_t>((sum + 512) >> 10);
  };
  for (int32_t x = 0; x < 4; ++x) edge(x);
  // Stops at n - 4, whose farthest read, x + 3, is the last pixel. With n = 7 this loop is empty.
  for (int32_t x = 4; x < n - 3; ++x) {
    int32_t sum = t.c[0] * src[x];
    for (int j = 1; j <= 3; ++j) sum += t.c[j] * (src[x - j] + src[x + j]);
    dst[x] = static_cast<int16_t>((sum + 512) >> 10);
  }
  for (int32_t x = std::max(n - 3, 4); x < n; ++x) edge(x);
}

// Must finish for every band before pass 2 starts when sharpening in place, since pass 2
// overwrites rows that neighbouring bands still need unfiltered.
KitStatus saveHaloRows(int16_t* buffer, const qrv_istab4_Image& image, int32_t y0, int32_t y1,
                       const SevenTaps& t) {
  const int32_t w = image.width;
  if (!sevenTapBandsTake(w, image.height)) return STATUS_BAD_ARGUMENT;
  for (int i = 0; i < 6; ++i)
    filterRow7(buffer + i * static_cast<ptrdiff_t>(w), imageRow(image, y0 - 3 + i), w, t);
  // Buffer row 6 is skipped because RowWindow7 takes it as its first free slot.
  for (int i = 0; i < 3; ++i)
    filterRow7(buffer + (7 + i) * static_cast<ptrdiff_t>(w), imageRow(image, y1 + i), w, t);
  return STATUS_OK;
}

}  // namespace praxon

extern "C" praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_filter7TapRows(int16_t* dst, const uint8_t* src,
                                                                           int32_t n, const int16_t* centre) {
  if (n < praxon::kSevenTapMinWidth) return praxon::STATUS_BAD_ARGUMENT;
  // SevenTaps reads from index 3 on, so stepping back 3 makes it read centre[0] to centre[3] only.
  praxon::filterRow7(dst, src, n, praxon::SevenTaps(centre - 3));
  return praxon::STATUS_OK;
}
