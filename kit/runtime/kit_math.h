#pragma once
// The kit's own double-precision math. Every image operation, motion solver and the multi-frame engine
// computes with these rather than the C library, so that their numbers are the same on every build:
// each function is a fixed sequence of double operations on two polynomial kernels, a base-2
// exponential and a base-2 logarithm, and on one cosine and one arctangent polynomial. The results are
// close to the correctly rounded ones but not always equal to them.

#include <cstdint>

extern "C" {

extern const double qrv_istab4_RawDouble_const_NEGATIVE_INFINITY;
extern const double qrv_istab4_RawDouble_const_POSITIVE_INFINITY;
extern const double qrv_istab4_RawDouble_const_NAN;  // the quiet NaN 0x7FF8000000000000

// Exact, as the C library's functions of these names.
double qrv_istab4_RawDouble_floor(double x);
double qrv_istab4_RawDouble_ceil(double x);

double qrv_istab4_RawDouble_exp2(double x);
double qrv_istab4_RawDouble_log2(double x);
double qrv_istab4_RawDouble_exp(double x);   // exp2(x * log2(e))
double qrv_istab4_RawDouble_log(double x);   // log2(x) * ln(2)
double qrv_istab4_RawDouble_sqrt(double x);  // exp2(log2(x) * 0.5)
double qrv_istab4_RawDouble_cbrt(double x);  // exp2(log2(x) / 3), odd
// exp2(log2(x) * y): NaN for a negative x, whatever y.
double qrv_istab4_RawDouble_incomplete_pow(double x, double y);
double qrv_istab4_RawDouble_hypot(double x, double y);
double qrv_istab4_RawDouble_cos(double x);
double qrv_istab4_RawDouble_sin(double x);  // cos(x - pi/2)
double qrv_istab4_RawDouble_tan(double x);  // sin(x) / cos(x)
double qrv_istab4_RawDouble_atan(double x);
// The angle of the point (x, y), in (-pi, pi]; 0 at the origin, pi/4 exactly when |x| = |y|.
double qrv_istab4_RawDouble_atan2(double y, double x);
double qrv_istab4_RawDouble_asin(double x);  // 2 atan2(x, 1 + sqrt(1 - x x))
double qrv_istab4_RawDouble_acos(double x);  // pi/2 - asin(x)
double qrv_istab4_RawDouble_sinh(double x);
double qrv_istab4_RawDouble_cosh(double x);
double qrv_istab4_RawDouble_tanh(double x);
// floor(sqrt(n)) for n >= 0.
int32_t qrv_istab4_isqrt(int32_t n);

}  // extern "C"
