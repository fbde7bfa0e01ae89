// Kind 4: the motion of every image as a pure rotation of the camera, three angles each. Matches become
// unit viewing rays, folded into second moments per image and per image pair; Gauss-Newton iterations
// turn the rays of each match onto one another.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "kit/motion/arena_arrays.h"
#include "kit/motion/camera_model.h"
#include "kit/motion/linear_solve.h"
#include "kit/motion/milsm_kinds.h"
#include "kit/motion/rotation_storage.h"
#include "kit/motion/solver_entries.h"
#include "kit/runtime/kit_math.h"

using namespace praxon;

namespace {

using Storage = rotation_storage::Storage<qrv_istab4_MILsm8R>;

// Rounds allowed before a solve reports kNotConverged. Each round rebuilds the rotations from the
// angles, assembles a system from the stored ray moments, and adds the solved step to the angles.
// The moments are formed when a match is added, with the camera set at that time, while the angles
// persist between solves and serve as the next starting point.
constexpr int kMaxIterations = 100;
constexpr double kMinDet = 1e-8;
constexpr double kVanishing = 1e-16;
// The iterations stop once every angle's step is below this (taken relative to the angle where the
// angle exceeds 1).
constexpr double kDefaultTolerance = 1e-12;

// Every entry point that touches the records depends on all four arrays, so a partly allocated
// solver counts as not ready.
bool ready(const qrv_istab4_MILsm8R* o) { return o->angles && o->imageSums && o->pairSums && o->reserved; }

// The ray runs from the camera centre through the pixel. With focal 4, a point 3 to the right of
// the centre has r = 5 and the ray (0.6, 0, 0.8). A nonzero focal length keeps r above zero even
// at the centre itself.
void ray(const qrv_istab4_MILsm8R* o, double x, double y, double u[3]) {
  const double dx = x - o->cx, dy = y - o->cy;
  const double r = qrv_istab4_RawDouble_sqrt(dx * dx + dy * dy + o->focal * o->focal);
  u[0] = dx / r;
  u[1] = dy / r;
  u[2] = o->focal / r;
}

// Only the upper half is stored, in the order xx, xy, xz, yy, yz, zz; the accumulators below rely
// on this order.
void addSymmetric(double* s, const double u[3], double w) {
  s[0] += w * u[0] * u[0];
  s[1] += w * u[0] * u[1];
  s[2] += w * u[0] * u[2];
  s[3] += w * u[1] * u[1];
  s[4] += w * u[1] * u[2];
  s[5] += w * u[2] * u[2];
}
// Rows belong to a and columns to b. The two rays come from different images, so the result is not
// symmetric and needs all nine entries.
void addCross(double* s, const double a[3], const double b[3], double w) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) s[3 * r + c] += w * a[r] * b[c];
}

// R = Ry(a) Rx(b) Rz(c), carrying rays of the image onto those of image 0, and its derivatives.
struct Rotation {
  double r[9], da[9], db[9], dc[9];
};

Rotation rotationOf(const double* angle) {
  const double ca = qrv_istab4_RawDouble_cos(angle[0]), sa = qrv_istab4_RawDouble_sin(angle[0]);
  const double cb = qrv_istab4_RawDouble_cos(angle[1]), sb = qrv_istab4_RawDouble_sin(angle[1]);
  const double cc = qrv_istab4_RawDouble_cos(angle[2]), sc = qrv_istab4_RawDouble_sin(angle[2]);
  Rotation t;
  const double r[9] = {ca * cc + sa * sb * sc, sa * sb * cc - ca * sc, sa * cb, cb * sc, cb * cc, -sb,
                       ca * sb * sc - sa * cc, ca * sb * cc + sa * sc, ca * cb};
  std::memcpy(t.r, r, sizeof(r));
  const double x[9] = {cc, -sc, 0, cb * sc, cb * cc, -sb, sb * sc, sb * cc, cb};  // Rx(b) Rz(c)
  // Only Ry depends on the first angle. Its derivative mixes the first and third rows of Rx Rz and
  // leaves nothing in the middle row.
  for (int j = 0; j < 3; ++j) {
    t.da[j] = -sa * x[j] + ca * x[6 + j];
    t.da[3 + j] = 0;
    t.da[6 + j] = -ca * x[j] - sa * x[6 + j];
  }
  const double ry[9] = {ca, 0, sa, 0, 1, 0, -sa, 0, ca};
  const double dRx[9] = {0, 0, 0, 0, -sb, -cb, 0, cb, -sb};
  const double rz[9] = {cc, -sc, 0, sc, cc, 0, 0, 0, 1};
  // Rz has to be applied before Ry, as the factors do not commute. The second call reads and
  // writes t.db, so multiply3x3 must cope with an output that is also an input.
  multiply3x3(t.db, dRx, rz);
  multiply3x3(t.db, ry, t.db);
  // Differentiating Rz by its angle equals multiplying R from the right by a quarter turn without
  // the z part: the second column becomes the first, the negated first becomes the second, and the
  // third vanishes.
  for (int i = 0; i < 3; ++i) {
    t.dc[3 * i] = r[3 * i + 1];
    t.dc[3 * i + 1] = -r[3 * i];
    t.dc[3 * i + 2] = 0;
  }
  return t;
}

const double* rowOf(const double* m, int r) { return m + 3 * r; }

double dot6(const double* acc, const double* s) {
  double v = 0;
  for (int i = 0; i < 6; ++i) v += acc[i] * s[i];
  return v;
}
double dot9(const double* acc, const double* p) {
  double v = 0;
  for (int i = 0; i < 9; ++i) v += acc[i] * p[i];
  return v;
}

// a S b^T over the three rows of two matrices, S the six upper moments.
double rowsSym(const double* a, const double* b, const double* s) {
  // Instead of multiplying matrices, the coefficient of each of the six moments is gathered over
  // the three rows and then applied once. The result is the sum over matches of w (a u) . (b u),
  // so single matches are not needed. Equal pointers take the shorter symmetric accumulator, with
  // the same result.
  double acc[6] = {};
  for (int r = 0; r < 3; ++r) {
    if (a == b)
      qrv_istab4_MILsm8R_accumSymOuter(acc, rowOf(a, r));
    else
      qrv_istab4_MILsm8R_accumSymCross(acc, rowOf(a, r), rowOf(b, r));
  }
  return dot6(acc, s);
}
double rowsCross(const double* a, const double* b, const double* p) {
  // The same idea for rays of two images: the result is the sum of w (a ua) . (b ub), with all
  // nine moments because P is not symmetric.
  double acc[9] = {};
  for (int r = 0; r < 3; ++r) qrv_istab4_MILsm8R_accumOuter(acc, rowOf(a, r), rowOf(b, r));
  return dot9(acc, p);
}

struct Work {
  double* h = nullptr;
  double* g = nullptr;
  double* x = nullptr;
  Rotation* rot = nullptr;
};

void buildSystem(const qrv_istab4_MILsm8R* o, const Work& w, int u) {
  const int32_t m = o->imageNum - 1;
  auto at = [&](int r, int c) -> double& { return w.h[static_cast<ptrdiff_t>(r) * u + c]; };
  // The residual of a match is Ra ua - Rb ub, with the identity in place of Ra for image 0. H and
  // g are cleared here on each round, since the rotations have changed.
  std::memset(w.h, 0, static_cast<size_t>(u) * u * sizeof(double));
  std::memset(w.g, 0, u * sizeof(double));
  for (int32_t k = 0; k < m; ++k) {
    const Rotation& t = w.rot[k];
    const double* d[3] = {t.da, t.db, t.dc};
    // The image's own moments already contain all its matches, with image 0 and with the others,
    // so one assignment per entry completes the diagonal block.
    const double* s = Storage::imageRecord(o, k + 1);
    for (int a = 0; a < 3; ++a) {
      for (int b = a; b < 3; ++b) at(3 * k + a, 3 * k + b) = rowsSym(d[a], d[b], s);
      // The part from s + 6 pulls towards the rays of image 0. The subtracted part is zero apart
      // from rounding, because a rotation only moves a ray at right angles to itself.
      w.g[3 * k + a] = dot9(d[a], s + 6) - rowsSym(t.r, d[a], s);
    }
  }
  for (int32_t a = 1; a < m + 1; ++a)
    for (int32_t b = a + 1; b < m + 1; ++b) {
      const double* pair = Storage::pairRecord(o, a, b);
      const Rotation& ta = w.rot[a - 1];
      const Rotation& tb = w.rot[b - 1];
      const double* da[3] = {ta.da, ta.db, ta.dc};
      const double* db[3] = {tb.da, tb.db, tb.dc};
      // Off-diagonal terms are negative because the two rotations enter the residual with opposite
      // signs. The count, not the weight, tells whether the pair has any matches.
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          at(3 * (a - 1) + i, 3 * (b - 1) + j) =
              Storage::matchCount(pair) ? -rowsCross(da[i], db[j], pair + 1) : 0;
      if (!Storage::matchCount(pair)) continue;
      // Each image is drawn towards the rays of the other as the other's current rotation places
      // them. These terms add to what the first loop assigned, so that loop must run first.
      for (int i = 0; i < 3; ++i) {
        w.g[3 * (a - 1) + i] += rowsCross(da[i], tb.r, pair + 1);
        w.g[3 * (b - 1) + i] += rowsCross(ta.r, db[i], pair + 1);
      }
    }
}

// 0 solved, or the failure code.
int32_t solveStep(const Work& w, int u) {
  // Two images leave three unknowns, which are solved directly with a limit on the determinant.
  // Larger systems get a tiny amount added to the diagonal before they are factored.
  if (u == 3) return solveSymmetric3(w.h, w.g, w.x, kMinDet) ? kEstimateValid : kSolveFailed;
  for (int i = 0; i < u; ++i) w.h[static_cast<ptrdiff_t>(i) * u + i] += kVanishing;
  if (!ldltFactor(w.h, u, kVanishing)) return kFactorFailed;
  return ldltSolve(w.h, u, w.g, w.x, kVanishing) ? kEstimateValid : kSolveFailed;
}

}  // namespace

extern "C" {

// Mixed products count twice because the moments hold each mixed entry once. For a = (1, 2, 0) acc
// gains 1, 4, 0, 4, 0, 0.
void qrv_istab4_MILsm8R_accumSymOuter(double acc[6], const double a[3]) {
  acc[0] += a[0] * a[0];
  acc[1] += 2 * a[0] * a[1];
  acc[2] += 2 * a[0] * a[2];
  acc[3] += a[1] * a[1];
  acc[4] += 2 * a[1] * a[2];
  acc[5] += a[2] * a[2];
}

// The mixed terms add both orders, so passing the same vector twice gives the result of
// accumSymOuter.
void qrv_istab4_MILsm8R_accumSymCross(double acc[6], const double a[3], const double b[3]) {
  acc[0] += a[0] * b[0];
  acc[1] += a[1] * b[0] + a[0] * b[1];
  acc[2] += a[2] * b[0] + a[0] * b[2];
  acc[3] += a[1] * b[1];
  acc[4] += a[2] * b[1] + a[1] * b[2];
  acc[5] += a[2] * b[2];
}

void qrv_istab4_MILsm8R_accumOuter(double acc[9], const double a[3], const double b[3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) acc[3 * i + j] += a[i] * b[j];
}

KitStatus qrv_istab4_construct_MILsm8R(qrv_istab4_MILsm8R* obj, qrv_istab4_Env* heap) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  constructSolver(obj, heap);
  obj->focal = kDefaultFocal;
  obj->cx = obj->cy = kDefaultCentre;
  obj->tolerance = kDefaultTolerance;
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8R_memClear(qrv_istab4_MILsm8R* obj) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  Storage::release(obj);
  return STATUS_OK;
}

KitStatus qrv_istab4_destruct_MILsm8R(qrv_istab4_MILsm8R* obj) { return qrv_istab4_MILsm8R_memClear(obj); }

KitStatus qrv_istab4_MILsm8R_init(qrv_istab4_MILsm8R* obj, int32_t imageNum) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  PRAXON_TRY(Storage::allocate(obj, imageNum));
  std::memset(obj->image0Rotation, 0, sizeof(obj->image0Rotation));
  return qrv_istab4_MILsm8R_clear(obj);
}

KitStatus qrv_istab4_MILsm8R_clear(qrv_istab4_MILsm8R* obj) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  Storage::zero(obj);
  qrv_istab4_Mvec8Real_setIdentity(&obj->image0Motion);
  obj->image0Rotation[0] = obj->image0Rotation[4] = obj->image0Rotation[8] = 1.0;
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8R_changeImageNum(qrv_istab4_MILsm8R* obj, int32_t imageNum) {
  if (!obj || imageNum < 2) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  return Storage::resize(obj, imageNum);
}

// Unlike the other solvers' copies, this one does not allocate: both sides must already be set up
// for the same number of images.
KitStatus qrv_istab4_MILsm8R_copy(qrv_istab4_MILsm8R* dst, const qrv_istab4_MILsm8R* src) {
  if (!dst || !src) return STATUS_BAD_ARGUMENT;
  if (!ready(dst) || !ready(src) || dst->imageNum != src->imageNum) return STATUS_BAD_STATE;
  Storage::copy(dst, src);
  dst->image0Motion = src->image0Motion;
  std::memcpy(dst->image0Rotation, src->image0Rotation, sizeof(dst->image0Rotation));
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8R_addReal(qrv_istab4_MILsm8R* obj, int32_t i, double xi, double yi, int32_t j,
                                     double xj, double yj, double w) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  if (!validPair(obj->imageNum, i, j)) return STATUS_BAD_ARGUMENT;
  lowerImageFirst(i, xi, yi, j, xj, yj);
  double ua[3], ub[3];
  // The camera is applied here and only the rays' moments are kept. Changing the camera later does
  // not convert matches already added, so it has to be set first.
  ray(obj, xi, yi, ua);
  ray(obj, xj, yj, ub);
  double* recB = Storage::imageRecord(obj, j);
  addSymmetric(recB, ub, w);
  // Image 0 has no angles, so its own moments are not needed. The products of its rays with those
  // of image j go behind the six moments in the record of image j.
  if (i == 0) {
    addCross(recB + 6, ua, ub, w);
    return STATUS_OK;
  }
  addSymmetric(Storage::imageRecord(obj, i), ua, w);
  double* pair = Storage::pairRecord(obj, i, j);
  // Counts matches whatever their weight; the nine moments start one place behind the count.
  Storage::setMatchCount(pair, Storage::matchCount(pair) + 1);
  addCross(pair + 1, ua, ub, w);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8R_add(qrv_istab4_MILsm8R* obj, int32_t i, int32_t xi, int32_t yi, int32_t j,
                                 int32_t xj, int32_t yj, int32_t w) {
  // The integers are converted to double, since the rays need real arithmetic anyway.
  return qrv_istab4_MILsm8R_addReal(obj, i, xi, yi, j, xj, yj, w);
}

KitStatus qrv_istab4_MILsm8R_addF32(qrv_istab4_MILsm8R* obj, int32_t i, int32_t xi, int32_t yi, int32_t j,
                                    int32_t xj, int32_t yj, int32_t w) {
  return qrv_istab4_MILsm8R_addReal(obj, i, fromQ15(xi), fromQ15(yi), j, fromQ15(xj), fromQ15(yj),
                                    fromQ15(w));
}

KitStatus qrv_istab4_MILsm8R_setCameraParam(qrv_istab4_MILsm8R* obj, int32_t w, int32_t h, double fovDeg) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  obj->width = w;
  obj->height = h;
  obj->fovDeg = fovDeg;
  const Camera cam = cameraOf(w, h, fovDeg);
  obj->focal = cam.f;
  obj->cx = cam.cx;
  obj->cy = cam.cy;
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8R_setInitialMvecReal(qrv_istab4_MILsm8R* obj, const qrv_istab4_Mvec8Real* m,
                                                int32_t k) {
  if (!obj || !m) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  if (k < 0 || k >= obj->imageNum) return STATUS_BAD_ARGUMENT;
  // The motion given for image 0 is the reference that later calls divide out. It must come before
  // those of the other images, because angles already stored are not adjusted to it.
  if (k == 0) {
    obj->image0Motion = *m;
    qrv_istab4_Mvec8Real inv, rot;
    qrv_istab4_Mvec8Real_inv(&inv, m);
    qrv_istab4_Mvec8Real_estimateRotationMatrix(&rot, &inv, obj->width, obj->height, obj->fovDeg);
    std::memcpy(obj->image0Rotation, rot.m, sizeof(obj->image0Rotation));
    return STATUS_OK;
  }
  qrv_istab4_Mvec8Real inv0, l;
  qrv_istab4_Mvec8Real_inv(&inv0, &obj->image0Motion);
  qrv_istab4_Mvec8Real_mult(&l, m, &inv0);
  double a, b, c;
  qrv_istab4_Mvec8Real_estimateRotationAngle(&a, &b, &c, &l, obj->width, obj->height, obj->fovDeg);
  double* angle = obj->angles + 3 * (k - 1);
  // The stored angles turn rays of image k onto image 0, opposite to the motion given, hence the
  // signs. outputMvecReal negates them again.
  angle[0] = -a;
  angle[1] = -b;
  angle[2] = -c;
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8R_setInitialMvec(qrv_istab4_MILsm8R*, const qrv_istab4_Mvec8F32*, int32_t) {
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8R_solve(qrv_istab4_MILsm8R* obj) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  const int32_t m = obj->imageNum - 1;
  const int u = 3 * m;
  Work w;
  w.h = takeArray<double>(obj->heap, static_cast<size_t>(u) * u);
  w.g = takeArray<double>(obj->heap, u);
  w.x = takeArray<double>(obj->heap, u);
  w.rot = takeArray<Rotation>(obj->heap, m);
  auto release = [&] {
    giveBack(obj->heap, w.h);
    giveBack(obj->heap, w.g);
    giveBack(obj->heap, w.x);
    giveBack(obj->heap, w.rot);
  };
  if (!w.h || !w.g || !w.x || !w.rot) {
    obj->failureCode = kNoSolveMemory;
    release();
    return STATUS_NO_MEMORY;
  }
  obj->failureCode = kEstimateValid;
  // The loop starts from the angles as they are and tests convergence before the round limit, so a
  // solve that settles in round 100 still counts as valid. When a step cannot be solved, the
  // angles keep the result of the round before.
  for (int it = 1;; ++it) {
    for (int32_t k = 0; k < m; ++k) w.rot[k] = rotationOf(obj->angles + 3 * k);
    buildSystem(obj, w, u);
    const int32_t code = solveStep(w, u);
    if (code != 0) {
      obj->failureCode = code;
      break;
    }
    double measure = 0;
    for (int i = 0; i < u; ++i) {
      obj->angles[i] += w.x[i];
      measure = std::fmax(measure, std::fabs(w.x[i]) / std::fmax(obj->angles[i], 1.0));
    }
    // The comparison is strict and uses the largest step of all angles, so one image that still
    // moves keeps all of them iterating.
    if (obj->tolerance > measure) break;
    if (it == kMaxIterations) {
      obj->failureCode = kNotConverged;
      break;
    }
  }
  release();
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8R_outputMvecReal(qrv_istab4_MILsm8R* obj, qrv_istab4_Mvec8Real* out, int32_t k) {
  if (!obj || !out) return STATUS_BAD_ARGUMENT;
  if (k == 0) return qrv_istab4_Mvec8Real_setIdentity(out);
  if (!ready(obj)) return STATUS_BAD_STATE;
  if (k < 0 || k >= obj->imageNum) return STATUS_BAD_ARGUMENT;
  const double* angle = obj->angles + 3 * (k - 1);
  qrv_istab4_Mvec8Real_setRotationAngle(out, -angle[0], -angle[1], -angle[2], obj->width, obj->height,
                                        obj->fovDeg, 0);
  out->angle[0] = -angle[0];
  out->angle[1] = -angle[1];
  out->angle[2] = -angle[2];
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8R_outputMvec(qrv_istab4_MILsm8R* obj, qrv_istab4_Mvec8F32* out, int32_t k) {
  if (!out) return STATUS_BAD_ARGUMENT;
  qrv_istab4_Mvec8Real r;
  // The result goes to a local motion first, so out is left unchanged when the solver or k is
  // rejected.
  PRAXON_TRY(qrv_istab4_MILsm8R_outputMvecReal(obj, &r, k));
  for (int i = 0; i < 9; ++i) out->m[i] = roundToInt32(r.m[i] * kQ15One);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8R_getFailureCode(qrv_istab4_MILsm8R* obj, int32_t* code) {
  return readFailureCode(obj, code);
}

// The moments of an image mix its matches with all others, so one pair cannot be separated from
// them.
KitStatus qrv_istab4_MILsm8R_clearBlock(qrv_istab4_MILsm8R*, int32_t, int32_t) { return STATUS_UNSUPPORTED; }

// Computes K^-1 H K / f, where K holds the focal length f and the centre (cx, cy); f must not be
// zero. The result is not normalised: the identity with f = 2 and centre (1, 1) gives 0.5 along
// the diagonal, and out[2] = ((0 - 1) / 2 + 0.5) / 2 = 0.
KitStatus qrv_istab4_MILsm8R_calcRotMat(const double* cam, double out[9], const double h[9]) {
  if (!cam || !out || !h) return STATUS_BAD_ARGUMENT;
  const double f = cam[3], cx = cam[4], cy = cam[5];
  // All of h is read before out is written, so both may be the same array.
  const double h0 = h[0], h1 = h[1], h2 = h[2], h3 = h[3], h4 = h[4], h5 = h[5], h6 = h[6], h7 = h[7],
               h8 = h[8];
  out[6] = h6;
  out[7] = h7;
  out[8] = (h8 + cx * h6 + cy * h7) / f;
  out[0] = (h0 - cx * h6) / f;
  out[1] = (h1 - cx * h7) / f;
  // Undoes the sum in out[8], which gives h8 back apart from rounding.
  const double g = f * out[8] - cx * h6 - cy * h7;
  out[2] = ((h2 - cx * g) / f + cx * out[0] + cy * out[1]) / f;
  out[3] = (h3 - cy * h6) / f;
  out[4] = (h4 - cy * h7) / f;
  out[5] = ((h5 - cy * g) / f + cx * out[3] + cy * out[4]) / f;
  return STATUS_OK;
}

}  // extern "C"
