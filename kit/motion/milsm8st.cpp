// Kind 3: the homographies of kind 2, each held towards a prior. The cost of a pair is its algebraic
// cost E/2 times exp(S) with S the sum of the squared, scaled deviations of its images from their
// priors; the restraint's pull thus grows with the remaining cost and vanishes for an exact fit. Solved
// by Newton iterations on each cell's system divided by its exponential factor, which never has to be
// evaluated.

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

// Length of one image's parameter block; image k (k >= 1) starts at kP * (k - 1) in params,
// priors, restraints and the system, so image 3 starts at 16.
constexpr int kP = kHomographyParams;
constexpr int kMaxIterations = 100;
constexpr double kMinPivot = 1e-8;
// Linear entries held on a scale of 1, translations practically free, perspective on 0.001.
constexpr double kDefaultRestraint[kP] = {1, 1, 1e10, 1, 1, 1e10, 0.001, 0.001};

// Per estimated image its estimate and prior, the identity when cleared, and its restraint scales.
using Obj = qrv_istab4_MILsm8St;
// Ties each per-image array to the eight values it takes when cleared. Init, clear, resize and
// copy go through this table, so a further per-image array needs an entry here and a larger count
// in the type. Cleared estimates equal their priors, so a solve starts with no deviation.
constexpr homography_storage::Storage<Obj, 3> kStorage{{{{&Obj::params, kIdentityEstimate},
                                                         {&Obj::priors, kIdentityEstimate},
                                                         {&Obj::restraints, kDefaultRestraint}}}};

// Terms of a solve: the system, a copy of the estimates, the step, and per parameter the derivative d of
// S and s = 2 / sigma^2 + d^2.
struct Work {
  double* h = nullptr;
  double* rhs = nullptr;
  double* saved = nullptr;
  double* step = nullptr;
  double* d = nullptr;
  double* s = nullptr;
};

// Also called when only some of the arrays were obtained, with the others still null.
void releaseWork(qrv_istab4_Env* heap, Work& w) {
  giveBack(heap, w.h);
  giveBack(heap, w.rhs);
  giveBack(heap, w.saved);
  giveBack(heap, w.step);
  giveBack(heap, w.d);
  giveBack(heap, w.s);
}

// View of the dense n x n system, row by row. Only entries with c >= r are filled.
struct System {
  double* h;
  double* rhs;
  int n;
  double& at(int r, int c) { return h[static_cast<ptrdiff_t>(r) * n + c]; }
};

// The restraint terms of one image of a cell, with the cell's gradient g and half cost hE over the
// image's parameters, into its diagonal block (upper triangle) and its right-hand side.
void addRestraint(System& sys, int base, const double* g, const double* d, const double* s, double hE) {
  // With cost C = hE exp(S), the gradient over exp(S) is g + hE d, and the second derivative adds
  // g d' + d g' + hE (d d' + S''). The caller enters g and its own matrix; only the remaining
  // terms are added here.
  for (int m = 0; m < kP; ++m) {
    sys.rhs[base + m] -= hE * d[m];
    // S'' = 2 / sigma^2 is diagonal and already part of s, so it is missing from the loop below.
    // With hE = 2, d = 1, s = 3 and g = 0.5 the diagonal gains 2 * 3 + 2 * 1 * 0.5 = 7 and the
    // right-hand side loses 2.
    sys.at(base + m, base + m) += hE * s[m] + 2 * d[m] * g[m];
    for (int l = m + 1; l < kP; ++l)
      sys.at(base + m, base + l) += g[m] * d[l] + d[m] * g[l] + hE * d[m] * d[l];
  }
}

// A diagonal block is added from its own diagonal on; a block between two images lies wholly above
// the system's diagonal and is added in full.
void addUpper(System& sys, int r0, int c0, const double* b, bool diagonal) {
  for (int i = 0; i < kP; ++i)
    for (int j = diagonal ? i : 0; j < kP; ++j) sys.at(r0 + i, c0 + j) += b[kP * i + j];
}

void buildSystem(qrv_istab4_MILsm8St* obj, System& sys, const double* d, const double* s) {
  const int32_t images = obj->imageNum;
  // Image 0 is the fixed reference and has no parameters, so the unknowns start at image 1. The
  // diagonal cell k - 1 holds the matches of image k with image 0.
  for (int32_t k = 1; k < images; ++k) {
    const int bk = kP * (k - 1);
    const double* p = obj->params + bk;
    const double* cell = cellOf(obj, k - 1, k - 1);
    double a[64], t[8], g[8];
    referenceNormal(cell, a, t);
    for (int r = 0; r < kP; ++r) {
      // Gradient a p - t of the half cost at the current estimate. The system is solved for a
      // step, not for new parameters, hence the negative gradient on the right.
      g[r] = -t[r];
      for (int c = 0; c < kP; ++c) g[r] += a[kP * r + c] * p[c];
      sys.rhs[bk + r] -= g[r];
    }
    addRestraint(sys, bk, g, d + bk, s + bk, halfPairCost(cell, p, nullptr));
    addUpper(sys, bk, bk, a, true);
    for (int32_t l = k + 1; l < images; ++l) {
      const int bl = kP * (l - 1);
      const double* q = obj->params + bl;
      const double* pair = cellOf(obj, k - 1, l - 1);
      const double hE = halfPairCost(pair, p, q);
      // Gathered per cell instead of straight into the system: the restraint terms multiply this
      // cell's own gradient, not the sum over all cells.
      double hPP[64] = {}, hQQ[64] = {}, hPQ[64] = {}, gP[8] = {}, gQ[8] = {};
      addPairGaussNewton(pair, p, q, hPP, hQQ, hPQ, gP, gQ);
      addUpper(sys, bk, bk, hPP, true);
      addUpper(sys, bl, bl, hQQ, true);
      addUpper(sys, bk, bl, hPQ, false);
      for (int r = 0; r < kP; ++r) {
        sys.rhs[bk + r] -= gP[r];
        sys.rhs[bl + r] -= gQ[r];
      }
      addRestraint(sys, bk, gP, d + bk, s + bk, hE);
      addRestraint(sys, bl, gQ, d + bl, s + bl, hE);
      // Mixed derivative between the two images. S has no term joining them, so there is no S''
      // part here.
      for (int m = 0; m < kP; ++m)
        for (int c = 0; c < kP; ++c)
          sys.at(bk + m, bl + c) += gP[m] * d[bl + c] + d[bk + m] * gQ[c] + hE * d[bk + m] * d[bl + c];
    }
  }
}

void iterate(qrv_istab4_MILsm8St* obj, Work& w, int n) {
  System sys{w.h, w.rhs, n};
  for (int it = 0; it < kMaxIterations; ++it) {
    // Kept so that applyStepConverged has the estimates from before the step at hand.
    std::memcpy(w.saved, obj->params, n * sizeof(double));
    std::memset(w.h, 0, static_cast<size_t>(n) * n * sizeof(double));
    std::memset(w.rhs, 0, n * sizeof(double));
    // Deviations change with every step, so d and s are renewed before each build. An estimate of
    // 1.5 with prior 1 and scale 1 gives d = 1 and s = 2 + 1 = 3; at the prior d = 0 and only the
    // curvature 2 / sigma^2 remains.
    for (int i = 0; i < n; ++i) {
      const double sigma2 = obj->restraints[i] * obj->restraints[i];
      w.d[i] = 2 * (obj->params[i] - obj->priors[i]) / sigma2;
      w.s[i] = 2 / sigma2 + w.d[i] * w.d[i];
    }
    buildSystem(obj, sys, w.d, w.s);
    // A failed factorisation ends the solve before the step, so params keep the values of the last
    // completed iteration.
    if (!ldltFactor(w.h, n, kMinPivot)) {
      obj->failureCode = kFactorFailed;
      return;
    }
    ldltSolve(w.h, n, w.rhs, w.step, 0);
    if (applyStepConverged(obj->params, w.step, w.saved, n)) return;
  }
  // Reached after kMaxIterations steps without convergence; params hold the result of the last
  // one.
  obj->failureCode = kNotConverged;
}

}  // namespace

extern "C" {

KitStatus qrv_istab4_construct_MILsm8St(qrv_istab4_MILsm8St* obj, qrv_istab4_Env* heap) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  constructSolver(obj, heap);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8St_memClear(qrv_istab4_MILsm8St* obj) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  kStorage.release(obj);
  return STATUS_OK;
}

// Gives back the arrays only; the object itself belongs to the caller.
KitStatus qrv_istab4_destruct_MILsm8St(qrv_istab4_MILsm8St* obj) { return qrv_istab4_MILsm8St_memClear(obj); }

KitStatus qrv_istab4_MILsm8St_init(qrv_istab4_MILsm8St* obj, int32_t imageNum) {
  return obj ? kStorage.init(obj, imageNum) : STATUS_BAD_ARGUMENT;
}

KitStatus qrv_istab4_MILsm8St_clear(qrv_istab4_MILsm8St* obj) {
  return obj ? kStorage.checkedClear(obj) : STATUS_BAD_ARGUMENT;
}

KitStatus qrv_istab4_MILsm8St_changeImageNum(qrv_istab4_MILsm8St* obj, int32_t imageNum) {
  return obj ? kStorage.resize(obj, imageNum) : STATUS_BAD_ARGUMENT;
}

KitStatus qrv_istab4_MILsm8St_copy(qrv_istab4_MILsm8St* dst, const qrv_istab4_MILsm8St* src) {
  return dst && src ? kStorage.copy(dst, src) : STATUS_BAD_ARGUMENT;
}

// The three add forms differ in number type and accumulator but feed the same moment cells, so
// they can be mixed before a solve.
KitStatus qrv_istab4_MILsm8St_add(qrv_istab4_MILsm8St* obj, int32_t i, int32_t xi, int32_t yi, int32_t j,
                                  int32_t xj, int32_t yj, int32_t w) {
  return addToGrid(obj, i, xi, yi, j, xj, yj, w, addMomentsInt);
}

KitStatus qrv_istab4_MILsm8St_addReal(qrv_istab4_MILsm8St* obj, int32_t i, double xi, double yi, int32_t j,
                                      double xj, double yj, double w) {
  return addToGrid(obj, i, xi, yi, j, xj, yj, w, addMoments);
}

KitStatus qrv_istab4_MILsm8St_addF32(qrv_istab4_MILsm8St* obj, int32_t i, int32_t xi, int32_t yi, int32_t j,
                                     int32_t xj, int32_t yj, int32_t w) {
  return qrv_istab4_MILsm8St_addReal(obj, i, fromQ15(xi), fromQ15(yi), j, fromQ15(xj), fromQ15(yj),
                                     fromQ15(w));
}

KitStatus qrv_istab4_MILsm8St_solve(qrv_istab4_MILsm8St* obj) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  if (!kStorage.ready(obj)) return STATUS_BAD_STATE;
  // Set first because iterate writes the code only when it fails. A failed factorisation or
  // missing convergence still returns STATUS_OK, so callers must read the failure code to know
  // whether the estimate is valid.
  obj->failureCode = kEstimateValid;
  const int n = kP * (obj->imageNum - 1);
  Work w;
  w.h = takeArray<double>(obj->heap, static_cast<size_t>(n) * n);
  w.rhs = takeArray<double>(obj->heap, n);
  w.saved = takeArray<double>(obj->heap, n);
  w.step = takeArray<double>(obj->heap, n);
  w.d = takeArray<double>(obj->heap, n);
  w.s = takeArray<double>(obj->heap, n);
  // Checked once after all six requests, so a single path gives back whatever was obtained.
  if (!w.h || !w.rhs || !w.saved || !w.step || !w.d || !w.s) {
    obj->failureCode = kNoSolveMemory;
    releaseWork(obj->heap, w);
    return STATUS_NO_MEMORY;
  }
  iterate(obj, w, n);
  releaseWork(obj->heap, w);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8St_outputMvecReal(qrv_istab4_MILsm8St* obj, qrv_istab4_Mvec8Real* out, int32_t k) {
  return outputGridMotion(obj, out, k);
}

KitStatus qrv_istab4_MILsm8St_outputMvec(qrv_istab4_MILsm8St* obj, qrv_istab4_Mvec8F32* out, int32_t k) {
  return outputGridMotion(obj, out, k);
}

KitStatus qrv_istab4_MILsm8St_setInitialMvecReal(qrv_istab4_MILsm8St* obj, const qrv_istab4_Mvec8Real* m,
                                                 int32_t k) {
  if (!obj || !m) return STATUS_BAD_ARGUMENT;
  if (k < 1 || k >= obj->imageNum) return STATUS_BAD_ARGUMENT;
  if (!kStorage.ready(obj)) return STATUS_BAD_STATE;
  double* p = obj->params + (k - 1) * kP;
  motionToEstimate(m->m, p);
  // The starting motion becomes the prior as well, so the next solve begins with zero deviation
  // and is held towards this motion.
  std::memcpy(obj->priors + (k - 1) * kP, p, kP * sizeof(double));
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8St_setInitialMvec(qrv_istab4_MILsm8St* obj, const qrv_istab4_Mvec8F32* m,
                                             int32_t k) {
  // Checked here because m is read before the call below, which does the checks of obj and k.
  if (!m) return STATUS_BAD_ARGUMENT;
  const qrv_istab4_Mvec8Real r = motionFromQ15(*m);
  return qrv_istab4_MILsm8St_setInitialMvecReal(obj, &r, k);
}

KitStatus qrv_istab4_MILsm8St_setRestraint(qrv_istab4_MILsm8St* obj, const double sigma[8], int32_t k) {
  if (!obj || !sigma) return STATUS_BAD_ARGUMENT;
  if (k < 1 || k >= obj->imageNum) return STATUS_BAD_ARGUMENT;
  if (!kStorage.ready(obj)) return STATUS_BAD_STATE;
  // Only the square of a scale enters the solve, so its sign has no effect. A smaller scale holds
  // more tightly: a deviation equal to the scale adds 1 to S, twice the scale adds 4.
  std::memcpy(obj->restraints + (k - 1) * kP, sigma, kP * sizeof(double));
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8St_getFailureCode(qrv_istab4_MILsm8St* obj, int32_t* code) {
  return readFailureCode(obj, code);
}

KitStatus qrv_istab4_MILsm8St_clearBlock(qrv_istab4_MILsm8St* obj, int32_t i, int32_t j) {
  return clearGridBlock(obj, i, j);
}

}  // extern "C"
