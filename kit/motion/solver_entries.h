#pragma once
// What the six solver kinds do alike at their entry points: the failure codes, construction, the check
// and order of a match, the products of the integer form and the Q15 scale of the F32 forms.

#include <cstdint>
#include <utility>

#include "common/saturate.h"
#include "common/status.h"
#include "kit/motion/mvec.h"
#include "kit/runtime/env.h"

namespace praxon {

// What getFailureCode reports.
enum SolverFailure : int32_t {
  kEstimateValid = 0,
  kFactorFailed = 1,   // the system has a vanishing pivot: too few or degenerate matches
  kSolveFailed = 2,    // the factored system gave no step
  kNotConverged = 3,   // the iterations did not settle
  kNeverSolved = 4,    // constructed and not solved since
  kNoSolveMemory = 5,  // the arena could not supply the work arrays of a solve; no estimate was made
};

// The scale of the F32 forms' coordinates, weights and motions: 1.0 is 32768.
inline constexpr double kQ15One = 32768.0;
inline double fromQ15(int32_t v) { return v / kQ15One; }

// w x y of a match, for the sums of the integer form, whose 32-bit products wrap as they always have
// (callers keep their values in range), and of the real form.
struct WrappingProduct {
  double operator()(int32_t a, int32_t b, int32_t c) const {
    return static_cast<double>(wrappingMul(wrappingMul(a, b), c));
  }
};
struct RealProduct {
  double operator()(double a, double b, double c) const { return a * b * c; }
};

// The camera of the two rotation kinds until setCameraParam: a focal length of 250 pixels, the centre
// at (160, 160).
inline constexpr double kDefaultFocal = 250.0, kDefaultCentre = 160.0;

// Construction leaves every kind empty, on `heap`, with no estimate.
template <class Obj>
void constructSolver(Obj* obj, qrv_istab4_Env* heap) {
  *obj = {};
  obj->heap = heap;
  obj->failureCode = kNeverSolved;
}

template <class Obj>
KitStatus readFailureCode(const Obj* obj, int32_t* code) {
  if (!obj || !code) return STATUS_BAD_ARGUMENT;
  *code = obj->failureCode;
  return STATUS_OK;
}

// Whether i and j are two different images of the `imageNum` a solver holds.
inline bool validPair(int32_t imageNum, int32_t i, int32_t j) {
  return i != j && i >= 0 && j >= 0 && i < imageNum && j < imageNum;
}

// Puts the lower image of a match first, with its point.
template <class T>
void lowerImageFirst(int32_t& i, T& xi, T& yi, int32_t& j, T& xj, T& yj) {
  if (i <= j) return;
  std::swap(i, j);
  std::swap(xi, xj);
  std::swap(yi, yj);
}

// A motion of the F32 form in doubles.
inline qrv_istab4_Mvec8Real motionFromQ15(const qrv_istab4_Mvec8F32& m) {
  qrv_istab4_Mvec8Real r{};
  for (int k = 0; k < 9; ++k) r.m[k] = fromQ15(m.m[k]);
  return r;
}

}  // namespace praxon
