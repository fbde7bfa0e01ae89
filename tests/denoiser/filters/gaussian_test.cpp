// The Gaussian family against its worked examples and a per-pixel model, on one band and on many.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "denoiser/filters/gaussian_filters.h"
#include "filter_fixture.h"
#include "support/seed.h"

namespace praxon {
namespace {

using Filter = KitStatus (*)(qrv_nr_ImageProc*, qrv_nr_Image*, const qrv_nr_Image*, double);

class Gaussians : public test::FilterTest {
 protected:
  Gaussians() : FilterTest(1 << 22) {}
  // Runs `f` on a copy of `pixels`: in place and into a second image, with and without a pool of
  // `workers` threads; all four must agree. Returns the result.
  template <class T>
  std::vector<T> blur(Filter f, const std::vector<T>& pixels, int w, int h, double sigma, int workers = 3) {
    const auto call = [&](qrv_nr_ImageProc* c, qrv_nr_Image* d, const qrv_nr_Image* s) {
      return f(c, d, s, sigma);
    };
    return everyWay(call, pixels, w, h, sizeof(T) == 1 ? 56 : 60, {workers}, std::optional<T>(T(77)));
  }
};

TEST_F(Gaussians, FlatBytesStayFlatAndAnEdgeGivesTheWorkedRow) {
  for (const double sigma : {0.3, 0.7, 1.0, 2.5, 5.0}) {
    for (const int v : {0, 1, 128, 255}) {
      const std::vector<uint8_t> flat(23 * 11, static_cast<uint8_t>(v));
      EXPECT_EQ(blur(qrv_nr_ImageProc_filterGaussianBlur7x7_uint8, flat, 23, 11, sigma), flat)
          << sigma << " " << v;
    }
  }
  std::vector<uint8_t> edge(20 * 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 10; x < 20; ++x) edge[static_cast<size_t>(y * 20 + x)] = 255;
  const auto out = blur(qrv_nr_ImageProc_filterGaussianBlur7x7_uint8, edge, 20, 9, 1.0);
  const int expected[20] = {0, 0, 0, 0, 0, 0, 0, 1, 15, 77, 178, 240, 254, 255, 255, 255, 255, 255, 255, 255};
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(out[static_cast<size_t>(y * 20 + x)], expected[x]) << y << "," << x;
}

TEST_F(Gaussians, SixteenBitFlatAreasLoseOnePerVectorPass) {
  // Width 20: the row pass's groups cover columns 2 to 17, the column pass's 0 to 15.
  const std::vector<int16_t> flat(20 * 6, 1000);
  const auto out = blur(qrv_nr_ImageProc_filterGaussianBlur3x3_uint16, flat, 20, 6, 1.0);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 20; ++x) {
      const int expected = (x >= 2 && x <= 15) ? 998 : (x <= 17 ? 999 : 1000);
      EXPECT_EQ(out[static_cast<size_t>(y * 20 + x)], expected) << y << "," << x;
    }
  }
}

// Both passes per pixel: truncated pair terms where a pass works in groups, the exact sum elsewhere.
std::vector<int16_t> model16(const std::vector<int16_t>& in, int w, int h, int r, double sigma) {
  std::vector<int16_t> k(static_cast<size_t>(2 * r + 1));
  const int32_t n = 2 * r + 1;
  qrv_nr_ImageProc_makeGaussianKernelQ15(k.data(), &n, sigma);
  auto m = [](int32_t a, int32_t t) {
    return static_cast<int16_t>(std::clamp((a * t) >> 15, -32768, 32767));
  };
  std::vector<int16_t> rows(in.size()), out(in.size());
  for (int y = 0; y < h; ++y) {
    auto p = [&](int x) { return int32_t{in[static_cast<size_t>(y * w + std::clamp(x, 0, w - 1))]}; };
    for (int x = 0; x < w; ++x) {
      const int g0 = x <= r ? -1 : r + 1 + (x - r - 1) / 8 * 8;
      const bool vec = g0 >= 0 && g0 + 7 + r <= w - 1;
      int32_t v;
      if (vec) {
        int16_t s = m(p(x), k[static_cast<size_t>(r)]);
        for (int j = 1; j <= r; ++j)
          s = static_cast<int16_t>(
              s + m(static_cast<int16_t>(p(x - j) + p(x + j)), k[static_cast<size_t>(r + j)]));
        v = s;
      } else {
        int32_t s = 16384;
        for (int j = -r; j <= r; ++j) s += k[static_cast<size_t>(r + j)] * p(x + j);
        v = s >> 15;
      }
      rows[static_cast<size_t>(y * w + x)] = static_cast<int16_t>(v);
    }
  }
  for (int y = 0; y < h; ++y) {
    auto q = [&](int j, int x) {
      return int32_t{rows[static_cast<size_t>(std::clamp(y + j, 0, h - 1) * w + x)]};
    };
    for (int x = 0; x < w; ++x) {
      int32_t v;
      if (x < w / 8 * 8) {
        int16_t s = m(q(0, x), k[static_cast<size_t>(r)]);
        for (int j = 1; j <= r; ++j)
          s = static_cast<int16_t>(
              s + m(static_cast<int16_t>(q(-j, x) + q(j, x)), k[static_cast<size_t>(r + j)]));
        v = s;
      } else {
        int32_t s = 16384;
        for (int j = -r; j <= r; ++j) s += k[static_cast<size_t>(r + j)] * q(j, x);
        v = s >> 15;
      }
      out[static_cast<size_t>(y * w + x)] = static_cast<int16_t>(v);
    }
  }
  return out;
}

TEST_F(Gaussians, SixteenBitRandomImagesEqualThePerPixelModel) {
  std::mt19937 rng(test::testSeed());
  const Filter filters[3] = {qrv_nr_ImageProc_filterGaussianBlur3x3_uint16,
                             qrv_nr_ImageProc_filterGaussianBlur5x5_uint16,
                             qrv_nr_ImageProc_filterGaussianBlur7x7_uint16};
  for (int round = 0; round < test::testRounds(12); ++round) {
    const int r = 1 + round % 3, w = 2 * r + 1 + static_cast<int>(rng() % 40),
              h = 1 + static_cast<int>(rng() % 15);
    std::vector<int16_t> img(static_cast<size_t>(w * h));
    for (auto& v : img) v = static_cast<int16_t>(rng() % 16384);
    const double sigma = 0.5 + (rng() % 40) / 10.0;
    EXPECT_EQ(blur(filters[r - 1], img, w, h, sigma, 1 + static_cast<int>(rng() % 4)),
              model16(img, w, h, r, sigma))
        << "radius " << r << " " << w << "x" << h;
  }
}

TEST_F(Gaussians, RefusesBeforeWriting) {
  std::vector<uint8_t> px(30 * 5, 9);
  qrv_nr_Image i = image(px.data(), 30, 5, 56), narrow = image(px.data(), 6, 5, 56),
               other = image(px.data(), 30, 4, 56);
  EXPECT_EQ(qrv_nr_ImageProc_filterGaussianBlur7x7_uint8(&ctx_, &i, &i, 0.1), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_nr_ImageProc_filterGaussianBlur7x7_uint8(&ctx_, &narrow, &narrow, 1.0), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_nr_ImageProc_filterGaussianBlur7x7_uint8(&ctx_, &other, &i, 1.0), STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint8_t v) { return v == 9; }));
}

}  // namespace
}  // namespace praxon
