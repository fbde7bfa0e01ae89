// The 8-bit row stretch and the Q15 Gaussian kernel.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "kit/imageproc/image_proc.h"
#include "kit/imageproc/row_stretch.h"
#include "support/seed.h"

namespace praxon {
namespace {

// Stretches a row of an external UINT8 image with the callers' convention.
std::vector<uint8_t> stretch(std::vector<uint8_t> row, int32_t n) {
  qrv_istab4_Image image;
  qrv_istab4_construct_Image(&image, nullptr);
  const int32_t w = static_cast<int32_t>(row.size());
  EXPECT_EQ(qrv_istab4_Image_init(&image, w, 1, row.data(), 56), 0u);
  const int32_t step = static_cast<int32_t>(int64_t{w} * 32768 / n);
  const int32_t start = ((w - n) * 32768) / (2 * n);
  std::vector<uint8_t> out(static_cast<size_t>(n));
  EXPECT_EQ(qrv_istab4_ImageProc_resizerLineUint8(out.data(), n, n - 262144 / step, &image, 0, step, start),
            0u);
  return out;
}

TEST(RowStretch, WorkedRows) {
  std::vector<uint8_t> edge(16, 0);
  for (int i = 8; i < 16; ++i) edge[i] = 255;
  std::vector<uint8_t> expected(24, 0);
  expected[11] = 42;
  expected[12] = 211;  // from the group of eight; the per-pixel form would give 212
  for (int i = 13; i < 24; ++i) expected[i] = 255;
  EXPECT_EQ(stretch(edge, 24), expected);
  EXPECT_EQ(stretch({0, 100, 200, 255}, 8), (std::vector<uint8_t>{0, 25, 75, 125, 175, 214, 241, 255}));
  // Shrinking never takes the groups: 8 to 4 averages neighbours.
  EXPECT_EQ(stretch({0, 10, 20, 30, 40, 50, 60, 70}, 4), (std::vector<uint8_t>{5, 25, 45, 65}));
  EXPECT_EQ(stretch({77}, 5), (std::vector<uint8_t>(5, 77)));
}

// The group of eight against the same formula one lane at a time, on random rows and positions.
TEST(RowStretch, GroupAgreesWithThePlainLoop) {
  std::mt19937 rng(test::testSeed());
  for (int round = 0; round < test::testRounds(2000); ++round) {
    uint8_t r[9], out[8];
    uint16_t offsets[8];
    for (uint8_t& v : r) v = static_cast<uint8_t>(rng());
    const int32_t step = 1 + static_cast<int32_t>(rng() % 32768);
    const int32_t fraction = static_cast<int32_t>(rng() % 32768);
    for (int j = 0; j < 8; ++j) offsets[j] = static_cast<uint16_t>((128 + j * step) >> 8);
    stretchGroupUint8(out, r, offsets, fraction);
    for (int j = 0; j < 8; ++j) {
      const int t = (fraction >> 8) + offsets[j], k = t >> 7, w = t & 127;
      ASSERT_EQ(out[j], (r[k] * (128 - w) + r[k + 1] * w + 64) >> 7) << "lane " << j;
    }
  }
}

std::vector<int> kernel(int32_t n, double sigma) {
  int16_t taps[8] = {};
  EXPECT_EQ(qrv_istab4_ImageProc_makeGaussianKernelQ15(taps, &n, sigma), 0u);
  return std::vector<int>(taps, taps + n);
}

TEST(GaussianKernel, SumsTo32768AndIsSymmetric) {
  for (int32_t n : {3, 5, 7})
    for (double sigma : {0.6, 1.0, 1.8, 3.0}) {
      const auto k = kernel(n, sigma);
      int sum = 0;
      for (int v : k) sum += v;
      EXPECT_EQ(sum, 32768) << n << " " << sigma;
      for (int i = 0; i < n; ++i) EXPECT_EQ(k[i], k[n - 1 - i]);
    }
  // sigma 1, seven taps: the samples exp(-i^2 / 2) rounded already sum to 32768.
  const double g[4] = {1.0, 0.60653065971, 0.13533528324, 0.01110899654};
  const double s = g[0] + 2 * (g[1] + g[2] + g[3]);
  const auto one = kernel(7, 1.0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(one[3 + i], static_cast<int>(g[i] * 32768.0 / s + 0.5)) << i;
  // sigma 1.8: the rounded taps sum to 32770, the centre gives back two.
  const auto wide = kernel(7, 1.8);
  double h[4], t = 0;
  for (int i = 0; i < 4; ++i) t += (i ? 2 : 1) * (h[i] = std::exp(-i * i / (2 * 1.8 * 1.8)));
  EXPECT_EQ(wide[3], static_cast<int>(h[0] * 32768.0 / t + 0.5) - 2);
  EXPECT_EQ(kernel(7, -1.8), wide);
}

TEST(GaussianKernel, NoWidthGivesTheCentreTapAlone) {
  for (int32_t n : {1, 3, 5, 7})
    for (double sigma : {0.0, 0.05, -0.0, std::nan("")}) {
      std::vector<int> delta(static_cast<size_t>(n), 0);
      delta[static_cast<size_t>(n / 2)] = -32768;  // 0x8000 read as a signed entry
      EXPECT_EQ(kernel(n, sigma), delta) << n << " " << sigma;
    }
  int16_t taps[8];
  const int32_t even = 4;
  EXPECT_EQ(qrv_istab4_ImageProc_makeGaussianKernelQ15(taps, &even, 1.0), STATUS_BAD_ARGUMENT);
}

}  // namespace
}  // namespace praxon
