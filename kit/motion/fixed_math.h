#pragma once
// Elementary functions in Q15 (1.0 = 32768) on compiled-in tables with linear interpolation, for the
// fixed-point rotation solver. Angles are Q15 radians: pi = 102944, pi/2 = 51472, pi/4 = 25736. Outside
// their tables tan, tanh and log fall back to the kit's double functions, rounded half away from zero.

#include <cstdint>

extern "C" {

// Valid for |x| < 2^21 (64 radians).
int32_t qrv_istab4_mi_lsm_sin(int32_t x);
// *s = sin(x), *c = cos(x); returns *c.
int32_t qrv_istab4_mi_lsm_sincos(int32_t* s, int32_t* c, int32_t x);
int32_t qrv_istab4_mi_lsm_tan(int32_t x);
int32_t qrv_istab4_mi_lsm_tanh(int32_t x);
// |x| above 1.0 gives +-pi/2.
int32_t qrv_istab4_mi_lsm_asin(int32_t x);
// The angle of (x, y), -pi .. pi; x and y in any common scale.
int32_t qrv_istab4_mi_lsm_atan2(int32_t y, int32_t x);
int32_t qrv_istab4_mi_lsm_log(int32_t x);
// floor(sqrt(x)) of a plain integer.
uint32_t qrv_istab4_mi_lsm_sqrt(uint32_t x);
// About 1 / sqrt(x / 32768) in Q15: exact at powers of two, up to 2 % low just below the next one.
uint32_t qrv_istab4_mi_lsm_invsqrt(uint32_t x);

}  // extern "C"
