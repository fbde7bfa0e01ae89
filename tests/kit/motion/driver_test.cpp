// The solver drivers on hand-made matches.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kit/motion/kinetra.h"
#include "tests/kit/motion/arena.h"

namespace {

using praxon::test::Arena;

// A list over vectors of its own; the drivers touch no arena block of it.
struct Matches {
  // Parallel columns: index i in x, y, mx, my, score and inlier is one match, while stats holds
  // two entries for it, at 2i and 2i + 1.
  std::vector<int32_t> x, y, mx, my, score, inlier, stats;
  qrv_istab4_KinetraFPList list{};

  // Takes the start in whole pixels and the target in pixels with a fraction, which is stored in
  // Q15: 11.5 becomes 376832.
  void add(int32_t px, int32_t py, double qx, double qy, int32_t s) {
    x.push_back(px);
    y.push_back(py);
    mx.push_back(static_cast<int32_t>(std::lround(qx * 32768)));
    my.push_back(static_cast<int32_t>(std::lround(qy * 32768)));
    score.push_back(s);
    inlier.push_back(0);
    stats.push_back(0);
    stats.push_back(0);
  }
  // Takes the data pointers afresh on each call, since a push_back or a copy of the struct can
  // leave the old ones pointing at other storage. Call it after the last add.
  qrv_istab4_KinetraFPList* get() {
    list.count = static_cast<int32_t>(x.size());
    list.x = x.data();
    list.y = y.data();
    list.mx = mx.data();
    list.my = my.data();
    list.score = score.data();
    list.inlier = inlier.data();
    list.residualStats = stats.data();
    return &list;
  }
};

// Points on a grid moved by (1.5, -0.75), and three far from where the motion takes them.
Matches shiftedGrid(bool outliers) {
  Matches m;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 8; ++i) m.add(10 + 25 * i, 8 + 30 * j, 11.5 + 25 * i, 7.25 + 30 * j, 200);
  // The outliers move 6.5 pixels in x instead of 1.5 and sit at indices 40 to 42, right after the
  // 5 x 8 grid.
  if (outliers)
    for (int k = 0; k < 3; ++k) m.add(40 + 50 * k, 60, 46.5 + 50 * k, 59.25, 200);
  m.add(100, 100, 0, 0, 200);
  m.mx.back() = m.my.back() = FPLIST_NOT_ALIGNED;  // not aligned: never added
  // 7 is neither 0 nor 1, so a driver that writes a flag here is noticed.
  m.inlier.back() = 7;
  return m;
}

// The arena is declared first and so destroyed last, after TearDown has destructed the solver; its
// destructor then checks for leaks.
class Drivers : public ::testing::Test {
 protected:
  void SetUp() override {
    qrv_istab4_construct_MILsm(&solver_, arena_.env());
    ASSERT_EQ(qrv_istab4_MILsm_init(&solver_, 3, 2), 0u);
    qrv_istab4_Mvec8Real_setIdentity(&mv_);
  }
  void TearDown() override { qrv_istab4_destruct_MILsm(&solver_); }

  // Judges the motion by where it takes one point, so the scale of the matrix plays no part.
  void expectShift(double dx, double dy, double tolerance) {
    double x, y;
    qrv_istab4_Mvec8Real_trans2DReal(&mv_, &x, &y, 100, 70);
    EXPECT_NEAR(x, 100 + dx, tolerance);
    EXPECT_NEAR(y, 70 + dy, tolerance);
  }

  Arena arena_;
  qrv_istab4_MILsm solver_{};
  qrv_istab4_Mvec8Real mv_{};
  int32_t failure_ = 0;
};

TEST_F(Drivers, ReweightDropsWhatTheFirstFitDoesNotExplain) {
  Matches m = shiftedGrid(true);
  ASSERT_EQ(qrv_istab4_Kinetra_solveF32Reweight(&failure_, &mv_, m.get(), &solver_), 0u);
  EXPECT_EQ(failure_, 0);
  expectShift(1.5, -0.75, 1e-3);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(m.inlier[i], 1) << i;
  for (int i = 40; i < 43; ++i) EXPECT_EQ(m.inlier[i], 0) << i;
  EXPECT_EQ(m.inlier[43], 7) << "an unmatched point keeps its flag";
}

TEST_F(Drivers, FailedFirstPassLeavesTheMotion) {
  Matches m;
  m.add(10, 10, 0, 0, 100);
  m.mx[0] = m.my[0] = FPLIST_OUTSIDE;
  // A translation other than the identity's 0 tells an untouched motion from one that was reset.
  mv_.m[2] = 3;
  ASSERT_EQ(qrv_istab4_Kinetra_solveF32Reweight(&failure_, &mv_, m.get(), &solver_), 0u);
  EXPECT_EQ(failure_, KINETRA_FAIL_SOLVER);
  EXPECT_EQ(mv_.m[2], 3);
}

TEST_F(Drivers, SinglePassDrivers) {
  Matches a = shiftedGrid(false);
  ASSERT_EQ(qrv_istab4_Kinetra_solveF32(&failure_, &mv_, a.get(), &solver_), 0u);
  expectShift(1.5, -0.75, 1e-3);
  EXPECT_EQ(a.inlier[0], 1);
  // Back to identity, so the second driver cannot pass on the first one's result.
  qrv_istab4_Mvec8Real_setIdentity(&mv_);
  Matches b = shiftedGrid(false);
  ASSERT_EQ(qrv_istab4_Kinetra_solveReal(&failure_, &mv_, b.get(), &solver_), 0u);
  expectShift(1.5, -0.75, 1e-3);
  EXPECT_EQ(b.inlier[0], 0) << "no flags";
  qrv_istab4_Mvec8Real_setIdentity(&mv_);
  Matches c = shiftedGrid(false);
  // The first match goes from (10, 8) to (11.5, 7.25), which is cut to (11, 7): a shift of (1,
  // -1).
  ASSERT_EQ(qrv_istab4_Kinetra_solveInt(&failure_, &mv_, c.get(), &solver_), 0u);
  expectShift(1.0, -1.0, 0.3);  // whole pixels: the fractions are dropped towards minus infinity
  EXPECT_EQ(failure_, 0);
}

TEST_F(Drivers, RandomSamplingAdvancesItsSeedAndEnds) {
  Matches m = shiftedGrid(true);
  int32_t seed = 12345678;
  const auto st = qrv_istab4_Kinetra_solveRansac(&failure_, &seed, &mv_, m.get(), &solver_);
  EXPECT_EQ(st, praxon::STATUS_UNSUPPORTED) << "this driver always says it is not the usual one";
  EXPECT_NE(seed, 12345678);
  expectShift(1.5, -0.75, 0.05);
  // Nothing matched: no hypothesis, the motion stays, and the draws end.
  Matches none;
  for (int i = 0; i < 30; ++i) {
    none.add(10 + i, 10, 0, 0, 50);
    none.mx[i] = FPLIST_NOT_ALIGNED;
  }
  // Cleared so that the code checked below comes from this call.
  failure_ = 0;
  qrv_istab4_Mvec8Real_setIdentity(&mv_);
  qrv_istab4_Kinetra_solveRansac(&failure_, &seed, &mv_, none.get(), &solver_);
  EXPECT_EQ(failure_, KINETRA_FAIL_SOLVER);
  EXPECT_EQ(mv_.m[2], 0.0);
}

}  // namespace
