/*
 * Checks the 3 x 3 motions in their double and Q15 forms: mapping points, inverting, multiplying,
 * normalising, and turning camera rotations into homographies and back. The matrices are row by
 * row, with the translation in entries 2 and 5 and the perspective terms in 6 and 7. A homography
 * means the same at any scale, so some cases divide by entry 8 before comparing. The two forms
 * differ on a singular matrix: the double inverse writes the identity, the Q15 one leaves its
 * output alone.
 */
#include "kit/motion/mvec.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kit/motion/camera_model.h"

namespace {

// Fills the matrix in order and leaves the remaining entries and the angles at 0. It takes at most
// nine values.
qrv_istab4_Mvec8Real motion(std::initializer_list<double> m) {
  qrv_istab4_Mvec8Real r{};
  int i = 0;
  for (double v : m) r.m[i++] = v;
  return r;
}

TEST(Mvec8Real, IdentityAndRounding) {
  qrv_istab4_Mvec8Real id;
  ASSERT_EQ(qrv_istab4_Mvec8Real_setIdentity(&id), 0u);
  int32_t x, y;
  qrv_istab4_Mvec8Real_trans2DF32(&id, &x, &y, 123457, -98765);
  EXPECT_EQ(x, 123457);
  EXPECT_EQ(y, -98765);
  // Halving: -1.5 rounds away from zero to -2, 1.0 stays 1.
  const qrv_istab4_Mvec8Real half = motion({0.5, 0, 0, 0, 0.5, 0, 0, 0, 1});
  qrv_istab4_Mvec8Real_trans2D(&half, &x, &y, -3, 2);
  EXPECT_EQ(x, -2);
  EXPECT_EQ(y, 1);
  // Far outside the int32 range the result saturates.
  const qrv_istab4_Mvec8Real huge = motion({1e12, 0, 0, 0, -1e12, 0, 0, 0, 1});
  qrv_istab4_Mvec8Real_trans2D(&huge, &x, &y, 5, 5);
  EXPECT_EQ(x, INT32_MAX);
  EXPECT_EQ(y, INT32_MIN);
  EXPECT_EQ(qrv_istab4_Mvec8Real_setIdentity(nullptr), praxon::STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Mvec8Real_trans2D(&id, nullptr, &y, 0, 0), praxon::STATUS_BAD_ARGUMENT);
}

TEST(Mvec8Real, InverseAndProductAlias) {
  qrv_istab4_Mvec8Real a = motion({1.1, 0.05, 3, -0.02, 0.95, -7, 1e-4, -2e-4, 1});
  a.angle[0] = 0.25;
  qrv_istab4_Mvec8Real inv = a, prod;
  // Output and input are the same object, so the inverse must not overwrite entries it still
  // needs. The angles are carried along.
  ASSERT_EQ(qrv_istab4_Mvec8Real_inv(&inv, &inv), 0u);
  EXPECT_EQ(inv.angle[0], 0.25);
  qrv_istab4_Mvec8Real_mult(&prod, &a, &inv);
  // The entries 0, 4 and 8 form the diagonal, which k % 4 == 0 picks out.
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(prod.m[k], k % 4 == 0 ? 1.0 : 0.0, 1e-12) << k;

  // The same product whatever the output aliases.
  const qrv_istab4_Mvec8Real b = motion({0.9, -0.1, 2, 0.1, 0.9, 1, 0, 1e-3, 1.2});
  qrv_istab4_Mvec8Real sep, left = a, right = b;
  qrv_istab4_Mvec8Real_mult(&sep, &a, &b);
  qrv_istab4_Mvec8Real_mult(&left, &left, &b);
  qrv_istab4_Mvec8Real_mult(&right, &a, &right);
  for (int k = 0; k < 9; ++k) {
    // Exact equality, with no tolerance: aliasing may not change even the last bit.
    EXPECT_EQ(left.m[k], sep.m[k]);
    EXPECT_EQ(right.m[k], sep.m[k]);
  }

  // The second row is twice the first, so the determinant is 0.
  qrv_istab4_Mvec8Real singular = motion({1, 2, 3, 2, 4, 6, 0, 0, 1});
  singular.angle[1] = 3;
  EXPECT_EQ(qrv_istab4_Mvec8Real_inv(&singular, &singular), praxon::STATUS_FAILED);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(singular.m[k], k % 4 == 0 ? 1.0 : 0.0);
  EXPECT_EQ(singular.angle[1], 0.0);
}

TEST(Mvec8Real, NormalizeDividesByDiagonalLength) {
  qrv_istab4_Mvec8Real id;
  qrv_istab4_Mvec8Real_setIdentity(&id);
  qrv_istab4_Mvec8Real_normalize(&id, &id);
  // The identity's diagonal (1, 1, 1) has length sqrt(3), which leaves 1 / sqrt(3) in each place.
  for (int k = 0; k < 9; k += 4) EXPECT_NEAR(id.m[k], 1 / std::sqrt(3.0), 1e-14);
}

TEST(Mvec8Real, RotationRoundTrips) {
  qrv_istab4_Mvec8Real h;
  qrv_istab4_Mvec8Real_setRotationAngle(&h, 0, 0, 0, 640, 480, 61.0, 0);
  // Built from angles, the result is normalised to a diagonal of 1 / sqrt(3); built from a matrix,
  // as below, it keeps the scale of 1.
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(h.m[k], k % 4 == 0 ? 1 / std::sqrt(3.0) : 0.0, 1e-12);

  qrv_istab4_Mvec8Real r, out;
  qrv_istab4_Mvec8Real_setIdentity(&r);
  qrv_istab4_Mvec8Real_setRotationMatrix(&out, &r, 640, 480, 61.0, 0);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(out.m[k], k % 4 == 0 ? 1.0 : 0.0, 1e-12);

  // Small rotations come back from their homography, whatever its scale.
  const double cases[][3] = {
      {0.01, 0, 0}, {0, -0.02, 0}, {0, 0, 0.03}, {0.02, -0.015, 0.01}, {-0.03, 0.02, -0.02}};
  for (const auto& c : cases) {
    // The estimate has to cancel the scale, or 3.5 would disturb the angles.
    for (double scale : {1.0, 3.5}) {
      qrv_istab4_Mvec8Real_setRotationAngle(&h, c[0], c[1], c[2], 1000, 750, 61.0, 0);
      for (double& v : h.m) v *= scale;
      double a, b, g;
      ASSERT_EQ(qrv_istab4_Mvec8Real_estimateRotationAngle(&a, &b, &g, &h, 1000, 750, 61.0), 0u);
      EXPECT_NEAR(a, c[0], 1e-9);
      EXPECT_NEAR(b, c[1], 1e-9);
      EXPECT_NEAR(g, c[2], 1e-9);
    }
  }
  // The inverse rotation undoes the rotation.
  qrv_istab4_Mvec8Real fwd, back, prod;
  qrv_istab4_Mvec8Real_setRotationAngle(&fwd, 0.02, -0.01, 0.03, 800, 600, 61.0, 0);
  qrv_istab4_Mvec8Real_setRotationAngle(&back, 0.02, -0.01, 0.03, 800, 600, 61.0, 1);
  qrv_istab4_Mvec8Real_mult(&prod, &fwd, &back);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(prod.m[k] / prod.m[8], k % 4 == 0 ? 1.0 : 0.0, 1e-9);
}

TEST(Mvec8Real, CameraModel) {
  const praxon::Camera cam = praxon::cameraOf(320, 240, 60.0);
  // The field of view spans the diagonal: 320 x 240 has a half diagonal of 200, and half of 60
  // degrees gives f = 346.4.
  EXPECT_NEAR(cam.f, 200 / std::tan(M_PI / 6), 1e-9);
  EXPECT_EQ(cam.cx, 160.0);
  EXPECT_EQ(cam.cy, 120.0);
}

TEST(Mvec8F32, InverseScaledToQ15Corner) {
  // In Q15 this is x' = 2x + 10 and y' = y - 4.
  qrv_istab4_Mvec8F32 m = {{65536, 0, 32768 * 10, 0, 32768, -32768 * 4, 0, 0, 32768}};
  qrv_istab4_Mvec8F32 inv;
  ASSERT_EQ(qrv_istab4_Mvec8F32_inv(&inv, &m), 0u);
  int32_t x, y;
  qrv_istab4_Mvec8F32_trans2D(&inv, &x, &y, 30, 6);  // (2 * 10 + 10, 10 - 4)
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 10);
  EXPECT_EQ(inv.m[8], 32768);

  qrv_istab4_Mvec8F32 degenerate = {{2, 4, 0, 1, 2, 0, 0, 0, 32768}};
  qrv_istab4_Mvec8F32 untouched;
  qrv_istab4_Mvec8F32_setIdentity(&untouched);
  // The 77 marks the output, so a failing inverse that writes an identity would be seen.
  untouched.m[2] = 77;
  EXPECT_EQ(qrv_istab4_Mvec8F32_inv(&untouched, &degenerate), praxon::STATUS_FAILED);
  EXPECT_EQ(untouched.m[2], 77);
}

}  // namespace
