// Absolute differences of two images; for two 4:2:0 semiplanar frames into "UINT8", the largest of the
// red, green and blue differences that their Y, U and V differences make under BT.601 (Q15), limited
// to 255: a map of how far two frames of a burst differ in colour.

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "kit/image/bt601.h"
#include "kit/imageproc/element_map.h"

namespace praxon {
namespace {

struct AbsDiff {
  template <class S, class D>
  D operator()(S a, S b, D) const {
    if constexpr (std::is_same_v<S, float>) {
      // Clearing the sign bit gives the magnitude and turns -0 into +0.
      return std::bit_cast<float>(std::bit_cast<uint32_t>(a - b) & 0x7FFFFFFFu);
    } else if constexpr (std::is_same_v<S, int32_t>) {
      // Distances past INT32_MAX fold back: INT32_MAX and -2 are 2147483649 apart and give
      // 0x80000001, which is negated to 2147483647.
      const uint32_t d = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);  // wraps; INT_MIN stays
      return static_cast<D>(static_cast<int32_t>(d) < 0 ? 0u - d : d);
    } else {
      return static_cast<D>(a > b ? a - b : b - a);
    }
  }
};

// Fixes D and S in the type, so that the call needs no template arguments; the value of d has no
// effect on the result.
template <class D, class S>
struct AbsDiffOf : AbsDiff {
  D operator()(S a, S b, D d) const { return AbsDiff::operator()<S, D>(a, b, d); }
};

// y0 must be even: each step takes two rows that share chroma row y / 2, and an odd start would
// join rows of different chroma.
struct ColourJob {
  const qrv_istab4_Image* dst;
  const qrv_istab4_Image* a;
  const qrv_istab4_Image* b;
  bool vFirst;
  int32_t y0, y1;
};

KitStatus colourDifferenceTask(ColourJob& job) {
  const qrv_istab4_Image &d = *job.dst, &a = *job.a, &b = *job.b;
  const int32_t w = d.width, h = d.height;
  const int u = job.vFirst ? 1 : 0, v = 1 - u;
  if (w <= 0) return STATUS_OK;
  // Row pairs counted in 64 bits: a step of two from INT32_MAX - 1 would wrap.
  for (int64_t y64 = job.y0; y64 < job.y1; y64 += 2) {
    const auto y = static_cast<int32_t>(y64);
    // The last row of an odd height is paired with itself and written twice with the same values.
    // The limit is h, not y1, so a band with y1 = 3 in a taller image still writes row 3.
    const int32_t y2 = y64 + 1 < h ? y + 1 : y;
    const uint8_t* ca = rowOf<const uint8_t>(a, 1, y / 2);
    const uint8_t* cb = rowOf<const uint8_t>(b, 1, y / 2);
    const int32_t rows[2] = {y, y2};
    auto pixel = [&](int32_t x, int32_t row, int32_t tr, int32_t tg, int32_t tb) {
      // The conversion is linear, so the differences can go through it directly, and constant
      // offsets of Y, U and V cancel.
      const int32_t dy = rowOf<const uint8_t>(a, 0, row)[x] - rowOf<const uint8_t>(b, 0, row)[x];
      const int32_t m = std::max({std::abs(dy + tr), std::abs(dy + tg), std::abs(dy + tb)});
      rowOf<uint8_t>(d, 0, row)[x] = static_cast<uint8_t>(std::min(255, m));
    };
    auto block = [&](int32_t x, int32_t columns) {
      // x serves both as pixel column and as byte offset, because one pair of chroma bytes covers
      // two columns.
      const int32_t du = ca[x + u] - cb[x + u], dv = ca[x + v] - cb[x + v];
      // Adding 16384, half of 2^15, before the shift rounds to the nearest whole number, with
      // halves going up. For du = dv = 0 all three terms are 0 and the pixel becomes the absolute
      // value of dy.
      const int32_t tr = (bt601::kRFromV * dv + 16384) >> 15;
      const int32_t tg = (16384 - bt601::kGFromU * du - bt601::kGFromV * dv) >> 15;
      const int32_t tb = (bt601::kBFromU * du + 16384) >> 15;
      for (int32_t row : rows)
        for (int32_t c = 0; c < columns; ++c) pixel(x + c, row, tr, tg, tb);
    };
    for (int32_t x = 0; x + 1 < w; x += 2) block(x, 2);
    // An odd last column repeats its left neighbour; a frame one pixel wide has only its own pair.
    if (w == 1) {
      block(0, 1);
    } else if (w & 1) {
      // Must follow the loop, since it copies results and not sources: at w = 5 columns 0 to 3 are
      // computed and column 4 takes column 3.
      for (int32_t row : rows) rowOf<uint8_t>(d, 0, row)[w - 1] = rowOf<uint8_t>(d, 0, row)[w - 2];
    }
  }
  return STATUS_OK;
}

template <class D, class S>
KitStatus plain(qrv_istab4_Image& dst, const qrv_istab4_Image& a, const qrv_istab4_Image& b) {
  return mapPlanes<D, S, S>(nullptr, BandPlan::single(dst.height), planeAt(dst), planeAt(a), planeAt(b),
                            dst.width, AbsDiffOf<D, S>{});
}

KitStatus colourBand(void* payload, bool vFirst) {
  const auto* j = static_cast<const qrv_istab4_ImageProcColourJob*>(payload);
  if (!j || !usable(j->dst) || !usable(j->src1) || !usable(j->src2)) return STATUS_BAD_ARGUMENT;
  if (!covers(*j->src1, *j->dst, 1) || !covers(*j->src2, *j->dst, 1) || !holdsChromaPairs(*j->src1) ||
      !holdsChromaPairs(*j->src2))
    return STATUS_BAD_ARGUMENT;
  // An odd y0 is rounded down to keep the row pair whole: a band from row 5 starts at row 4.
  ColourJob job{j->dst, j->src1, j->src2, vFirst, std::max(j->y0, 0) & ~1, std::min(j->y1, j->dst->height)};
  return job.y0 < job.y1 && j->dst->width > 0 ? colourDifferenceTask(job) : STATUS_OK;
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {
KitStatus qrv_istab4_ImageProc_abssubWorkerYuv420(void* job) { return colourBand(job, false); }
KitStatus qrv_istab4_ImageProc_abssubWorkerYvu420(void* job) { return colourBand(job, true); }
}  // extern "C"

extern "C" KitStatus qrv_istab4_ImageProc_abssub(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                 qrv_istab4_Image* src1, qrv_istab4_Image* src2) {
  if (!validArguments(ctx, dst, src1, src2)) return STATUS_BAD_ARGUMENT;
  const int32_t bytes = elementBytes(src1->format);
  if (!covers(*src1, *dst, bytes) || !covers(*src2, *dst, bytes)) return STATUS_BAD_ARGUMENT;
  switch (keyOf(*dst, *src1)) {
    case key(FORMAT_UINT8, FORMAT_UINT8):
    // Equal semiplanar formats are compared as bytes over dst.width by dst.height; no chroma
    // difference is written.
    case key(FORMAT_YUV420_SEMIPLANAR, FORMAT_YUV420_SEMIPLANAR):
    case key(FORMAT_YVU420_SEMIPLANAR, FORMAT_YVU420_SEMIPLANAR):
      return plain<uint8_t, uint8_t>(*dst, *src1, *src2);
    case key(FORMAT_INT32, FORMAT_UINT8):
      return plain<int32_t, uint8_t>(*dst, *src1, *src2);
    case key(FORMAT_INT32, FORMAT_INT32):
      return plain<int32_t, int32_t>(*dst, *src1, *src2);
    case key(FORMAT_UINT16, FORMAT_UINT16):
      return plain<uint16_t, uint16_t>(*dst, *src1, *src2);
    case key(FORMAT_FLOAT, FORMAT_FLOAT):
      return plain<float, float>(*dst, *src1, *src2);
    case key(FORMAT_UINT8, FORMAT_YUV420_SEMIPLANAR):
    case key(FORMAT_UINT8, FORMAT_YVU420_SEMIPLANAR): {
      // Chroma is demanded only when there are pixels to write; an empty destination passes this
      // test and returns STATUS_OK below.
      if (dst->height > 0 && dst->width > 0 && (!holdsChromaPairs(*src1) || !holdsChromaPairs(*src2)))
        return STATUS_BAD_ARGUMENT;
      // The order of U and V is taken from src1 and applied to src2 as well.
      const ColourJob job{dst, src1, src2, src1->format == FORMAT_YVU420_SEMIPLANAR, 0, 0};
      if (dst->width <= 0 || dst->height <= 0) return STATUS_OK;
      // Bands have to start on even rows, as colourDifferenceTask works in row pairs.
      return runRowBands<colourDifferenceTask>(ctx->executor, BandPlan::fixedOf4(dst->height), job);
    }
    default:
      return STATUS_BAD_ARGUMENT;
  }
}
