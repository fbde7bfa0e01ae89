// Kind 1: a similarity per image, S_k(p) = (a x - b y + tx, b x + a y + ty) into the frame of image 0.
// The model is linear: the matches are folded into the normal equations at once and solved directly.

#include <algorithm>
#include <cstring>
#include <utility>

#include "kit/motion/affine_output.h"
#include "kit/motion/arena_arrays.h"
#include "kit/motion/block_storage.h"
#include "kit/motion/linear_solve.h"
#include "kit/motion/milsm_kinds.h"
#include "kit/motion/solver_entries.h"

using namespace praxon;

namespace {

// Seven numbers are enough for a 4 x 4 block of the normal equations, because the unknowns a and b
// enter the model symmetrically; solve spreads them out again. Adding a match updates these blocks
// and the right sides, solve turns them into four solutions per free image, and the output calls
// invert those. Solving does not alter the sums, so adding and solving can alternate.
constexpr int kSums = 7;
constexpr double kVanishing = 1e-16;

size_t blockCount(int32_t m) { return static_cast<size_t>(m) * static_cast<size_t>(m); }
// Rows and columns count the free images from zero, so image k sits at index k - 1. With five
// images freeNum is 4, and the block of images 2 and 3 starts at (1 * 4 + 2) * 7 = 42.
double* blockOf(qrv_istab4_MILsm4* o, int32_t r, int32_t c) {
  return o->blockSums + (static_cast<ptrdiff_t>(r) * o->freeNum + c) * kSums;
}
bool ready(const qrv_istab4_MILsm4* o) { return o->blockSums && o->rightSides && o->solutions; }

// (N-1) x (N-1) blocks, and four right sides and four solutions per free image.
using Arrays = BlockArrays<kSums, 2>;
constexpr std::array<int, 2> kWidths = {4, 4};
Arrays held(const qrv_istab4_MILsm4* o) { return {o->blockSums, {o->rightSides, o->solutions}}; }
void hold(qrv_istab4_MILsm4* o, const Arrays& a, int32_t n) {
  o->blockSums = a.grid;
  o->rightSides = a.vectors[0];
  o->solutions = a.vectors[1];
  o->imageNum = n;
  o->freeNum = n - 1;
}

template <class T, class Mul>
KitStatus accumulate(qrv_istab4_MILsm4* o, int32_t i, T xi, T yi, int32_t j, T xj, T yj, T w, Mul mul) {
  if (!o) return STATUS_BAD_ARGUMENT;
  if (!ready(o)) return STATUS_BAD_STATE;
  if (!validPair(o->imageNum, i, j)) return STATUS_BAD_ARGUMENT;
  lowerImageFirst(i, xi, yi, j, xj, yj);
  const double wd = static_cast<double>(w);
  // An image's own block needs four of the seven sums. The products of a with b and of tx with ty
  // cancel, so d[1] stays zero; d[4] and d[5] would only describe the part under the diagonal.
  auto addDiagonal = [&](int32_t image, T x, T y) {
    double* d = blockOf(o, image - 1, image - 1);
    d[0] += mul(w, x, x) + mul(w, y, y);
    d[2] += mul(w, x, T(1));
    d[3] += mul(w, y, T(1));
    d[6] += wd;
  };
  addDiagonal(j, xj, yj);
  // Image 0 is fixed, so its point is a known target and goes to the right side. With (xi, yi) =
  // (2, 3), (xj, yj) = (5, 7) and weight 1, r gains 31, 1, 2 and 3. It has no block of its own,
  // and index i - 1 would be negative.
  if (i == 0) {
    double* r = o->rightSides + 4 * (j - 1);
    r[0] += mul(w, xj, xi) + mul(w, yj, yi);
    r[1] += mul(w, xj, yi) - mul(w, yj, xi);
    r[2] += mul(w, xi, T(1));
    r[3] += mul(w, yi, T(1));
    return STATUS_OK;
  }
  addDiagonal(i, xi, yi);
  // Between two free images the target is zero, so nothing reaches the right side. The terms are
  // subtracted because the residual is S_i(p_i) - S_j(p_j). Setting all parameters to zero would
  // satisfy such matches perfectly; only matches with image 0 hold the scale.
  double* c = blockOf(o, i - 1, j - 1);
  c[0] -= mul(w, xi, xj) + mul(w, yi, yj);
  c[1] -= mul(w, xj, yi) - mul(w, yj, xi);
  c[2] -= mul(w, xi, T(1));
  c[3] -= mul(w, yi, T(1));
  c[4] -= mul(w, xj, T(1));
  c[5] -= mul(w, yj, T(1));
  c[6] -= wd;
  return STATUS_OK;
}

KitStatus affineOf(qrv_istab4_MILsm4* o, int32_t k, double out[6]) {
  if (!o) return STATUS_BAD_ARGUMENT;
  // Image 0 is answered before the storage check, so its identity is available even from a solver
  // that was never initialised.
  if (k == 0) {
    const double id[6] = {1, 0, 0, 0, 1, 0};
    std::memcpy(out, id, sizeof(id));
    return STATUS_OK;
  }
  if (!ready(o)) return STATUS_BAD_STATE;
  if (k < 0 || k >= o->imageNum) return STATUS_BAD_ARGUMENT;
  const double* s = o->solutions + 4 * (k - 1);
  return inverseAffine(s[0], s[1], s[2], s[3], out);
}

}  // namespace

extern "C" {

KitStatus qrv_istab4_construct_MILsm4(qrv_istab4_MILsm4* obj, qrv_istab4_Env* heap) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  constructSolver(obj, heap);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm4_memClear(qrv_istab4_MILsm4* obj) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  giveBack(obj->heap, obj->blockSums);
  giveBack(obj->heap, obj->rightSides);
  giveBack(obj->heap, obj->solutions);
  return STATUS_OK;
}

KitStatus qrv_istab4_destruct_MILsm4(qrv_istab4_MILsm4* obj) { return qrv_istab4_MILsm4_memClear(obj); }

KitStatus qrv_istab4_MILsm4_init(qrv_istab4_MILsm4* obj, int32_t imageNum) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  qrv_istab4_MILsm4_memClear(obj);
  if (imageNum < 2) return STATUS_BAD_ARGUMENT;
  Arrays a;
  PRAXON_TRY(Arrays::take(obj->heap, imageNum - 1, kWidths, a));
  hold(obj, a, imageNum);  // the solutions zero: no motion until the first solve
  return STATUS_OK;
}

// The solutions are not cleared: the output calls go on reporting the last solve until the next
// one.
KitStatus qrv_istab4_MILsm4_clear(qrv_istab4_MILsm4* obj) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  std::memset(obj->blockSums, 0, blockCount(obj->freeNum) * kSums * sizeof(double));
  std::memset(obj->rightSides, 0, 4 * static_cast<size_t>(obj->freeNum) * sizeof(double));
  return STATUS_OK;
}

// An unchanged count also goes through a full reallocation. The sums and the solutions of the
// images that remain are carried over, and if memory runs out the old arrays are still in place.
KitStatus qrv_istab4_MILsm4_changeImageNum(qrv_istab4_MILsm4* obj, int32_t imageNum) {
  if (!obj || imageNum < 2) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  const int32_t m = imageNum - 1;
  Arrays a;
  PRAXON_TRY(Arrays::take(obj->heap, m, kWidths, a));
  a.carry(m, held(obj), obj->freeNum, std::min(obj->freeNum, m), kWidths);
  qrv_istab4_MILsm4_memClear(obj);
  hold(obj, a, imageNum);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm4_copy(qrv_istab4_MILsm4* dst, const qrv_istab4_MILsm4* src) {
  if (!dst || !src) return STATUS_BAD_ARGUMENT;
  if (!ready(src)) return STATUS_BAD_STATE;
  KitStatus st = STATUS_OK;
  if (dst->imageNum != src->imageNum || !ready(dst)) {
    st = qrv_istab4_MILsm4_init(dst, src->imageNum);
    if (failed(st)) return st;
  }
  Arrays to = held(dst);
  to.carry(src->freeNum, held(src), src->freeNum, src->freeNum, kWidths);
  return st;
}

KitStatus qrv_istab4_MILsm4_add(qrv_istab4_MILsm4* obj, int32_t i, int32_t xi, int32_t yi, int32_t j,
                                int32_t xj, int32_t yj, int32_t w) {
  return accumulate(obj, i, xi, yi, j, xj, yj, w, WrappingProduct{});
}

KitStatus qrv_istab4_MILsm4_addReal(qrv_istab4_MILsm4* obj, int32_t i, double xi, double yi, int32_t j,
                                    double xj, double yj, double w) {
  return accumulate(obj, i, xi, yi, j, xj, yj, w, RealProduct{});
}

KitStatus qrv_istab4_MILsm4_addF32(qrv_istab4_MILsm4* obj, int32_t i, int32_t xi, int32_t yi, int32_t j,
                                   int32_t xj, int32_t yj, int32_t w) {
  return qrv_istab4_MILsm4_addReal(obj, i, fromQ15(xi), fromQ15(yi), j, fromQ15(xj), fromQ15(yj), fromQ15(w));
}

KitStatus qrv_istab4_MILsm4_solve(qrv_istab4_MILsm4* obj) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  obj->failureCode = kEstimateValid;
  const int32_t m = obj->freeNum;
  const int k = 4 * m;
  // Only blocks on and above the diagonal are written below, so the rest of the matrix must start
  // at zero.
  double* a = takeZeroed<double>(obj->heap, static_cast<size_t>(k) * k);
  double* y = takeArray<double>(obj->heap, k);
  if (!a || !y) {
    obj->failureCode = kNoSolveMemory;
    giveBack(obj->heap, a);
    giveBack(obj->heap, y);
    return STATUS_NO_MEMORY;
  }
  // The solver works on a copy, which keeps the accumulated right sides intact for further
  // matches.
  std::memcpy(y, obj->rightSides, k * sizeof(double));
  for (int32_t r = 0; r < m; ++r)
    for (int32_t c = r; c < m; ++c) {
      const double* s = blockOf(obj, r, c);
      // Rows and columns run a, b, tx, ty. The second row repeats the first with the roles of x
      // and y turned by a right angle, which is why s[0] to s[3] serve twice. In a diagonal block
      // s[4] and s[5] are zero, and the entries they fill lie below the diagonal.
      const double rows[4][4] = {{s[0], s[1], s[2], s[3]},
                                 {-s[1], s[0], -s[3], s[2]},
                                 {s[4], -s[5], s[6], 0},
                                 {s[5], s[4], 0, s[6]}};
      // With three free images k is 12, and entry (3, 1) of block (1, 2) goes to (4 + 3) * 12 + 8
      // + 1 = 93.
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) a[static_cast<ptrdiff_t>(4 * r + i) * k + 4 * c + j] = rows[i][j];
    }
  // A failed factorisation and a failed solution share one code here, and the call still returns
  // STATUS_OK.
  if (!ldltFactor(a, k, kVanishing) || !ldltSolve(a, k, y, obj->solutions, kVanishing))
    obj->failureCode = kSolveFailed;
  giveBack(obj->heap, a);
  giveBack(obj->heap, y);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm4_outputMvec(qrv_istab4_MILsm4* obj, int32_t out[6], int32_t k) {
  double a[6];
  PRAXON_TRY(affineOf(obj, k, a));
  return writeAffine(a, out);
}

KitStatus qrv_istab4_MILsm4_outputMvec8(qrv_istab4_MILsm4* obj, qrv_istab4_Mvec8F32* out, int32_t k) {
  if (!out) return STATUS_BAD_ARGUMENT;
  qrv_istab4_Mvec8F32_setIdentity(out);
  double a[6];
  PRAXON_TRY(affineOf(obj, k, a));
  return writeAffine(a, out);
}

KitStatus qrv_istab4_MILsm4_outputMvec8Real(qrv_istab4_MILsm4* obj, qrv_istab4_Mvec8Real* out, int32_t k) {
  if (!out) return STATUS_BAD_ARGUMENT;
  double a[6];
  PRAXON_TRY(affineOf(obj, k, a));
  // Placed after affineOf so that a null solver is rejected for image 0 as well.
  if (k == 0) return qrv_istab4_Mvec8Real_setIdentity(out);
  return writeAffine(a, out);
}

KitStatus qrv_istab4_MILsm4_getFailureCode(qrv_istab4_MILsm4* obj, int32_t* code) {
  return readFailureCode(obj, code);
}

// A match between two free images is summed into the diagonal blocks of both, where it can no
// longer be told from their other matches, so one pair cannot be taken out again.
KitStatus qrv_istab4_MILsm4_clearBlock(qrv_istab4_MILsm4*, int32_t, int32_t) { return STATUS_UNSUPPORTED; }

}  // extern "C"
