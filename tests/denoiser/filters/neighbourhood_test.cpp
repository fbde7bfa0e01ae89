// The box average and the rank filters: worked examples, a plain model, bands and places.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "denoiser/filters/neighbourhood_filters.h"
#include "filter_fixture.h"
#include "support/seed.h"

namespace praxon {
namespace {

using Filter = KitStatus (*)(qrv_nr_ImageProc*, qrv_nr_Image*, const qrv_nr_Image*);

class Neighbourhood : public test::FilterTest {
 protected:
  Neighbourhood() : FilterTest(1 << 20) {}
  // In place and into a second image; without a pool, with one worker and with more bands than rows.
  template <class T>
  std::vector<T> run(Filter f, const std::vector<T>& pixels, int w, int h, int format) {
    return everyWay(f, pixels, w, h, format, {1, 4});  // planes the filter does not write keep the source's
  }
};

TEST_F(Neighbourhood, AveragingEqualsItsRuleAndKeepsChroma) {
  auto rule = [](int s) { return (3640 * s + 16384) >> 15; };
  EXPECT_EQ(rule(2057), 228);
  EXPECT_EQ(rule(2295), 255);
  EXPECT_EQ(rule(4), 0);
  EXPECT_EQ(rule(5), 1);
  std::mt19937 rng(test::testSeed());
  for (int round = 0; round < test::testRounds(6); ++round) {
    const int w = 2 + static_cast<int>(rng() % 30), h = 1 + static_cast<int>(rng() % 9);
    std::vector<uint8_t> px(static_cast<size_t>(w * h));
    for (auto& p : px) p = static_cast<uint8_t>(rng());
    std::vector<uint8_t> expected(px.size());
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        int s = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            s += px[static_cast<size_t>(std::clamp(y + dy, 0, h - 1) * w + std::clamp(x + dx, 0, w - 1))];
        expected[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(rule(s));
      }
    }
    EXPECT_EQ(run(qrv_nr_ImageProc_filterAveraging3x3, px, w, h, 56), expected) << w << "x" << h;
  }
  std::vector<uint8_t> frame(16 * 8 * 3 / 2);
  for (auto& p : frame) p = static_cast<uint8_t>(rng());
  const auto out = run(qrv_nr_ImageProc_filterAveraging3x3, frame, 16, 8, 28);
  EXPECT_TRUE(std::equal(out.begin() + 128, out.end(), frame.begin() + 128));
  uint16_t sums[2];
  const uint8_t two[2] = {10, 20};
  qrv_nr_ImageProc_sum3Line(sums, two, 2);
  EXPECT_EQ(sums[0] * 1000 + sums[1], 40050);
}

TEST_F(Neighbourhood, RankFiltersSpreadAndRemoveALonePixel) {
  std::vector<uint8_t> px(8 * 6, 0);
  px[0] = 255;
  auto lit = [](const std::vector<uint8_t>& out, int n) {
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x)
        if ((out[static_cast<size_t>(y * 8 + x)] == 255) != (x < n && y < n)) return false;
    return true;
  };
  EXPECT_TRUE(lit(run(qrv_nr_ImageProc_filterRankMax3x3, px, 8, 6, 56), 2));
  EXPECT_TRUE(lit(run(qrv_nr_ImageProc_filterRankMax5x5, px, 8, 6, 56), 3));
  EXPECT_TRUE(lit(run(qrv_nr_ImageProc_filterRankMin3x3, px, 8, 6, 56), 0));
  std::mt19937 rng(test::testSeed());
  std::vector<float> f(11 * 7);
  for (auto& v : f) v = static_cast<float>(rng() % 1000) / 7.0f;
  const auto mx = run(qrv_nr_ImageProc_filterRankMax3x3, f, 11, 7, 62);
  const auto mn = run(qrv_nr_ImageProc_filterRankMin3x3, f, 11, 7, 62);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 11; ++x) {
      float hi = -1, lo = 1e9f;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const float v = f[static_cast<size_t>(std::clamp(y + dy, 0, 6) * 11 + std::clamp(x + dx, 0, 10))];
          hi = std::max(hi, v);
          lo = std::min(lo, v);
        }
      }
      EXPECT_EQ(mx[static_cast<size_t>(y * 11 + x)], hi);
      EXPECT_EQ(mn[static_cast<size_t>(y * 11 + x)], lo);
    }
  }
}

TEST_F(Neighbourhood, UnsupportedPairsLeaveTheDestination) {
  std::vector<uint8_t> src(40, 1), dst(40, 9);
  qrv_nr_Image s = image(src.data(), 5, 4, 60), d = image(dst.data(), 5, 4, 60);
  EXPECT_EQ(qrv_nr_ImageProc_filterAveraging3x3(&ctx_, &d, &s), STATUS_UNSUPPORTED);
  EXPECT_EQ(qrv_nr_ImageProc_filterRankMax3x3(&ctx_, &d, &s), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_nr_ImageProc_filterRankMin3x3(&ctx_, &d, &s), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_nr_ImageProc_filterRankMax5x5(&ctx_, &d, &s), STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 9; }));
  EXPECT_EQ(qrv_nr_ImageProc_filterRank_getBufferSize(5, 3, 28), 59);
}

}  // namespace
}  // namespace praxon
