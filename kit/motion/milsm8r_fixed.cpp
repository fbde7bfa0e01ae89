// Kind 5: the rotation model of kind 4 in fixed point. Small frames accumulate their rays in 32-bit
// integers (positions and weights pre-shifted to 5 fraction bits); the rotations and their
// derivatives use the table sine; each solve makes one Gauss-Newton step, factorising only the blocks
// of images that matches connect.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "common/saturate.h"
#include "kit/motion/arena_arrays.h"
#include "kit/motion/camera_model.h"
#include "kit/motion/fixed_math.h"
#include "kit/motion/linear_solve.h"
#include "kit/motion/milsm_kinds.h"
#include "kit/motion/rotation_storage.h"
#include "kit/motion/solver_entries.h"
#include "kit/runtime/kit_math.h"

using namespace praxon;

namespace {

using Obj = qrv_istab4_MILsm8RFixedPoint;
using Storage = rotation_storage::Storage<Obj>;

// Applied to width and height separately, inclusive: 80x80 keeps integer sums, 81x80 switches to
// doubles.
constexpr int32_t kFixedLimit = 80;  // frames up to this size keep their sums in 32 bits
constexpr double kMinDet = 1e-8;
// A quarter turn in Q15 radians: 1.570796 * 32768 = 51471.9, rounded. Adding it to an angle makes
// the sine table return the cosine.
constexpr int32_t kHalfPi = 51472;

// Q15, rounded half away from zero.
int32_t toQ15(double v) { return saturateCast<int32_t>(v * kQ15One + (v < 0 ? -0.5 : 0.5)); }

// The gate before any record or angle is touched. Image 0 is the fixed reference, so fewer than
// two images would leave nothing to solve for.
bool ready(const Obj* o) {
  return o->imageNum >= 2 && o->angles && o->imageSums && o->pairSums && o->reserved;
}

// The sums of a record, as doubles whatever the mode.
void readSums(const Obj* o, const uint8_t* at, int n, double* out) {
  // Both widths go through memcpy because records are plain byte blocks, which need not be aligned
  // for a double.
  for (int i = 0; i < n; ++i) {
    if (o->fixedSums) {
      int32_t v;
      std::memcpy(&v, at + 4 * i, sizeof(v));
      out[i] = v;
    } else {
      std::memcpy(&out[i], at + 8 * i, sizeof(double));
    }
  }
}

// A 32-bit sum, saturating: the products are 64-bit so that no operand size can wrap them.
void addInt(uint8_t* at, int i, int64_t v) {
  int32_t s;
  std::memcpy(&s, at + 4 * i, sizeof(s));
  const int64_t t = std::clamp<int64_t>(int64_t{s} + v, std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<int32_t>::max());
  s = static_cast<int32_t>(t);
  std::memcpy(at + 4 * i, &s, sizeof(s));
}
void addDouble(uint8_t* at, int i, double v) {
  double s;
  std::memcpy(&s, at + 8 * i, sizeof(s));
  s += v;
  std::memcpy(at + 8 * i, &s, sizeof(s));
}

// x and y relative to the image centre, then the focal length, each with 5 fraction bits. The
// members are 64-bit so that products of a weight and two components are formed in 64 bits.
struct RayQ5 {
  int64_t v[3];
};

// Shifting by 10 takes Q15 to 5 fraction bits, rounding down: 3.0 is 98304 and becomes 96. The ray
// is not divided by its length, unlike the one in addDoubles.
RayQ5 rayQ5(const Obj* o, int32_t xQ15, int32_t yQ15) {
  return {{int64_t{xQ15 >> 10} - o->cxQ5, int64_t{yQ15 >> 10} - o->cyQ5, int64_t{o->focalQ5}}};
}

void addSymQ5(uint8_t* at, const RayQ5& u, int64_t w) {
  const int pairs[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
  for (int i = 0; i < 6; ++i) addInt(at, i, (w * u.v[pairs[i][0]] * u.v[pairs[i][1]]) >> 8);
}

// Adds one match to the 32-bit records; all inputs are Q15. The caller must have checked the pair
// and the mode, since nothing is checked here.
void addFixed(Obj* o, int32_t i, int32_t xi, int32_t yi, int32_t j, int32_t xj, int32_t yj, int32_t w) {
  // From here on i is the lower image, so image 0 can only appear as i and the cross sums have the
  // lower image on their rows.
  lowerImageFirst(i, xi, yi, j, xj, yj);
  // A positive weight below 1024, or 1/32, becomes zero here: it adds nothing to the sums, yet the
  // match is still counted.
  const int64_t wq = w >> 10;
  const RayQ5 ua = rayQ5(o, xi, yi), ub = rayQ5(o, xj, yj);
  uint8_t* recB = Storage::imageRecord(o, j);
  addSymQ5(recB, ub, wq);
  uint8_t* cross;
  int base;
  // Image 0 has no angles, so it needs neither sums of its own nor a pair record. Its cross sums
  // follow the six symmetric ones in the record of image j, at indices 6 to 14.
  if (i == 0) {
    cross = recB;
    base = 6;
  } else {
    addSymQ5(Storage::imageRecord(o, i), ua, wq);
    cross = Storage::pairRecord(o, i, j);
    Storage::setMatchCount(cross, Storage::matchCount(cross) + 1);
    // Slot 0 of an integer pair record holds the match count, so the nine cross sums start at slot
    // 1.
    base = 1;
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) addInt(cross, base + 3 * r + c, (wq * ua.v[r] * ub.v[c]) >> 8);
}

// The same bookkeeping as addFixed for records of doubles, but with rays scaled to unit length. A
// match therefore counts by its weight alone, wherever it lies in the frame.
void addDoubles(Obj* o, int32_t i, double xi, double yi, int32_t j, double xj, double yj, double w) {
  lowerImageFirst(i, xi, yi, j, xj, yj);
  auto ray = [&](double x, double y, double* u) {
    const double dx = x - o->cx, dy = y - o->cy;
    // The focal term keeps r above zero at the image centre, where dx and dy vanish, provided the
    // focal length is not zero.
    const double r = qrv_istab4_RawDouble_sqrt(dx * dx + dy * dy + o->focal * o->focal);
    u[0] = dx / r;
    u[1] = dy / r;
    u[2] = o->focal / r;
  };
  double ua[3], ub[3];
  ray(xi, yi, ua);
  ray(xj, yj, ub);
  auto sym = [&](uint8_t* at, const double* u) {
    const int pairs[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
    for (int k = 0; k < 6; ++k) addDouble(at, k, w * u[pairs[k][0]] * u[pairs[k][1]]);
  };
  uint8_t* recB = Storage::imageRecord(o, j);
  sym(recB, ub);
  // Pair records keep their count in the first eight bytes, the doubles after it.
  uint8_t* cross = recB + 6 * 8;
  if (i != 0) {
    sym(Storage::imageRecord(o, i), ua);
    uint8_t* pair = Storage::pairRecord(o, i, j);
    Storage::setMatchCount(pair, Storage::matchCount(pair) + 1);
    cross = pair + 8;
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) addDouble(cross, 3 * r + c, w * ua[r] * ub[c]);
}

// Shared by the entries that add a match. The order matters: ready reads the object, and validPair
// needs an image count that ready has accepted.
KitStatus checkPair(const Obj* o, int32_t i, int32_t j) {
  if (!o) return STATUS_BAD_ARGUMENT;
  if (!ready(o)) return STATUS_BAD_STATE;
  if (!validPair(o->imageNum, i, j)) return STATUS_BAD_ARGUMENT;
  return STATUS_OK;
}

// u (.) v and u (-) v of Q15 values: the product shifted down, and the negated product shifted down.
inline int32_t mq(int32_t u, int32_t v) { return static_cast<int32_t>((int64_t{u} * v) >> 15); }
// Negating before the shift is not the same as -mq(u, v), because the shift rounds down: for u = v
// = 1, nq gives -1 while -mq gives 0.
inline int32_t nq(int32_t u, int32_t v) { return static_cast<int32_t>((-(int64_t{u} * v)) >> 15); }

// A rotation and its derivatives by the three angles in turn, as row-major 3x3 matrices in Q15.
struct RotationQ15 {
  int32_t r[9], da[9], db[9], dc[9];
};

// Builds Rz(c) * Rx(b) * Ry(a) from angles a, b, c in radians, in that storage order. Each triple
// product is reduced to Q15 after its first multiplication, so no intermediate exceeds 64 bits.
RotationQ15 rotationOf(const double* angle) {
  int32_t q[3];
  for (int i = 0; i < 3; ++i) q[i] = toQ15(angle[i]);
  const int32_t sa = qrv_istab4_mi_lsm_sin(q[0]), ca = qrv_istab4_mi_lsm_sin(q[0] + kHalfPi);
  const int32_t sb = qrv_istab4_mi_lsm_sin(q[1]), cb = qrv_istab4_mi_lsm_sin(q[1] + kHalfPi);
  const int32_t sc = qrv_istab4_mi_lsm_sin(q[2]), cc = qrv_istab4_mi_lsm_sin(q[2] + kHalfPi);
  RotationQ15 t;
  const int32_t sbsc = mq(sb, sc), sbcc = mq(sb, cc), cbsc = mq(cb, sc), cbcc = mq(cb, cc);
  const int32_t r[9] = {mq(ca, cc) - mq(sbsc, sa),
                        -cbsc,
                        mq(sa, cc) + mq(sbsc, ca),
                        mq(ca, sc) + mq(sbcc, sa),
                        cbcc,
                        mq(sa, sc) - mq(sbcc, ca),
                        nq(sa, cb),
                        sb,
                        mq(ca, cb)};
  // The first angle only mixes columns 0 and 2, so its derivative is mostly entries of r swapped
  // and negated. The middle column does not depend on it and stays zero.
  const int32_t da[9] = {-r[2], 0, r[0], -r[5], 0, r[3], nq(ca, cb), 0, r[6]};
  // The second angle enters every entry of r, so this derivative is formed from the products
  // instead of being copied from r.
  const int32_t db[9] = {nq(cbsc, sa), sbsc,       mq(cbsc, ca), mq(cbcc, sa), -sbcc,
                         nq(cbcc, ca), mq(sa, sb), cb,           nq(ca, sb)};
  // The third angle mixes rows 0 and 1: the derivative of row 0 is minus row 1, that of row 1 is
  // row 0, and row 2 does not depend on it.
  const int32_t dc[9] = {-r[3], -r[4], -r[5], r[0], r[1], r[2], 0, 0, 0};
  std::memcpy(t.r, r, sizeof(r));
  std::memcpy(t.da, da, sizeof(da));
  std::memcpy(t.db, db, sizeof(db));
  std::memcpy(t.dc, dc, sizeof(dc));
  return t;
}

// Widens each accumulator before multiplying, so the sum cannot wrap. The result keeps the 27
// fraction bits of acc on top of the scale of s.
double dot(const int32_t* acc, const double* s, int n) {
  double v = 0;
  for (int i = 0; i < n; ++i) v += static_cast<double>(acc[i]) * s[i];
  return v;
}

// Sum over all matches of w * (A u) . (B u), computed from the six stored sums of u * u^T instead
// of from the matches. The off-diagonal accumulators carry both mirrored terms, which is why six
// products are enough.
double rowsSym(const int32_t* a, const int32_t* b, const double* s) {
  int32_t acc[6] = {};
  for (int r = 0; r < 3; ++r) {
    // Pointer equality picks the form for a matrix paired with itself, where the two mirrored
    // terms are equal and one product serves for both.
    if (a == b)
      qrv_istab4_MILsm8RFixedPoint_accumSymOuter(acc, a + 3 * r);
    else
      qrv_istab4_MILsm8RFixedPoint_accumSymCross(acc, a + 3 * r, b + 3 * r);
  }
  return dot(acc, s, 6);
}

// The counterpart of rowsSym for two images: the sum of w * (A ua) . (B ub), where p holds the
// nine sums of w * ua * ub^T. A belongs to the lower image; exchanging a and b would need p
// transposed.
double rowsCross(const int32_t* a, const int32_t* b, const double* p) {
  int32_t acc[9] = {};
  for (int r = 0; r < 3; ++r) qrv_istab4_MILsm8RFixedPoint_accumOuter(acc, a + 3 * r, b + 3 * r);
  return dot(acc, p, 9);
}

// Scratch arrays of one solve. The null defaults let release run after only some allocations have
// succeeded.
struct Work {
  double* h = nullptr;
  double* g = nullptr;
  double* x = nullptr;
  RotationQ15* rot = nullptr;
  uint8_t* mask = nullptr;
  int32_t* profile = nullptr;
  int32_t* first = nullptr;
};

// solve returns first early and then passes the same Work here, so giveBack has to accept null and
// must clear the pointer it is given.
void release(qrv_istab4_Env* heap, Work& w) {
  giveBack(heap, w.h);
  giveBack(heap, w.g);
  giveBack(heap, w.x);
  giveBack(heap, w.rot);
  giveBack(heap, w.mask);
  giveBack(heap, w.profile);
  giveBack(heap, w.first);
}

// The first free image that a match connects to each free image, as the profile of its rows.
void buildProfile(const Obj* o, Work& w, int u) {
  const int32_t m = o->imageNum - 1;
  for (int32_t b = 0; b < m; ++b) {
    // Free image b is image b + 1. With no match to a lower free image, its rows start at its own
    // diagonal block; matches with image 0 do not count, as they couple no unknowns.
    w.first[b] = b;
    for (int32_t a = 0; a < b; ++a)
      if (Storage::matchCount(Storage::pairRecord(o, a + 1, b + 1)) != 0) {
        w.first[b] = a;
        break;
      }
  }
  std::memset(w.mask, 0, static_cast<size_t>(u) * u);
  for (int32_t b = 0; b < m; ++b)
    for (int k = 0; k < 3; ++k) {
      const int row = 3 * b + k;
      w.profile[row] = 3 * w.first[b];
      // Marks the whole span up to the diagonal block, including blocks without matches, since
      // factorising can fill them. With four images, if image 3 matches only image 2, rows 6 to 8
      // start at column 3 and columns 3 to 8 are marked.
      for (int c = 3 * w.first[b]; c <= 3 * b + 2; ++c) w.mask[static_cast<ptrdiff_t>(row) * u + c] = 1;
    }
}

// Forms the normal equations for the sum of w * |Ra ua - Rb ub|^2, with the identity as the
// rotation of image 0. Only the upper triangle of h is written. h and g carry the same scale, so
// it cancels and the solution is in radians.
void buildSystem(const Obj* o, const Work& w, int u) {
  const int32_t m = o->imageNum - 1;
  auto at = [&](int r, int c) -> double& { return w.h[static_cast<ptrdiff_t>(r) * u + c]; };
  std::memset(w.h, 0, static_cast<size_t>(u) * u * sizeof(double));
  std::memset(w.g, 0, u * sizeof(double));
  for (int32_t k = 0; k < m; ++k) {
    double s[15];
    readSums(o, Storage::imageRecord(o, k + 1), 15, s);
    const RotationQ15& t = w.rot[k];
    const int32_t* d[3] = {t.da, t.db, t.dc};
    for (int a = 0; a < 3; ++a) {
      for (int b = a; b < 3; ++b) at(3 * k + a, 3 * k + b) = rowsSym(d[a], d[b], s);
      // The match partner is image 0 with an identity rotation, so the derivative meets the stored
      // cross sums directly, without an accumulator.
      double c = 0;
      for (int i = 0; i < 9; ++i) c += static_cast<double>(d[a][i]) * s[6 + i];
      // 4096 brings the Q15 derivatives to the 27 fraction bits of the accumulators.
      w.g[3 * k + a] = 4096 * c - rowsSym(t.r, d[a], s);
    }
  }
  // Has to follow the loop above, which assigns g; this one adds to it.
  for (int32_t a = 1; a <= m; ++a)
    for (int32_t b = a + 1; b <= m; ++b) {
      const uint8_t* rec = Storage::pairRecord(o, a, b);
      if (Storage::matchCount(rec) == 0) continue;  // the block stays zero
      double p[9];
      // Skips the match count, which takes 4 bytes in integer records and 8 in records of doubles.
      readSums(o, rec + (o->fixedSums ? 4 : 8), 9, p);
      const RotationQ15& ta = w.rot[a - 1];
      const RotationQ15& tb = w.rot[b - 1];
      const int32_t* da[3] = {ta.da, ta.db, ta.dc};
      const int32_t* db[3] = {tb.da, tb.db, tb.dc};
      for (int i = 0; i < 3; ++i) {
        // The two rotations enter the residual with opposite signs, hence the minus. The
        // right-hand side is the negative gradient, so its cross terms are added.
        for (int j = 0; j < 3; ++j) at(3 * (a - 1) + i, 3 * (b - 1) + j) = -rowsCross(da[i], db[j], p);
        w.g[3 * (a - 1) + i] += rowsCross(da[i], tb.r, p);
        w.g[3 * (b - 1) + i] += rowsCross(ta.r, db[i], p);
      }
    }
}

}  // namespace

extern "C" {

// Adds a * a^T for one Q15 row, with 27 fraction bits. Diagonal terms shift 30 bits down by 3;
// off-diagonal ones shift by 2, which doubles them to cover both mirrored entries. For a = (32768,
// 32768, 0), acc[0] grows by 2^27 and acc[1] by 2^28. The products are 32-bit, so entries must
// stay within about 46340 in size.
void qrv_istab4_MILsm8RFixedPoint_accumSymOuter(int32_t acc[6], const int32_t a[3]) {
  acc[0] += (a[0] * a[0] + 4) >> 3;
  acc[1] += (a[1] * a[0] + 2) >> 2;
  acc[2] += (a[2] * a[0] + 2) >> 2;
  acc[3] += (a[1] * a[1] + 4) >> 3;
  acc[4] += (a[2] * a[1] + 2) >> 2;
  acc[5] += (a[2] * a[2] + 4) >> 3;
}

// The same layout and scale for two different rows. Each off-diagonal slot gets both mirrored
// products, rounded separately.
void qrv_istab4_MILsm8RFixedPoint_accumSymCross(int32_t acc[6], const int32_t a[3], const int32_t b[3]) {
  acc[0] += (b[0] * a[0] + 4) >> 3;
  acc[1] += ((b[0] * a[1] + 4) >> 3) + ((b[1] * a[0] + 4) >> 3);
  acc[2] += ((b[0] * a[2] + 4) >> 3) + ((b[2] * a[0] + 4) >> 3);
  acc[3] += (b[1] * a[1] + 4) >> 3;
  acc[4] += ((b[1] * a[2] + 4) >> 3) + ((b[2] * a[1] + 4) >> 3);
  acc[5] += (b[2] * a[2] + 4) >> 3;
}

// All nine products b[j] * a[i], with a on the rows and 27 fraction bits. The mirrored entries
// stay apart because the sums they meet are not symmetric.
void qrv_istab4_MILsm8RFixedPoint_accumOuter(int32_t acc[9], const int32_t a[3], const int32_t b[3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) acc[3 * i + j] += (b[j] * a[i] + 4) >> 3;
}

KitStatus qrv_istab4_construct_MILsm8RFixedPoint(Obj* obj, qrv_istab4_Env* heap) {
  if (!obj || !heap) return STATUS_BAD_ARGUMENT;
  constructSolver(obj, heap);
  obj->focal = kDefaultFocal;
  obj->cx = obj->cy = kDefaultCentre;
  // Integer sums are the starting mode; setCameraParam can only switch it off.
  obj->fixedSums = obj->int32Sums = 1;
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8RFixedPoint_memClear(Obj* obj) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  Storage::release(obj);
  return STATUS_OK;
}

// Gives back the storage only; the object itself remains the caller's.
KitStatus qrv_istab4_destruct_MILsm8RFixedPoint(Obj* obj) {
  return qrv_istab4_MILsm8RFixedPoint_memClear(obj);
}

KitStatus qrv_istab4_MILsm8RFixedPoint_init(Obj* obj, int32_t imageNum) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  PRAXON_TRY(Storage::allocate(obj, imageNum));
  return qrv_istab4_MILsm8RFixedPoint_clear(obj);
}

KitStatus qrv_istab4_MILsm8RFixedPoint_clear(Obj* obj) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  Storage::zero(obj);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8RFixedPoint_changeImageNum(Obj* obj, int32_t imageNum) {
  if (!obj || imageNum < 2) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  return Storage::resize(obj, imageNum);
}

KitStatus qrv_istab4_MILsm8RFixedPoint_copy(Obj* dst, const Obj* src) {
  if (!dst || !src) return STATUS_BAD_ARGUMENT;
  if (!ready(dst) || !ready(src) || dst->imageNum != src->imageNum) return STATUS_BAD_STATE;
  // The mode and the Q5 camera travel with the sums: bytes written as 32-bit integers would be
  // misread by a destination set to doubles.
  dst->fixedSums = src->fixedSums;
  dst->int32Sums = src->int32Sums;
  dst->focalQ5 = src->focalQ5;
  dst->cxQ5 = src->cxQ5;
  dst->cyQ5 = src->cyQ5;
  Storage::copy(dst, src);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8RFixedPoint_setCameraParam(Obj* obj, int32_t w, int32_t h, double fovDeg) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  obj->width = w;
  obj->height = h;
  obj->fovDeg = fovDeg;
  const Camera cam = cameraOf(w, h, fovDeg);
  obj->focal = cam.f;
  obj->cx = cam.cx;
  obj->cy = cam.cy;
  // Adding 0.5 rounds to the nearest 1/32 for these non-negative values: a centre of 39.5 becomes
  // 1264.
  obj->focalQ5 = saturateCast<int32_t>(cam.f * 32 + 0.5);
  obj->cxQ5 = saturateCast<int32_t>(cam.cx * 32 + 0.5);
  obj->cyQ5 = saturateCast<int32_t>(cam.cy * 32 + 0.5);
  // Goes one way: a small frame set later keeps the doubles. Sums already gathered are not
  // converted, so the camera has to be set before matches are added.
  if (w > kFixedLimit || h > kFixedLimit) obj->fixedSums = obj->int32Sums = 0;
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8RFixedPoint_addF32(Obj* obj, int32_t i, int32_t xi, int32_t yi, int32_t j,
                                              int32_t xj, int32_t yj, int32_t w) {
  // Coordinates and weight are Q15, so a weight of 1.0 is passed as 32768.
  PRAXON_TRY(checkPair(obj, i, j));
  if (obj->fixedSums)
    addFixed(obj, i, xi, yi, j, xj, yj, w);
  else
    addDoubles(obj, i, fromQ15(xi), fromQ15(yi), j, fromQ15(xj), fromQ15(yj), fromQ15(w));
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8RFixedPoint_addReal(Obj* obj, int32_t i, double xi, double yi, int32_t j,
                                               double xj, double yj, double w) {
  PRAXON_TRY(checkPair(obj, i, j));
  // Integer sums take the fixed-point path; doubles written over them would be nonsense.
  if (obj->fixedSums)
    addFixed(obj, i, toQ15(xi), toQ15(yi), j, toQ15(xj), toQ15(yj), toQ15(w));
  else
    addDoubles(obj, i, xi, yi, j, xj, yj, w);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8RFixedPoint_add(Obj* obj, int32_t i, int32_t xi, int32_t yi, int32_t j, int32_t xj,
                                           int32_t yj, int32_t w) {
  // Takes whole pixels and a whole weight, not Q15: a weight of 1 here equals 32768 in addF32.
  return qrv_istab4_MILsm8RFixedPoint_addReal(obj, i, xi, yi, j, xj, yj, w);
}

// Adds one ray to accumulators owned by the caller, in the layout and scale of addSymQ5 and with
// the same saturation. It reads only the Q5 camera, so no storage has to be allocated.
KitStatus qrv_istab4_MILsm8RFixedPoint_accumDiagF32(Obj* obj, int32_t acc[6], int32_t xQ15, int32_t yQ15,
                                                    int32_t wQ15) {
  if (!obj || !acc) return STATUS_BAD_ARGUMENT;
  const RayQ5 u = rayQ5(obj, xQ15, yQ15);
  const int64_t w = wQ15 >> 10;
  const int pairs[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
  for (int i = 0; i < 6; ++i)
    acc[i] = static_cast<int32_t>(
        std::clamp<int64_t>(acc[i] + ((w * u.v[pairs[i][0]] * u.v[pairs[i][1]]) >> 8),
                            std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8RFixedPoint_setInitialMvecReal(Obj* obj, const qrv_istab4_Mvec8Real* m,
                                                          int32_t k) {
  if (!obj || !m) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  if (k == 0) return STATUS_OK;  // no motion of image 0 is kept
  if (k < 0 || k >= obj->imageNum) return STATUS_BAD_ARGUMENT;
  // Points into the stored angles, so the calls below can change them even when the returned
  // status reports a failure.
  double* angle = obj->angles + 3 * (k - 1);
  KitStatus st = qrv_istab4_Mvec8Real_estimateRotationAngle(&angle[0], &angle[1], &angle[2], m, obj->width,
                                                            obj->height, obj->fovDeg);
  qrv_istab4_Mvec8Real t;
  // Rebuilds a motion from the estimated angles and estimates again, so the kept angles come from
  // a pure rotation. The statuses are ORed together so that a failure in any step shows in the
  // result.
  st |= qrv_istab4_Mvec8Real_setRotationAngle(&t, angle[0], angle[1], angle[2], obj->width, obj->height,
                                              obj->fovDeg, 1);
  return st | qrv_istab4_Mvec8Real_estimateRotationAngle(&angle[0], &angle[1], &angle[2], &t, obj->width,
                                                         obj->height, obj->fovDeg);
}

KitStatus qrv_istab4_MILsm8RFixedPoint_setInitialMvec(Obj* obj, const qrv_istab4_Mvec8F32*, int32_t) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  return ready(obj) ? STATUS_OK : STATUS_BAD_STATE;
}

// Makes one step from the current angles. The sums depend only on the rays, so calling again
// iterates without adding the matches anew. A failed factorisation still returns STATUS_OK;
// getFailureCode tells the difference.
KitStatus qrv_istab4_MILsm8RFixedPoint_solve(Obj* obj) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  const int32_t m = obj->imageNum - 1;
  const int u = 3 * m;
  Work w;
  w.h = takeArray<double>(obj->heap, static_cast<size_t>(u) * u);
  w.g = takeArray<double>(obj->heap, u);
  w.x = takeArray<double>(obj->heap, u);
  w.rot = takeArray<RotationQ15>(obj->heap, m);
  w.mask = takeArray<uint8_t>(obj->heap, static_cast<size_t>(u) * u);
  w.profile = takeArray<int32_t>(obj->heap, u);
  obj->failureCode = kEstimateValid;
  w.first = takeArray<int32_t>(obj->heap, m);
  // Checked once after all requests, so whatever was obtained is given back together.
  if (!w.h || !w.g || !w.x || !w.rot || !w.mask || !w.profile || !w.first) {
    obj->failureCode = kNoSolveMemory;
    release(obj->heap, w);
    return STATUS_NO_MEMORY;
  }
  buildProfile(obj, w, u);
  giveBack(obj->heap, w.first);
  // buildSystem reads these rotations, so they must be refreshed from the angles in every solve.
  for (int32_t k = 0; k < m; ++k) w.rot[k] = rotationOf(obj->angles + 3 * k);
  buildSystem(obj, w, u);
  // Two images leave a single 3x3 block, solved directly with a lower bound on its determinant;
  // larger systems use the profile and mask.
  const int32_t code = u == 3 ? (solveSymmetric3(w.h, w.g, w.x, kMinDet) ? kEstimateValid : kSolveFailed)
                              : profileLdltSolve(w.h, u, w.profile, w.mask, w.g, w.x);
  if (code != 0)
    obj->failureCode = code;  // the angles stay
  else
    for (int i = 0; i < u; ++i) obj->angles[i] += w.x[i];
  release(obj->heap, w);
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8RFixedPoint_outputMvecReal(Obj* obj, qrv_istab4_Mvec8Real* out, int32_t k) {
  if (!obj || !out) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  if (k == 0) return qrv_istab4_Mvec8Real_setIdentity(out);
  if (k < 0 || k >= obj->imageNum) return STATUS_BAD_ARGUMENT;
  const double* angle = obj->angles + 3 * (k - 1);
  const KitStatus st = qrv_istab4_Mvec8Real_setRotationAngle(out, angle[0], angle[1], angle[2], obj->width,
                                                             obj->height, obj->fovDeg, 1);
  // The reported angles have the opposite sign to the stored ones. They are set after the call
  // above so that it cannot overwrite them.
  out->angle[0] = -angle[0];
  out->angle[1] = -angle[1];
  out->angle[2] = -angle[2];
  return st;
}

KitStatus qrv_istab4_MILsm8RFixedPoint_outputMvec(Obj* obj, qrv_istab4_Mvec8F32* out, int32_t k) {
  if (!out) return STATUS_BAD_ARGUMENT;
  qrv_istab4_Mvec8Real r;
  PRAXON_TRY(qrv_istab4_MILsm8RFixedPoint_outputMvecReal(obj, &r, k));
  // Only the nine matrix entries are handed on, in Q15: 1.0 becomes 32768.
  for (int i = 0; i < 9; ++i) out->m[i] = roundToInt32(r.m[i] * kQ15One);
  return STATUS_OK;
}

// The way to learn whether the last solve moved the angles, since its status does not say so.
KitStatus qrv_istab4_MILsm8RFixedPoint_getFailureCode(Obj* obj, int32_t* code) {
  if (!obj || !code) return STATUS_BAD_ARGUMENT;
  if (!ready(obj)) return STATUS_BAD_STATE;
  *code = obj->failureCode;
  return STATUS_OK;
}

KitStatus qrv_istab4_MILsm8RFixedPoint_clearBlock(Obj* obj, int32_t, int32_t) {
  if (!obj) return STATUS_BAD_ARGUMENT;
  return STATUS_UNSUPPORTED;
}

KitStatus qrv_istab4_MILsm8RFixedPoint_calcRotMat(const double* cam, double out[9], const double h[9]) {
  return qrv_istab4_MILsm8R_calcRotMat(cam, out, h);
}

}  // extern "C"
