#pragma once
// What the two homography solvers share: the 36 moment sums of one image pair, the algebraic residual
// and its Gauss-Newton terms evaluated from those sums, and the conversions between an estimate
// (a .. h of [a b c; d e f; g h 1], carrying image k into image 0) and an output motion.
//
// Both residuals are bilinear in (1, x1, y1) and (1, x2, y2), so a residual is a 3 x 3 coefficient
// matrix C[alpha][beta] over those monomials, and every sum over the matches of a product of two such
// forms is a contraction of their matrices with the moments.

#include <cstdint>

#include "common/status.h"
#include "kit/motion/mvec.h"

namespace praxon {

inline constexpr int kMoments = 36;
inline constexpr int kHomographyParams = 8;
inline constexpr double kIdentityEstimate[kHomographyParams] = {1, 0, 0, 0, 1, 0, 0, 0};

// Adds one match to a moment block: p1 belongs to the image with the estimate, p2 to the other one.
void addMoments(double* m, double x1, double y1, double x2, double y2, double w);
// The same from integers: w times one coordinate, and w times a coordinate of p1 times any second
// coordinate, are 32-bit products.
void addMomentsInt(double* m, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w);

// Normal equations of a pair of an image with image 0, linear in the estimate p: the gradient of E/2
// is A p - t. A is written whole (symmetric).
void referenceNormal(const double* m, double a[64], double t[8]);

// E/2 of a pair whose first point has estimate p and second point estimate q (NULL: the identity).
double halfPairCost(const double* m, const double* p, const double* q);

// Gauss-Newton terms of a pair of two estimated images: hPP += JP^T JP, hQQ += JQ^T JQ, hPQ += JP^T JQ
// (8 x 8, row-major, rows of p), gP += JP^T r, gQ += JQ^T r, each summed over the matches.
void addPairGaussNewton(const double* m, const double* p, const double* q, double* hPP, double* hQQ,
                        double* hPQ, double* gP, double* gQ);

// Motion of image 0 to the image of estimate p; the identity when |a e - b d| < 1e-16.
void estimateToMotion(const double* p, qrv_istab4_Mvec8Real* out);
void estimateToMotion(const double* p, qrv_istab4_Mvec8F32* out);
// Estimate from a motion of image 0 to the image; false (p unchanged) for a degenerate motion.
bool motionToEstimate(const double m[9], double* p);

}  // namespace praxon
