// Second opinions on the last addImage: the level-0 motion fitted again with another solver kind, and
// how well a motion explains the luma of one level.

#include <algorithm>
#include <limits>

#include "common/saturate.h"
#include "kit/motion/arena_arrays.h"
#include "kit/motion/kinetra.h"
#include "kit/motion/kinetra_util.h"

using namespace praxon;

namespace {

// Returned by calcYDiff when no pixel pair was compared. It lies far above 65025, the largest
// squared difference of two bytes, whereas 0 would read as a perfect match.
constexpr int32_t kNothingCompared = 0x40000000;

struct Point {
  int64_t x, y;  // Q15
};

// Takes whole pixels and returns Q15. Inputs from 65536 upwards saturate instead of wrapping.
Point project(const qrv_istab4_Mvec8Real* mv, int64_t x, int64_t y) {
  int32_t px, py;
  qrv_istab4_Mvec8Real_trans2DF32(mv, &px, &py, saturateCast<int32_t>(x * 32768),
                                  saturateCast<int32_t>(y * 32768));
  return {px, py};
}

// Has no bounds check; callers establish first that the position, and for interpolation its right
// and lower neighbours, exist.
inline int32_t pixel(const qrv_istab4_Image& img, int64_t x, int64_t y) {
  return img.planes[0].data[y * img.planes[0].pitch + x];
}

// Running sums over one cell, enough to remove the mean difference afterwards without a second
// pass over the pixels.
struct Sums {
  int64_t b = 0, c = 0, d = 0, n = 0;
  void add(int32_t base, int32_t cur) {
    b += base;
    c += cur;
    d += int64_t{base - cur} * (base - cur);
    ++n;
  }
};

// A cell whose four corners lie well inside the current level: every pixel, 8-bit weights.
bool fastCell(const Point (&corner)[4], const qrv_istab4_Image& ic) {
  // The limit of width - 2 leaves room for the neighbour at ix + 1. Positions inside the cell are
  // interpolated between its corners, so checking the four corners covers them all.
  const int64_t xMax = (int64_t{ic.width} - 2) * 32768, yMax = (int64_t{ic.height} - 2) * 32768;
  for (const Point& p : corner)
    if (p.x < 0 || p.x >= xMax || p.y < 0 || p.y >= yMax) return false;
  return true;
}

int32_t sample8(const qrv_istab4_Image& ic, int64_t x, int64_t y) {
  // The fraction is cut from 15 to 8 bits, so half a pixel becomes 128. Two weights that each
  // total 256 explain the final shift by 16.
  const int64_t ix = x >> 15, iy = y >> 15, fx = (x & 32767) >> 7, fy = (y & 32767) >> 7;
  return static_cast<int32_t>(((256 - fy) * (pixel(ic, ix, iy) * (256 - fx) + pixel(ic, ix + 1, iy) * fx) +
                               fy * (pixel(ic, ix, iy + 1) * (256 - fx) + pixel(ic, ix + 1, iy + 1) * fx)) >>
                              16);
}

int32_t sample15(const qrv_istab4_Image& ic, int64_t x, int64_t y) {
  const int64_t ix = x >> 15, iy = y >> 15, fx = x & 32767, fy = y & 32767;
  const int64_t top = (pixel(ic, ix, iy) * (32768 - fx) + pixel(ic, ix + 1, iy) * fx) >> 15;
  const int64_t bottom = (pixel(ic, ix, iy + 1) * (32768 - fx) + pixel(ic, ix + 1, iy + 1) * fx) >> 15;
  return static_cast<int32_t>(((32768 - fy) * top + fy * bottom) >> 15);
}

}  // namespace

extern "C" {

// Solves again from the inliers of level 0, starting from the tracker's current motion. In the
// tracker it changes nothing but the failure code, and out is written only if the solver reports
// code 0.
KitStatus qrv_istab4_Kinetra_recalcMvec(qrv_istab4_Kinetra* tr, qrv_istab4_Mvec8Real* out,
                                        int32_t solverKind) {
  if (!tr || !out) return STATUS_BAD_ARGUMENT;
  if (tr->state != KINETRA_BASE_SET || tr->levelNum < 1) return STATUS_BAD_STATE;
  qrv_istab4_MILsm tmp;
  // The temporary solver must be destructed on every path, so the statuses are gathered with OR
  // and no early return stands between here and the destructor.
  qrv_istab4_construct_MILsm(&tmp, tr->heap);
  KitStatus st =
      qrv_istab4_MILsm_init(&tmp, solverKind, 2) |
      qrv_istab4_MILsm_setCameraParam(&tmp, tr->curPyramid[0].width, tr->curPyramid[0].height, tr->fovDeg);
  const qrv_istab4_KinetraFPList* list = &tr->pointLists[0];
  for (int32_t i = list->count - 1; i >= 0; --i) {
    if (list->mx[i] < 0 || !list->inlier[i]) continue;
    // Scores are limited to -127..127 and scaled by 256, so 200 gives 32512 and -300 gives -32512.
    const int32_t w = list->score[i] > 127 ? 32512 : std::max(list->score[i], -127) * 256;
    st |= qrv_istab4_MILsm_addF32(&tmp, 0, list->x[i] * 32768, list->y[i] * 32768, 1, list->mx[i],
                                  list->my[i], w);
  }
  qrv_istab4_Mvec8Real m;
  // Starts as a failure, so a code that is not filled in does not pass for success.
  int32_t code = -1;
  st |= qrv_istab4_MILsm_setInitialMvecReal(&tmp, &tr->mvec, 1) | qrv_istab4_MILsm_solve(&tmp) |
        qrv_istab4_MILsm_outputMvecReal(&tmp, &m, 1) | qrv_istab4_MILsm_getFailureCode(&tmp, &code);
  qrv_istab4_destruct_MILsm(&tmp);
  if (code != 0) {
    tr->failureCode |= KINETRA_FAIL_SOLVER;
    return st;
  }
  // The fit is in the coordinates of the cropped and shrunk level 0; this carries it back to the
  // full image.
  return st |
         qrv_istab4_KinetraUtil_similarTransform(out, &m, &tr->roi, static_cast<double>(tr->shrinkRatio), 0);
}

// Splits the level into square cells, projects only their corners and interpolates the positions
// between them. The result is the mean squared luma difference after each cell's brightness offset
// is removed.
KitStatus qrv_istab4_Kinetra_calcYDiff(const qrv_istab4_Kinetra* tr, int32_t* out,
                                       const qrv_istab4_Mvec8Real* mv, int32_t level, int32_t step,
                                       int32_t shift) {
  if (!tr || !out || !mv) return STATUS_BAD_ARGUMENT;
  if (tr->state != KINETRA_BASE_SET || level < 0 || level >= tr->levelNum) return STATUS_BAD_STATE;
  // The step must be the power of two named by shift, because the interpolation divides by
  // shifting.
  if (shift < 0 || shift > 15 || step != (1 << shift)) return STATUS_BAD_ARGUMENT;
  const qrv_istab4_Image& ib = tr->basePyramid[level];
  const qrv_istab4_Image& ic = tr->curPyramid[level];
  if (!ib.planes[0].data || !ic.planes[0].data || ib.format != FORMAT_UINT8 || ic.format != FORMAT_UINT8)
    return STATUS_BAD_STATE;
  const int32_t cols = ib.width >> shift, rows = ib.height >> shift;
  // Holds the projected upper corners of the current row of cells, so that each grid line is
  // projected once.
  Point* edge = takeArray<Point>(tr->heap, static_cast<size_t>(cols) + 2);
  if (!edge) return STATUS_NO_MEMORY;
  // Positions and sums in 64 bits: a wide level overflows 32-bit products.
  for (int32_t i = 0; i <= cols; ++i) edge[i] = project(mv, int64_t{i} * step, 0);
  int64_t total = 0, count = 0;
  for (int32_t j = 1; j <= rows; ++j) {
    const int32_t y0 = (j - 1) * step, y1 = j * step;
    Point left = project(mv, 0, y1);
    for (int32_t i = 1; i <= cols; ++i) {
      const int32_t x0 = (i - 1) * step, x1 = i * step;
      const Point right = project(mv, x1, y1);
      const Point corner[4] = {edge[i - 1], edge[i], left, right};  // TL, TR, BL, BR
      // Cells touching the right border leave out the last column: with width 64 and step 16, the
      // last cell starts at 48 and has 15 columns. Rows are treated alike.
      const int32_t cw = x1 >= ib.width - 1 ? ib.width - 1 - x0 : step;
      const int32_t ch = y1 >= ib.height - 1 ? ib.height - 1 - y0 : step;
      const bool fast = fastCell(corner, ic);
      Sums s;
      for (int32_t v = 0; v < ch && (fast || y0 + v < ib.height); ++v) {
        // Left and right ends of pixel row v, interpolated down the cell's sides; the inner loop
        // then interpolates between them.
        const int64_t ex = ((step - v) * corner[0].x + v * corner[2].x) >> shift;
        const int64_t ey = ((step - v) * corner[0].y + v * corner[2].y) >> shift;
        const int64_t fx = ((step - v) * corner[1].x + v * corner[3].x) >> shift;
        const int64_t fy = ((step - v) * corner[1].y + v * corner[3].y) >> shift;
        for (int32_t u = 0; u < cw && (fast || x0 + u < ib.width); ++u) {
          const int64_t x = (ex * step + u * (fx - ex)) >> shift, y = (ey * step + u * (fy - ey)) >> shift;
          const int32_t b = pixel(ib, x0 + u, y0 + v);
          if (fast) {
            s.add(b, sample8(ic, x, y));
          } else if (x >= 0 && (x >> 15) < ic.width - 1 && y >= 0 && (y >> 15) < ic.height - 1) {
            s.add(b, sample15(ic, x, y));
          }
        }
      }
      // Each cell's mean difference (a local brightness offset) is removed.
      if (fast) {
        if (ch > 0) total += s.d - (((s.b - s.c) * (s.b - s.c)) >> (2 * shift));
        count += int64_t{step} * step;
      } else if (s.n > 0) {
        // Example: base 10 and 12 against current 15 and 17 give d = 50 and b - c = -10, so 50 -
        // 100 / 2 = 0, and a pure brightness change costs nothing.
        count += s.n;
        total += s.d - (s.b - s.c) * (s.b - s.c) / s.n;
      }
      // The lower left corner becomes an upper corner for the next row. Slot i - 1 is free by now,
      // while slot i is still needed by the next cell.
      edge[i - 1] = left;
      left = right;
    }
    edge[cols] = left;
  }
  giveBack(tr->heap, edge);
  *out = count > 0
             ? static_cast<int32_t>(std::clamp<int64_t>(total / count, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()))
             : kNothingCompared;
  return STATUS_OK;
}

}  // extern "C"
