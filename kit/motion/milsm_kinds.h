#pragma once
// The six kinds of multi-image least-squares solver. Each takes weighted point matches between pairs of
// N images and estimates one motion per image against image 0; all share one object pattern:
// construct (failure code 4), init for N images, clear, add matches, solve, read the motions and the
// failure code (0 for a valid estimate; the codes are named in solver_entries.h).
//
// Matches: point (xi, yi) of image i corresponds to point (xj, yj) of image j, i != j, both in 0 .. N-1.
// The F32 forms carry coordinates and weight in Q15. Output motions carry image 0 to the image.

#include <cstdint>

#include "common/status.h"
#include "kit/motion/mvec.h"
#include "kit/runtime/env.h"

extern "C" {

// Kind 0: a rotation angle and a translation per image.
typedef struct qrv_istab4_MILsm3R {
  int32_t imageNum;
  int32_t rowLength;  // N, the pair blocks per row
  int32_t failureCode;
  double* pairSums;   // N x N blocks of 13 sums
  double* estimates;  // per image: theta (radians), tx, ty
  qrv_istab4_Env* heap;
} qrv_istab4_MILsm3R;

// Kind 1: a similarity (a x - b y + tx, b x + a y + ty) per image.
typedef struct qrv_istab4_MILsm4 {
  int32_t imageNum;
  int32_t freeNum;  // N - 1
  int32_t failureCode;
  double* blockSums;   // (N-1) x (N-1) blocks of 7 sums, upper triangle used
  double* rightSides;  // 4 per free image
  double* solutions;   // (a, b, tx, ty) per free image
  qrv_istab4_Env* heap;
} qrv_istab4_MILsm4;

// Kind 2: an eight-parameter homography per image.
typedef struct qrv_istab4_MILsm8 {
  int32_t imageNum;
  int32_t failureCode;
  double* blocks;  // (N-1) x (N-1) cells of 36 moment sums
  double* params;  // a .. h per image 1 .. N-1
  qrv_istab4_Env* heap;
} qrv_istab4_MILsm8;

// Kind 3: kind 2 with each parameter restrained towards a prior.
typedef struct qrv_istab4_MILsm8St {
  int32_t imageNum;
  int32_t failureCode;
  double* blocks;
  double* params;
  double* priors;      // a .. h per image, set with the starting motion
  double* restraints;  // scale of each parameter's deviation from its prior
  qrv_istab4_Env* heap;
} qrv_istab4_MILsm8St;

// Kind 4: a pure camera rotation per image, three angles, in doubles.
typedef struct qrv_istab4_MILsm8R {
  int32_t imageNum;
  int32_t failureCode;
  int32_t width;
  int32_t height;
  double fovDeg;
  double focal;
  double cx;
  double cy;
  double tolerance;
  double* angles;     // (a, b, c) per image 1 .. N-1, one spare
  double* imageSums;  // 15 per image 1 .. N-1
  double* pairSums;   // 10 per pair of free images; the first slot holds a 32-bit match count
  qrv_istab4_Mvec8Real image0Motion;
  uint8_t* reserved;  // 3 N bytes, zero
  int32_t reservedWord;
  double image0Rotation[9];
  qrv_istab4_Env* heap;
} qrv_istab4_MILsm8R;

// Kind 5: kind 4 accumulated (for frames of at most 80 pixels) and solved in fixed point, one step per
// solve.
typedef struct qrv_istab4_MILsm8RFixedPoint {
  int32_t imageNum;
  int32_t failureCode;
  int32_t width;
  int32_t height;
  double fovDeg;
  double focal;
  double cx;
  double cy;
  double* angles;
  int32_t fixedSums;  // 1: int32 sums filled by addF32; 0: double sums
  int32_t int32Sums;  // always equal to fixedSums
  int32_t focalQ5;    // focal, cx, cy with 5 fraction bits
  int32_t cxQ5;
  int32_t cyQ5;
  int32_t reserved0;
  int32_t reserved1;
  void* reservedPtr;
  uint8_t* imageSums;  // 120 bytes per image 1 .. N-1
  uint8_t* pairSums;   // 80 bytes per pair of free images
  uint8_t* reserved;   // 3 N bytes, zero
  qrv_istab4_Env* heap;
} qrv_istab4_MILsm8RFixedPoint;

#define PRAXON_MILSM_KIND_API(X)                                                                            \
  praxon::KitStatus qrv_istab4_construct_##X(qrv_istab4_##X* obj, qrv_istab4_Env* heap);                    \
  praxon::KitStatus qrv_istab4_destruct_##X(qrv_istab4_##X* obj);                                           \
  praxon::KitStatus qrv_istab4_##X##_memClear(qrv_istab4_##X* obj);                                         \
  praxon::KitStatus qrv_istab4_##X##_init(qrv_istab4_##X* obj, int32_t imageNum);                           \
  praxon::KitStatus qrv_istab4_##X##_clear(qrv_istab4_##X* obj);                                            \
  praxon::KitStatus qrv_istab4_##X##_changeImageNum(qrv_istab4_##X* obj, int32_t imageNum);                 \
  praxon::KitStatus qrv_istab4_##X##_copy(qrv_istab4_##X* dst, const qrv_istab4_##X* src);                  \
  praxon::KitStatus qrv_istab4_##X##_add(qrv_istab4_##X* obj, int32_t i, int32_t xi, int32_t yi, int32_t j, \
                                         int32_t xj, int32_t yj, int32_t w);                                \
  praxon::KitStatus qrv_istab4_##X##_addF32(qrv_istab4_##X* obj, int32_t i, int32_t xi, int32_t yi,         \
                                            int32_t j, int32_t xj, int32_t yj, int32_t w);                  \
  praxon::KitStatus qrv_istab4_##X##_addReal(qrv_istab4_##X* obj, int32_t i, double xi, double yi,          \
                                             int32_t j, double xj, double yj, double w);                    \
  praxon::KitStatus qrv_istab4_##X##_solve(qrv_istab4_##X* obj);                                            \
  praxon::KitStatus qrv_istab4_##X##_getFailureCode(qrv_istab4_##X* obj, int32_t* code);                    \
  praxon::KitStatus qrv_istab4_##X##_clearBlock(qrv_istab4_##X* obj, int32_t i, int32_t j)

#define PRAXON_MILSM_MVEC_API(X)                                                                            \
  praxon::KitStatus qrv_istab4_##X##_outputMvec(qrv_istab4_##X* obj, qrv_istab4_Mvec8F32* out, int32_t k);  \
  praxon::KitStatus qrv_istab4_##X##_outputMvecReal(qrv_istab4_##X* obj, qrv_istab4_Mvec8Real* out,         \
                                                    int32_t k);                                             \
  praxon::KitStatus qrv_istab4_##X##_setInitialMvec(qrv_istab4_##X* obj, const qrv_istab4_Mvec8F32* m,      \
                                                    int32_t k);                                             \
  praxon::KitStatus qrv_istab4_##X##_setInitialMvecReal(qrv_istab4_##X* obj, const qrv_istab4_Mvec8Real* m, \
                                                        int32_t k)

PRAXON_MILSM_KIND_API(MILsm3R);
PRAXON_MILSM_KIND_API(MILsm4);
// MILsm8 and MILsm8St relate image 0 with at least one other image: an image count below 2 is refused
// with STATUS_BAD_ARGUMENT, by init after giving back the arrays it held (none are held then), by
// changeImageNum with the solver left as it was.
PRAXON_MILSM_KIND_API(MILsm8);
PRAXON_MILSM_KIND_API(MILsm8St);
PRAXON_MILSM_KIND_API(MILsm8R);
PRAXON_MILSM_KIND_API(MILsm8RFixedPoint);
PRAXON_MILSM_MVEC_API(MILsm8);
PRAXON_MILSM_MVEC_API(MILsm8St);
PRAXON_MILSM_MVEC_API(MILsm8R);
PRAXON_MILSM_MVEC_API(MILsm8RFixedPoint);

// The affine outputs of kinds 0 and 1: the inverse motion as a 2 x 3 matrix in Q15, in an Mvec8F32
// (third row 0, 0, 32768) or in doubles (m6 = m7 = 0, m8 = 1). STATUS_FAILED for a degenerate motion.
praxon::KitStatus qrv_istab4_MILsm3R_outputMvec(qrv_istab4_MILsm3R* obj, int32_t out[6], int32_t k);
praxon::KitStatus qrv_istab4_MILsm3R_outputMvec8(qrv_istab4_MILsm3R* obj, qrv_istab4_Mvec8F32* out,
                                                 int32_t k);
praxon::KitStatus qrv_istab4_MILsm3R_outputMvec8Real(qrv_istab4_MILsm3R* obj, qrv_istab4_Mvec8Real* out,
                                                     int32_t k);
praxon::KitStatus qrv_istab4_MILsm3R_setInitialMvec(qrv_istab4_MILsm3R* obj, const qrv_istab4_Mvec8F32* m,
                                                    int32_t k);
praxon::KitStatus qrv_istab4_MILsm3R_setInitialMvecReal(qrv_istab4_MILsm3R* obj,
                                                        const qrv_istab4_Mvec8Real* m, int32_t k);
praxon::KitStatus qrv_istab4_MILsm4_outputMvec(qrv_istab4_MILsm4* obj, int32_t out[6], int32_t k);
praxon::KitStatus qrv_istab4_MILsm4_outputMvec8(qrv_istab4_MILsm4* obj, qrv_istab4_Mvec8F32* out, int32_t k);
praxon::KitStatus qrv_istab4_MILsm4_outputMvec8Real(qrv_istab4_MILsm4* obj, qrv_istab4_Mvec8Real* out,
                                                    int32_t k);

// Kind 3: the eight restraint scales of image k, in force until the next clear.
praxon::KitStatus qrv_istab4_MILsm8St_setRestraint(qrv_istab4_MILsm8St* obj, const double sigma[8],
                                                   int32_t k);

// Kinds 4 and 5: frame size and diagonal field of view of the camera model.
praxon::KitStatus qrv_istab4_MILsm8R_setCameraParam(qrv_istab4_MILsm8R* obj, int32_t w, int32_t h,
                                                    double fovDeg);
praxon::KitStatus qrv_istab4_MILsm8RFixedPoint_setCameraParam(qrv_istab4_MILsm8RFixedPoint* obj, int32_t w,
                                                              int32_t h, double fovDeg);
// cam: focal, cx, cy at doubles 3, 4, 5. out = K^-1 h K / f, not normalised.
praxon::KitStatus qrv_istab4_MILsm8R_calcRotMat(const double* cam, double out[9], const double h[9]);
praxon::KitStatus qrv_istab4_MILsm8RFixedPoint_calcRotMat(const double* cam, double out[9],
                                                          const double h[9]);
void qrv_istab4_MILsm8R_accumSymOuter(double acc[6], const double a[3]);
void qrv_istab4_MILsm8R_accumSymCross(double acc[6], const double a[3], const double b[3]);
void qrv_istab4_MILsm8R_accumOuter(double acc[9], const double a[3], const double b[3]);
// Q15 rows into sums with 27 fraction bits.
void qrv_istab4_MILsm8RFixedPoint_accumSymOuter(int32_t acc[6], const int32_t a[3]);
void qrv_istab4_MILsm8RFixedPoint_accumSymCross(int32_t acc[6], const int32_t a[3], const int32_t b[3]);
void qrv_istab4_MILsm8RFixedPoint_accumOuter(int32_t acc[9], const int32_t a[3], const int32_t b[3]);
praxon::KitStatus qrv_istab4_MILsm8RFixedPoint_accumDiagF32(qrv_istab4_MILsm8RFixedPoint* obj, int32_t acc[6],
                                                            int32_t xQ15, int32_t yQ15, int32_t wQ15);

}  // extern "C"
