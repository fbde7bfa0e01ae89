// The tracker with the multi-frame engine's settings on a textured, noisy scene under known motions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "kit/motion/kinetra.h"
#include "support/scene.h"
#include "tests/kit/motion/arena.h"

namespace {

using praxon::test::Arena;

// The engine tracks quarter-size frames of 4000 x 3000; errors are given in full-frame pixels.
constexpr int32_t kW = 1000, kH = 750, kFullScale = 4;

void engineSettings(qrv_istab4_Kinetra* tr) {
  tr->pixelBudget = ((4000 * 3000) >> 2) >> 2;
  tr->minLevelArea = 8640;
  tr->maxPoints = 96;
  tr->solverKind = 3;
  tr->solverMode = 3;
  tr->prealignRange = 0;
  tr->normalizeLevel0 = 0;
}

qrv_istab4_Image view(std::vector<uint8_t>& pixels) {
  qrv_istab4_Image img;
  qrv_istab4_construct_Image(&img, nullptr);
  qrv_istab4_Image_init(&img, kW, kH, pixels.data(), praxon::FORMAT_UINT8);
  return img;
}

struct Error {
  double mean = 0, max = 0;
};

// Distance between the estimated and the true image of interior points, in full-frame pixels.
Error errorOf(const qrv_istab4_Mvec8Real& got, const double truth[9]) {
  Error e;
  int n = 0;
  for (int j = 1; j < 8; ++j)
    for (int i = 1; i < 10; ++i) {
      const double x = kW * (0.05 + 0.9 * i / 10.0), y = kH * (0.05 + 0.9 * j / 8.0);
      double gx, gy;
      qrv_istab4_Mvec8Real_trans2DReal(&got, &gx, &gy, x, y);
      const double d = truth[6] * x + truth[7] * y + truth[8];
      const double tx = (truth[0] * x + truth[1] * y + truth[2]) / d,
                   ty = (truth[3] * x + truth[4] * y + truth[5]) / d;
      const double err = std::hypot(gx - tx, gy - ty) * kFullScale;
      e.mean += err;
      e.max = std::max(e.max, err);
      ++n;
    }
  e.mean /= n;
  return e;
}

struct Case {
  double dx, dy, degrees;  // full-frame pixels and degrees
};

class Tracker : public ::testing::Test {
 protected:
  void SetUp() override {
    qrv_istab4_construct_Kinetra(&tr_, arena_.env());
    engineSettings(&tr_);
  }
  void TearDown() override { EXPECT_EQ(qrv_istab4_destruct_Kinetra(&tr_), 0u); }

  // Tracks each case's frame against the base frame; the worst error over the cases.
  double worstError(const praxon::test::Scene& scene, const std::vector<Case>& cases, double noise,
                    const char* name) {
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<uint8_t> base = praxon::test::renderFrame(scene, id, noise, 1);
    qrv_istab4_Image b = view(base);
    EXPECT_EQ(qrv_istab4_Kinetra_init(&tr_, kW, kH), 0u);
    EXPECT_EQ(tr_.levelNum, 4);
    EXPECT_EQ(qrv_istab4_Kinetra_setBaseImage(&tr_, &b), 0u);
    double worst = 0;
    uint32_t seed = 2;
    for (const Case& c : cases) {
      double g[9];
      praxon::test::rotationAndShift(g, kW, kH, c.degrees, c.dx / kFullScale, c.dy / kFullScale);
      std::vector<uint8_t> frame = praxon::test::renderFrame(scene, g, noise, seed++);
      qrv_istab4_Image f = view(frame);
      // Each frame from the identity, as far from the truth as the case says.
      qrv_istab4_Mvec8Real id8;
      qrv_istab4_Mvec8Real_setIdentity(&id8);
      qrv_istab4_Kinetra_setState(&tr_, nullptr, &id8);
      EXPECT_EQ(qrv_istab4_Kinetra_addImage(&tr_, &f), 0u);
      qrv_istab4_Mvec8Real got;
      EXPECT_EQ(qrv_istab4_Kinetra_outputMvecReal(&tr_, &got), 0u);
      const Error e = errorOf(got, g);
      std::printf(
          "%s shift (%5.1f, %5.1f) rotation %4.1f deg: error mean %.3f max %.3f px, failure bits %d\n", name,
          c.dx, c.dy, c.degrees, e.mean, e.max, tr_.failureCode);
      EXPECT_EQ(tr_.failureCode, 0) << name;
      worst = std::max(worst, e.max);
    }
    return worst;
  }

  Arena arena_{48 << 20};
  qrv_istab4_Kinetra tr_{};
};

const std::vector<Case> kCases = {{0, 0, 0},   {13.2, -8.4, 0}, {48, 0, 0},     {0, -48, 0},    {-34, 34, 0},
                                  {0, 0, 1.0}, {0, 0, -2.0},    {20, -16, 1.5}, {-40, 24, -1.0}};

TEST_F(Tracker, StrongCornersWithinOnePixel) {
  const praxon::test::Scene scene = praxon::test::makeRectangleScene(kW, kH, 80, 7, 900, 1.0, true);
  std::vector<Case> cases = kCases;
  cases.erase(cases.begin() + 1);
  EXPECT_LT(worstError(scene, cases, 3.0, "strong"), 1.0);
}

TEST_F(Tracker, FractionalShiftWithinTheBlockMatchersQuantisation) {
  // Features scoring up to 50 are matched in whole tracked pixels, and their reliability, mostly above
  // 127, outweighs the scores of the gradient-matched ones: a pure shift of a fractional number of
  // tracked pixels keeps up to half a pixel per axis, 4 sqrt(1/2) full-frame pixels.
  const praxon::test::Scene scene = praxon::test::makeRectangleScene(kW, kH, 80, 7, 900, 1.0, true);
  const std::vector<Case> cases = {{13.2, -8.4, 0}, {-5.4, 7.0, 0}};
  EXPECT_LT(worstError(scene, cases, 3.0, "fractional"), 4 * std::sqrt(0.5));
  // That floor is the block matcher's alone: with the gradient search on every point, the pyramid, the
  // Q15 positions and the fit carry no bias of a fraction of a pixel.
  tr_.alignerKind = 0;
  EXPECT_LT(worstError(scene, cases, 3.0, "fractional, gradient search"), 0.5);
}

TEST_F(Tracker, LowContrastWithinThreePixels) {
  const praxon::test::Scene scene = praxon::test::makeRectangleScene(kW, kH, 80, 11, 900, 0.15);
  EXPECT_LT(worstError(scene, kCases, 2.0, "low contrast"), 3.0);
}

TEST_F(Tracker, FlatFrameSetsAFailureBit) {
  std::vector<uint8_t> flat(static_cast<size_t>(kW) * kH, 90);
  const praxon::test::Scene scene = praxon::test::makeRectangleScene(kW, kH, 80, 7);
  const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<uint8_t> base = praxon::test::renderFrame(scene, id, 3.0, 1);
  qrv_istab4_Image b = view(base), f = view(flat);
  ASSERT_EQ(qrv_istab4_Kinetra_init(&tr_, kW, kH), 0u);
  ASSERT_EQ(qrv_istab4_Kinetra_setBaseImage(&tr_, &b), 0u);
  qrv_istab4_Kinetra_addImage(&tr_, &f);
  EXPECT_NE(tr_.failureCode, 0);
  // A flat base frame has no points at all.
  ASSERT_EQ(qrv_istab4_Kinetra_setBaseImage(&tr_, &f), 0u);
  EXPECT_NE(tr_.failureCode & KINETRA_FAIL_WEAK, 0);
}

TEST_F(Tracker, LifecycleAndStates) {
  qrv_istab4_Mvec8Real out;
  EXPECT_EQ(tr_.failureCode, KINETRA_NOT_INITIALISED);
  EXPECT_EQ(qrv_istab4_Kinetra_outputMvecReal(&tr_, &out), praxon::STATUS_BAD_STATE);
  // A frame below the smallest level area gives no pyramid: refused, still not initialised.
  EXPECT_EQ(qrv_istab4_Kinetra_init(&tr_, 40, 30), praxon::STATUS_BAD_ARGUMENT);
  EXPECT_EQ(tr_.state, KINETRA_CONSTRUCTED);
  ASSERT_EQ(qrv_istab4_Kinetra_init(&tr_, kW, kH), 0u);
  EXPECT_EQ(tr_.failureCode, 0);
  // After init the motion is the identity, not zeros.
  ASSERT_EQ(qrv_istab4_Kinetra_outputMvecReal(&tr_, &out), 0u);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(out.m[k], k % 4 == 0 ? 1 / std::sqrt(3.0) : 0.0, 1e-12);
  std::vector<uint8_t> small(500 * 300, 0);
  qrv_istab4_Image s;
  qrv_istab4_construct_Image(&s, nullptr);
  qrv_istab4_Image_init(&s, 500, 300, small.data(), praxon::FORMAT_UINT8);
  EXPECT_EQ(qrv_istab4_Kinetra_addImage(&tr_, &s), praxon::STATUS_BAD_STATE);
  EXPECT_EQ(qrv_istab4_Kinetra_setBaseImage(&tr_, &s), praxon::STATUS_BAD_ARGUMENT) << "another size";
  int32_t code = -1;
  tr_.reportFailures = 0;
  tr_.failureCode = 5;
  qrv_istab4_Kinetra_getFailureCode(&tr_, &code);
  EXPECT_EQ(code, 0);
  // A region left from a larger frame is replaced by the whole frame.
  tr_.roi = {0, 0, 4000, 3000};
  ASSERT_EQ(qrv_istab4_Kinetra_init(&tr_, kW, kH), 0u);
  EXPECT_EQ(tr_.roi.x1, kW);
  EXPECT_EQ(tr_.roi.y1, kH);
  // A region set by the caller after that stays.
  tr_.roi = {100, 50, 900, 650};
  ASSERT_EQ(qrv_istab4_Kinetra_init(&tr_, kW, kH), 0u);
  EXPECT_EQ(tr_.roi.x0, 100);
  EXPECT_EQ(tr_.roi.y1, 650);
}

}  // namespace

namespace {

// The same motion, bit for bit, whether the band work runs on a pool or on the calling thread.
TEST(TrackerExecutor, SameResultWithAndWithoutExecutor) {
  const praxon::test::Scene scene = praxon::test::makeRectangleScene(kW, kH, 80, 7, 900, 1.0, true);
  const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double g[9];
  praxon::test::rotationAndShift(g, kW, kH, 1.0, 2.0, -1.0);
  std::vector<uint8_t> base = praxon::test::renderFrame(scene, id, 3.0, 1);
  std::vector<uint8_t> frame = praxon::test::renderFrame(scene, g, 3.0, 2);
  qrv_istab4_Mvec8Real results[2];
  int32_t bits[2];
  for (int run = 0; run < 2; ++run) {
    Arena arena(48 << 20);
    qrv_istab4_ParallelExecutor pool;
    qrv_istab4_construct_ParallelExecutor(&pool, arena.env());
    pool.numWorkers = 3;
    pool.affinity = 0;
    ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool, 4, 64), 0u);
    qrv_istab4_Kinetra tr;
    qrv_istab4_construct_Kinetra(&tr, arena.env());
    engineSettings(&tr);
    tr.executor = run ? &pool : nullptr;
    qrv_istab4_Image b = view(base), f = view(frame);
    ASSERT_EQ(qrv_istab4_Kinetra_init(&tr, kW, kH), 0u);
    ASSERT_EQ(qrv_istab4_Kinetra_setBaseImage(&tr, &b), 0u);
    ASSERT_EQ(qrv_istab4_Kinetra_addImage(&tr, &f), 0u);
    qrv_istab4_Kinetra_outputMvecReal(&tr, &results[run]);
    bits[run] = tr.failureCode;
    qrv_istab4_destruct_Kinetra(&tr);
    qrv_istab4_destruct_ParallelExecutor(&pool);
  }
  for (int k = 0; k < 9; ++k) EXPECT_EQ(results[0].m[k], results[1].m[k]);
  EXPECT_EQ(bits[0], bits[1]);
  EXPECT_LT(errorOf(results[1], g).max, 1.0);
}

}  // namespace

namespace {

// Drivers 0, 2 and 4 write no inlier flags, so every fitted level counts as weak; the motion is still
// fitted.
TEST(TrackerModes, DriversWithoutFlagsSetTheWeakBit) {
  const praxon::test::Scene scene = praxon::test::makeRectangleScene(kW, kH, 80, 7, 900, 1.0, true);
  const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double g[9];
  praxon::test::rotationAndShift(g, kW, kH, 0.0, 16.0, -8.0);
  std::vector<uint8_t> base = praxon::test::renderFrame(scene, id, 3.0, 1);
  std::vector<uint8_t> frame = praxon::test::renderFrame(scene, g, 3.0, 2);
  for (int mode : {0, 4}) {
    Arena arena(48 << 20);
    qrv_istab4_Kinetra tr;
    qrv_istab4_construct_Kinetra(&tr, arena.env());
    engineSettings(&tr);
    tr.solverMode = mode;
    qrv_istab4_Image b = view(base), f = view(frame);
    ASSERT_EQ(qrv_istab4_Kinetra_init(&tr, kW, kH), 0u);
    ASSERT_EQ(qrv_istab4_Kinetra_setBaseImage(&tr, &b), 0u);
    qrv_istab4_Kinetra_addImage(&tr, &f);
    EXPECT_EQ(tr.failureCode & KINETRA_FAIL_WEAK, KINETRA_FAIL_WEAK) << mode;
    qrv_istab4_Mvec8Real got;
    qrv_istab4_Kinetra_outputMvecReal(&tr, &got);
    EXPECT_LT(errorOf(got, g).max, 2.0) << mode;
    qrv_istab4_destruct_Kinetra(&tr);
  }
}

}  // namespace

namespace {

// The engine hands quarter-size frames in "YVU420_SEMIPLANAR": the tracker reads their luma plane.
TEST(TrackerFormats, SemiplanarFramesTrackAsTheirLuma) {
  const praxon::test::Scene scene = praxon::test::makeRectangleScene(kW, kH, 80, 7, 900, 1.0, true);
  const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double g[9];
  praxon::test::rotationAndShift(g, kW, kH, 0.5, 8.0, 4.0);
  std::vector<uint8_t> base = praxon::test::renderFrame(scene, id, 3.0, 1);
  std::vector<uint8_t> frame = praxon::test::renderFrame(scene, g, 3.0, 2);
  std::vector<uint8_t> chroma(static_cast<size_t>(kW) * kH / 2, 128);
  qrv_istab4_Mvec8Real results[2];
  for (int run = 0; run < 2; ++run) {
    Arena arena(48 << 20);
    qrv_istab4_Kinetra tr;
    qrv_istab4_construct_Kinetra(&tr, arena.env());
    engineSettings(&tr);
    qrv_istab4_Image b, f;
    qrv_istab4_construct_Image(&b, nullptr);
    qrv_istab4_construct_Image(&f, nullptr);
    if (run == 0) {
      b = view(base);
      f = view(frame);
    } else {
      void* bp[2] = {base.data(), chroma.data()};
      void* fp[2] = {frame.data(), chroma.data()};
      ASSERT_EQ(qrv_istab4_Image_init(&b, kW, kH, bp, praxon::FORMAT_YVU420_SEMIPLANAR), 0u);
      ASSERT_EQ(qrv_istab4_Image_init(&f, kW, kH, fp, praxon::FORMAT_YVU420_SEMIPLANAR), 0u);
    }
    ASSERT_EQ(qrv_istab4_Kinetra_init(&tr, kW, kH), 0u);
    ASSERT_EQ(qrv_istab4_Kinetra_setBaseImage(&tr, &b), 0u);
    ASSERT_EQ(qrv_istab4_Kinetra_addImage(&tr, &f), 0u);
    qrv_istab4_Kinetra_outputMvecReal(&tr, &results[run]);
    qrv_istab4_destruct_Kinetra(&tr);
  }
  for (int k = 0; k < 9; ++k) EXPECT_EQ(results[0].m[k], results[1].m[k]);
}

// A work buffer too small for the pyramid: init reports it, stays uninitialised and keeps nothing.
TEST(TrackerFormats, ExhaustedArenaLeavesNothingBehind) {
  for (int32_t bytes : {64 << 10, 512 << 10, 1 << 20, 3 << 19}) {
    Arena arena(bytes);
    qrv_istab4_Kinetra tr;
    qrv_istab4_construct_Kinetra(&tr, arena.env());
    engineSettings(&tr);
    const auto st = qrv_istab4_Kinetra_init(&tr, kW, kH);
    EXPECT_EQ(st & praxon::STATUS_NO_MEMORY, praxon::STATUS_NO_MEMORY) << bytes;
    EXPECT_EQ(tr.state, KINETRA_CONSTRUCTED);
    EXPECT_EQ(tr.levelNum, 0);
    EXPECT_EQ(qrv_istab4_Kinetra_setBaseImage(&tr, nullptr), praxon::STATUS_BAD_STATE);
    qrv_istab4_destruct_Kinetra(&tr);
  }
}

}  // namespace

namespace {

struct RegionCase {
  qrv_istab4_Rect roi;
  int32_t fullRes;  // 0 off, else the refinement's solver kind
};

// A part of the frame as the region, and the refinement on full-resolution points: the motion comes
// out in frame pixels, offset included.
TEST(TrackerRegions, MotionInFramePixels) {
  const praxon::test::Scene scene = praxon::test::makeRectangleScene(kW, kH, 80, 7, 900, 1.0, true);
  const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double g[9];
  praxon::test::rotationAndShift(g, kW, kH, 0.0, 3.0, -2.0);
  std::vector<uint8_t> base = praxon::test::renderFrame(scene, id, 3.0, 1);
  std::vector<uint8_t> frame = praxon::test::renderFrame(scene, g, 3.0, 2);
  const RegionCase cases[] = {{{100, 50, 900, 650}, 0}, {{0, 0, 0, 0}, 3}, {{100, 50, 900, 650}, 3}};
  for (const RegionCase& c : cases) {
    Arena arena(48 << 20);
    qrv_istab4_Kinetra tr;
    qrv_istab4_construct_Kinetra(&tr, arena.env());
    engineSettings(&tr);
    tr.roi = c.roi;
    tr.shrinkRatio = 2;
    tr.fullResEnabled = c.fullRes != 0;
    tr.fullResSolverKind = c.fullRes;
    qrv_istab4_Image b = view(base), f = view(frame);
    ASSERT_EQ(qrv_istab4_Kinetra_init(&tr, kW, kH), 0u);
    ASSERT_EQ(qrv_istab4_Kinetra_setBaseImage(&tr, &b), 0u);
    // The full-resolution points are the region's points.
    for (int32_t i = 0; i < tr.fullResList.count; ++i) {
      EXPECT_GE(tr.fullResList.x[i], tr.roi.x0);
      EXPECT_LT(tr.fullResList.x[i], tr.roi.x1);
      EXPECT_GE(tr.fullResList.y[i], tr.roi.y0);
      EXPECT_LT(tr.fullResList.y[i], tr.roi.y1);
    }
    ASSERT_EQ(qrv_istab4_Kinetra_addImage(&tr, &f), 0u);
    EXPECT_EQ(tr.fullResValid, c.fullRes != 0);
    qrv_istab4_Mvec8Real got;
    ASSERT_EQ(qrv_istab4_Kinetra_outputMvecReal(&tr, &got), 0u);
    // Inside the region only, in tracked pixels.
    double worst = 0;
    for (double x = 200; x <= 800; x += 100)
      for (double y = 100; y <= 600; y += 100) {
        double gx, gy;
        qrv_istab4_Mvec8Real_trans2DReal(&got, &gx, &gy, x, y);
        worst = std::max(worst, std::hypot(gx - (x + 3.0), gy - (y - 2.0)));
      }
    EXPECT_LT(worst, 0.5) << c.roi.x0 << " " << c.fullRes;
    // A new base frame forgets the refined motion.
    ASSERT_EQ(qrv_istab4_Kinetra_setBaseImage(&tr, &b), 0u);
    EXPECT_EQ(tr.fullResValid, 0);
    qrv_istab4_destruct_Kinetra(&tr);
  }
}

}  // namespace

namespace {

// Quarter-size frames of 1024 x 768 give the tracker two levels with the engine's settings: only the
// finest is aligned, and its searches reach 3 tracked pixels from the prediction. A frame that moved
// further is either followed or reported: never taken, without a failure bit, with a motion cut short
// at the edge of the search or fitted to matches that agree by chance.
TEST(TrackerReach, AFrameBeyondTheSearchIsReportedNotCutShort) {
  constexpr int32_t w = 256, h = 192;
  const praxon::test::Scene scene = praxon::test::makeRectangleScene(w, h, 40, 3, 220, 0.8);
  const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<uint8_t> base = praxon::test::renderFrame(scene, id, 2.0, 1);
  Arena arena(16 << 20);
  qrv_istab4_Kinetra tr;
  qrv_istab4_construct_Kinetra(&tr, arena.env());
  engineSettings(&tr);
  tr.pixelBudget = ((1024 * 768) >> 2) >> 2;
  qrv_istab4_Image b;
  qrv_istab4_construct_Image(&b, nullptr);
  qrv_istab4_Image_init(&b, w, h, base.data(), praxon::FORMAT_UINT8);
  ASSERT_EQ(qrv_istab4_Kinetra_init(&tr, w, h), 0u);
  ASSERT_EQ(tr.levelNum, 2);
  ASSERT_EQ(qrv_istab4_Kinetra_setBaseImage(&tr, &b), 0u);
  uint32_t seed = 2;
  int32_t followed = 0, reported = 0;
  for (int32_t dy = -10; dy <= 10; dy += 2)
    for (int32_t dx = -10; dx <= 10; dx += 2) {
      const double g[9] = {1, 0, static_cast<double>(dx), 0, 1, static_cast<double>(dy), 0, 0, 1};
      std::vector<uint8_t> frame = praxon::test::renderFrame(scene, g, 2.0, seed++);
      qrv_istab4_Image f;
      qrv_istab4_construct_Image(&f, nullptr);
      qrv_istab4_Image_init(&f, w, h, frame.data(), praxon::FORMAT_UINT8);
      qrv_istab4_Mvec8Real start;  // every frame from the identity
      qrv_istab4_Mvec8Real_setIdentity(&start);
      qrv_istab4_Kinetra_setState(&tr, nullptr, &start);
      EXPECT_EQ(qrv_istab4_Kinetra_addImage(&tr, &f), 0u);
      qrv_istab4_Mvec8Real got;
      ASSERT_EQ(qrv_istab4_Kinetra_outputMvecReal(&tr, &got), 0u);
      double x, y;
      qrv_istab4_Mvec8Real_trans2DReal(&got, &x, &y, w / 2.0, h / 2.0);
      const double error = std::hypot(x - w / 2.0 - dx, y - h / 2.0 - dy);
      const bool within = std::abs(dx) <= 3 && std::abs(dy) <= 3;
      if (within) {
        // Whole-pixel shifts inside the search are found by every block matcher exactly.
        EXPECT_EQ(tr.failureCode, 0) << dx << ", " << dy;
        EXPECT_LT(error, 0.5) << dx << ", " << dy;
      } else if (tr.failureCode == 0) {
        // A confirmed fit holds its inliers within 3/4 pixel, and a block matcher finds a point within
        // half a pixel: a frame taken is never further off than that.
        EXPECT_LT(error, 1.25) << dx << ", " << dy;
        ++followed;
      } else {
        ++reported;
      }
      if (!within && std::max(std::abs(dx), std::abs(dy)) >= 5) {
        // Two pixels or more beyond the search: nothing there can have been followed.
        EXPECT_NE(tr.failureCode, 0) << dx << ", " << dy << " read as (" << x - w / 2.0 << ", " << y - h / 2.0
                                     << ")";
      }
    }
  EXPECT_GT(reported, 0);
  std::printf("beyond the search: %d followed, %d reported\n", followed, reported);
  EXPECT_EQ(qrv_istab4_destruct_Kinetra(&tr), 0u);
}

}  // namespace

namespace {

// Driver 5 pools a level's list with the coarser levels' lists; the full-resolution list is none of
// them, so the combination is refused at init rather than failing every later frame.
TEST(TrackerRegions, TheMultiLevelDriverAndTheFullResolutionRefinementAreRefusedTogether) {
  Arena arena(48 << 20);
  qrv_istab4_Kinetra tr;
  qrv_istab4_construct_Kinetra(&tr, arena.env());
  engineSettings(&tr);
  tr.shrinkRatio = 2;
  tr.solverMode = 5;
  tr.fullResEnabled = 1;
  tr.fullResSolverKind = 3;
  EXPECT_EQ(qrv_istab4_Kinetra_init(&tr, kW, kH), praxon::STATUS_BAD_ARGUMENT);
  EXPECT_EQ(tr.state, KINETRA_CONSTRUCTED);
  tr.fullResEnabled = 0;
  ASSERT_EQ(qrv_istab4_Kinetra_init(&tr, kW, kH), 0u);
  // A list that is no level's is refused by the driver itself.
  qrv_istab4_Mvec8Real mv;
  qrv_istab4_Mvec8Real_setIdentity(&mv);
  EXPECT_EQ(qrv_istab4_Kinetra_solveMultiLevel(&tr, &mv, &tr.fullResList, &tr.solvers[0]),
            praxon::STATUS_BAD_ARGUMENT);
  qrv_istab4_destruct_Kinetra(&tr);
}

}  // namespace
