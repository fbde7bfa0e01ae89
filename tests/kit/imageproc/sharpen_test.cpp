// 3 x 3 sharpening, averaging and Laplacian filters, and adaptive sharpening.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "proc_fixture.h"
#include "run_everywhere.h"

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

// The 3 x 3 sums of a plane by their definition, edges repeated.
std::vector<int> sums3x3(const std::vector<uint8_t>& p, int32_t w, int32_t h) {
  std::vector<int> s(p.size());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
          s[y * w + x] += p[std::clamp(y + j, 0, h - 1) * w + std::clamp(x + i, 0, w - 1)];
  return s;
}

TEST(ThreeByThree, SharpeningAndAveragingFollowTheirFormulas) {
  const std::pair<int32_t, int32_t> sizes[] = {{19, 14}, {1, 1}, {2, 5}, {8, 1}};
  for (const auto& [w, h] : sizes)
    for (int32_t strength : {-1024, 0, 700, 1024, 30000}) {
      PaddedImage src(FORMAT_UINT8, w, h);
      test::fillPattern(*src, static_cast<uint32_t>(w + h));
      const auto p = test::pixels<uint8_t>(*src);
      const auto s = sums3x3(p, w, h);
      const auto sharp = test::runEverywhere(
          [strength](auto* c, auto* d, auto* i) {
            return qrv_istab4_ImageProc_filterSharpen(c, d, i, strength);
          },
          src);
      const auto mean = test::runEverywhere(
          [](auto* c, auto* d, auto* i) { return qrv_istab4_ImageProc_filterAveraging3x3(c, d, i); }, src);
      const auto gs = test::pixels<uint8_t>(**sharp), gm = test::pixels<uint8_t>(**mean);
      for (size_t i = 0; i < p.size(); ++i) {
        const int64_t nine = 9 * p[i], t = (32 * (nine - s[i]) * strength + 16384) >> 15;
        ASSERT_EQ(gs[i], std::clamp<int64_t>(((nine + t) * 3640 + 16384) >> 15, 0, 255))
            << w << "x" << h << " " << i;
        ASSERT_EQ(gm[i], (s[i] * 3640 + 16384) >> 15);
        ASSERT_LE(std::abs(gm[i] - s[i] / 9.0), 0.51);
      }
      if (strength == -1024) {
        EXPECT_EQ(gs, gm);  // T = -D: the mean itself
      }
      if (strength == 0) {
        EXPECT_EQ(gs, p);
      }
    }
}

TEST(ThreeByThree, LaplacianPathsAndRefusals) {
  ProcContext pc;
  PaddedImage dot(FORMAT_UINT8, 5, 5);
  std::vector<uint8_t> v(25, 0);
  v[12] = 255;
  test::setPixels(*dot.get(), v);
  EXPECT_EQ(qrv_istab4_ImageProc_filterLaplacian(pc.ctx(), dot.get(), dot.get()), 0u);
  const auto out = test::pixels<uint8_t>(*dot);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x)
      EXPECT_EQ(out[y * 5 + x], std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1 ? 255 : 0) << x << "," << y;
  PaddedImage f(FORMAT_FLOAT, 3, 3), u16(FORMAT_UINT16, 3, 2);
  test::setPixels(*f.get(), std::vector<float>{0, 0, 0, 0, 1.5f, 0, 0, 0, 0});
  EXPECT_EQ(qrv_istab4_ImageProc_filterLaplacian(pc.ctx(), f.get(), f.get()), 0u);
  EXPECT_EQ(test::pixels<float>(*f),
            (std::vector<float>{-1.5f, -1.5f, -1.5f, -1.5f, 12.0f, -1.5f, -1.5f, -1.5f, -1.5f}));
  test::setPixels(*u16.get(), std::vector<uint16_t>{30000, 0, 0, 0, 0, 0});
  EXPECT_EQ(qrv_istab4_ImageProc_filterLaplacian(pc.ctx(), u16.get(), u16.get()), 0u);
  EXPECT_EQ(test::pixels<uint16_t>(*u16), (std::vector<uint16_t>{65535, 60000, 0, 60000, 30000, 0}));
  // A frame keeps its chroma; the planar layout is sharpened only.
  PaddedImage frame(FORMAT_YVU420_SEMIPLANAR, 6, 4), planar(FORMAT_YUV420_PLANAR, 6, 4),
      y(FORMAT_UINT8, 6, 4);
  test::fillPattern(*frame, 2);
  const auto chroma = test::pixels<uint8_t>(*frame, 1, 6, 2);
  EXPECT_EQ(qrv_istab4_ImageProc_filterAveraging3x3(pc.ctx(), frame.get(), frame.get()), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*frame, 1, 6, 2), chroma);
  EXPECT_EQ(qrv_istab4_ImageProc_filterSharpen(pc.ctx(), planar.get(), planar.get(), 100), 0u);
  EXPECT_EQ(qrv_istab4_ImageProc_filterAveraging3x3(pc.ctx(), planar.get(), planar.get()),
            STATUS_UNSUPPORTED);
  EXPECT_EQ(qrv_istab4_ImageProc_filterLaplacian(pc.ctx(), planar.get(), planar.get()), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_filterSharpen(pc.ctx(), y.get(), planar.get(), 100), STATUS_BAD_ARGUMENT);
  ProcContext starved(-1, 64, false, 128);
  PaddedImage big(FORMAT_UINT8, 200, 5);
  EXPECT_EQ(qrv_istab4_ImageProc_filterSharpen(starved.ctx(), big.get(), big.get(), 100), STATUS_NO_MEMORY);
  EXPECT_EQ(qrv_istab4_ImageProc_filterLaplacian(starved.ctx(), big.get(), big.get()), STATUS_NO_MEMORY);
}

}  // namespace
}  // namespace praxon
