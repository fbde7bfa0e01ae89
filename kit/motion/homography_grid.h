#pragma once
// The cell grid of the homography solvers: (N-1) x (N-1) moment blocks, one per image pair, of which
// the diagonal holds the pairs with image 0 and the upper triangle the pairs of two estimated images.
// The first point of a cell always belongs to an image with an estimate.

#include <cstddef>
#include <cstring>

#include "kit/motion/homography_moments.h"
#include "kit/motion/mvec.h"
#include "kit/motion/solver_entries.h"

namespace praxon {

template <class Obj>
double* cellOf(Obj* obj, int32_t r, int32_t c) {
  return obj->blocks + (static_cast<ptrdiff_t>(r) * (obj->imageNum - 1) + c) * kMoments;
}

// The block of a pair and whether the two points change roles in it.
template <class Obj>
double* pairCell(Obj* obj, int32_t i, int32_t j, bool* swapPoints) {
  if (i > j) {
    const int32_t t = i;
    i = j;
    j = t;
    *swapPoints = !*swapPoints;
  }
  if (i == 0) {
    *swapPoints = !*swapPoints;  // p1 is the point of image j
    return cellOf(obj, j - 1, j - 1);
  }
  return cellOf(obj, i - 1, j - 1);
}

template <class Obj, class T, class Add>
KitStatus addToGrid(Obj* obj, int32_t i, T xi, T yi, int32_t j, T xj, T yj, T w, Add add) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  if (!obj->blocks) return STATUS_BAD_STATE;
  if (!validPair(obj->imageNum, i, j)) return STATUS_BAD_ARGUMENT;
  bool swap = false;
  double* cell = pairCell(obj, i, j, &swap);
  if (swap)
    add(cell, xj, yj, xi, yi, w);
  else
    add(cell, xi, yi, xj, yj, w);
  return STATUS_OK;
}

template <class Obj>
KitStatus clearGridBlock(Obj* obj, int32_t i, int32_t j) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  if (!obj->blocks) return STATUS_BAD_STATE;
  if (!validPair(obj->imageNum, i, j)) return STATUS_BAD_ARGUMENT;
  bool swap = false;
  std::memset(pairCell(obj, i, j, &swap), 0, kMoments * sizeof(double));
  return STATUS_OK;
}

template <class Obj, class Out>
KitStatus outputGridMotion(Obj* obj, Out* out, int32_t k) {
  if (!obj || !out) return STATUS_BAD_ARGUMENT;
  if (k <= 0 || k >= obj->imageNum || !obj->params) {
    // Image 0, and any image without an estimate, stands for the identity.
    estimateToMotion(kIdentityEstimate, out);
    return k == 0 ? STATUS_OK : (obj->params ? STATUS_BAD_ARGUMENT : STATUS_BAD_STATE);
  }
  estimateToMotion(obj->params + (k - 1) * kHomographyParams, out);
  return STATUS_OK;
}

// Copies the cells (r, c), r, c < m - 1, and the estimates of images 1 .. m - 1 from an old grid of
// oldN images into a new one of newN, m = min(oldN, newN).
void carryGrid(const double* oldBlocks, int32_t oldN, double* newBlocks, int32_t newN);

}  // namespace praxon
