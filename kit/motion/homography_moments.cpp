#include "kit/motion/homography_moments.h"

#include <cmath>
#include <cstring>

#include "common/saturate.h"

namespace praxon {

namespace {

// Moment index of (monomial i of p1) x (monomial j of p2), both over (1, x, y, x^2, xy, y^2).
constexpr int8_t kMomentIndex[6][6] = {
    {0, 3, 4, 8, 10, 9},     {1, 11, 12, 21, 23, 22}, {2, 13, 14, 24, 26, 25},
    {5, 15, 16, 27, 29, 28}, {6, 17, 18, 30, 32, 31}, {7, 19, 20, 33, 35, 34},
};
// Quadratic monomial of the product of two linear ones over (1, x, y).
constexpr int8_t kProduct[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};

using Form = double[3][3];

// Sum over the matches of w (form a)(form b).
double contract(const double* m, const Form& a, const Form& b) {
  double s = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      if (a[i][j] == 0) continue;
      double t = 0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) t += b[k][l] * m[kMomentIndex[kProduct[i][k]][kProduct[j][l]]];
      s += a[i][j] * t;
    }
  return s;
}

constexpr double kIdentity[8] = {1, 0, 0, 0, 1, 0, 0, 0};

// Numerator of component c (0: x, 1: y) and the denominator, as coefficients over (1, x, y).
void numerator(const double* p, int c, double n[3]) {
  n[0] = p[3 * c + 2];
  n[1] = p[3 * c];
  n[2] = p[3 * c + 1];
}
void denominator(const double* p, double d[3]) {
  d[0] = 1;
  d[1] = p[6];
  d[2] = p[7];
}

// r_c = N_P(p1) D_Q(p2) - D_P(p1) N_Q(p2).
void residual(const double* p, const double* q, int c, Form& r) {
  double np[3], dp[3], nq[3], dq[3];
  numerator(p, c, np);
  denominator(p, dp);
  numerator(q, c, nq);
  denominator(q, dq);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = np[i] * dq[j] - dp[i] * nq[j];
}

// Position of a parameter in the monomial basis: a, d -> x; b, e -> y; c, f -> 1; g -> x; h -> y.
constexpr int kBasisOf[8] = {1, 2, 0, 1, 2, 0, 1, 2};

// Derivative of r_c with respect to parameter k of the first point's estimate p (other = q) or of
// the second point's estimate q (other = p); false when it vanishes.
bool derivative(const double* p, const double* q, int c, int k, bool ofFirst, Form& d) {
  std::memset(d, 0, sizeof(Form));
  const int e = kBasisOf[k];
  const bool perspective = k >= 6;
  if (!perspective && k / 3 != c) return false;
  double v[3];
  if (ofFirst) {
    // N_P part: e (x) D_Q; D_P part: -e (x) N_Q.
    if (perspective) {
      numerator(q, c, v);
      for (int j = 0; j < 3; ++j) d[e][j] = -v[j];
    } else {
      denominator(q, v);
      for (int j = 0; j < 3; ++j) d[e][j] = v[j];
    }
  } else {
    if (perspective) {
      numerator(p, c, v);
      for (int i = 0; i < 3; ++i) d[i][e] = v[i];
    } else {
      denominator(p, v);
      for (int i = 0; i < 3; ++i) d[i][e] = -v[i];
    }
  }
  return true;
}

struct Jacobian {
  Form d[2][8];
  bool used[2][8];
};

void jacobian(const double* p, const double* q, bool ofFirst, Jacobian& j) {
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 8; ++k) j.used[c][k] = derivative(p, q, c, k, ofFirst, j.d[c][k]);
}

// out[r][s] += sum over components of <ja_r, jb_s>.
void addProducts(const double* m, const Jacobian& ja, const Jacobian& jb, double* out) {
  for (int r = 0; r < 8; ++r)
    for (int s = 0; s < 8; ++s) {
      double v = 0;
      for (int c = 0; c < 2; ++c)
        if (ja.used[c][r] && jb.used[c][s]) v += contract(m, ja.d[c][r], jb.d[c][s]);
      out[8 * r + s] += v;
    }
}

void addGradient(const double* m, const Jacobian& j, const Form (&r)[2], double* g) {
  for (int k = 0; k < 8; ++k) {
    double v = 0;
    for (int c = 0; c < 2; ++c)
      if (j.used[c][k]) v += contract(m, j.d[c][k], r[c]);
    g[k] += v;
  }
}

}  // namespace

void addMoments(double* m, double x1, double y1, double x2, double y2, double w) {
  const double a[6] = {1, x1, y1, x1 * x1, x1 * y1, y1 * y1};
  const double b[6] = {1, x2, y2, x2 * x2, x2 * y2, y2 * y2};
  for (int i = 0; i < 6; ++i) {
    const double wa = w * a[i];
    for (int j = 0; j < 6; ++j) m[kMomentIndex[i][j]] += wa * b[j];
  }
}

void addMomentsInt(double* m, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w) {
  // 32-bit products, wrapping as the integer interface always has; the caller keeps them in range.
  const int32_t wx1 = wrappingMul(w, x1), wy1 = wrappingMul(w, y1);
  // w times each monomial of p1 up to the second degree.
  const int32_t wa[6] = {w, wx1, wy1, wrappingMul(wx1, x1), wrappingMul(wx1, y1), wrappingMul(wy1, y1)};
  const double fx2 = x2, fy2 = y2;
  for (int i = 0; i < 6; ++i) {
    const double w0 = wa[i];
    // Below the second degree in p1 the products with one coordinate of p2 are integers as well.
    const double wx = i < 3 ? static_cast<double>(wrappingMul(wa[i], x2)) : w0 * fx2;
    const double wy = i < 3 ? static_cast<double>(wrappingMul(wa[i], y2)) : w0 * fy2;
    m[kMomentIndex[i][0]] += w0;
    m[kMomentIndex[i][1]] += wx;
    m[kMomentIndex[i][2]] += wy;
    m[kMomentIndex[i][3]] += wx * fx2;
    m[kMomentIndex[i][4]] += wx * fy2;
    m[kMomentIndex[i][5]] += wy * fy2;
  }
}

void referenceNormal(const double* m, double a[64], double t[8]) {
  const double up[8][8] = {
      {m[5], m[6], m[1], 0, 0, 0, -m[15], -m[17]},
      {0, m[7], m[2], 0, 0, 0, -m[17], -m[19]},
      {0, 0, m[0], 0, 0, 0, -m[11], -m[13]},
      {0, 0, 0, m[5], m[6], m[1], -m[16], -m[18]},
      {0, 0, 0, 0, m[7], m[2], -m[18], -m[20]},
      {0, 0, 0, 0, 0, m[0], -m[12], -m[14]},
      {0, 0, 0, 0, 0, 0, m[27] + m[28], m[30] + m[31]},
      {0, 0, 0, 0, 0, 0, 0, m[33] + m[34]},
  };
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) a[8 * r + c] = c >= r ? up[r][c] : up[c][r];
  const double rhs[8] = {m[11], m[13], m[3], m[12], m[14], m[4], -(m[21] + m[22]), -(m[24] + m[25])};
  std::memcpy(t, rhs, sizeof(rhs));
}

double halfPairCost(const double* m, const double* p, const double* q) {
  if (!q) q = kIdentity;
  double e = 0;
  for (int c = 0; c < 2; ++c) {
    Form r;
    residual(p, q, c, r);
    e += contract(m, r, r);
  }
  return 0.5 * e;
}

void addPairGaussNewton(const double* m, const double* p, const double* q, double* hPP, double* hQQ,
                        double* hPQ, double* gP, double* gQ) {
  Jacobian jp, jq;
  jacobian(p, q, true, jp);
  jacobian(p, q, false, jq);
  Form r[2];
  residual(p, q, 0, r[0]);
  residual(p, q, 1, r[1]);
  addProducts(m, jp, jp, hPP);
  addProducts(m, jq, jq, hQQ);
  addProducts(m, jp, jq, hPQ);
  addGradient(m, jp, r, gP);
  addGradient(m, jq, r, gQ);
}

namespace {

// Below this a determinant or a corner entry counts as zero.
constexpr double kDegenerate = 1e-16;

// The adjugate of the estimate's matrix [a b c; d e f; g h 1] (its inverse times det = a e - b d) and
// 1 / det; false for a degenerate estimate, |det| < kDegenerate.
bool adjugateOf(const double* p, double adj[9], double* reciprocal) {
  const double a = p[0], b = p[1], c = p[2], d = p[3], e = p[4], f = p[5], g = p[6], h = p[7];
  const double det = a * e - b * d;
  if (std::fabs(det) < kDegenerate) return false;
  *reciprocal = 1.0 / det;
  const double m[9] = {e - f * h,     c * h - b,     b * f - c * e, f * g - d, a - c * g,
                       c * d - a * f, d * h - e * g, b * g - a * h, det};
  std::memcpy(adj, m, sizeof(m));
  return true;
}

}  // namespace

void estimateToMotion(const double* p, qrv_istab4_Mvec8Real* out) {
  qrv_istab4_Mvec8Real_setIdentity(out);
  double adj[9], r;
  if (!adjugateOf(p, adj, &r)) return;
  for (int k = 0; k < 9; ++k) out->m[k] = adj[k] * r;
}

void estimateToMotion(const double* p, qrv_istab4_Mvec8F32* out) {
  qrv_istab4_Mvec8F32_setIdentity(out);
  double adj[9], r;
  if (!adjugateOf(p, adj, &r)) return;
  for (int k = 0; k < 9; ++k) out->m[k] = roundToInt32(r * (adj[k] * 32768.0));
}

bool motionToEstimate(const double mIn[9], double* p) {
  // A motion may come normalised (m8 about 0.577); the estimate assumes a corner of 1.
  double m[9];
  const double s = std::fabs(mIn[8]) >= kDegenerate ? 1.0 / mIn[8] : 1.0;
  for (int k = 0; k < 9; ++k) m[k] = mIn[k] * s;
  const double det = m[0] * m[4] - m[1] * m[3];
  if (std::fabs(det) < kDegenerate) return false;
  const double r = 1.0 / det;
  const double v[8] = {m[4] - m[5] * m[7],        m[2] * m[7] - m[1],       m[1] * m[5] - m[2] * m[4],
                       m[5] * m[6] - m[3],        m[0] - m[2] * m[6],       m[2] * m[3] - m[0] * m[5],
                       m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7]};
  for (int k = 0; k < 8; ++k) p[k] = v[k] * r;
  return true;
}

}  // namespace praxon
