// Registration of whole bursts: each frame's motion, as the engine measured it, against the motion the
// frame was made with; a frame the tracker cannot follow is left out, not merged under a wrong motion.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "multiframe/interface/image_stabilizer4.h"
#include "support/burst.h"
#include "support/burst_runner.h"

namespace {

using namespace praxon::test;

struct Registered {
  std::vector<int32_t> trackStatus, excluded;
  std::vector<int32_t> merged;  // as the interface reports each frame
  std::vector<uint32_t> reportedBits;
  std::vector<double> error;  // largest distance of a frame point from its true image, frame pixels
  std::vector<uint8_t> output;
};

double largestError(const qrv_istab4_Mvec8Real& got, const std::vector<double>& truth, int32_t w, int32_t h) {
  double worst = 0;
  for (int32_t j = 1; j < 8; ++j)
    for (int32_t i = 1; i < 10; ++i) {
      const double x = w * (0.05 + 0.9 * i / 10.0), y = h * (0.05 + 0.9 * j / 8.0);
      double gx, gy;
      qrv_istab4_Mvec8Real_trans2DReal(&got, &gx, &gy, x, y);
      const double d = truth[6] * x + truth[7] * y + truth[8];
      const double tx = (truth[0] * x + truth[1] * y + truth[2]) / d;
      const double ty = (truth[3] * x + truth[4] * y + truth[5]) / d;
      worst = std::max(worst, std::hypot(gx - tx, gy - ty));
    }
  return worst;
}

// Merge alone, frame 0 the base: the motions after intake are those of solve.
Registered registerBurst(const Burst& b) {
  Registered r;
  const auto read = [&](quorvi_ImageStabilizer4* cell, const std::vector<uint8_t>&) {
    const qrv_istab4_ImageStab4& e = praxon::instanceOf(cell)->engine;
    for (size_t i = 0; i < b.noisy.size(); ++i) {
      r.trackStatus.push_back(e.trackStatus[i]);
      r.excluded.push_back(e.excluded[i]);
      r.error.push_back(largestError(e.motions[i], b.motions[i], b.width, b.height));
      int32_t merged = -1;
      uint32_t bits = 0xffffffffu;
      EXPECT_EQ(quorvi_ImageStabilizer4_getFrameStatus(cell, static_cast<int32_t>(i), &merged, &bits), 0u);
      r.merged.push_back(merged);
      r.reportedBits.push_back(bits);
    }
    int32_t merged = -1;
    uint32_t bits = 0;
    EXPECT_EQ(
        quorvi_ImageStabilizer4_getFrameStatus(cell, static_cast<int32_t>(b.noisy.size()), &merged, &bits),
        0x80000001u);
    EXPECT_EQ(merged, -1);
  };
  const BurstRun run = runBurst(b, {.threads = 4, .settings = mergeAlone, .merged = read});
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(run.finalize, 0u);
  r.output = run.output;
  return r;
}

// 1024 x 768 frames are tracked at a quarter of their size on one level, whose searches reach 3 tracked
// (12 frame) pixels from the prediction; each frame is predicted by the motion of the one before.
TEST(Registration, AFrameBeyondTheTrackersReachIsLeftOut) {
  BurstPlan plan;
  plan.width = 1024;
  plan.height = 768;
  plan.frames = 3;
  plan.noiseSigma = 8;
  // Frame 1 lies two tracked pixels from the identity on each axis; frame 2 six and seven from frame 1.
  plan.shakes = {{8, -8, 0}, {-16, 20, 0}};
  const Burst b = makeBurst(plan);
  const Registered r = registerBurst(b);
  ASSERT_EQ(r.trackStatus.size(), 3u) << "the burst was not merged";
  // A whole number of tracked pixels inside the search: every block matcher finds it exactly.
  EXPECT_EQ(r.trackStatus[1], 0);
  EXPECT_EQ(r.excluded[1], 0);
  EXPECT_LT(r.error[1], 1.0);
  EXPECT_NE(r.trackStatus[2], 0) << "frame 2 read within " << r.error[2] << " pixels";
  EXPECT_EQ(r.excluded[2], 1);
  // The interface tells the host the same: frames 0 and 1 merged, frame 2 left out with its bits.
  EXPECT_EQ(r.merged, (std::vector<int32_t>{1, 1, 0}));
  EXPECT_EQ(r.reportedBits, (std::vector<uint32_t>{0, 0, static_cast<uint32_t>(r.trackStatus[2])}));
  // Two frames merged: a gain of nearly 10 log10(2) = 3 dB.
  constexpr int32_t border = 24;
  const int32_t x1 = b.width - border, y1 = b.height - border;
  const double single = psnr(b.clean[0].data(), b.noisy[0].data(), b.width, border, border, x1, y1);
  const double merged = psnr(b.clean[0].data(), r.output.data(), b.width, border, border, x1, y1);
  EXPECT_GT(merged - single, 2.5);
}

// 2048 x 1536 frames give the tracker three levels: the coarser one is aligned first and its searches
// reach 3 of its pixels (6 tracked pixels), the finest 3 tracked pixels further: 9 tracked (36 frame)
// pixels in all.
TEST(Registration, ACoarserLevelCarriesTheSearchFurther) {
  BurstPlan plan;
  plan.width = 2048;
  plan.height = 1536;
  plan.frames = 3;
  plan.noiseSigma = 8;
  // Frame 1 lies eight tracked pixels from the identity on each axis, beyond the finest level's reach;
  // frame 2 eleven from frame 1, beyond both levels'.
  plan.shakes = {{32, -32, 0}, {-12, 12, 0}};
  const Burst b = makeBurst(plan);
  const Registered r = registerBurst(b);
  ASSERT_EQ(r.trackStatus.size(), 3u) << "the burst was not merged";
  EXPECT_EQ(r.trackStatus[1], 0);
  EXPECT_EQ(r.excluded[1], 0);
  EXPECT_LT(r.error[1], 1.0);
  EXPECT_NE(r.trackStatus[2], 0) << "frame 2 read within " << r.error[2] << " pixels";
  EXPECT_EQ(r.excluded[2], 1);
}

}  // namespace
