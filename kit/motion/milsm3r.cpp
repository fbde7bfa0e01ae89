// Kind 0: a rigid motion per image, T_k(p) = R(theta_k) p + t_k into the frame of image 0, fitted by
// Gauss-Newton iterations from the identity on 13 sums per image pair.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "kit/motion/affine_output.h"
#include "kit/motion/arena_arrays.h"
#include "kit/motion/block_storage.h"
#include "kit/motion/linear_solve.h"
#include "kit/motion/milsm_kinds.h"
#include "kit/motion/solver_entries.h"
#include "kit/runtime/kit_math.h"

using namespace praxon;

namespace {

// Each match is folded at once into thirteen weighted sums of its image pair and the points are
// not kept, so the cost of a solve depends on the number of images and not on the number of
// matches. Adding fills the blocks that have the lower image first; solving mirrors them, restarts
// the estimates at zero and iterates; the output calls invert one image's estimate. The sums
// outlive a solve, so matches can be added and the solve run again.
constexpr int kSums = 13;
constexpr int kMaxIterations = 100;
constexpr double kVanishing = 1e-16;

size_t blockCount(int32_t n) { return static_cast<size_t>(n) * static_cast<size_t>(n); }
// Blocks lie row by row, rowLength to a row. With four images, block (1, 2) starts at double (1 *
// 4 + 2) * 13 = 78. The cast widens the row product before it is formed.
double* blockOf(qrv_istab4_MILsm3R* o, int32_t a, int32_t b) {
  return o->pairSums + (static_cast<ptrdiff_t>(a) * o->rowLength + b) * kSums;
}
bool ready(const qrv_istab4_MILsm3R* o) { return o->pairSums && o->estimates; }

// N x N pair blocks, and theta, tx, ty per image.
using Arrays = BlockArrays<kSums, 1>;
constexpr std::array<int, 1> kWidths = {3};
Arrays held(const qrv_istab4_MILsm3R* o) { return {o->pairSums, {o->estimates}}; }
void hold(qrv_istab4_MILsm3R* o, const Arrays& a, int32_t n) {
  o->pairSums = a.grid;
  o->estimates = a.vectors[0];
  o->imageNum = o->rowLength = n;
}

// The caller's mul decides how products are formed: the integer entry passes WrappingProduct, the
// real one RealProduct. No sum is touched until the object, its storage and the pair have all been
// checked.
template <class T, class Mul>
KitStatus accumulate(qrv_istab4_MILsm3R* o, int32_t i, T xi, T yi, int32_t j, T xj, T yj, T w, Mul mul) {
  if (!o) return STATUS_BAD_ARGUMENT;
  if (!ready(o)) return STATUS_BAD_STATE;
  if (!validPair(o->imageNum, i, j)) return STATUS_BAD_ARGUMENT;
  lowerImageFirst(i, xi, yi, j, xj, yj);
  // With the lower image first, matches given as (0, 1) and as (1, 0) share one block. For points
  // (2, 3) and (5, 7) with weight 2, m[0] gains 2, m[1] 8, m[2] 18, m[9] 20, m[10] 28, m[11] 30
  // and m[12] 42.
  double* m = blockOf(o, i, j);
  m[0] += static_cast<double>(w);
  m[1] += mul(w, xi, xi);
  m[2] += mul(w, yi, yi);
  m[3] += mul(w, xj, xj);
  m[4] += mul(w, yj, yj);
  m[5] += mul(w, xi, T(1));
  m[6] += mul(w, yi, T(1));
  m[7] += mul(w, xj, T(1));
  m[8] += mul(w, yj, T(1));
  m[9] += mul(w, xi, xj);
  m[10] += mul(w, xi, yj);
  m[11] += mul(w, yi, xj);
  m[12] += mul(w, yi, yj);
  return STATUS_OK;
}

// The sums of the pair with the roles of its images exchanged; m10 and m11 enter only as m10 - m11.
void exchangeRoles(const double* m, double* e) {
  // A plain exchange would swap m[10] and m[11]; negating both gives the same difference. With 28
  // and 30 the swap yields 30 - 28 = 2, and the negation -28 + 30 = 2. A formula that used either
  // sum alone would get wrong values from a mirrored block.
  const double r[kSums] = {m[0], m[3], m[4], m[1], m[2], m[7], m[8], m[5], m[6], m[9], -m[10], -m[11], m[12]};
  std::memcpy(e, r, sizeof(r));
}

struct Angle {
  double c, s;
};

// Gauss-Newton terms of image a against image b (b = 0: the reference) into H (upper triangle) and g.
void addPair(double* h, double* g, int u, int32_t a, int32_t b, const double* m, const double* est) {
  // The residual of a match is T_a(p_a) - T_b(p_b). H collects products of its derivatives by
  // theta, tx and ty, and g the negated gradient, so the solution of H x = g is a step to be added
  // to the estimates.
  auto at = [&](int r, int c) -> double& { return h[static_cast<ptrdiff_t>(r) * u + c]; };
  const double* ea = est + 3 * a;
  const double* eb = est + 3 * b;
  const Angle A{qrv_istab4_RawDouble_cos(ea[0]), qrv_istab4_RawDouble_sin(ea[0])};
  // Image 0 defines the common frame and has no unknowns, so it enters as the identity whatever
  // its estimate slot holds.
  const Angle B =
      b == 0 ? Angle{1, 0} : Angle{qrv_istab4_RawDouble_cos(eb[0]), qrv_istab4_RawDouble_sin(eb[0])};
  const double txa = ea[1], tya = ea[2], txb = b == 0 ? 0 : eb[1], tyb = b == 0 ? 0 : eb[2];
  const double ca = A.c, sa = A.s, cb = B.c, sb = B.s;
  // The unknowns start with image 1, three to an image: image 3 owns rows 6 to 8.
  const int ra = 3 * (a - 1);
  // Turning a point does not change its length, so this term is the weighted sum of x * x + y * y
  // at any angle.
  at(ra, ra) += m[1] + m[2];
  at(ra, ra + 1) += -(ca * m[6] + sa * m[5]);
  at(ra, ra + 2) += ca * m[5] - sa * m[6];
  at(ra + 1, ra + 1) += m[0];
  at(ra + 2, ra + 2) += m[0];
  // One call fills the diagonal block and right side of image a only; the call with a and b
  // exchanged does the same for b. When b is below a, these cross terms fall under the diagonal,
  // and the exchanged call writes the ones that count.
  if (b >= 1) {
    const int rb = 3 * (b - 1);
    at(ra, rb) += (ca * sb - sa * cb) * (m[10] - m[11]) - (ca * cb + sa * sb) * (m[9] + m[12]);
    at(ra, rb + 1) += ca * m[6] + sa * m[5];
    at(ra, rb + 2) += sa * m[6] - ca * m[5];
    at(ra + 1, rb) += cb * m[8] + sb * m[7];
    at(ra + 2, rb) += sb * m[8] - cb * m[7];
    at(ra + 1, rb + 1) += -m[0];
    at(ra + 2, rb + 2) += -m[0];
  }
  g[ra + 1] -= (ca * m[5] - sa * m[6] + m[0] * txa) - (cb * m[7] - sb * m[8] + m[0] * txb);
  g[ra + 2] -= (sa * m[5] + ca * m[6] + m[0] * tya) - (sb * m[7] + cb * m[8] + m[0] * tyb);
  // The derivative of a turned point is perpendicular to the point itself, so a's own squares m[1]
  // and m[2] cancel and only the translations and the products with b remain.
  g[ra] -= (ca * m[5] - sa * m[6]) * (tya - tyb) - (ca * m[6] + sa * m[5]) * (txa - txb) -
           ca * (cb * m[10] + sb * m[9]) + sa * (cb * m[12] + sb * m[11]) + sa * (cb * m[9] - sb * m[10]) +
           ca * (cb * m[11] - sb * m[12]);
}

struct Work {
  double* saved = nullptr;
  double* h = nullptr;
  double* g = nullptr;
  double* x = nullptr;
};

void releaseWork(qrv_istab4_Env* heap, Work& w) {
  giveBack(heap, w.saved);
  giveBack(heap, w.h);
  giveBack(heap, w.g);
  giveBack(heap, w.x);
}

// Each round linearises at the current estimates, solves for a step and applies it. The estimates
// are left as the last applied step made them, also when a round fails; a failure in the first
// round leaves the identity.
void iterate(qrv_istab4_MILsm3R* o, Work& w) {
  const int32_t n = o->imageNum;
  const int u = 3 * (n - 1);
  for (int it = 0; it < kMaxIterations; ++it) {
    std::memcpy(w.saved, o->estimates, 3 * static_cast<size_t>(n) * sizeof(double));
    std::memset(w.h, 0, static_cast<size_t>(u) * u * sizeof(double));
    std::memset(w.g, 0, u * sizeof(double));
    for (int32_t a = 1; a < n; ++a)
      for (int32_t b = 0; b < n; ++b)
        if (b != a) addPair(w.h, w.g, u, a, b, blockOf(o, a, b), o->estimates);
    if (!ldltFactor(w.h, u, kVanishing)) {
      o->failureCode = kFactorFailed;
      return;
    }
    if (!ldltSolve(w.h, u, w.g, w.x, kVanishing)) {
      o->failureCode = kSolveFailed;
      return;
    }
    // The offset of 3 skips image 0, whose estimate must stay zero because all other motions are
    // measured against it.
    if (applyStepConverged(o->estimates + 3, w.x, w.saved + 3, u)) return;
  }
  o->failureCode = kNotConverged;
}

// The estimate carries image k into the frame of image 0; callers receive the inverse, from image
// 0 into image k. Image 0 needs no special case, since its zero estimate gives cosine 1, sine 0
// and no shift.
KitStatus affineOf(qrv_istab4_MILsm3R* o, int32_t k, double out[6]) {
  if (!o) return STATUS_BAD_ARGUMENT;
  if (!ready(o)) return STATUS_BAD_STATE;
  if (k < 0 || k >= o->imageNum) return STATUS_BAD_ARGUMENT;
  const double* e = o->estimates + 3 * k;
  return inverseAffine(qrv_istab4_RawDouble_cos(e[0]), qrv_istab4_RawDouble_sin(e[0]), e[1], e[2], out);
}

}  // namespace

extern "C" {

KitStatus qrv_istab4_construct_MILsm3R(qrv_istab4_MILsm3R* obj, qrv_istab4_Env* heap) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  constructSolver(obj, heap);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm3R_memClear(qrv_istab4_MILsm3R* obj) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  giveBack(obj->heap, obj->pairSums);
  giveBack(obj->heap, obj->estimates);
  return STATUS_OK;
}

KitStatus qrv_istab4_destruct_MILsm3R(qrv_istab4_MILsm3R* obj) { return qrv_istab4_MILsm3R_memClear(obj); }

// The old storage goes before the count is checked, so a count below 2 still costs the solver its
// earlier sums.
KitStatus qrv_istab4_MILsm3R_init(qrv_istab4_MILsm3R* obj, int32_t imageNum) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  qrv_istab4_MILsm3R_memClear(obj);
  if (imageNum < 2) return STATUS_BAD_ARGUMENT;
  obj->imageNum = obj->rowLength = imageNum;
  Arrays a;
  PRAXON_TRY(Arrays::take(obj->heap, imageNum, kWidths, a));
  hold(obj, a, imageNum);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm3R_clear(qrv_istab4_MILsm3R* obj) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  std::memset(obj->pairSums, 0, blockCount(obj->imageNum) * kSums * sizeof(double));
  std::memset(obj->estimates, 0, 3 * static_cast<size_t>(obj->imageNum) * sizeof(double));
  return STATUS_OK;
}

// The new arrays are taken before the old ones are released, so running out of memory leaves the
// solver as it was. Going from 5 images to 3 keeps the sums among images 0 to 2. The old row
// length is passed along because the two grids have different strides.
KitStatus qrv_istab4_MILsm3R_changeImageNum(qrv_istab4_MILsm3R* obj, int32_t imageNum) {
  if (!obj || imageNum < 2) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  if (imageNum == obj->imageNum) return STATUS_OK;
  Arrays a;
  PRAXON_TRY(Arrays::take(obj->heap, imageNum, kWidths, a));
  a.carry(imageNum, held(obj), obj->rowLength, std::min(obj->imageNum, imageNum), kWidths);
  qrv_istab4_MILsm3R_memClear(obj);
  hold(obj, a, imageNum);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm3R_copy(qrv_istab4_MILsm3R* dst, const qrv_istab4_MILsm3R* src) {
  if (!dst || !src) return STATUS_BAD_ARGUMENT;
  if (!ready(src)) return STATUS_BAD_STATE;
  KitStatus st = STATUS_OK;
  if (dst->imageNum != src->imageNum || !ready(dst)) {
    st = qrv_istab4_MILsm3R_init(dst, src->imageNum);
    if (failed(st)) return st;
  }
  Arrays to = held(dst);
  to.carry(src->imageNum, held(src), src->imageNum, src->imageNum, kWidths);
  return st;
}

KitStatus qrv_istab4_MILsm3R_add(qrv_istab4_MILsm3R* obj, int32_t i, int32_t xi, int32_t yi, int32_t j,
                                 int32_t xj, int32_t yj, int32_t w) {
  return accumulate(obj, i, xi, yi, j, xj, yj, w, WrappingProduct{});
}

KitStatus qrv_istab4_MILsm3R_addReal(qrv_istab4_MILsm3R* obj, int32_t i, double xi, double yi, int32_t j,
                                     double xj, double yj, double w) {
  return accumulate(obj, i, xi, yi, j, xj, yj, w, RealProduct{});
}

KitStatus qrv_istab4_MILsm3R_addF32(qrv_istab4_MILsm3R* obj, int32_t i, int32_t xi, int32_t yi, int32_t j,
                                    int32_t xj, int32_t yj, int32_t w) {
  // The weight is in Q15 like the coordinates: a raw weight of 32768 counts as 1, and 16384 as one
  // half.
  return qrv_istab4_MILsm3R_addReal(obj, i, fromQ15(xi), fromQ15(yi), j, fromQ15(xj), fromQ15(yj),
                                    fromQ15(w));
}

// Numerical failure is reported through failureCode while the status stays STATUS_OK, so callers
// have to read both.
KitStatus qrv_istab4_MILsm3R_solve(qrv_istab4_MILsm3R* obj) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  obj->failureCode = kEstimateValid;
  const int32_t n = obj->imageNum;
  const int u = 3 * (n - 1);
  Work w;
  // This array is taken before the estimates are reset, so failing here keeps the previous result;
  // failing on a later array leaves the identity.
  w.saved = takeArray<double>(obj->heap, 3 * static_cast<size_t>(n));
  if (!w.saved) {
    obj->failureCode = kNoSolveMemory;
    return STATUS_NO_MEMORY;
  }
  std::memset(obj->estimates, 0, 3 * static_cast<size_t>(n) * sizeof(double));
  // Matches are stored only above the diagonal, but the iteration reads both orders of every pair.
  // The lower half is therefore rebuilt on each solve, after the latest additions.
  for (int32_t a = 0; a < n; ++a)
    for (int32_t b = a + 1; b < n; ++b) exchangeRoles(blockOf(obj, a, b), blockOf(obj, b, a));
  w.h = takeArray<double>(obj->heap, static_cast<size_t>(u) * u);
  w.g = takeArray<double>(obj->heap, u);
  w.x = takeArray<double>(obj->heap, u);
  if (!w.h || !w.g || !w.x) {
    obj->failureCode = kNoSolveMemory;  // no estimate was made
    releaseWork(obj->heap, w);
    return STATUS_NO_MEMORY;
  }
  iterate(obj, w);
  releaseWork(obj->heap, w);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm3R_outputMvec(qrv_istab4_MILsm3R* obj, int32_t out[6], int32_t k) {
  double a[6];
  PRAXON_TRY(affineOf(obj, k, a));
  return writeAffine(a, out);
}

KitStatus qrv_istab4_MILsm3R_outputMvec8(qrv_istab4_MILsm3R* obj, qrv_istab4_Mvec8F32* out, int32_t k) {
  if (!out) return STATUS_BAD_ARGUMENT;
  qrv_istab4_Mvec8F32_setIdentity(out);
  double a[6];
  PRAXON_TRY(affineOf(obj, k, a));
  return writeAffine(a, out);
}

KitStatus qrv_istab4_MILsm3R_outputMvec8Real(qrv_istab4_MILsm3R* obj, qrv_istab4_Mvec8Real* out, int32_t k) {
  if (!out) return STATUS_BAD_ARGUMENT;
  double a[6];
  PRAXON_TRY(affineOf(obj, k, a));
  return writeAffine(a, out);
}

// Accepted without effect, because solve starts from zero estimates.
KitStatus qrv_istab4_MILsm3R_setInitialMvec(qrv_istab4_MILsm3R*, const qrv_istab4_Mvec8F32*, int32_t) {
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm3R_setInitialMvecReal(qrv_istab4_MILsm3R*, const qrv_istab4_Mvec8Real*, int32_t) {
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm3R_getFailureCode(qrv_istab4_MILsm3R* obj, int32_t* code) {
  return readFailureCode(obj, code);
}

KitStatus qrv_istab4_MILsm3R_clearBlock(qrv_istab4_MILsm3R* obj, int32_t i, int32_t j) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  if (!validPair(obj->imageNum, i, j)) return STATUS_BAD_ARGUMENT;
  // Both orders are cleared, so the arguments may come either way round. The estimates stay until
  // the next solve.
  std::memset(blockOf(obj, i, j), 0, kSums * sizeof(double));
  std::memset(blockOf(obj, j, i), 0, kSums * sizeof(double));
  return STATUS_OK;
}

}  // extern "C"
