/*
 * Solves small dense symmetric systems by Cholesky, by L D L^T, by an L D L^T restricted to a
 * profile and, for 3 x 3, by cofactors. Cholesky and the plain L D L^T come as pairs: the factor
 * call overwrites the matrix and the matching solve reads that result, so a solve may follow only
 * a factor call that gave true. A failed factorisation leaves its matrix partly overwritten, so a
 * retry needs the matrix built again.
 */
#include "kit/motion/linear_solve.h"

#include <cmath>
#include <cstddef>

#include "kit/runtime/kit_math.h"

namespace praxon {

namespace {
constexpr double kVanishing = 1e-16;
}

// Row k of L comes from the finished rows above it and column k of the upper triangle. For [4 2; 2
// 5] it stores 2, then 2 / 2 = 1, then sqrt(5 - 1) = 2.
bool choleskyFactor(double* a, int n, double minPivot) {
  for (int k = 0; k < n; ++k) {
    double* lk = a + static_cast<ptrdiff_t>(k) * n;
    for (int m = 0; m < k; ++m) {
      const double* lm = a + static_cast<ptrdiff_t>(m) * n;
      double s = a[static_cast<ptrdiff_t>(m) * n + k];
      for (int t = 0; t < m; ++t) s -= lk[t] * lm[t];
      lk[m] = s / lm[m];
    }
    double pivot = lk[k];
    for (int t = 0; t < k; ++t) pivot -= lk[t] * lk[t];
    // The negated comparison also rejects a NaN pivot, which pivot < minPivot would let through.
    if (!(pivot >= minPivot)) return false;
    lk[k] = qrv_istab4_RawDouble_sqrt(pivot);
  }
  return true;
}

bool choleskySolve(const double* l, int n, const double* b, double* y, double* x) {
  for (int k = 0; k < n; ++k) {
    const double* lk = l + static_cast<ptrdiff_t>(k) * n;
    double s = b[k];
    for (int m = 0; m < k; ++m) s -= lk[m] * y[m];
    y[k] = s / lk[k];
  }
  for (int k = n - 1; k >= 0; --k) {
    const double d = l[static_cast<ptrdiff_t>(k) * n + k];
    if (std::fabs(d) < kVanishing) return false;
    double s = y[k];
    for (int m = k + 1; m < n; ++m) s -= l[static_cast<ptrdiff_t>(m) * n + k] * y[m];
    y[k] = s / d;  // y now holds x from k on
  }
  for (int k = 0; k < n; ++k) x[k] = y[k];
  return true;
}

// No square root is taken, so negative pivots pass and indefinite matrices can be factored. [4 2;
// 2 5] gives D = (4, 4) and L10 = 2 / 4 = 0.5.
bool ldltFactor(double* a, int n, double minPivot) {
  for (int k = 0; k < n; ++k) {
    double* rk = a + static_cast<ptrdiff_t>(k) * n;
    double d = rk[k];
    for (int t = 0; t < k; ++t) d -= rk[t] * rk[t] * a[static_cast<ptrdiff_t>(t) * n + t];
    rk[k] = d;
    if (std::fabs(d) < minPivot) return false;
    for (int m = k + 1; m < n; ++m) {
      double* rm = a + static_cast<ptrdiff_t>(m) * n;
      double s = rk[m];
      for (int t = 0; t < k; ++t) s -= rk[t] * a[static_cast<ptrdiff_t>(t) * n + t] * rm[t];
      rm[k] = s / d;
    }
  }
  return true;
}

bool ldltSolve(const double* a, int n, const double* b, double* x, double minDivisor) {
  for (int k = 0; k < n; ++k) {
    // b[k] is read before x[k] is written, and the sum uses only finished entries of x; this order
    // lets b and x share storage.
    double s = b[k];
    for (int t = 0; t < k; ++t) s -= a[static_cast<ptrdiff_t>(k) * n + t] * x[t];
    x[k] = s;
  }
  for (int k = 0; k < n; ++k) {
    const double d = a[static_cast<ptrdiff_t>(k) * n + k];
    if (minDivisor > 0 && std::fabs(d) < minDivisor) return false;
    x[k] /= d;
  }
  for (int k = n - 2; k >= 0; --k) {
    double s = x[k];
    for (int t = k + 1; t < n; ++t) s -= a[static_cast<ptrdiff_t>(t) * n + k] * x[t];
    x[k] = s;
  }
  return true;
}

// x must not overlap g, since x[0] is stored before g[0] is read for the last time. The
// determinant grows with the cube of the entries' scale, so minDet has to suit that scale.
bool solveSymmetric3(const double* h, const double* g, double* x, double minDet) {
  const double h00 = h[0], h01 = h[1], h02 = h[2], h11 = h[4], h12 = h[5], h22 = h[8];
  const double det =
      2 * h01 * h12 * h02 + h00 * h11 * h22 - h12 * h12 * h00 - h02 * h02 * h11 - h01 * h01 * h22;
  if (std::fabs(det) < minDet) return false;
  const double c00 = h11 * h22 - h12 * h12, c01 = h12 * h02 - h22 * h01, c02 = h01 * h12 - h11 * h02;
  const double c11 = h00 * h22 - h02 * h02, c12 = h01 * h02 - h00 * h12, c22 = h00 * h11 - h01 * h01;
  x[0] = (c00 * g[0] + c01 * g[1] + c02 * g[2]) / det;
  x[1] = (c01 * g[0] + c11 * g[1] + c12 * g[2]) / det;
  x[2] = (c02 * g[0] + c12 * g[1] + c22 * g[2]) / det;
  return true;
}

int profileLdltSolve(double* a, int n, const int32_t* first, const uint8_t* mask, const double* g,
                     double* x) {
  auto at = [&](int r, int c) -> double& { return a[static_cast<ptrdiff_t>(r) * n + c]; };
  for (int i = 0; i < n; ++i) {
    double d = at(i, i);
    for (int k = first[i]; k < i; ++k) d -= at(i, k) * at(i, k) * at(k, k);
    at(i, i) = d;
    if (std::fabs(d) < kVanishing) return 1;
    const double inv = 1.0 / d;
    for (int j = i + 1; j < n; ++j) {
      if (!mask[static_cast<ptrdiff_t>(j) * n + i]) {
        // The sums for later columns do not look at the mask, so an excluded entry must hold zero.
        at(j, i) = 0;
        continue;
      }
      double s = at(i, j);
      const int from = first[i] > first[j] ? first[i] : first[j];
      for (int k = from; k < i; ++k) s -= at(j, k) * at(k, k) * at(i, k);
      at(j, i) = inv * s;
    }
  }
  for (int i = 0; i < n; ++i) {
    double s = g[i];
    for (int k = first[i]; k < i; ++k) s -= at(i, k) * x[k];
    x[i] = s;
  }
  for (int i = 0; i < n; ++i) {
    if (std::fabs(at(i, i)) < kVanishing) return 2;
    x[i] /= at(i, i);
  }
  // first bounds rows, not columns, so this column-wise pass picks its entries by the mask. The
  // mask must be 0 left of first[j], because the forward pass skips those entries.
  for (int i = n - 1; i >= 0; --i) {
    double s = x[i];
    for (int j = i + 1; j < n; ++j)
      if (mask[static_cast<ptrdiff_t>(j) * n + i]) s -= at(j, i) * x[j];
    x[i] = s;
  }
  return 0;
}

// Movement is measured against saved, not by the size of step, so saved must be taken before the
// round changes params.
bool applyStepConverged(double* params, const double* step, const double* saved, int n) {
  constexpr double kConverged = 1e-8;
  double change = 0;
  for (int i = 0; i < n; ++i) {
    params[i] += step[i];
    change = std::fmax(change, std::fabs(params[i] - saved[i]));
  }
  return change < kConverged;
}

}  // namespace praxon
