#pragma once
// Projective motion records and their matrix operations.
//
// Every motion carries a point of a reference image to the corresponding point of another image:
// x' = (m0 x + m1 y + m2) / (m6 x + m7 y + m8), y' likewise with m3, m4, m5. The matrix is homogeneous;
// no operation keeps m8 at 1.

#include <cstdint>

#include "common/status.h"

extern "C" {

typedef struct qrv_istab4_Mvec8Real {
  double m[9];      // row-major 3 x 3 matrix
  double angle[3];  // camera rotation in radians about y, x and the optical axis; read by no operation here
} qrv_istab4_Mvec8Real;

// The same matrix in Q15 (1.0 = 32768).
typedef struct qrv_istab4_Mvec8F32 {
  int32_t m[9];
} qrv_istab4_Mvec8F32;

praxon::KitStatus qrv_istab4_Mvec8Real_setIdentity(qrv_istab4_Mvec8Real* m);
praxon::KitStatus qrv_istab4_Mvec8Real_trans2D(const qrv_istab4_Mvec8Real* m, int32_t* xOut, int32_t* yOut,
                                               int32_t x, int32_t y);
// Point and result in Q15.
praxon::KitStatus qrv_istab4_Mvec8Real_trans2DF32(const qrv_istab4_Mvec8Real* m, int32_t* xOut, int32_t* yOut,
                                                  int32_t xQ15, int32_t yQ15);
praxon::KitStatus qrv_istab4_Mvec8Real_trans2DReal(const qrv_istab4_Mvec8Real* m, double* xOut, double* yOut,
                                                   double x, double y);
praxon::KitStatus qrv_istab4_Mvec8Real_trans3DReal(const qrv_istab4_Mvec8Real* m, double* xOut, double* yOut,
                                                   double* zOut, double x, double y, double z);
// A singular matrix (|det| < 1e-16) gives the identity and STATUS_FAILED. out may be in.
praxon::KitStatus qrv_istab4_Mvec8Real_inv(qrv_istab4_Mvec8Real* out, const qrv_istab4_Mvec8Real* in);
// out = a * b: b is applied first. out may alias a or b.
praxon::KitStatus qrv_istab4_Mvec8Real_mult(qrv_istab4_Mvec8Real* out, const qrv_istab4_Mvec8Real* a,
                                            const qrv_istab4_Mvec8Real* b);
// Divides by sqrt(m0^2 + m4^2 + m8^2).
praxon::KitStatus qrv_istab4_Mvec8Real_normalize(qrv_istab4_Mvec8Real* out, const qrv_istab4_Mvec8Real* in);

// Camera model: w x h pixels, diagonal field of view fovDeg in degrees, principal point at the centre.
praxon::KitStatus qrv_istab4_Mvec8Real_estimateRotationAngle(double* a, double* b, double* c,
                                                             const qrv_istab4_Mvec8Real* mv, int32_t w,
                                                             int32_t h, double fovDeg);
praxon::KitStatus qrv_istab4_Mvec8Real_estimateRotationMatrix(qrv_istab4_Mvec8Real* outR,
                                                              const qrv_istab4_Mvec8Real* mv, int32_t w,
                                                              int32_t h, double fovDeg);
praxon::KitStatus qrv_istab4_Mvec8Real_setRotationAngle(qrv_istab4_Mvec8Real* out, double a, double b,
                                                        double c, int32_t w, int32_t h, double fovDeg,
                                                        int32_t inverse);
praxon::KitStatus qrv_istab4_Mvec8Real_setRotationMatrix(qrv_istab4_Mvec8Real* out,
                                                         const qrv_istab4_Mvec8Real* r, int32_t w, int32_t h,
                                                         double fovDeg, int32_t inverse);

praxon::KitStatus qrv_istab4_Mvec8F32_setIdentity(qrv_istab4_Mvec8F32* m);
praxon::KitStatus qrv_istab4_Mvec8F32_trans2D(const qrv_istab4_Mvec8F32* m, int32_t* xOut, int32_t* yOut,
                                              int32_t x, int32_t y);
praxon::KitStatus qrv_istab4_Mvec8F32_trans2DF32(const qrv_istab4_Mvec8F32* m, int32_t* xOut, int32_t* yOut,
                                                 int32_t xQ15, int32_t yQ15);
praxon::KitStatus qrv_istab4_Mvec8F32_trans2DReal(const qrv_istab4_Mvec8F32* m, double* xOut, double* yOut,
                                                  double x, double y);
// The inverse scaled to out.m8 = 32768; a vanishing a e - b d gives STATUS_FAILED and leaves out alone.
praxon::KitStatus qrv_istab4_Mvec8F32_inv(qrv_istab4_Mvec8F32* out, const qrv_istab4_Mvec8F32* in);

}  // extern "C"

namespace praxon {

// Rounds half away from zero to int32, saturating; NaN gives 0.
int32_t roundToInt32(double v);
// a * b of two row-major 3 x 3 matrices, into out (which may alias either).
void multiply3x3(double out[9], const double a[9], const double b[9]);

}  // namespace praxon
