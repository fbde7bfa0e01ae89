#pragma once
// Dense symmetric solvers shared by the least-squares kinds. Matrices are n x n, row-major; the
// factorisations read the upper triangle with the diagonal and write their factor into the lower one,
// in place.

#include <cstdint>

namespace praxon {

// L L^T with L on and below the diagonal; false at a pivot below minPivot (negative ones too).
bool choleskyFactor(double* a, int n, double minPivot);
// Solves L L^T x = b with the factor of choleskyFactor; false at a diagonal below 1e-16 in magnitude.
// y is scratch of n entries; x is written only on success.
bool choleskySolve(const double* l, int n, const double* b, double* y, double* x);

// L D L^T, D on the diagonal and the unit factor L below it; false at |D[k]| < minPivot.
bool ldltFactor(double* a, int n, double minPivot);
// Solves L D L^T x = b into x (b may be x). With minDivisor > 0 a |D[k]| below it stops the solve
// and gives false, leaving x partly written.
bool ldltSolve(const double* a, int n, const double* b, double* x, double minDivisor);

// A symmetric 3 x 3 system by its adjugate, from the upper triangle; false when |det| < minDet.
bool solveSymmetric3(const double* h, const double* g, double* x, double minDet);

// L D L^T restricted to a profile: row i of the lower triangle is nonzero only from column first[i] on
// (first[i] <= i), and mask[j * n + i] tells which entries of L may be nonzero. Codes: 0 solved, 1 a
// pivot below 1e-16, 2 a vanishing divisor.
int profileLdltSolve(double* a, int n, const int32_t* first, const uint8_t* mask, const double* g, double* x);

// One Gauss-Newton update of the solvers that iterate: adds step to params and tells whether no
// parameter moved by 1e-8 or more from its value before the round (saved).
bool applyStepConverged(double* params, const double* step, const double* saved, int n);

}  // namespace praxon
