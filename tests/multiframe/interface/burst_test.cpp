// Whole bursts through the programming interface: what merging gains over one frame, no ghost of a
// moving object, the same bytes whatever the thread count, and a clean arena afterwards.

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/burst.h"
#include "tests/multiframe/interface/burst_runner.h"

namespace {

using namespace praxon::test;

constexpr int32_t kBorder = 24;  // what shifted frames may not reach

double lumaPsnr(const Burst& b, const uint8_t* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return psnr(b.clean[0].data(), image, b.width, x0, y0, x1, y1);
}

// The tracker registers whole tracked (quarter-size) pixels: shifts in steps of 4 pixels keep what the
// merge gains apart from its registration.
BurstSpec shaken() {
  BurstSpec spec;  // six frames of 1280 x 1024, noise of sigma 10
  spec.maxShift = 8;
  spec.shiftStep = 4;
  return spec;
}

TEST(Burst, MergeAloneGainsOverOneFrame) {
  const Burst b = makeBurst(shaken());
  const BurstRun run = runBurst(b, 4, mergeAlone);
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
  BurstSpec spec = shaken();
  spec.movingBlock = true;  // 96 x 96 at (200, 300) in frame 0, 48 pixels further in each next frame
  const Burst b = makeBurst(spec);
  const BurstRun run = runBurst(b, 4, mergeAlone);
  ASSERT_EQ(run.status, 0u);
  // Where the block was in later frames, the output shows frame 0's background, not a faded block:
  // as close to it as a single noisy frame at least.
  for (int32_t i = 2; i < spec.frames; ++i) {
    const int32_t x0 = spec.blockX + 48 * i + 48, y0 = spec.blockY;
    const double single = lumaPsnr(b, b.noisy[0].data(), x0, y0, x0 + 48, y0 + 96);
    const double merged = lumaPsnr(b, run.output.data(), x0, y0, x0 + 48, y0 + 96);
    EXPECT_GE(merged, single) << "frame " << i << "'s block";
  }
  // The block of frame 0 itself keeps its brightness (235), not faded by the background of the others.
  double sum = 0;
  for (int32_t y = spec.blockY + 8; y < spec.blockY + 88; ++y)
    for (int32_t x = spec.blockX + 8; x < spec.blockX + 88; ++x)
      sum += run.output[static_cast<size_t>(y) * b.width + x];
  EXPECT_GE(sum / (80 * 80), 232.0);
}

TEST(Burst, SameBytesWhateverTheThreads) {
  BurstSpec spec = shaken();
  spec.maxShift = 11;
  spec.shiftStep = 0;
  spec.maxDegrees = 0.3;
  const Burst b = makeBurst(spec);
  const BurstRun one = runBurst(b, 1, nullptr);  // the default levels, sharpening and scaling
  ASSERT_EQ(one.status, 0u);
  for (int32_t threads : {4, 8}) {
    const BurstRun many = runBurst(b, threads, nullptr);
    ASSERT_EQ(many.status, 0u);
    EXPECT_TRUE(many.output == one.output) << threads << " threads";
  }
}

}  // namespace
