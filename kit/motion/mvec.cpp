/*
 * Applies, inverts, multiplies and rescales projective 3 x 3 motions, in doubles and in Q15, and
 * converts between them and camera rotations. Points of both number forms pass through the same
 * two projection templates, which work for entries of any common scale because that scale cancels
 * in the quotient. The rotation functions take focal length and centre from the camera model, and
 * recovering angles builds on the inverse and the undivided 3D transform. Results are scaled by
 * different rules, so two matrices for the same motion may differ by a common factor.
 */
#include "kit/motion/mvec.h"

#include <cmath>
#include <cstring>

#include "common/saturate.h"
#include "kit/motion/camera_model.h"
#include "kit/runtime/kit_math.h"

using praxon::KitStatus;
using praxon::STATUS_BAD_ARGUMENT;
using praxon::STATUS_FAILED;
using praxon::STATUS_OK;

namespace praxon {

int32_t roundToInt32(double v) { return saturateCast<int32_t>(v >= 0 ? v + 0.5 : v - 0.5); }

// The product is built in t and copied last, which is what lets out be one of the factors.
void multiply3x3(double out[9], const double a[9], const double b[9]) {
  double t[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      t[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
  std::memcpy(out, t, sizeof(t));
}

}  // namespace praxon

namespace {

constexpr double kPi = 3.141592653589793;
// An absolute bound, so the scale of a matrix matters: the identity times 1e-6 has determinant
// 1e-18 and counts as singular.
constexpr double kSingular = 1e-16;

// x' and y' of a point through the nine entries, in doubles; the denominator is not checked.
template <class M>
void project(const M& m, double x, double y, double* xo, double* yo) {
  const double d = m[6] * x + m[7] * y + m[8];
  *xo = (m[0] * x + m[1] * y + m[2]) / d;
  *yo = (m[3] * x + m[4] * y + m[5]) / d;
}

// Q15 point through entries of any common scale; the constant column is brought to Q15 as well.
template <class M>
void projectQ15(const M& m, int32_t x, int32_t y, int32_t* xo, int32_t* yo) {
  const double fx = x, fy = y;
  // With x and y in Q15, numerators and denominator all carry the factor 32768, which cancels; the
  // last factor brings the quotient back to Q15. For the identity with m2 = 2, x = 49152 (1.5)
  // gives 49152 + 65536 = 114688, or 3.5.
  const double d = m[6] * fx + m[7] * fy + m[8] * 32768.0;
  *xo = praxon::roundToInt32((m[0] * fx + m[1] * fy + m[2] * 32768.0) * 32768.0 / d);
  *yo = praxon::roundToInt32((m[3] * fx + m[4] * fy + m[5] * 32768.0) * 32768.0 / d);
}

// Lets the templates read integer entries as doubles, so their products are not formed in int32.
template <class T>
struct F32View {
  const T* m;
  double operator[](int i) const { return static_cast<double>(m[i]); }
};

}  // namespace

extern "C" {

// Clears the angles as well as the matrix.
KitStatus qrv_istab4_Mvec8Real_setIdentity(qrv_istab4_Mvec8Real* m) {
  if (!m) return STATUS_BAD_ARGUMENT;
  *m = {};
  m->m[0] = m->m[4] = m->m[8] = 1.0;
  return STATUS_OK;
}

KitStatus qrv_istab4_Mvec8Real_trans2D(const qrv_istab4_Mvec8Real* m, int32_t* xOut, int32_t* yOut, int32_t x,
                                       int32_t y) {
  if (!m || !xOut || !yOut) return STATUS_BAD_ARGUMENT;
  double xo, yo;
  project(m->m, x, y, &xo, &yo);
  *xOut = praxon::roundToInt32(xo);
  *yOut = praxon::roundToInt32(yo);
  return STATUS_OK;
}

KitStatus qrv_istab4_Mvec8Real_trans2DF32(const qrv_istab4_Mvec8Real* m, int32_t* xOut, int32_t* yOut,
                                          int32_t xQ15, int32_t yQ15) {
  if (!m || !xOut || !yOut) return STATUS_BAD_ARGUMENT;
  projectQ15(m->m, xQ15, yQ15, xOut, yOut);
  return STATUS_OK;
}

KitStatus qrv_istab4_Mvec8Real_trans2DReal(const qrv_istab4_Mvec8Real* m, double* xOut, double* yOut,
                                           double x, double y) {
  if (!m || !xOut || !yOut) return STATUS_BAD_ARGUMENT;
  project(m->m, x, y, xOut, yOut);
  return STATUS_OK;
}

// Leaves out the division by z. The sign of z tells whether a direction lies in front or behind,
// which estimateRotationAngle needs and a projected point would lose.
KitStatus qrv_istab4_Mvec8Real_trans3DReal(const qrv_istab4_Mvec8Real* m, double* xOut, double* yOut,
                                           double* zOut, double x, double y, double z) {
  if (!m || !xOut || !yOut || !zOut) return STATUS_BAD_ARGUMENT;
  const double* e = m->m;
  *xOut = e[0] * x + e[1] * y + e[2] * z;
  *yOut = e[3] * x + e[4] * y + e[5] * z;
  *zOut = e[6] * x + e[7] * y + e[8] * z;
  return STATUS_OK;
}

KitStatus qrv_istab4_Mvec8Real_inv(qrv_istab4_Mvec8Real* out, const qrv_istab4_Mvec8Real* in) {
  if (!out || !in) return STATUS_BAD_ARGUMENT;
  // All entries are read before out is written, so the inverse can be taken in place.
  const double a = in->m[0], b = in->m[1], c = in->m[2], d = in->m[3], e = in->m[4], f = in->m[5],
               g = in->m[6], h = in->m[7], i = in->m[8];
  const double det = (b * g - a * h) * f + (d * h - e * g) * c + (a * e - b * d) * i;
  if (std::fabs(det) < kSingular) {
    // This path also zeroes the angles of out, while a successful inversion writes only the
    // matrix.
    qrv_istab4_Mvec8Real_setIdentity(out);
    return STATUS_FAILED;
  }
  const double r = 1.0 / det;
  // The adjugate in row order; its last three entries are the cofactors used for det. A shift c =
  // 5 on the identity gives det 1 and -5 in the same place.
  const double adj[9] = {e * i - f * h, c * h - b * i, b * f - c * e, f * g - d * i, a * i - c * g,
                         c * d - a * f, d * h - e * g, b * g - a * h, a * e - b * d};
  for (int k = 0; k < 9; ++k) out->m[k] = adj[k] * r;
  return STATUS_OK;
}

KitStatus qrv_istab4_Mvec8Real_mult(qrv_istab4_Mvec8Real* out, const qrv_istab4_Mvec8Real* a,
                                    const qrv_istab4_Mvec8Real* b) {
  if (!out || !a || !b) return STATUS_BAD_ARGUMENT;
  praxon::multiply3x3(out->m, a->m, b->m);
  return STATUS_OK;
}

KitStatus qrv_istab4_Mvec8Real_normalize(qrv_istab4_Mvec8Real* out, const qrv_istab4_Mvec8Real* in) {
  if (!out || !in) return STATUS_BAD_ARGUMENT;
  // Only the diagonal enters the norm, and the positive factor keeps all signs: diag(2, 2, 1) has
  // norm 3 and becomes 2/3, 2/3, 1/3.
  const double s =
      1.0 / qrv_istab4_RawDouble_sqrt(in->m[0] * in->m[0] + in->m[4] * in->m[4] + in->m[8] * in->m[8]);
  for (int k = 0; k < 9; ++k) out->m[k] = in->m[k] * s;
  return STATUS_OK;
}

KitStatus qrv_istab4_Mvec8Real_estimateRotationMatrix(qrv_istab4_Mvec8Real* outR,
                                                      const qrv_istab4_Mvec8Real* mv, int32_t w, int32_t h,
                                                      double fovDeg) {
  const praxon::Camera cam = praxon::cameraOf(w, h, fovDeg);
  const double f = cam.f, cx = cam.cx, cy = cam.cy;
  const double* m = mv->m;
  double* r = outR->m;
  // Entry by entry in this order, so that outR may be mv.
  const double m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4], m5 = m[5], m6 = m[6], m7 = m[7],
               m8 = m[8];
  // Computes K^-1 m K / f, where K has f on its first two diagonal entries, the centre cx, cy in
  // its last column and 1 in the corner. This undoes the camera model and leaves the rotation up
  // to a factor.
  r[6] = m6;
  r[7] = m7;
  r[8] = (cx * m6 + m8 + cy * m7) / f;
  r[0] = (m0 - cx * m6) / f;
  r[1] = (m1 - cx * m7) / f;
  // Equals m8 again, up to rounding, by undoing the sum in r[8].
  const double g = f * r[8] - cx * m6 - cy * m7;
  r[2] = ((m2 - cx * g) / f + cx * r[0] + cy * r[1]) / f;
  r[3] = (m3 - cy * m6) / f;
  r[4] = (m4 - cy * m7) / f;
  r[5] = ((m5 - cy * g) / f + cx * r[3] + cy * r[4]) / f;
  // Removes the unknown factor by giving the third column unit length, as in a rotation. The
  // factor is positive, so a negated input gives a negated result.
  const double s = 1.0 / qrv_istab4_RawDouble_sqrt(r[2] * r[2] + r[5] * r[5] + r[8] * r[8]);
  for (int k = 0; k < 9; ++k) r[k] *= s;
  return STATUS_OK;
}

// With inverse set, the opposite rotation is built from the angles; setRotationMatrix instead
// inverts the finished homography.
KitStatus qrv_istab4_Mvec8Real_setRotationAngle(qrv_istab4_Mvec8Real* out, double a, double b, double c,
                                                int32_t w, int32_t h, double fovDeg, int32_t inverse) {
  const praxon::Camera cam = praxon::cameraOf(w, h, fovDeg);
  if (!out) return STATUS_BAD_ARGUMENT;
  double r[9];
  if (inverse)
    praxon::inverseRotationFromAngles(r, a, b, c);
  else
    praxon::rotationFromAngles(r, a, b, c);
  praxon::rotationalHomography(out->m, r, cam);
  return qrv_istab4_Mvec8Real_normalize(out, out);
}

KitStatus qrv_istab4_Mvec8Real_setRotationMatrix(qrv_istab4_Mvec8Real* out, const qrv_istab4_Mvec8Real* r,
                                                 int32_t w, int32_t h, double fovDeg, int32_t inverse) {
  if (!out) return STATUS_BAD_ARGUMENT;
  praxon::rotationalHomography(out->m, r->m, praxon::cameraOf(w, h, fovDeg));
  if (inverse) qrv_istab4_Mvec8Real_inv(out, out);
  // Scales by the first two entries of the top row, unlike setRotationAngle, which uses the
  // diagonal.
  const double s = 1.0 / qrv_istab4_RawDouble_sqrt(out->m[0] * out->m[0] + out->m[1] * out->m[1]);
  for (double& v : out->m) v *= s;
  return STATUS_OK;
}

KitStatus qrv_istab4_Mvec8Real_estimateRotationAngle(double* a, double* b, double* c,
                                                     const qrv_istab4_Mvec8Real* mv, int32_t w, int32_t h,
                                                     double fovDeg) {
  const praxon::Camera cam = praxon::cameraOf(w, h, fovDeg);
  if (!a || !b || !c || !mv) return STATUS_BAD_ARGUMENT;
  const double f = cam.f, cx = cam.cx, cy = cam.cy;
  qrv_istab4_Mvec8Real hi;
  // The status is kept until the end: for a singular motion hi is the identity, the angles are
  // those of no rotation, and STATUS_FAILED is still returned.
  const KitStatus st = qrv_istab4_Mvec8Real_inv(&hi, mv);

  // Where the inverse motion sends the principal point gives pan and tilt.
  double p0x, p0y, p0z, p1x, p1y, p1z;
  qrv_istab4_Mvec8Real_trans3DReal(&hi, &p0x, &p0y, &p0z, cx, cy, 1.0);
  // One pixel to the right of the centre; the direction from the first point to this one carries
  // the roll.
  qrv_istab4_Mvec8Real_trans3DReal(&hi, &p1x, &p1y, &p1z, cx + 1.0, cy, 1.0);
  double pan, tilt;
  // The centre's ray is perpendicular to the optical axis and has no finite image point, so the
  // angles come from the ray itself.
  if (std::fabs(p0z) < kSingular) {
    const double r = qrv_istab4_RawDouble_sqrt(p0x * p0x + p0y * p0y + p0z * p0z);
    double s = p0y / r;
    // Rounding can push the ratio just past 1, where asin has no real result.
    s = s < -1.0 ? -1.0 : (s > 1.0 ? 1.0 : s);
    tilt = qrv_istab4_RawDouble_asin(s);
    pan = qrv_istab4_RawDouble_atan2(-p0x, p0z);
  } else {
    p0x = p0x / p0z - cx;
    p0y = p0y / p0z - cy;
    // A negative depth means the ray points backwards, so both arguments change sign and pan can
    // pass 90 degrees. With f = 500 and an offset of -500, pan is 45 degrees in front and -135
    // behind.
    pan = p0z > 0 ? qrv_istab4_RawDouble_atan2(-p0x, f) : qrv_istab4_RawDouble_atan2(p0x, -f);
    // Length of the ray within the pan plane, negative for a backward ray: 707.1 and -707.1 in
    // those two cases. Dividing by it gives tilt the right sign in both.
    const double q = qrv_istab4_RawDouble_cos(pan) * f - qrv_istab4_RawDouble_sin(pan) * p0x;
    tilt =
        std::fabs(q) < kSingular ? qrv_istab4_RawDouble_atan2(p0y, 0.0) : qrv_istab4_RawDouble_atan(p0y / q);
  }
  *a = pan;
  *b = tilt;

  // Its right-hand neighbour, turned back by pan and tilt, gives the roll.
  double roll;
  if (std::fabs(p1z) < kSingular) {
    roll = p0y <= p1y ? -kPi / 2 : kPi / 2;
  } else {
    const double qx = p1x / p1z - cx, qy = p1y / p1z - cy;
    double t[9];
    praxon::rotationFromAngles(t, pan, tilt, 0.0);
    // With pan and tilt undone, the centre's ray lies on the optical axis, so the neighbour's
    // remaining offset (ux, uy) is due to roll alone. A negative depth again flips both signs.
    const double ux = t[0] * qx + t[1] * qy + t[2] * f;
    const double uy = t[3] * qx + t[4] * qy + t[5] * f;
    roll = p1z > 0 ? qrv_istab4_RawDouble_atan2(-uy, ux) : qrv_istab4_RawDouble_atan2(uy, -ux);
  }
  *c = roll;
  return st;
}

KitStatus qrv_istab4_Mvec8F32_setIdentity(qrv_istab4_Mvec8F32* m) {
  *m = {};
  m->m[0] = m->m[4] = m->m[8] = 32768;
  return STATUS_OK;
}

KitStatus qrv_istab4_Mvec8F32_trans2D(const qrv_istab4_Mvec8F32* m, int32_t* xOut, int32_t* yOut, int32_t x,
                                      int32_t y) {
  double xo, yo;
  // All nine entries share the Q15 factor, which cancels in the quotient, so plain pixels go in
  // and come out unscaled.
  project(F32View<int32_t>{m->m}, x, y, &xo, &yo);
  *xOut = praxon::roundToInt32(xo);
  *yOut = praxon::roundToInt32(yo);
  return STATUS_OK;
}

KitStatus qrv_istab4_Mvec8F32_trans2DF32(const qrv_istab4_Mvec8F32* m, int32_t* xOut, int32_t* yOut,
                                         int32_t xQ15, int32_t yQ15) {
  projectQ15(F32View<int32_t>{m->m}, xQ15, yQ15, xOut, yOut);
  return STATUS_OK;
}

KitStatus qrv_istab4_Mvec8F32_trans2DReal(const qrv_istab4_Mvec8F32* m, double* xOut, double* yOut, double x,
                                          double y) {
  project(F32View<int32_t>{m->m}, x, y, xOut, yOut);
  return STATUS_OK;
}

KitStatus qrv_istab4_Mvec8F32_inv(qrv_istab4_Mvec8F32* out, const qrv_istab4_Mvec8F32* in) {
  const double a = in->m[0], b = in->m[1], c = in->m[2], d = in->m[3], e = in->m[4], f = in->m[5],
               g = in->m[6], h = in->m[7], i = in->m[8];
  // The cofactor that becomes the last entry of the inverse. Dividing by it in place of the
  // determinant fixes that entry at 1.0, which is allowed because the matrix is homogeneous. The
  // entries are whole numbers, so the bound below only catches an exact zero.
  const double den = a * e - b * d;
  if (std::fabs(den) < kSingular) return STATUS_FAILED;
  const double s = 32768.0 / den;
  const double adj[8] = {e * i - h * f, h * c - b * i, b * f - e * c, g * f - d * i,
                         a * i - g * c, d * c - a * f, d * h - g * e, g * b - h * a};
  // Each entry is rounded and saturated by itself. For the identity with c = 65536 (2.0), den is
  // 2^30 and s is 2^-15, so -2^31 becomes -65536, a shift of -2.0.
  for (int k = 0; k < 8; ++k) out->m[k] = praxon::roundToInt32(adj[k] * s);
  out->m[8] = 32768;
  return STATUS_OK;
}

}  // extern "C"
