// Box sums and box blurs.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "proc_fixture.h"
#include "run_everywhere.h"

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

// Window sums by their definition, the edges replicated.
std::vector<int64_t> windowSums(const std::vector<int64_t>& in, int32_t w, int32_t h, int rx, int ry) {
  std::vector<int64_t> out(in.size());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int64_t s = 0;
      for (int j = -ry; j <= ry; ++j)
        for (int i = -rx; i <= rx; ++i)
          s += in[std::clamp(y + j, 0, h - 1) * w + std::clamp(x + i, 0, w - 1)];
      out[y * w + x] = s;
    }
  return out;
}

TEST(BoxSum, AgreesWithTheDefinitionForEverySize) {
  const std::pair<int32_t, int32_t> sizes[] = {{17, 13}, {1, 1}, {1, 6}, {5, 2}, {40, 3}};
  for (const auto& [w, h] : sizes)
    for (int32_t k : {0, 1, 4, 7, 12}) {
      PaddedImage src(FORMAT_INT32, w, h);
      std::vector<int32_t> v;
      for (int i = 0; i < w * h; ++i) v.push_back((i * 7919) % 1000 - 500);
      test::setPixels(*src.get(), v);
      const auto out = test::runEverywhere(
          [k](auto* c, auto* d, auto* s) { return qrv_istab4_ImageProc_boxSum(c, d, s, k); }, src);
      const auto ref = windowSums(std::vector<int64_t>(v.begin(), v.end()), w, h, k / 2, k / 2);
      const auto got = test::pixels<int32_t>(**out);
      for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], ref[i]) << w << "x" << h << " k " << k;
    }
}

TEST(BoxSum, WorkedSumsAndLimits) {
  ProcContext pc(2, 64);
  PaddedImage u16(FORMAT_UINT16, 9, 7);
  qrv_istab4_ImageUint16_clear(u16.get(), 65535);
  EXPECT_EQ(qrv_istab4_ImageProc_boxSum(pc.ctx(), u16.get(), u16.get(), 3), 0u);
  EXPECT_EQ(test::pixels<uint16_t>(*u16), std::vector<uint16_t>(63, static_cast<uint16_t>(9 * 65535)));
  const struct {
    int32_t kx, ky;
    bool two;
    uint32_t sum;
  } rgb[] = {
      {15, 15, false, 225 * 255}, {25, 25, true, 625 * 255}, {25, 1, true, 25 * 255}, {4, 4, false, 9 * 255}};
  for (const auto& c : rgb) {
    PaddedImage src(FORMAT_RGB888, 30, 28), dst(FORMAT_RGB161616, 30, 28);
    qrv_istab4_ImageRgb888_clear(src.get(), 255, 255, 255);
    EXPECT_EQ(c.two ? qrv_istab4_ImageProc_boxSum2(pc.ctx(), dst.get(), src.get(), c.kx, c.ky)
                    : qrv_istab4_ImageProc_boxSum(pc.ctx(), dst.get(), src.get(), c.kx),
              0u);
    EXPECT_EQ(test::pixels<uint16_t>(*dst, 0, 90, 28),
              std::vector<uint16_t>(90 * 28, static_cast<uint16_t>(c.sum)));
    EXPECT_TRUE(dst.guardsIntact());
  }
  PaddedImage src(FORMAT_RGB888, 4, 4), dst(FORMAT_RGB161616, 4, 4), before(FORMAT_RGB161616, 4, 4);
  test::fillPattern(*dst, 1);
  test::fillPattern(*before, 1);
  EXPECT_EQ(qrv_istab4_ImageProc_boxSum(pc.ctx(), dst.get(), src.get(), 16), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_boxSum2(pc.ctx(), dst.get(), src.get(), 26, 3), STATUS_BAD_ARGUMENT);
  // The smallest sizes have no window at all; k - 1 is not to be formed for them.
  EXPECT_EQ(qrv_istab4_ImageProc_boxSum2(pc.ctx(), dst.get(), src.get(), INT32_MIN, 3), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_boxSum2(pc.ctx(), dst.get(), src.get(), 3, INT32_MIN), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_boxSum(pc.ctx(), dst.get(), src.get(), INT32_MIN), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_boxSum(pc.ctx(), dst.get(), src.get(), 0), STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(test::samePixels(*dst, *before));
  PaddedImage f(FORMAT_FLOAT, 3, 5);
  EXPECT_EQ(qrv_istab4_ImageProc_boxSum(pc.ctx(), f.get(), f.get(), -2), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_boxSum2(pc.ctx(), u16.get(), u16.get(), 3, 3), STATUS_BAD_ARGUMENT);
  // The replicated border: row 0 of ones sums to 6 in row 0 and 3 in row 1; kx = 1 sums vertically only.
  std::vector<float> rows(15, 0.0f);
  rows[0] = rows[1] = rows[2] = 1.0f;
  test::setPixels(*f.get(), rows);
  EXPECT_EQ(qrv_istab4_ImageProc_boxSum(pc.ctx(), f.get(), f.get(), 3), 0u);
  EXPECT_EQ(test::pixels<float>(*f), (std::vector<float>{6, 6, 6, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  test::setPixels(*f.get(), rows);
  EXPECT_EQ(qrv_istab4_ImageProc_boxSum2(pc.ctx(), f.get(), f.get(), 1, 3), 0u);
  EXPECT_EQ(test::pixels<float>(*f), (std::vector<float>{2, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// In single precision the sums are the rounded additions in their order, whatever the window. Worked
// by hand: a window of 2^31 - 1 starts a row of ones at 2^30, which one more 1 no longer moves, and
// the rows of 2^30 give 2^60 the same way. With a first element of 0 the start sum counts up one by one
// from 1 to 2^24, where 2^24 + 1 rounds back to 2^24. Neither takes longer than a few million steps.
TEST(BoxSum, FloatSumsOfWindowsFarLongerThanTheLine) {
  ProcContext pc(2, 64);
  PaddedImage ones(FORMAT_FLOAT, 6, 5), sums(FORMAT_FLOAT, 6, 5);
  test::setPixels(*ones.get(), std::vector<float>(30, 1.f));
  ASSERT_EQ(qrv_istab4_ImageProc_boxSum2(pc.ctx(), sums.get(), ones.get(), INT32_MAX, INT32_MAX), 0u);
  EXPECT_EQ(test::pixels<float>(*sums), std::vector<float>(30, 0x1p60f));
  PaddedImage row(FORMAT_FLOAT, 2, 1), rowSums(FORMAT_FLOAT, 2, 1);
  test::setPixels(*row.get(), std::vector<float>{0.f, 1.f});
  ASSERT_EQ(qrv_istab4_ImageProc_boxSum2(pc.ctx(), rowSums.get(), row.get(), INT32_MAX, 1), 0u);
  EXPECT_EQ(test::pixels<float>(*rowSums), std::vector<float>(2, 0x1p24f));
}

uint8_t blurredWhite(bool banded, int32_t k) {
  ProcContext pc(3, 64, true);
  PaddedImage img(FORMAT_UINT8, 48, 40);
  qrv_istab4_ImageUint8_clear(img.get(), 255);
  EXPECT_EQ(banded ? qrv_istab4_ImageProc_boxBlur2(pc.ctx(), img.get(), img.get(), k)
                   : qrv_istab4_ImageProc_boxBlur(pc.ctx(), img.get(), img.get(), k),
            0u);
  const auto px = test::pixels<uint8_t>(*img);
  for (uint8_t v : px) EXPECT_EQ(v, px[0]);
  return px[0];
}

TEST(BoxBlur, GainsOfWhite) {
  const std::pair<int32_t, uint8_t> banded[] = {{1, 255},  {3, 255}, {7, 255},  {11, 255}, {5, 254},
                                                {15, 254}, {9, 253}, {25, 249}, {2, 255}};
  for (const auto& [k, v] : banded) EXPECT_EQ(blurredWhite(true, k), v) << k;
  for (int32_t k = 3; k <= 39; k += 2) EXPECT_EQ(blurredWhite(false, k), 253) << k;
  // An even k averages the k - 1 elements it sums.
  EXPECT_EQ(blurredWhite(false, 2), 255);
  EXPECT_EQ(blurredWhite(false, 1), 255);
  // Windows whose fixed-point gain would be 0 divide instead: white stays white, also for windows far
  // longer than the image, whose start sums are not added one element at a time.
  for (const int32_t k : {1025, 2049, 1 << 20, (1 << 26) + 1, INT32_MAX})
    EXPECT_EQ(blurredWhite(true, k), 255) << k;
  for (const int32_t k : {32769, 65537, 1 << 20, INT32_MAX}) EXPECT_EQ(blurredWhite(false, k), 255) << k;
  // The banded blur's "UINT16" member, whose sums of 65535 would pass 32 bits beyond 65537 elements.
  ProcContext pc;
  PaddedImage u16(FORMAT_UINT16, 9, 5);
  test::setPixels(*u16.get(), std::vector<uint16_t>(45, 65535));
  ASSERT_EQ(qrv_istab4_ImageProc_boxBlur2(pc.ctx(), u16.get(), u16.get(), 100001), 0u);
  EXPECT_EQ(test::pixels<uint16_t>(*u16), std::vector<uint16_t>(45, 65535));
}

TEST(BoxBlur, MeansMembersAndRefusals) {
  ProcContext pc(2, 64);
  // Random luma through boxBlur2 with k = 5: within rounding of the exact 5 x 5 mean.
  PaddedImage y(FORMAT_UINT8, 23, 19);
  test::fillPattern(*y, 5);
  const auto in = test::pixels<uint8_t>(*y);
  const auto sums = windowSums(std::vector<int64_t>(in.begin(), in.end()), 23, 19, 2, 2);
  const auto out = test::runEverywhere(
      [](auto* c, auto* d, auto* s) { return qrv_istab4_ImageProc_boxBlur2(c, d, s, 5); }, y);
  const auto got = test::pixels<uint8_t>(**out);
  for (size_t i = 0; i < got.size(); ++i) ASSERT_LE(std::fabs(got[i] - sums[i] / 25.0), 1.6) << i;
  // UINT16 white loses 4 in each pass; INT32 copies at k = 1.
  PaddedImage u16(FORMAT_UINT16, 10, 10);
  qrv_istab4_ImageUint16_clear(u16.get(), 65535);
  EXPECT_EQ(qrv_istab4_ImageProc_boxBlur2(pc.ctx(), u16.get(), u16.get(), 3), 0u);
  EXPECT_EQ(test::pixels<uint16_t>(*u16), std::vector<uint16_t>(100, 65535 - 8));
  PaddedImage i32(FORMAT_INT32, 6, 4), copy(FORMAT_INT32, 6, 4);
  std::vector<int32_t> v;
  for (int i = 0; i < 24; ++i) v.push_back(i * 5000 - 60000);
  test::setPixels(*i32.get(), v);
  EXPECT_EQ(qrv_istab4_ImageProc_boxBlur2(pc.ctx(), copy.get(), i32.get(), 1), 0u);
  EXPECT_EQ(test::pixels<int32_t>(*copy), v);
  EXPECT_EQ(qrv_istab4_ImageProc_boxBlur(pc.ctx(), copy.get(), i32.get(), 1), 0u);
  EXPECT_EQ(test::pixels<int32_t>(*copy), v);
  // A frame: luma over 9 x 9 (200 keeps 199 after the two gains of 1/9), chroma over 5 x 5; boxBlur
  // leaves the chroma alone.
  PaddedImage frame(FORMAT_YUV420_SEMIPLANAR, 20, 16), plain(FORMAT_YUV420_SEMIPLANAR, 20, 16);
  qrv_istab4_ImageYuv420Semiplanar_clear(frame.get(), 200, 200, 10);
  EXPECT_EQ(qrv_istab4_ImageProc_boxBlur2(pc.ctx(), frame.get(), frame.get(), 9), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*frame), std::vector<uint8_t>(320, 199));
  std::vector<uint8_t> pairs;
  for (int i = 0; i < 80; ++i) pairs.insert(pairs.end(), {200, 10});
  EXPECT_EQ(test::pixels<uint8_t>(*frame, 1, 20, 8), pairs);
  test::fillPattern(*plain, 3);
  const auto chroma = test::pixels<uint8_t>(*plain, 1, 20, 8);
  EXPECT_EQ(qrv_istab4_ImageProc_boxBlur(pc.ctx(), plain.get(), plain.get(), 3), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*plain, 1, 20, 8), chroma);

  PaddedImage rgb(FORMAT_RGB888, 4, 4), bgr(FORMAT_BGR888, 4, 4), before(FORMAT_RGB888, 4, 4);
  test::fillPattern(*rgb, 1);
  test::fillPattern(*before, 1);
  EXPECT_EQ(qrv_istab4_ImageProc_boxBlur(pc.ctx(), rgb.get(), rgb.get(), 3), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_boxBlur2(pc.ctx(), bgr.get(), bgr.get(), 3), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_boxBlur2(pc.ctx(), rgb.get(), rgb.get(), 0), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_boxBlur(pc.ctx(), y.get(), y.get(), -3), STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(test::samePixels(*rgb, *before));
  ProcContext starved(-1, 64, false, 1024);
  PaddedImage big(FORMAT_UINT8, 100, 100);
  EXPECT_EQ(qrv_istab4_ImageProc_boxBlur2(starved.ctx(), big.get(), big.get(), 5), STATUS_NO_MEMORY);
  EXPECT_EQ(starved.bytesInUse(), 0);
}

}  // namespace
}  // namespace praxon
