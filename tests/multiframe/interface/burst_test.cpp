// Whole bursts through the programming interface: what merging gains over one frame, no ghost of a
// moving object, the same bytes whatever the thread count, and a clean arena afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "multiframe/interface/image_stabilizer4.h"
#include "support/burst.h"
#include "support/burst_runner.h"

namespace {

using namespace praxon::test;

constexpr int32_t kBorder = 24;  // what shifted frames may not reach

double lumaPsnr(const Burst& b, const uint8_t* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return psnr(b.clean[0].data(), image, b.width, x0, y0, x1, y1);
}

// The tracker registers whole tracked (quarter-size) pixels: shifts in steps of 4 pixels keep what the
// merge gains apart from its registration.
BurstPlan shaken() {
  BurstPlan plan;  // six frames of 1280 x 1024, noise of sigma 10
  plan.maxShift = 8;
  plan.shiftStep = 4;
  return plan;
}

TEST(Burst, MergeAloneGainsOverOneFrame) {
  const Burst b = makeBurst(shaken());
  const BurstRun run = runBurst(b, {.threads = 4, .settings = mergeAlone});
  ASSERT_EQ(run.status, 0u);
  EXPECT_EQ(run.finalize, 0u);  // every block given back, every header intact
  const int32_t x1 = b.width - kBorder, y1 = b.height - kBorder;
  const double before = lumaPsnr(b, b.noisy[0].data(), kBorder, kBorder, x1, y1);
  const double after = lumaPsnr(b, run.output.data(), kBorder, kBorder, x1, y1);
  // Six frames averaged gain at most 10 log10(6) = 7.8 dB.
  EXPECT_GE(after - before, 6.5) << before << " -> " << after;
  EXPECT_LE(after - before, 7.9);
}

TEST(Burst, MovingBlockLeavesNoGhost) {
  BurstPlan plan = shaken();
  plan.movingBlock = true;  // 96 x 96 at (200, 300) in frame 0, 48 pixels further in each next frame
  const Burst b = makeBurst(plan);
  const BurstRun run = runBurst(b, {.threads = 4, .settings = mergeAlone});
  ASSERT_EQ(run.status, 0u);
  // Where the block was in later frames, the output shows frame 0's background, not a faded block:
  // as close to it as a single noisy frame at least.
  for (int32_t i = 2; i < plan.frames; ++i) {
    const int32_t x0 = plan.blockX + 48 * i + 48, y0 = plan.blockY;
    const double single = lumaPsnr(b, b.noisy[0].data(), x0, y0, x0 + 48, y0 + 96);
    const double merged = lumaPsnr(b, run.output.data(), x0, y0, x0 + 48, y0 + 96);
    EXPECT_GE(merged, single) << "frame " << i << "'s block";
  }
  // The block of frame 0 itself keeps its brightness (235), not faded by the background of the others.
  double sum = 0;
  for (int32_t y = plan.blockY + 8; y < plan.blockY + 88; ++y)
    for (int32_t x = plan.blockX + 8; x < plan.blockX + 88; ++x)
      sum += run.output[static_cast<size_t>(y) * b.width + x];
  EXPECT_GE(sum / (80 * 80), 232.0);
}

TEST(Burst, SameBytesWhateverTheThreads) {
  BurstPlan plan = shaken();
  plan.maxShift = 11;
  plan.shiftStep = 0;
  plan.maxDegrees = 0.3;
  const Burst b = makeBurst(plan);
  const BurstRun one = runBurst(b, {.threads = 1});  // the default levels, sharpening and scaling
  ASSERT_EQ(one.status, 0u);
  for (int32_t threads : {4, 8}) {
    const BurstRun many = runBurst(b, {.threads = threads});
    ASSERT_EQ(many.status, 0u);
    EXPECT_TRUE(many.output == one.output) << threads << " threads";
  }
}

}  // namespace

namespace {

using namespace praxon::test;

TEST(Burst, TenFramesInsideTheirBuffer) {
  BurstPlan plan;
  plan.width = 640;
  plan.height = 480;
  plan.frames = 10;
  plan.maxShift = 6;
  const BurstRun run = runBurst(makeBurst(plan), {.threads = 3});
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(run.finalize, 0u);
}

// A result asked for before every announced frame arrived measures the added frames against the base
// again and leaves the empty slots out.
TEST(Burst, EarlyResultUsesTheAddedFramesOnly) {
  BurstPlan plan;
  plan.width = 640;
  plan.height = 480;
  plan.frames = 2;
  plan.maxShift = 0;  // frames this small are merged without registration
  Burst b = makeBurst(plan);
  const int32_t w = b.width, h = b.height;
  std::vector<uint8_t> buffer(quorvi_ImageStabilizer4_getBufferSize(w, h, 4, "YVU420_SEMIPLANAR"));
  quorvi_ImageStabilizer4 cell = nullptr;
  ASSERT_EQ(quorvi_ImageStabilizer4_initialize(&cell, buffer.data(), static_cast<int32_t>(buffer.size())),
            0u);
  mergeAlone(&cell);
  std::vector<uint8_t> out(b.lumaBytes() * 3 / 2, 0);
  const auto describe = [&](uint8_t* p) {
    return quorvi_ImageDataEx{w, h, {p, p + b.lumaBytes(), nullptr}, {w, w, 0}};
  };
  quorvi_ImageDataEx o = describe(out.data());
  ASSERT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &o, 4, 2, 0), 0u);
  EXPECT_EQ(quorvi_ImageStabilizer4_getResult(&cell), 0x80000002u);  // nothing added yet
  for (auto& frame : b.noisy) {
    quorvi_ImageDataEx in = describe(frame.data());
    ASSERT_EQ(quorvi_ImageStabilizer4_addImageEx(&cell, &in), 0u);
  }
  EXPECT_EQ(quorvi_ImageStabilizer4_getResult(&cell), 0u);
  EXPECT_EQ(quorvi_ImageStabilizer4_getResult(&cell), 0x80000002u);
  const auto& e = static_cast<qrv_istab4_ImageStabilizer4*>(cell)->engine;
  EXPECT_EQ(e.mergedCount, 2);
  EXPECT_EQ(e.excluded[2], 1);
  EXPECT_EQ(e.excluded[3], 1);
  EXPECT_GT(psnr(b.clean[0].data(), out.data(), w, 16, 16, w - 16, h - 16),
            psnr(b.clean[0].data(), b.noisy[0].data(), w, 16, 16, w - 16, h - 16) + 2);
  // Reset goes back to adding frames from the first slot; the result is made again.
  ASSERT_EQ(quorvi_ImageStabilizer4_reset(&cell), 0u);
  quorvi_ImageDataEx again = describe(b.noisy[0].data());
  EXPECT_EQ(quorvi_ImageStabilizer4_addImageEx(&cell, &again), 0u);
  EXPECT_EQ(quorvi_ImageStabilizer4_getResult(&cell), 0u);
  EXPECT_EQ(quorvi_ImageStabilizer4_finalize(&cell), 0u);
}

}  // namespace
