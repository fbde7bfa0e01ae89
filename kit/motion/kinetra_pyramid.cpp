// The tracker's pyramid once level 0 is filled, and the global shift search on its coarsest level.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/saturate.h"
#include "kit/image/element_check.h"
#include "kit/image/scoped_image.h"
#include "kit/motion/kinetra.h"
#include "kit/motion/kinetra_util.h"
#include "kit/motion/luma_prep.h"
#include "kit/motion/spiral.h"
#include "kit/runtime/kit_math.h"

using namespace praxon;

namespace {

// Applies to the in-place normalisation of level 0; the tone table has a floor of its own for flat
// images.
constexpr int32_t kMinDeviation = 16;

// The tone table: mean to 128, one deviation to about 64 grey levels.
void buildToneTable(qrv_istab4_Kinetra* tr, const qrv_istab4_Image* p) {
  const int32_t w = p->width, h = p->height;
  int32_t mean = 0, meanSq = 0;
  if (w > 0 && h > 0) {
    // Below 32768 pixels the whole-image sums fit in 32 bits: 32767 * 255 * 255 is 2130674175,
    // just under 2^31. Larger images take the row-wise path.
    if (w * h < 32768) {
      int32_t s = 0, s2 = 0;
      for (int32_t y = 0; y < h; ++y)
        for (const uint8_t *q = rowOf<uint8_t>(*p, 0, y), *e = q + w; q < e; ++q) {
          s += *q;
          s2 += *q * *q;
        }
      mean = s / (w * h);
      meanSq = s2 / (w * h);
    } else {
      // Each row is averaged before it is added, which keeps the totals small. Both divisions
      // truncate, so the result can lie slightly below the exact mean.
      int32_t a = 0, a2 = 0;
      for (int32_t y = 0; y < h; ++y) {
        int32_t s = 0, s2 = 0;
        for (const uint8_t *q = rowOf<uint8_t>(*p, 0, y), *e = q + w; q < e; ++q) {
          s += *q;
          s2 += *q * *q;
        }
        a += s / w;
        a2 += s2 / w;
      }
      mean = a / h;
      meanSq = a2 / h;
    }
  }
  // Variance as mean of squares minus square of mean. Both terms are truncated integers, so the
  // difference is held at 0 or above before the root.
  const int32_t d = qrv_istab4_isqrt(std::max(meanSq - mean * mean, 0));
  // Deviations 0 and 1 share the gain 16384, which avoids a division by zero on a flat image. The
  // stored deviation is likewise at least 1.
  const int32_t gain = d < 2 ? 16384 : 32768 / (2 * d);
  tr->lutDeviation = d < 2 ? 1 : d;
  tr->lutMean = mean;
  for (int32_t i = 0; i < 256; ++i) {
    // Worked example: with deviation 32 the gain is 512, and a grey level 32 above the mean gives
    // 32 * 128 * 512 >> 15 = 64, so its entry is 192. Results outside the byte range are pinned to
    // 0 or 255.
    const int32_t v = (-128 * mean * gain + i * 128 * gain) >> 15;
    tr->lut[i] = v >= 128 ? 255 : (v <= -129 ? 0 : v + 128);
  }
}

// Nine or seven Gaussian taps summing to exactly 1.
template <int N>
void gaussianTaps(double (&g)[N], double divisor) {
  constexpr int half = N / 2;
  double sum = 0;
  for (int k = -half; k <= half; ++k) sum += g[k + half] = qrv_istab4_RawDouble_exp(-(k * k) / divisor);
  double rest = 0;
  // The centre tap is set last, from the sum of the others, so it absorbs the rounding left by the
  // divisions.
  for (int k = 0; k < N; ++k) {
    g[k] /= sum;
    if (k != half) rest += g[k];
  }
  g[half] = 1.0 - rest;
}

// The coarsest level as a band-pass INT32 image made from the level below it.
KitStatus bandPassCoarsest(qrv_istab4_Image* coarse, const qrv_istab4_Image* finer) {
  // The level is set up again as INT32 at its own size, because band-pass values can be negative
  // and exceed a byte. Its pixels are then computed afresh from the finer level, not converted.
  PRAXON_TRY(qrv_istab4_Image_init(coarse, coarse->width, coarse->height, nullptr, FORMAT_INT32));
  const int32_t W = finer->width, H = finer->height, w = coarse->width, h = coarse->height;
  // An empty level ends here, before the division by its width.
  if (w < 1 || h < 1) return STATUS_OK;
  // One whole-number ratio, taken from the widths, serves both axes: 80 over 40 gives 2, so coarse
  // pixel 5 is centred on finer pixel 10.
  const int32_t r = W / w;
  double g9[9], g7[7];
  // With exp(-k*k / divisor), the divisors 8 and 4.5 stand for standard deviations of 2 and 1.5
  // pixels.
  gaussianTaps(g9, 8.0);
  gaussianTaps(g7, 4.5);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      double v = 0;
      for (int32_t j = -4; j <= 4; ++j) {
        // Positions beyond the border repeat the edge pixel, so all nine taps count even in a
        // corner.
        const uint8_t* row = rowOf<uint8_t>(*finer, 0, std::clamp(y * r + j, 0, H - 1));
        double s = 0;
        for (int32_t i = -4; i <= 4; ++i) s += g9[i + 4] * row[std::clamp(x * r + i, 0, W - 1)];
        v += g9[j + 4] * s;
      }
      // The factor 81 keeps fractions of a grey level in the integer result: a smoothed value of
      // 100.5 is stored as 8141.
      rowOf<int32_t>(*coarse, 0, y)[x] = saturateCast<int32_t>(81 * v + 0.5);
    }
  // The second pass overwrites the level while neighbouring pixels still need the smoothed values,
  // so it reads them from a copy.
  ScopedImage t(coarse->env);
  PRAXON_TRY(qrv_istab4_Image_copy(t.get(), coarse));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      double num = 0, den = 0;
      for (int32_t j = -3; j <= 3; ++j) {
        // Here taps outside the image are dropped instead of repeated, and dividing by den
        // rescales the remaining weights. A uniform area therefore comes out at about 0 at the
        // border too.
        if (y + j < 0 || y + j >= h) continue;
        const int32_t* row = rowOf<int32_t>(*t.get(), 0, y + j);
        for (int32_t i = -3; i <= 3; ++i) {
          if (x + i < 0 || x + i >= w) continue;
          const double g = g7[j + 3] * g7[i + 3];
          num += g * row[x + i];
          den += g;
        }
      }
      rowOf<int32_t>(*coarse, 0, y)[x] -= saturateCast<int32_t>(num / den);
    }
  return STATUS_OK;
}

// Tests one offset against the best so far, by mean absolute difference over the overlap. The four
// best values are both input and output, so the caller must seed them; a losing offset leaves them
// unchanged and still returns STATUS_OK.
template <class T>
KitStatus prealignCost(const qrv_istab4_Image* ref, const qrv_istab4_Image* cur, int32_t dx, int32_t dy,
                       int32_t* bestDx, int32_t* bestDy, uint32_t* bestSum, uint32_t* bestCount) {
  if (!ref || !cur || !bestDx || !bestDy || !bestSum || !bestCount || !holdsElements<T>(*ref) ||
      !holdsElements<T>(*cur))
    return STATUS_BAD_ARGUMENT;
  // The overlap in 64 bits, so that no offset wraps; what is left of it lies inside both images.
  const int64_t ox0 = std::max<int64_t>(0, -int64_t{dx}),
                ox1 = std::min<int64_t>(ref->width, cur->width - int64_t{dx});
  const int64_t oy0 = std::max<int64_t>(0, -int64_t{dy}),
                oy1 = std::min<int64_t>(ref->height, cur->height - int64_t{dy});
  // Example for one axis: with both images 40 wide and dx = -5, the reference columns run from 5
  // to 40, leaving 35. Disjoint images give 0, not a negative size.
  const int32_t w = static_cast<int32_t>(std::max<int64_t>(ox1 - ox0, 0));
  const int32_t h = static_cast<int32_t>(std::max<int64_t>(oy1 - oy0, 0));
  const uint64_t count = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  // With no overlapping rows the count is 0, and the offset is recorded with a sum of 0 over 0
  // pixels. The spiral search in prealign filters such offsets out before it calls.
  if (h < 1) {
    if (static_cast<uint64_t>(*bestSum) * count == 0) {
      *bestDx = dx;
      *bestDy = dy;
      *bestSum = 0;
      *bestCount = static_cast<uint32_t>(count);
    }
    return STATUS_OK;
  }
  if (w > 0 && (!ref->planes[0].data || !cur->planes[0].data)) return STATUS_BAD_ARGUMENT;
  const int32_t x0 = static_cast<int32_t>(ox0), x1 = x0 + w, y0 = static_cast<int32_t>(oy0), y1 = y0 + h;
  // Products of 64 bits: the comparison of two means must not wrap.
  uint64_t acc = 0;
  for (int32_t y = y0; y < y1; ++y) {
    const T* a = rowOf<T>(*ref, 0, y);
    const T* b = rowOf<T>(*cur, 0, y + dy);
    for (int32_t x = x0; x < x1; ++x) {
      // Widened before subtracting, since two INT32 pixels can differ by more than 32 bits hold.
      const int64_t d = static_cast<int64_t>(a[x]) - b[x + dx];
      acc += static_cast<uint64_t>(d < 0 ? -d : d);
    }
    // Means are compared by cross-multiplying: a best of 300 over 100 pixels beats 250 over 50, as
    // 100 * 250 exceeds 300 * 50. The sum can only grow, so a partial sum that already fails ends
    // the scan. Ties keep the earlier offset.
    if (static_cast<uint64_t>(*bestCount) * acc >= static_cast<uint64_t>(*bestSum) * count) return STATUS_OK;
  }
  *bestDx = dx;
  *bestDy = dy;
  *bestSum = static_cast<uint32_t>(std::min<uint64_t>(acc, UINT32_MAX));
  *bestCount = static_cast<uint32_t>(count);
  return STATUS_OK;
}

}  // namespace

extern "C" {

// Needs level 0 filled and room for the given number of levels. The tone table is measured on
// level 0 but applied to the coarsest level alone, after shrinking. Step statuses are OR-ed, so a
// failure does not stop the later steps.
KitStatus qrv_istab4_Kinetra_prepPyramid(qrv_istab4_Kinetra* tr, qrv_istab4_Image* pyramid, int32_t levels) {
  if (!tr || !pyramid || levels < 1) return STATUS_BAD_ARGUMENT;
  KitStatus st = STATUS_OK;
  if (tr->useLut)
    buildToneTable(tr, &pyramid[0]);
  else if (tr->normalizeLevel0)
    st = qrv_istab4_KinetraUtil_normalizeImage(&pyramid[0], &pyramid[0], nullptr, nullptr, kMinDeviation,
                                               tr->executor);
  // Ascending order matters, as each level is made from the one just before it.
  for (int32_t l = 1; l < levels; ++l)
    st |= qrv_istab4_KinetraUtil_shrink2ForMvecDetect(&pyramid[l], &pyramid[l - 1], tr->executor);
  qrv_istab4_Image* coarse = &pyramid[levels - 1];
  if (tr->useLut)
    for (int32_t y = 0; y < coarse->height; ++y)
      for (uint8_t *p = rowOf<uint8_t>(*coarse, 0, y), *e = p + coarse->width; p < e; ++p)
        *p = static_cast<uint8_t>(tr->lut[*p]);
  // The band-pass image needs a finer level to be made from.
  if (tr->gaussianCoarse && levels >= 2) return st | bandPassCoarsest(coarse, &pyramid[levels - 2]);
  // Not reached after the band-pass, whose level is no longer 8-bit.
  if (tr->prealignMode != 0) st |= qrv_istab4_ImageUint8_calcLocalY(coarse, coarse);
  return st;
}

KitStatus qrv_istab4_Kinetra_prealignCostUint8(const qrv_istab4_Image* ref, const qrv_istab4_Image* cur,
                                               int32_t dx, int32_t dy, int32_t* bestDx, int32_t* bestDy,
                                               uint32_t* bestSum, uint32_t* bestCount) {
  return prealignCost<uint8_t>(ref, cur, dx, dy, bestDx, bestDy, bestSum, bestCount);
}

KitStatus qrv_istab4_Kinetra_prealignCostInt32(const qrv_istab4_Image* ref, const qrv_istab4_Image* cur,
                                               int32_t dx, int32_t dy, int32_t* bestDx, int32_t* bestDy,
                                               uint32_t* bestSum, uint32_t* bestCount) {
  return prealignCost<int32_t>(ref, cur, dx, dy, bestDx, bestDy, bestSum, bestCount);
}

// Refines a starting motion by a search around the place where it sends the image centre. Missing
// images, or a centre that lands outside, return STATUS_OK with the motion and the recorded shift
// untouched.
KitStatus qrv_istab4_Kinetra_prealign(qrv_istab4_Kinetra* tr, qrv_istab4_Mvec8Real* mv,
                                      const qrv_istab4_Image* ref, const qrv_istab4_Image* cur) {
  if (!tr || !mv || !ref || !cur || !ref->planes[0].data || !cur->planes[0].data) return STATUS_OK;
  const int32_t cx = ref->width / 2, cy = ref->height / 2;
  int32_t px, py;
  qrv_istab4_Mvec8Real_trans2D(mv, &px, &py, cx, cy);
  if (px < 0 || px >= ref->width || py < 0 || py >= ref->height) return STATUS_OK;
  // The range is a Q15 fraction of the shorter side: 8192 on a side of 40 gives a radius of 10
  // pixels.
  const int32_t radius =
      static_cast<int32_t>((int64_t{std::min(ref->width, ref->height)} * tr->prealignRange) >> 15);
  const int32_t d0x = px - cx, d0y = py - cy;
  const uint32_t area = static_cast<uint32_t>(ref->width) * static_cast<uint32_t>(ref->height);
  int32_t bx = d0x, by = d0y;
  uint32_t count = area;
  int64_t cost = 0;
  if (ref->format == FORMAT_UINT8 || ref->format == FORMAT_INT32) {
    const bool bytes = ref->format == FORMAT_UINT8;
    // A mean difference worse than any real one, kept within the 32 bits of the sum.
    auto sum =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t{area} * (bytes ? 256u : 65536u), UINT32_MAX));
    // The best offset, sum and count live outside the lambda and carry the running best from one
    // offset to the next.
    forEachSpiral(radius, [&](int32_t dx, int32_t dy) {
      // An offset that leaves no pixel of overlap has no mean difference; it is skipped rather than
      // taken as a perfect match (ranges of one half or more reach such offsets).
      const int64_t ox = int64_t{d0x} + dx, oy = int64_t{d0y} + dy;
      if (std::min<int64_t>(ref->width, cur->width - ox) <= std::max<int64_t>(0, -ox) ||
          std::min<int64_t>(ref->height, cur->height - oy) <= std::max<int64_t>(0, -oy))
        return;
      (bytes ? qrv_istab4_Kinetra_prealignCostUint8 : qrv_istab4_Kinetra_prealignCostInt32)(
          ref, cur, d0x + dx, d0y + dy, &bx, &by, &sum, &count);
    });
    // The mean difference becomes fixed point, with a finer scale for bytes: a mean of 3 grey
    // levels gives 98304. The acceptance limit has to be in the scale of the format in use.
    cost = count ? (static_cast<int64_t>(sum) * (bytes ? 32768 : 256)) / count : 0;
  } else {
    bx = d0x;
    by = d0y;
  }
  // Just the correction found by the search, since the motion already contains the starting
  // offset.
  const double sx = bx - d0x, sy = by - d0y;
  if (cost < tr->prealignCostLimit) {
    if (tr->solverKind == MILSM_KIND_ROTATION) {
      qrv_istab4_KinetraUtil_shift8R(mv, mv, sx, sy, cur->width, cur->height, tr->fovDeg);
    } else {
      // A translation after the motion; the motion may come normalised, with m8 below 1.
      const double m8 = std::fabs(mv->m[8]) >= 1e-16 ? mv->m[8] : 1.0;
      // The result is divided by the third row, so the shift is scaled to match: with m8 at 0.5, a
      // shift of 4 adds 2, and 2 / 0.5 is 4 again at the origin.
      mv->m[2] += sx * m8;
      mv->m[5] += sy * m8;
    }
  } else {
    tr->failureCode |= KINETRA_FAIL_PREALIGN;
  }
  // Recorded even when the cost was too high and the motion was left as it came.
  tr->prealignShift[0] = sx;
  tr->prealignShift[1] = sy;
  return STATUS_OK;
}

}  // extern "C"
