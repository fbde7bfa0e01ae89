#pragma once
// The engine's small numeric primitives. Pointers come first and sizes after them; a null pointer
// gives -1 where a function checks, success 0. Matrices are dense and row after row unless a pitch is
// given. Sizes below 1 compute nothing. Inside the library only the row-major float product is used
// (by the network layers); the rest are offered to other callers.

#include <praxon/host_types.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* D (M x N) = A (M x K) x B (K x N), row-major floats. Each D[i][j] is accumulated in single precision
   in the order of k, ((0 + A[i][0] B[0][j]) + A[i][1] B[1][j]) + ..., every product rounded before its
   addition. */
int32_t mcvMatrixMulMatrixRowMajor_f32(float* D, const float* A, const float* B, int32_t M, int32_t K,
                                       int32_t N);
/* The same with wrapping 32-bit integers. */
int32_t mcvMatrixMulMatrixRowMajor_s32(int32_t* D, const int32_t* A, const int32_t* B, int32_t M, int32_t K,
                                       int32_t N);
/* A 16-bit, B 32-bit, D 64-bit; every product widened before it is added. */
int32_t mcvMatrixMulMatrixRowMajor_s64(int64_t* D, const int16_t* A, const int32_t* B, int32_t M, int32_t K,
                                       int32_t N);
/* All three stored column by column. */
int32_t mcvMatrixMulMatrixColMajor_f32(float* D, const float* A, const float* B, int32_t M, int32_t K,
                                       int32_t N);
int32_t mcvMatrixMulMatrixColMajor_s32(int32_t* D, const int32_t* A, const int32_t* B, int32_t M, int32_t K,
                                       int32_t N);
/* D = A x B + E, each row of E added once its row of the product is complete. */
int32_t mcvMatrixMulAddRowMajor_f32(float* D, const float* A, const float* B, const float* E, int32_t M,
                                    int32_t K, int32_t N);
int32_t mcvMatrixAddMatrix_f32(float* D, const float* A, const float* B, int32_t rows, int32_t cols);
int32_t mcvMatrixSubMatrix_f32(float* D, const float* A, const float* B, int32_t rows, int32_t cols);
int32_t mcvMatrixMulScalar_f32(float* D, const float* A, float scalar, int32_t rows, int32_t cols);

/* Euclidean distances. The float and 32-bit forms sum the squares in single precision, the 16-bit
   forms in 64-bit and the 8-bit forms in 32-bit integers; the root is taken in double precision. */
double mcvVectorDiffNorm2f32(const float* a, const float* b, int32_t n);
double mcvVectorDiffNorm2s32(const int32_t* a, const int32_t* b, int32_t n);
double mcvVectorDiffNorm2u32(const uint32_t* a, const uint32_t* b, int32_t n);
double mcvVectorDiffNorm2Fasts16(const int16_t* a, const int16_t* b, int32_t n);
double mcvVectorDiffNorm2Fastu16(const uint16_t* a, const uint16_t* b, int32_t n);
double mcvVectorDiffNorm2Fasts8(const int8_t* a, const int8_t* b, int32_t n);
double mcvVectorDiffNorm2Fastu8(const uint8_t* a, const uint8_t* b, int32_t n);

/* Sum of a[i] b[i] over two unsigned byte vectors, as a 32-bit sum. */
int32_t mcvDotProducts8(const uint8_t* a, const uint8_t* b, int32_t n);
/* Set bits in n bytes; a negative n counts one byte. */
int32_t mcvBitCountu8(const uint8_t* p, int32_t n);
int32_t mcvBitwiseOru8(const uint8_t* a, const uint8_t* b, uint8_t* d, int32_t width, int32_t height,
                       int32_t pitchA, int32_t pitchB, int32_t pitchD);
/* Truncated means of 2 x 2 blocks into width / 2 x height / 2 bytes; -2 for a side below 4. */
int32_t mcvScaleDownBy2u8(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination);
/* (width + 1) x (height + 1) integral tables; either may be null, not both. */
int32_t mcvImgIntegralu8(const uint8_t* source, int32_t width, int32_t height, uint32_t* sum,
                         uint32_t* squaredSum);
/* Three-frame motion mask: for each of three planes, a's bytes become min(|a - c|, |b - c|); then out
   is the largest of the three per pixel. a, b and c are lists of three images; plane 0 and pitch 0 of
   each are used, the size and pitch of b's first image for all. */
int32_t mcvDetectMotion(TQVL_OFFSCREEN* const* a, TQVL_OFFSCREEN* const* b, TQVL_OFFSCREEN* const* c,
                        TQVL_OFFSCREEN* out);

/* Estimates of the vector unit, without refinement (about 8 bits). */
float mcvSqrtf32(float x);
int32_t mcvSqrtVectorf32(const float* source, float* destination, int32_t n);
float mcvInvSqrtf32(float x);
int32_t mcvInvSqrtVectorf32(const float* source, float* destination, int32_t n);
float mcvDivf32(float a, float b);
int32_t mcvVectorDivf32(const float* source, float* destination, float b, int32_t n);

/* Integer square roots from a 256-entry table of 16 sqrt(i); -2 for a negative value. */
int32_t mcvFastSqrts32(int32_t x);
int32_t mcvFastSqrts64(int64_t x);

#ifdef __cplusplus
}
#endif
