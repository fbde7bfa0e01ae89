#pragma once
// The band driver of the image filters: how many bands, where they lie, and the two passes over them
// with a join between, on the context's pool or on the calling thread.

#include <algorithm>
#include <cstdint>

#include "denoiser/filters/image_proc.h"

namespace praxon::nr {

using BandTask = KitStatus (*)(void* payload);

// One band per started worker of the pool, at least one (a pool that started none still filters).
int32_t bandCount(const qrv_nr_ImageProc* ctx);

// First row of band b of n over `height` rows: ceil(b x height / n).
constexpr int32_t bandEdge(int32_t b, int32_t height, int32_t n) {
  return std::clamp(static_cast<int32_t>((int64_t{b} * height + n - 1) / n), 0, height);
}

// Runs `pass1` over every payload, waits, then `pass2` over every payload; `stride` bytes from one
// payload to the next. The or of every status; a band whose task the pool refused is not filtered.
KitStatus runTwoPasses(qrv_nr_ImageProc* ctx, BandTask pass1, BandTask pass2, void* payloads, int32_t stride,
                       int32_t count);

// A rolling window of 2r + 1 row-filtered rows over a band buffer of 3r + 1 rows (see image_proc.h):
// rows 0 .. 2r - 1 hold the rows from y0 - r, row 2r is the working slot, rows 2r + 1 .. 3r the rows
// from y1.
template <int kRadius>
class RowWindow {
 public:
  RowWindow(int16_t* buffer, int32_t width) : width_(width) {
    for (int j = 0; j < 2 * kRadius; ++j) rows_[j] = buffer + j * width;
    slot_ = buffer + 2 * kRadius * width;
    saved_ = slot_ + width;
  }
  // Brings in row y + r: into the working slot through `filter` while it lies in the band, else the
  // saved row after the band.
  template <class Filter>
  void bringIn(int32_t y, int32_t y1, Filter&& filter) {
    if (y + kRadius < y1) {
      filter(slot_, y + kRadius);
      rows_[2 * kRadius] = slot_;
      usedSlot_ = true;
    } else {
      rows_[2 * kRadius] = saved_ + (y + kRadius - y1) * width_;
      usedSlot_ = false;
    }
  }
  // Row y + j of the window, j from -r to r.
  const int16_t* row(int j) const { return rows_[kRadius + j]; }
  void advance() {
    if (usedSlot_) slot_ = rows_[0];
    std::copy(rows_ + 1, rows_ + 2 * kRadius + 1, rows_);
  }

 private:
  int16_t* rows_[2 * kRadius + 1] = {};
  int16_t* slot_;
  int16_t* saved_;
  int32_t width_;
  bool usedSlot_ = false;
};

// Fills the saved rows of a band buffer: rows y0 - r .. y0 + r - 1 and y1 .. y1 + r - 1, clamped to the
// image, through `filter(out, row)`.
template <int kRadius, class Filter>
void saveBandRows(int16_t* buffer, int32_t width, int32_t height, int32_t y0, int32_t y1, Filter&& filter) {
  auto clampRow = [&](int32_t y) { return std::clamp(y, 0, height - 1); };
  for (int j = 0; j < 2 * kRadius; ++j) filter(buffer + j * width, clampRow(y0 - kRadius + j));
  for (int j = 0; j < kRadius; ++j) filter(buffer + (2 * kRadius + 1 + j) * width, clampRow(y1 + j));
}

}  // namespace praxon::nr
