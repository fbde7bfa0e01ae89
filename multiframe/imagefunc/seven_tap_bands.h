#pragma once
// The band machinery that the blur score and the adaptive sharpening share: a 7-tap row filter into
// rows with 5 fraction bits, band buffers of 10 filtered rows (6 above the band's first row and its
// first rows, one incoming, 3 below its end) and a rolling window of seven rows for the vertical pass,
// which is exact in 32 bits for the last width mod 8 columns and rounds per tap in 16 bits before them.
//
// Taps are Q15 and read unsigned: the centre tap 0x8000 of a kernel too narrow to spread is +1.

#include <algorithm>
#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"

namespace praxon {

// The centre tap, then the taps at distances 1, 2 and 3, as whole numbers.
struct SevenTaps {
  int32_t c[4];
  explicit SevenTaps(const int16_t* kernel) {
    for (int j = 0; j < 4; ++j) c[j] = static_cast<uint16_t>(kernel[3 + j]);
  }
};

inline int16_t saturate16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// The narrowest row that the 7-tap row filter takes, and whether the band passes take an image of
// width x height (its halo rows are limited to the image, so it needs one row at least).
inline constexpr int32_t kSevenTapMinWidth = 7;
inline bool sevenTapBandsTake(int32_t width, int32_t height) {
  return width >= kSevenTapMinWidth && height >= 1;
}

// dst[x] = (sum of tap j src[clamp(x + j)] + 512) >> 10; n of at least kSevenTapMinWidth.
void filterRow7(int16_t* dst, const uint8_t* src, int32_t n, const SevenTaps& t);

// Row `y` (limited to the image) of plane 0.
inline const uint8_t* imageRow(const qrv_istab4_Image& image, int32_t y) {
  return image.planes[0].data +
         std::clamp(y, 0, image.height - 1) * static_cast<ptrdiff_t>(image.planes[0].pitch);
}

// Pass 1 of a band: rows y0 - 3 .. y0 + 2 into buffer rows 0 to 5, rows y1 .. y1 + 2 into rows 7 to 9.
// STATUS_BAD_ARGUMENT, nothing read, for an image narrower than 7 pixels or without rows.
KitStatus saveHaloRows(int16_t* buffer, const qrv_istab4_Image& image, int32_t y0, int32_t y1,
                       const SevenTaps& t);

// The seven filtered rows around the current row of pass 2, over one band buffer.
class RowWindow7 {
 public:
  RowWindow7(int16_t* buffer, int32_t width, int32_t y1) : buffer_(buffer), width_(width), y1_(y1) {
    for (int i = 0; i < 6; ++i) rows_[i] = buffer + i * static_cast<ptrdiff_t>(width);
    free_ = buffer + 6 * static_cast<ptrdiff_t>(width);
  }
  // Brings in row y + 3: a saved row below the band, or the image's row filtered into the free slot.
  void bringIn(const qrv_istab4_Image& image, int32_t y, const SevenTaps& t) {
    const int32_t incoming = y + 3;
    if (incoming >= y1_) {
      rows_[6] = buffer_ + (7 + incoming - y1_) * static_cast<ptrdiff_t>(width_);
    } else {
      filterRow7(free_, imageRow(image, incoming), width_, t);
      rows_[6] = free_;
    }
  }
  // The row of y - 3 leaves; the others move up one place.
  void advance() {
    if (rows_[6] == free_) free_ = rows_[0];
    for (int i = 0; i < 6; ++i) rows_[i] = rows_[i + 1];
  }
  // Row y + d of the window, d from -3 to 3.
  const int16_t* operator[](int d) const { return rows_[3 + d]; }
  // The seven rows as they stand, for loops that write bytes (which could alias the window itself).
  struct Rows {
    const int16_t* r[7];
    const int16_t* operator[](int d) const { return r[3 + d]; }
  };
  Rows rows() const { return {{rows_[0], rows_[1], rows_[2], rows_[3], rows_[4], rows_[5], rows_[6]}}; }

 private:
  int16_t* buffer_;
  int32_t width_;
  int32_t y1_;
  int16_t* rows_[7];
  int16_t* free_;
};

// The vertical filter of one column, exactly: (sum of tap j r[j] + 16384) >> 15.
template <class Window>
inline int32_t verticalExact(const Window& w, int32_t x, const SevenTaps& t) {
  int32_t sum = t.c[0] * w[0][x];
  for (int j = 1; j <= 3; ++j) sum += t.c[j] * (w[-j][x] + w[j][x]);
  return (sum + 16384) >> 15;
}

// The same in 16-bit lanes: the centre product truncated, the pair products rounded, each saturated,
// the sum kept in 16 bits.
// Products of row values (at most 16320 for a pair) and taps (at most 32768) fit 32 bits.
inline int32_t clamp16(int32_t v) { return std::clamp(v, -32768, 32767); }
template <class Window>
inline int16_t vertical16(const Window& w, int32_t x, const SevenTaps& t) {
  int32_t sum = clamp16((w[0][x] * t.c[0]) >> 15);
  for (int j = 1; j <= 3; ++j) sum += clamp16(((w[-j][x] + w[j][x]) * t.c[j] + 16384) >> 15);
  return static_cast<int16_t>(sum);
}

// (a b + 16384) >> 15 saturated to 16 bits, for 16-bit a and b: the rounding doubling multiply-high.
inline int32_t mulRound16(int32_t a, int32_t b) { return clamp16((a * b + 16384) >> 15); }

}  // namespace praxon
