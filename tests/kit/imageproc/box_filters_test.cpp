// Box sums and box blurs.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "kit/imageproc/box_line.h"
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
  // The long windows of the kit fuzz target's finding: the row of 0 then 1s settles at 2^24, and the
  // column of 0 and 2^24 at 2^48, where adding 2^24 is a tie that keeps the even 2^48.
  PaddedImage wide(FORMAT_FLOAT, 4097, 2), wideSums(FORMAT_FLOAT, 4097, 2);
  std::vector<float> v(2 * 4097, 1.f);
  std::fill_n(v.begin(), 4097, 0.f);
  v[4097] = 0.f;
  test::setPixels(*wide.get(), v);
  ASSERT_EQ(qrv_istab4_ImageProc_boxSum(pc.ctx(), wideSums.get(), wide.get(), INT32_MAX), 0u);
  EXPECT_EQ(test::pixels<float>(*wideSums), std::vector<float>(2 * 4097, 0x1p48f));
  // A window of 2^24 over eight rows: rows below the first sum to 2^23 + x exactly, and column 0 of
  // the column pass to 2^23 (2^23 + y), every term a multiple of 2^23.
  PaddedImage tall(FORMAT_FLOAT, 4097, 8), tallSums(FORMAT_FLOAT, 4097, 8);
  std::vector<float> t(8 * 4097, 1.f);
  for (int32_t i = 0; i < 8 * 4097; ++i)
    if (i < 4097 || i % 4097 == 0) t[i] = 0.f;
  test::setPixels(*tall.get(), t);
  ASSERT_EQ(qrv_istab4_ImageProc_boxSum(pc.ctx(), tallSums.get(), tall.get(), 1 << 24), 0u);
  const auto got = test::pixels<float>(*tallSums);
  for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(got[y * 4097], 0x1p23f * (0x1p23f + y)) << y;
}

// The sum of n copies of v added one by one to s, by its definition.
float oneByOne(float s, float v, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    const float t = s + v;
    if (t == s || t != t) return t;  // no further copy changes it
    s = t;
  }
  return s;
}

bool sameFloat(float a, float b) { return std::memcmp(&a, &b, 4) == 0 || (a != a && b != b); }

// Copies counted per stretch of evenly spaced floats give the bits of adding them one at a time:
// sums that settle, ties that alternate, subnormal steps through zero, overflow, and counts near 2^24
// and the largest int.
TEST(BoxSum, RepeatedFloatCopiesAsIfAddedOneByOne) {
  const float values[] = {0.f,      1.f,     -1.f,      0.5f,       1.5f,          3.f,       -2.5f,
                          0.1f,     -0.1f,   0x1p-149f, -0x1p-149f, 3 * 0x1p-149f, 0x1p-126f, 0x1p24f,
                          -0x1p24f, 0x1p23f, 1e30f,     3.4e38f,    255.f,         1.0000001f};
  for (const float s : values)
    for (const float v : values)
      for (const uint64_t n : {0u, 1u, 2u, 3u, 5u, 1000u})
        ASSERT_TRUE(sameFloat(addCopies(s, v, uint64_t{n}), oneByOne(s, v, n)))
            << std::hexfloat << s << " + " << n << " x " << v;
  // Long runs: sums that settle (at 2^24, or at 2^25 by a tie), tiny steps through zero into the
  // normal floats, steps that overflow, and steps whose ties fall on the sum's last bit.
  const std::pair<float, float> runs[] = {
      {0.f, 1.f},         {1.f, 1.5f},    {-0x1p24f, 3.f}, {0.f, 0x1p-149f}, {0x1p-126f, -0x1p-149f},
      {3e38f, 1e31f},     {-1e6f, 0.75f}, {0.1f, -0.1f},   {255.f, 0.5f},    {0x1p23f, -1.25f},
      {1.0000001f, 1e-7f}};
  for (const auto& [s, v] : runs)
    for (const uint64_t n : {uint64_t{(1u << 24) - 1}, uint64_t{(1u << 24) + 3}, uint64_t{INT32_MAX}})
      ASSERT_TRUE(sameFloat(addCopies(s, v, n), oneByOne(s, v, n)))
          << std::hexfloat << s << " + " << n << " x " << v;
  std::mt19937_64 rng(25);
  for (int i = 0; i < 90; ++i) {
    float s = 0.f, v = 0.f;
    switch (i % 3) {
      case 0:  // any bits
        s = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        v = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        break;
      case 1:  // a step some binades below the sum, either sign
        s = static_cast<float>(static_cast<int32_t>(rng() % 2000001) - 1000000);
        v = std::ldexp(s, -static_cast<int>(rng() % 26)) * (rng() % 2 ? 1.f : -1.f);
        break;
      default:  // half-integer steps, where ties depend on the sum's last bit
        s = static_cast<float>(static_cast<int32_t>(rng() % 2000001) - 1000000) * 0.5f;
        v = static_cast<float>(static_cast<int32_t>(rng() % 65) - 32) * 0.25f;
        break;
    }
    const uint64_t n = i % 2 ? rng() % (1u << 26) : INT32_MAX - rng() % 8;
    ASSERT_TRUE(sameFloat(addCopies(s, v, n), oneByOne(s, v, n)))
        << std::hexfloat << s << " + " << n << " x " << v;
  }
}

// Caller bands with a radius of the largest int: every window holds 2^32 - 1 elements, which the
// 32-bit and 16-bit sums keep as all ones; the float sums of 1 stop at 2^31, where 1 is below half
// their last place.
TEST(BoxSum, CallerBandsOfTheLargestRadius) {
  using Task = KitStatus (*)(void*);
  const struct {
    Task task;
    int32_t format;
  } cases[] = {{qrv_istab4_ImageProc_boxSumWorkerInt32H, FORMAT_INT32},
               {qrv_istab4_ImageProc_boxSumWorkerInt32V, FORMAT_INT32},
               {qrv_istab4_ImageProc_boxSumWorkerUint16H, FORMAT_UINT16},
               {qrv_istab4_ImageProc_boxSumWorkerUint16V, FORMAT_UINT16},
               {qrv_istab4_ImageProc_boxSumWorkerFloatH, FORMAT_FLOAT},
               {qrv_istab4_ImageProc_boxSumWorkerFloatV, FORMAT_FLOAT}};
  for (const auto& c : cases) {
    PaddedImage src(c.format, 5, 3), dst(c.format, 5, 3);
    if (c.format == FORMAT_INT32) test::setPixels(*src.get(), std::vector<int32_t>(15, 1));
    if (c.format == FORMAT_UINT16) test::setPixels(*src.get(), std::vector<uint16_t>(15, 1));
    if (c.format == FORMAT_FLOAT) test::setPixels(*src.get(), std::vector<float>(15, 1.f));
    qrv_istab4_ImageProcRadiusJob job{dst.get(), src.get(), INT32_MAX, 0, 0, 5, 3};
    ASSERT_EQ(c.task(&job), 0u) << c.format;
    if (c.format == FORMAT_INT32) {
      EXPECT_EQ(test::pixels<int32_t>(*dst), std::vector<int32_t>(15, -1));
    } else if (c.format == FORMAT_UINT16) {
      EXPECT_EQ(test::pixels<uint16_t>(*dst), std::vector<uint16_t>(15, 65535));
    } else {
      EXPECT_EQ(test::pixels<float>(*dst), std::vector<float>(15, 0x1p31f));
    }
    EXPECT_TRUE(dst.guardsIntact());
  }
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
  // "INT32" likewise: its gain of 32768 / window is 0 beyond 32768, where the means divide instead, of
  // either sign, also in a caller's pass.
  for (const int32_t level : {1000, -1000, INT32_MAX, INT32_MIN})
    for (const int32_t k : {32769, 65537, 1 << 20, INT32_MAX}) {
      PaddedImage flat(FORMAT_INT32, 7, 3), mean(FORMAT_INT32, 7, 3), column(FORMAT_INT32, 3, 7);
      test::setPixels(*flat.get(), std::vector<int32_t>(21, level));
      ASSERT_EQ(qrv_istab4_ImageProc_boxBlur2(pc.ctx(), mean.get(), flat.get(), k), 0u);
      EXPECT_EQ(test::pixels<int32_t>(*mean), std::vector<int32_t>(21, level)) << level << " " << k;
      qrv_istab4_ImageProcWindowJob job{pc.ctx(), column.get(), flat.get(), k, 0, 0, 7, 3};
      ASSERT_EQ(qrv_istab4_ImageProc_boxBlur2WorkerInt32T(&job), 0u);
      EXPECT_EQ(test::pixels<int32_t>(*column), std::vector<int32_t>(21, level)) << level << " " << k;
    }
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
