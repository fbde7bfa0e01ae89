// Tables, curves and the band workers of the tone enhancement.

#include "denoiser/filters/tone_bands.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/saturate.h"

namespace praxon::nr {
namespace {

// The sigma 0.5 Gaussian density times 2^20, truncated, by distance class, and 2^40 over their sum.
constexpr int64_t kSmoothCentre = 667544, kSmoothNear = 90342, kSmoothDiagonal = 12226, kSmoothFar = 223,
                  kSmoothKnight = 30;
// Rounded up from 1019058.96, so weights times normaliser come out just above 2^40. That keeps
// flat areas exact: 25 equal pixels of value v smooth to v, where the next lower integer would
// truncate them to v - 1.
constexpr int64_t kSmoothNormaliser = 1019059;
// The sharp kernel, rows -2 to 2; its weights add up to 16.
constexpr int32_t kSharp[5][5] = {
    {-1, -1, -1, -1, -1}, {-1, 1, 4, 1, -1}, {-1, 4, 12, 4, -1}, {-1, 1, 4, 1, -1}, {-1, -1, -1, -1, -1}};

// Classifies the offset by its absolute row and column distances, so the kernel is symmetric. The
// four corners (2, 2) fall through to 0; their density would truncate to 0 at this scale as well.
int64_t smoothWeight(int dy, int dx) {
  const int a = std::abs(dy), b = std::abs(dx);
  if (a == 0 && b == 0) return kSmoothCentre;
  if (a + b == 1) return kSmoothNear;
  if (a == 1 && b == 1) return kSmoothDiagonal;
  if ((a == 2 && b == 0) || (a == 0 && b == 2)) return kSmoothFar;
  if (a + b == 3) return kSmoothKnight;
  return 0;
}

// Blends a smoothed value g and a sharpened one by their difference d. Up to the threshold g alone
// is returned; beyond it, weight / 256 of d is added to g. With g = 100, a sharp value of 120,
// threshold 8 and weight 384, the result is (384 * 20 + 25600 + 128) >> 8 = 130. The caller must
// keep p two pixels away from every border.
uint8_t sharpenPixel(const uint8_t* p, ptrdiff_t pitch, int32_t threshold, int32_t weight) {
  int64_t s = 0;
  int32_t k = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const int32_t v = p[dy * pitch + dx];
      s += smoothWeight(dy, dx) * v;
      k += kSharp[dy + 2][dx + 2] * v;
    }
  }
  const int32_t g = static_cast<int32_t>((s * kSmoothNormaliser) >> 40);
  const int32_t d = ((k + 8) >> 4) - g;
  if (d >= -threshold && d <= threshold) return static_cast<uint8_t>(g);
  // Needed because the sharp value can run from -255 to 510, even before the weight is applied.
  return static_cast<uint8_t>(std::clamp((weight * d + 256 * g + 128) >> 8, 0, 255));
}

// Reads two rows and columns around each pixel of src, so dst must have a luma plane of its own;
// writing into the source would feed filtered pixels to the following ones.
void sharpenBand(qrv_nr_Image* dst, const qrv_nr_Image* src, int32_t y0, int32_t y1, int32_t threshold,
                 int32_t weight) {
  const int32_t w = dst->width, h = dst->height;
  if (w <= 0) return;  // no pixels in any row
  auto copyRow = [&](int32_t y) {
    std::memcpy(dst->plane0 + static_cast<ptrdiff_t>(y) * w, src->plane0 + static_cast<ptrdiff_t>(y) * w,
                static_cast<size_t>(w));
  };
  // Two rows at each end of the band are left out. At the frame's edges they are copied below; at
  // an inner edge the other band has to cover them.
  for (int32_t y = std::max(y0 + 2, 2); y < std::min(y1 - 2, h - 2); ++y) {
    const uint8_t* in = src->plane0 + static_cast<ptrdiff_t>(y) * w;
    uint8_t* out = dst->plane0 + static_cast<ptrdiff_t>(y) * w;
    if (w < 2) {  // a single column is all border
      out[0] = in[0];
      continue;
    }
    // Widths 2 and 3 only repeat some of these columns, and the filter loop then stays empty.
    for (const int32_t x : {0, 1, w - 2, w - 1}) out[x] = in[x];
    for (int32_t x = 2; x < w - 2; ++x) out[x] = sharpenPixel(in + x, w, threshold, weight);
  }
  // Only a band that touches the frame's top or bottom copies border rows; the bounds with h cover
  // frames of fewer than two rows.
  if (y0 == 0) {
    for (int32_t y = 0; y < std::min(2, h); ++y) copyRow(y);
  }
  if (y1 == h) {
    for (int32_t y = std::max(h - 2, 0); y < h; ++y) copyRow(y);
  }
}

// A null table means a plain copy. Each output byte depends on its own input byte alone, so to and
// from may be the same rows.
void applyRows(uint8_t* to, const uint8_t* from, ptrdiff_t bytes, const uint8_t* table) {
  if (table) {
    for (ptrdiff_t i = 0; i < bytes; ++i) to[i] = table[from[i]];
  } else if (to != from) {
    std::memmove(to, from, static_cast<size_t>(bytes));
  }
}

// Modes 1 to 4 over the band's luma rows and its chroma rows; `planar` picks the chroma layout.
void tableBand(qrv_nr_Image* dst, qrv_nr_Image* src, const uint8_t* lumaTable, const uint8_t* chromaTable,
               int32_t y0, int32_t y1, int32_t mode, bool planar) {
  const int32_t w = dst->width;
  const ptrdiff_t lumaAt = static_cast<ptrdiff_t>(y0) * w, lumaBytes = static_cast<ptrdiff_t>(y1 - y0) * w;
  switch (mode) {
    case qrv_nr_ToneTables:
      applyRows(dst->plane0 + lumaAt, src->plane0 + lumaAt, lumaBytes, lumaTable);
      break;
    case qrv_nr_ToneTablesInPlace:
      // The result stays in the source plane, which is the one sharpenBand reads.
      applyRows(src->plane0 + lumaAt, src->plane0 + lumaAt, lumaBytes, lumaTable);
      break;
    case qrv_nr_ToneCopy:
      applyRows(dst->plane0 + lumaAt, src->plane0 + lumaAt, lumaBytes, nullptr);
      break;
    default:
      break;
  }
  // A null table makes applyRows copy the chroma, which is how modes 3 and 4 work here.
  const uint8_t* table =
      mode == qrv_nr_ToneTables || mode == qrv_nr_ToneTablesInPlace ? chromaTable : nullptr;
  // Assumes that y0 is even, so that no chroma row is shared by two bands. A height of 7 splits
  // into luma rows 0 to 1 with chroma row 0, and rows 2 to 6 with chroma rows 1 to 3.
  const int32_t c0 = y0 / 2;
  // The last band takes every chroma row, the one an odd height leaves over included.
  const int32_t c1 =
      y1 == dst->height ? static_cast<int32_t>((int64_t{dst->height} + 1) / 2) : c0 + (y1 - y0) / 2;
  if (planar) {
    const ptrdiff_t row = w / 2, at = c0 * row, bytes = (c1 - c0) * row;
    applyRows(dst->plane1 + at, src->plane1 + at, bytes, table);
    applyRows(dst->plane2 + at, src->plane2 + at, bytes, table);
  } else {
    const ptrdiff_t at = static_cast<ptrdiff_t>(c0) * w, bytes = static_cast<ptrdiff_t>(c1 - c0) * w;
    applyRows(dst->plane1 + at, src->plane1 + at, bytes, table);
  }
}

// Takes just the row bounds from rect; the bands always span the full width.
int32_t worker(qrv_nr_Image* dst, qrv_nr_Image* src, const uint8_t* lumaTable, const uint8_t* chromaTable,
               int32_t threshold, int32_t weight, const int32_t* rect, int32_t mode, bool planar) {
  if (mode == qrv_nr_ToneSharpen) {
    sharpenBand(dst, src, rect[1], rect[3], threshold, weight);
  } else {
    tableBand(dst, src, lumaTable, chromaTable, rect[1], rect[3], mode, planar);
  }
  return 0;
}

}  // namespace

void fillLinearTable(uint8_t* table, int32_t pivot, int32_t factor) {
  for (int32_t i = 0; i < 256; ++i) {
    // The product is taken in 64 bits because a large factor could overflow 32. The pivot maps to
    // itself: with pivot 128 and factor 49152 (1.5), 128 stays 128, 200 becomes 236 and 228 is
    // clamped from 278 to 255.
    const int64_t v = pivot + ((16384 + int64_t{i - pivot} * factor) >> 15);
    table[i] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
  }
}

bool fillAutomaticCurve(uint8_t* table, const uint32_t* histogram, uint32_t samples, int32_t gamma,
                        int32_t lowPercent, int32_t highPercent) {
  const auto lowCount = saturateCast<int64_t>(double(int64_t{lowPercent} * samples) / 100.0 + 0.5);
  const auto highCount = saturateCast<int64_t>(double(int64_t{highPercent} * samples) / 100.0 + 0.5);
  int32_t low = 0, high = 255;
  int64_t sum = 0;
  for (int32_t i = 0; i < 256; ++i) {
    sum += histogram[i];
    // Overwritten on each round, so low ends as the last level whose running count is still short;
    // it stays 0 if level 0 already reaches the count.
    if (sum < lowCount) low = i;
    if (sum >= highCount) {
      high = i;
      break;
    }
  }
  const int32_t range = high - low;
  // Tested before the first write to the table, and it also keeps the division by range below away
  // from zero.
  if (range <= 110) return false;
  const double exponent = 100.0 / gamma;
  for (int32_t i = 0; i < 256; ++i) {
    if (i <= low) {
      table[i] = 0;
    } else if (i > high) {
      table[i] = 255;
    } else {
      // With low 20, high 220 and gamma 200 the exponent is 0.5, so level 70 gives 255 *
      // sqrt(0.25) + 0.5 = 128. At i == high the value is 255.5.
      const double v = 255.0 * std::pow(double(i - low) / range, exponent) + 0.5;
      table[i] = static_cast<uint8_t>(std::clamp(saturateCast<int32_t>(v), 0, 255));
    }
  }
  return true;
}

}  // namespace praxon::nr

using namespace praxon::nr;

extern "C" {

praxon::KitStatus qrv_nr_Denoise_enhanceImageHalfBandTask(void* payload) {
  const auto& b = *static_cast<const qrv_nr_Denoise_EnhanceBandArgs*>(payload);
  const int32_t y0 = b.rect[1], y1 = b.rect[3];
  // An even split keeps both luma rows of a chroma row in the same half.
  const int32_t h = ((y1 - y0) >> 1) & ~1;
  int32_t band[4] = {b.rect[0], y0, b.rect[2], y0 + h};
  if (b.half == 1) {
    // For 20 rows, half 0 has rows 0 to 9 and filters 2 to 7; half 1 starts at 6 and filters 8 to
    // 17. The max keeps short frames from starting above row 0.
    band[1] = b.mode == qrv_nr_ToneSharpen ? std::max(y0 + h - 4, 0) : y0 + h;
    band[3] = y1;
  }
  b.worker(b.dst, b.src, b.lumaTable, b.chromaTable, b.threshold, b.weight, band, b.mode);
  return praxon::STATUS_OK;
}

// Chroma lies in plane1 and plane2, each with rows of half the width.
int32_t qrv_nr_Denoise_enhaceImage_Yuv420P(qrv_nr_Image* dst, qrv_nr_Image* src, const uint8_t* lumaTable,
                                           const uint8_t* chromaTable, int32_t threshold, int32_t weight,
                                           const int32_t* rect, int32_t mode) {
  return worker(dst, src, lumaTable, chromaTable, threshold, weight, rect, mode, true);
}

// Chroma is interleaved in plane1 with rows of the full width; plane2 is not used.
int32_t qrv_nr_Denoise_enhaceImage_Yuv420SP(qrv_nr_Image* dst, qrv_nr_Image* src, const uint8_t* lumaTable,
                                            const uint8_t* chromaTable, int32_t threshold, int32_t weight,
                                            const int32_t* rect, int32_t mode) {
  return worker(dst, src, lumaTable, chromaTable, threshold, weight, rect, mode, false);
}

}  // extern "C"
