// The two rotation kinds: camera model, pure pans, the fixed-point mode and its profile.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kit/motion/camera_model.h"
#include "kit/motion/milsm_kinds.h"
#include "tests/kit/motion/arena.h"

namespace {

using praxon::test::Arena;

// Image-1 points that see the rays of image-0 points turned by Ry(-pan).
void addPan(qrv_istab4_MILsm8R* s, double pan) {
  const praxon::Camera cam = praxon::cameraOf(s->width, s->height, s->fovDeg);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 5; ++i) {
      const double x0 = 30 + 60 * i, y0 = 25 + 60 * j;
      const double rx = x0 - cam.cx, ry = y0 - cam.cy, rz = cam.f;
      const double c = std::cos(-pan), sn = std::sin(-pan);
      const double qx = c * rx + sn * rz, qz = -sn * rx + c * rz;
      qrv_istab4_MILsm8R_addReal(s, 0, x0, y0, 1, cam.cx + cam.f * qx / qz, cam.cy + cam.f * ry / qz, 1.0);
    }
}

TEST(MILsm8R, CameraPanAndIdentity) {
  Arena arena;
  qrv_istab4_MILsm8R s;
  qrv_istab4_construct_MILsm8R(&s, arena.env());
  EXPECT_EQ(qrv_istab4_MILsm8R_init(&s, 1), praxon::STATUS_BAD_ARGUMENT);
  ASSERT_EQ(qrv_istab4_MILsm8R_init(&s, 2), 0u);
  qrv_istab4_MILsm8R_setCameraParam(&s, 320, 240, 60.0);
  EXPECT_NEAR(s.focal, 346.41016, 1e-4);
  EXPECT_EQ(s.cx, 160.0);
  EXPECT_EQ(s.cy, 120.0);

  // Without matches the 3 x 3 system is singular.
  qrv_istab4_MILsm8R_solve(&s);
  EXPECT_EQ(s.failureCode, 2);
  // Identical points: a zero first step, the identity scaled as the rotation output is.
  for (int i = 0; i < 10; ++i)
    qrv_istab4_MILsm8R_add(&s, 0, 20 + 29 * i, 200 - 17 * i, 1, 20 + 29 * i, 200 - 17 * i, 1);
  qrv_istab4_MILsm8R_solve(&s);
  EXPECT_EQ(s.failureCode, 0);
  qrv_istab4_Mvec8Real out;
  qrv_istab4_MILsm8R_outputMvecReal(&s, &out, 1);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(out.m[k], k % 4 == 0 ? 1 / std::sqrt(3.0) : 0.0, 1e-12);
  qrv_istab4_MILsm8R_outputMvecReal(&s, &out, 0);
  EXPECT_EQ(out.m[8], 1.0);

  qrv_istab4_MILsm8R_clear(&s);
  addPan(&s, 0.02);
  qrv_istab4_MILsm8R_solve(&s);
  EXPECT_EQ(s.failureCode, 0);
  EXPECT_NEAR(s.angles[0], 0.02, 1e-9);
  EXPECT_NEAR(s.angles[1], 0.0, 1e-9);
  EXPECT_NEAR(s.angles[2], 0.0, 1e-9);
  qrv_istab4_MILsm8R_outputMvecReal(&s, &out, 1);
  EXPECT_NEAR(out.angle[0], -0.02, 1e-9);

  // A starting motion comes back through the output, up to the normalisation.
  qrv_istab4_Mvec8Real m;
  qrv_istab4_Mvec8Real_setRotationAngle(&m, 0.01, -0.02, 0.015, 320, 240, 60.0, 0);
  qrv_istab4_MILsm8R_clear(&s);
  ASSERT_EQ(qrv_istab4_MILsm8R_setInitialMvecReal(&s, &m, 1), 0u);
  qrv_istab4_MILsm8R_outputMvecReal(&s, &out, 1);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(out.m[k] / out.m[8], m.m[k] / m.m[8], 1e-9);

  qrv_istab4_MILsm8R other;
  qrv_istab4_construct_MILsm8R(&other, arena.env());
  qrv_istab4_MILsm8R_init(&other, 3);
  EXPECT_EQ(qrv_istab4_MILsm8R_copy(&other, &s), praxon::STATUS_BAD_STATE);
  EXPECT_EQ(qrv_istab4_MILsm8R_clearBlock(&s, 0, 1), praxon::STATUS_UNSUPPORTED);
  qrv_istab4_destruct_MILsm8R(&other);
  qrv_istab4_destruct_MILsm8R(&s);
}

TEST(MILsm8RFixedPoint, ModesAndChecks) {
  Arena arena;
  qrv_istab4_MILsm8RFixedPoint s;
  EXPECT_EQ(qrv_istab4_construct_MILsm8RFixedPoint(&s, nullptr), praxon::STATUS_BAD_ARGUMENT);
  qrv_istab4_construct_MILsm8RFixedPoint(&s, arena.env());
  EXPECT_EQ(qrv_istab4_MILsm8RFixedPoint_solve(&s), praxon::STATUS_BAD_STATE);
  ASSERT_EQ(qrv_istab4_MILsm8RFixedPoint_init(&s, 2), 0u);
  qrv_istab4_MILsm8RFixedPoint_setCameraParam(&s, 80, 80, 61.0);
  EXPECT_EQ(s.fixedSums, 1);

  // Identical points: every rounded product cancels, the step is exactly zero.
  for (int i = 0; i < 8; ++i) {
    const int32_t x = (5 + 9 * i) * 32768, y = (70 - 8 * i) * 32768;
    qrv_istab4_MILsm8RFixedPoint_addF32(&s, 0, x, y, 1, x, y, 32768);
  }
  qrv_istab4_MILsm8RFixedPoint_solve(&s);
  EXPECT_EQ(s.failureCode, 0);
  EXPECT_EQ(s.angles[0], 0.0);
  EXPECT_EQ(s.angles[1], 0.0);
  EXPECT_EQ(s.angles[2], 0.0);

  // In fixed mode a match in doubles takes the fixed-point path, giving the same integer sums.
  uint8_t before[120];
  qrv_istab4_MILsm8RFixedPoint_clear(&s);
  qrv_istab4_MILsm8RFixedPoint_addF32(&s, 0, 12 * 32768, 30 * 32768, 1, 13 * 32768, 29 * 32768, 32768);
  std::memcpy(before, s.imageSums, sizeof(before));
  qrv_istab4_MILsm8RFixedPoint_clear(&s);
  qrv_istab4_MILsm8RFixedPoint_addReal(&s, 0, 12, 30, 1, 13, 29, 1.0);
  EXPECT_EQ(std::memcmp(before, s.imageSums, sizeof(before)), 0);

  qrv_istab4_Mvec8Real m;
  qrv_istab4_Mvec8Real_setIdentity(&m);
  m.m[2] = 5;
  EXPECT_EQ(qrv_istab4_MILsm8RFixedPoint_setInitialMvecReal(&s, &m, 0), 0u);
  EXPECT_EQ(s.angles[0], 0.0);
  // Larger frames switch to doubles for good.
  qrv_istab4_MILsm8RFixedPoint_setCameraParam(&s, 81, 60, 61.0);
  EXPECT_EQ(s.fixedSums, 0);
  qrv_istab4_MILsm8RFixedPoint_setCameraParam(&s, 60, 60, 61.0);
  EXPECT_EQ(s.fixedSums, 0);
  qrv_istab4_destruct_MILsm8RFixedPoint(&s);
}

TEST(MILsm8RFixedPoint, ProfileFollowsTheMatches) {
  Arena arena;
  qrv_istab4_MILsm8RFixedPoint s;
  qrv_istab4_construct_MILsm8RFixedPoint(&s, arena.env());
  qrv_istab4_MILsm8RFixedPoint_init(&s, 3);
  qrv_istab4_MILsm8RFixedPoint_setCameraParam(&s, 64, 48, 61.0);
  // Matches only against image 0: the system is block-diagonal and both images are solved alike.
  for (int i = 0; i < 6; ++i)
    for (int k = 1; k <= 2; ++k)
      qrv_istab4_MILsm8RFixedPoint_addF32(&s, 0, (8 + 9 * i) * 32768, (6 + 7 * i) * 32768, k,
                                          (9 + 9 * i) * 32768, (6 + 7 * i) * 32768, 32768);
  qrv_istab4_MILsm8RFixedPoint_solve(&s);
  EXPECT_EQ(s.failureCode, 0);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(s.angles[a], s.angles[3 + a]);
  EXPECT_GT(std::fabs(s.angles[0]), 1e-4) << "a shift of one pixel is a pan";
  qrv_istab4_destruct_MILsm8RFixedPoint(&s);
}

}  // namespace
