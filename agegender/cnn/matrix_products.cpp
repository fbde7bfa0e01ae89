// Matrix products, one loop under three rules of accumulation. Each keeps the order of its sums: an
// output row is cleared and then accumulated over k in order, so that the inner loop runs across the
// columns and can be vectorised without changing a single sum.

#include "agegender/cnn/mcv.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "common/simd.h"

namespace {

namespace simd = praxon::simd;

// Steps p .. p + Steps - 1 of one output row over n columns: d[j] = mac(d[j], a[q], b[q][j]) for q in
// order, the rows of B `pitch` apart. The sum stays in a register across the steps; the output never
// overlaps B, which lets the loop run in vectors across the columns.
template <int32_t Steps, class D, class A, class B, class Mac>
void accumulateRows(D* __restrict d, const A* a, const B* __restrict b, ptrdiff_t pitch, int32_t n, Mac mac) {
  A coefficients[Steps];
  for (int32_t q = 0; q < Steps; ++q) coefficients[q] = a[q];
  for (int32_t j = 0; j < n; ++j) {
    D sum = d[j];
#pragma GCC unroll 8
    for (int32_t q = 0; q < Steps; ++q) sum = mac(sum, coefficients[q], b[q * pitch + j]);
    d[j] = sum;
  }
}

// The rules: the float product is rounded before the addition; 32-bit sums wrap; 64-bit sums of 16-bit
// by 32-bit products are exact.
inline float macF32(float d, float a, float b) { return d + a * b; }
inline int32_t macS32(int32_t d, int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(d) + static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int64_t macS64(int64_t d, int16_t a, int32_t b) { return d + int64_t{a} * b; }

// The float rule in vectors of eight columns, by the vector operations that reach NEON: each lane makes
// the same product and the same sum in the same order as the loop above. Two vectors at a time give
// independent chains of sums, so that one addition need not wait for the one before.
template <int32_t Steps>
void accumulateRowsF32(float* __restrict d, const float* a, const float* __restrict b, ptrdiff_t pitch,
                       int32_t n) {
  using simd::f32x8;
  f32x8 coefficients[Steps];
  for (int32_t q = 0; q < Steps; ++q) coefficients[q] = simd::splatF32(a[q]);
  int32_t j = 0;
  for (; j + 16 <= n; j += 16) {
    f32x8 s0 = simd::loadF32(d + j), s1 = simd::loadF32(d + j + 8);
#pragma GCC unroll 8
    for (int32_t q = 0; q < Steps; ++q) {
      const float* row = b + q * pitch + j;
      s0 = simd::add(s0, simd::mul(coefficients[q], simd::loadF32(row)));
      s1 = simd::add(s1, simd::mul(coefficients[q], simd::loadF32(row + 8)));
    }
    simd::store(d + j, s0);
    simd::store(d + j + 8, s1);
  }
  for (; j + 8 <= n; j += 8) {
    f32x8 sum = simd::loadF32(d + j);
#pragma GCC unroll 8
    for (int32_t q = 0; q < Steps; ++q)
      sum = simd::add(sum, simd::mul(coefficients[q], simd::loadF32(b + q * pitch + j)));
    simd::store(d + j, sum);
  }
  accumulateRows<Steps>(d + j, a, b + j, pitch, n - j, macF32);
}

template <int32_t Steps, class D, class A, class B, class Mac>
void accumulate(D* __restrict d, const A* a, const B* __restrict b, ptrdiff_t pitch, int32_t n, Mac mac) {
  if constexpr (std::is_same_v<D, float>)
    accumulateRowsF32<Steps>(d, a, b, pitch, n);
  else
    accumulateRows<Steps>(d, a, b, pitch, n, mac);
}

// D = A B for an m x k A and a k x n B, all row-major. The columns go in strips that keep their rows
// of B in the cache while every row of D takes them, eight steps of the sum at a time; each output
// still sums over k in order.
template <class D, class A, class B, class Mac>
void product(D* d, const A* a, const B* b, int32_t m, int32_t k, int32_t n, Mac mac) {
  constexpr int32_t kStrip = 256, kSteps = 8;
  for (int32_t j0 = 0; j0 < n; j0 += kStrip) {
    const int32_t w = std::min(kStrip, n - j0);
    for (int32_t i = 0; i < m; ++i) {
      D* row = d + static_cast<ptrdiff_t>(i) * n + j0;
      const A* coefficients = a + static_cast<ptrdiff_t>(i) * k;
      std::memset(row, 0, sizeof(D) * static_cast<size_t>(w));
      int32_t p = 0;
      for (; p + kSteps <= k; p += kSteps)
        accumulate<kSteps>(row, coefficients + p, b + static_cast<ptrdiff_t>(p) * n + j0, n, w, mac);
      for (; p < k; ++p)
        accumulate<1>(row, coefficients + p, b + static_cast<ptrdiff_t>(p) * n + j0, n, w, mac);
    }
  }
}

// Column-major storage is the row-major product of the transposes: D^T = B^T A^T.
template <class T, class F>
int32_t columnMajor(T* d, const T* a, const T* b, int32_t m, int32_t k, int32_t n, F rowMajor) {
  return rowMajor(d, b, a, n, k, m);
}

bool noSize(int32_t m, int32_t k, int32_t n) { return m < 1 || n < 1 || k < 0; }

}  // namespace

extern "C" int32_t mcvMatrixMulMatrixRowMajor_f32(float* D, const float* A, const float* B, int32_t M,
                                                  int32_t K, int32_t N) {
  if (!D || !A || !B) return -1;
  if (noSize(M, K, N)) return 0;
  product(D, A, B, M, K, N, macF32);
  return 0;
}

extern "C" int32_t mcvMatrixMulMatrixRowMajor_s32(int32_t* D, const int32_t* A, const int32_t* B, int32_t M,
                                                  int32_t K, int32_t N) {
  if (!D || !A || !B) return -1;
  if (noSize(M, K, N)) return 0;
  product(D, A, B, M, K, N, macS32);
  return 0;
}

extern "C" int32_t mcvMatrixMulMatrixRowMajor_s64(int64_t* D, const int16_t* A, const int32_t* B, int32_t M,
                                                  int32_t K, int32_t N) {
  if (!D || !A || !B) return -1;
  if (noSize(M, K, N)) return 0;
  product(D, A, B, M, K, N, macS64);
  return 0;
}

extern "C" int32_t mcvMatrixMulMatrixColMajor_f32(float* D, const float* A, const float* B, int32_t M,
                                                  int32_t K, int32_t N) {
  return columnMajor(D, A, B, M, K, N, mcvMatrixMulMatrixRowMajor_f32);
}

extern "C" int32_t mcvMatrixMulMatrixColMajor_s32(int32_t* D, const int32_t* A, const int32_t* B, int32_t M,
                                                  int32_t K, int32_t N) {
  return columnMajor(D, A, B, M, K, N, mcvMatrixMulMatrixRowMajor_s32);
}

extern "C" int32_t mcvMatrixMulAddRowMajor_f32(float* D, const float* A, const float* B, const float* E,
                                               int32_t M, int32_t K, int32_t N) {
  if (!D || !A || !B) return -1;
  if (noSize(M, K, N)) return 0;
  for (int32_t i = 0; i < M; ++i) {
    float* row = D + static_cast<ptrdiff_t>(i) * N;
    product(row, A + static_cast<ptrdiff_t>(i) * K, B, 1, K, N, macF32);
    if (E) {
      const float* e = E + static_cast<ptrdiff_t>(i) * N;
      for (int32_t j = 0; j < N; ++j) row[j] = row[j] + e[j];
    }
  }
  return 0;
}

namespace {

template <class Op>
int32_t elementwise(float* d, const float* a, const float* b, int32_t rows, int32_t cols, Op op) {
  if (!d || !a || !b) return -1;
  if (rows < 1 || cols < 1) return 0;
  const ptrdiff_t n = static_cast<ptrdiff_t>(rows) * cols;
  for (ptrdiff_t i = 0; i < n; ++i) d[i] = op(a[i], b[i]);
  return 0;
}

}  // namespace

extern "C" int32_t mcvMatrixAddMatrix_f32(float* D, const float* A, const float* B, int32_t rows,
                                          int32_t cols) {
  return elementwise(D, A, B, rows, cols, [](float x, float y) { return x + y; });
}

extern "C" int32_t mcvMatrixSubMatrix_f32(float* D, const float* A, const float* B, int32_t rows,
                                          int32_t cols) {
  return elementwise(D, A, B, rows, cols, [](float x, float y) { return x - y; });
}

extern "C" int32_t mcvMatrixMulScalar_f32(float* D, const float* A, float scalar, int32_t rows,
                                          int32_t cols) {
  return elementwise(D, A, A, rows, cols, [scalar](float x, float) { return x * scalar; });
}
