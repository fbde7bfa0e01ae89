// Kind 2: a general homography per image from the algebraic residual of its matches. Two images are a
// linear problem, solved in one step; more images are solved by Gauss-Newton iterations over all
// estimates at once.

#include <cmath>
#include <cstring>

#include "kit/motion/arena_arrays.h"
#include "kit/motion/homography_grid.h"
#include "kit/motion/homography_storage.h"
#include "kit/motion/linear_solve.h"
#include "kit/motion/milsm_kinds.h"
#include "kit/motion/solver_entries.h"

using namespace praxon;

namespace {

// This bounds the solve for three or more images. Matches collect in a grid of cells; each round
// turns the cells into a normal system at the current estimates, factors it and applies the step.
// Two images skip the loop. Unlike the matches, which stay as given, the estimates in params are
// both the start and the result of a solve.
constexpr int kMaxIterations = 100;
// Passed to choleskyFactor as its pivot threshold. A system it rejects ends the solve with
// kFactorFailed.
constexpr double kMinPivot = 1e-8;

// One row per estimated image: its estimate, the identity when cleared.
constexpr homography_storage::Storage<qrv_istab4_MILsm8, 1> kStorage{
    {{{&qrv_istab4_MILsm8::params, kIdentityEstimate}}}};

// Work arrays of one solve.
struct Work {
  double* h = nullptr;
  double* rhs = nullptr;
  double* saved = nullptr;
  double* step = nullptr;
};

void releaseWork(qrv_istab4_Env* heap, Work& w) {
  giveBack(heap, w.h);
  giveBack(heap, w.rhs);
  giveBack(heap, w.saved);
  giveBack(heap, w.step);
}

// Adds an 8 x 8 block at the rows of image r and the columns of image c (1-based images).
void addBlock(double* h, int n, int r, int c, const double* b) {
  // With three images n is 16, and entry (2, 3) of the block for images 1 and 2 is added at 2 * 16
  // + 8 + 3 = 43, taken from b[19].
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      h[static_cast<ptrdiff_t>(8 * (r - 1) + i) * n + 8 * (c - 1) + j] += b[8 * i + j];
}

// One Gauss-Newton system of all images at the current estimates.
void buildSystem(qrv_istab4_MILsm8* obj, double* h, double* rhs, int n) {
  // Both h and rhs must be zero on entry, since every contribution is added. Image 0 has no
  // unknowns, so image k owns the eight rows from 8 * (k - 1).
  const int32_t images = obj->imageNum;
  for (int32_t k = 1; k < images; ++k) {
    const double* p = obj->params + (k - 1) * kHomographyParams;
    double a[64], t[8];
    // The diagonal cell, which no pair of estimated images uses, holds the matches of image k with
    // image 0.
    referenceNormal(cellOf(obj, k - 1, k - 1), a, t);
    addBlock(h, n, k, k, a);
    // The matches with image 0 are linear in p, so their gradient is a p - t, and rhs takes it
    // negated. In one dimension with a = 4, t = 8 and p = 1, g is -4 and rhs gains 4; the step 4 /
    // 4 = 1 leads to p = 2, which is t / a.
    for (int r = 0; r < 8; ++r) {
      double g = -t[r];
      for (int c = 0; c < 8; ++c) g += a[8 * r + c] * p[c];
      rhs[8 * (k - 1) + r] -= g;
    }
    // Starting at k + 1 visits each pair once and keeps its mixed block above the diagonal. The
    // same visit must therefore serve both images, in their diagonal blocks and in their right
    // sides.
    for (int32_t l = k + 1; l < images; ++l) {
      const double* q = obj->params + (l - 1) * kHomographyParams;
      double hPP[64] = {}, hQQ[64] = {}, hPQ[64] = {}, gP[8] = {}, gQ[8] = {};
      addPairGaussNewton(cellOf(obj, k - 1, l - 1), p, q, hPP, hQQ, hPQ, gP, gQ);
      addBlock(h, n, k, k, hPP);
      addBlock(h, n, l, l, hQQ);
      addBlock(h, n, k, l, hPQ);
      for (int r = 0; r < 8; ++r) {
        rhs[8 * (k - 1) + r] -= gP[r];
        rhs[8 * (l - 1) + r] -= gQ[r];
      }
    }
  }
}

// The only unknown image has matches with image 0 alone, so one solution of the linear system is
// final. It is written over params without reading them, so an initial motion has no influence
// with two images.
void solveTwoImages(qrv_istab4_MILsm8* obj, Work& w) {
  double t[8];
  referenceNormal(cellOf(obj, 0, 0), w.h, t);
  std::memcpy(w.rhs, t, sizeof(t));
  if (!choleskyFactor(w.h, 8, kMinPivot)) {
    obj->failureCode = kFactorFailed;
    return;
  }
  if (!choleskySolve(w.h, 8, w.rhs, w.step, obj->params)) obj->failureCode = kSolveFailed;
}

// Starts from whatever params hold: the identity after a clear, an initial motion, or the result
// of the previous solve. A failed round returns before its step is applied, so the estimates of
// the round before remain.
void iterate(qrv_istab4_MILsm8* obj, Work& w, int n) {
  for (int it = 0; it < kMaxIterations; ++it) {
    std::memcpy(w.saved, obj->params, n * sizeof(double));
    // The system depends on the current estimates, and factoring works in place, so it is built
    // anew from zero in every round.
    std::memset(w.h, 0, static_cast<size_t>(n) * n * sizeof(double));
    std::memset(w.rhs, 0, n * sizeof(double));
    buildSystem(obj, w.h, w.rhs, n);
    if (!choleskyFactor(w.h, n, kMinPivot)) {
      obj->failureCode = kFactorFailed;
      return;
    }
    // The step arrives in w.step; params are changed only by applyStepConverged below.
    if (!choleskySolve(w.h, n, w.rhs, w.rhs, w.step)) {
      obj->failureCode = kSolveFailed;
      return;
    }
    if (applyStepConverged(obj->params, w.step, w.saved, n)) return;
  }
  obj->failureCode = kNotConverged;
}

}  // namespace

extern "C" {

KitStatus qrv_istab4_construct_MILsm8(qrv_istab4_MILsm8* obj, qrv_istab4_Env* heap) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  constructSolver(obj, heap);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8_memClear(qrv_istab4_MILsm8* obj) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  kStorage.release(obj);
  return STATUS_OK;
}

KitStatus qrv_istab4_destruct_MILsm8(qrv_istab4_MILsm8* obj) { return qrv_istab4_MILsm8_memClear(obj); }

KitStatus qrv_istab4_MILsm8_init(qrv_istab4_MILsm8* obj, int32_t imageNum) {
  return obj ? kStorage.init(obj, imageNum) : STATUS_BAD_ARGUMENT;
}

KitStatus qrv_istab4_MILsm8_clear(qrv_istab4_MILsm8* obj) {
  return obj ? kStorage.checkedClear(obj) : STATUS_BAD_ARGUMENT;
}

KitStatus qrv_istab4_MILsm8_changeImageNum(qrv_istab4_MILsm8* obj, int32_t imageNum) {
  return obj ? kStorage.resize(obj, imageNum) : STATUS_BAD_ARGUMENT;
}

KitStatus qrv_istab4_MILsm8_copy(qrv_istab4_MILsm8* dst, const qrv_istab4_MILsm8* src) {
  return dst && src ? kStorage.copy(dst, src) : STATUS_BAD_ARGUMENT;
}

KitStatus qrv_istab4_MILsm8_add(qrv_istab4_MILsm8* obj, int32_t i, int32_t xi, int32_t yi, int32_t j,
                                int32_t xj, int32_t yj, int32_t w) {
  return addToGrid(obj, i, xi, yi, j, xj, yj, w, addMomentsInt);
}

KitStatus qrv_istab4_MILsm8_addReal(qrv_istab4_MILsm8* obj, int32_t i, double xi, double yi, int32_t j,
                                    double xj, double yj, double w) {
  return addToGrid(obj, i, xi, yi, j, xj, yj, w, addMoments);
}

KitStatus qrv_istab4_MILsm8_addF32(qrv_istab4_MILsm8* obj, int32_t i, int32_t xi, int32_t yi, int32_t j,
                                   int32_t xj, int32_t yj, int32_t w) {
  // The weight is scaled along with the coordinates, so a raw 32768 means weight 1.
  return qrv_istab4_MILsm8_addReal(obj, i, fromQ15(xi), fromQ15(yi), j, fromQ15(xj), fromQ15(yj), fromQ15(w));
}

// STATUS_OK means only that the solve ran; whether the estimates can be used is told by
// failureCode.
KitStatus qrv_istab4_MILsm8_solve(qrv_istab4_MILsm8* obj) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  if (!kStorage.ready(obj)) return STATUS_BAD_STATE;
  obj->failureCode = kEstimateValid;
  // Eight unknowns for each image but the first: three images give n = 16 and a matrix of 256
  // doubles.
  const int n = kHomographyParams * (obj->imageNum - 1);
  Work w;
  w.h = takeArray<double>(obj->heap, static_cast<size_t>(n) * n);
  w.rhs = takeArray<double>(obj->heap, n);
  w.saved = takeArray<double>(obj->heap, n);
  w.step = takeArray<double>(obj->heap, n);
  // The arrays are checked together, and releaseWork then also covers those that were obtained.
  // The estimates have not been touched at this point.
  if (!w.h || !w.rhs || !w.saved || !w.step) {
    obj->failureCode = kNoSolveMemory;
    releaseWork(obj->heap, w);
    return STATUS_NO_MEMORY;
  }
  if (obj->imageNum == 2)
    solveTwoImages(obj, w);
  else
    iterate(obj, w, n);
  releaseWork(obj->heap, w);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8_outputMvecReal(qrv_istab4_MILsm8* obj, qrv_istab4_Mvec8Real* out, int32_t k) {
  return outputGridMotion(obj, out, k);
}

KitStatus qrv_istab4_MILsm8_outputMvec(qrv_istab4_MILsm8* obj, qrv_istab4_Mvec8F32* out, int32_t k) {
  return outputGridMotion(obj, out, k);
}

// Image 0 is refused because it has no estimate; image k uses row k - 1. The values take effect as
// the starting point of a solve with three or more images, and a later clear replaces them with
// the identity.
KitStatus qrv_istab4_MILsm8_setInitialMvecReal(qrv_istab4_MILsm8* obj, const qrv_istab4_Mvec8Real* m,
                                               int32_t k) {
  if (!obj || !m) return STATUS_BAD_ARGUMENT;
  if (k < 1 || k >= obj->imageNum) return STATUS_BAD_ARGUMENT;
  if (!obj->params) return STATUS_BAD_STATE;
  motionToEstimate(m->m, obj->params + (k - 1) * kHomographyParams);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8_setInitialMvec(qrv_istab4_MILsm8* obj, const qrv_istab4_Mvec8F32* m, int32_t k) {
  // The motion is dereferenced by the conversion, so it is checked here; the solver and k are
  // checked in the call that follows.
  if (!m) return STATUS_BAD_ARGUMENT;
  const qrv_istab4_Mvec8Real r = motionFromQ15(*m);
  return qrv_istab4_MILsm8_setInitialMvecReal(obj, &r, k);
}

KitStatus qrv_istab4_MILsm8_getFailureCode(qrv_istab4_MILsm8* obj, int32_t* code) {
  return readFailureCode(obj, code);
}

KitStatus qrv_istab4_MILsm8_clearBlock(qrv_istab4_MILsm8* obj, int32_t i, int32_t j) {
  return clearGridBlock(obj, i, j);
}

}  // extern "C"
