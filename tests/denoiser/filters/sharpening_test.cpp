// Kernels, row convolution and the thresholded sharpening against their definitions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "denoiser/filters/image_proc.h"
#include "filter_fixture.h"
#include "support/seed.h"

namespace praxon {
namespace {

std::vector<int16_t> kernel(int n, double sigma) {
  std::vector<int16_t> t(static_cast<size_t>(n));
  const int32_t count = n;
  EXPECT_EQ(qrv_nr_ImageProc_makeGaussianKernelQ15(t.data(), &count, sigma), STATUS_OK);
  return t;
}

TEST(DenoiserGaussianKernel, WorkedExamplesAndTheSmallestSigma) {
  EXPECT_EQ(kernel(7, 1.0), (std::vector<int16_t>{145, 1770, 7931, 13076, 7931, 1770, 145}));
  EXPECT_EQ(kernel(5, 1.0), (std::vector<int16_t>{1785, 8002, 13194, 8002, 1785}));
  EXPECT_EQ(kernel(3, 1.0), (std::vector<int16_t>{8981, 14806, 8981}));
  EXPECT_EQ(kernel(7, 0.9), (std::vector<int16_t>{56, 1230, 7835, 14526, 7835, 1230, 56}));
  EXPECT_EQ(kernel(7, 0.7), (std::vector<int16_t>{2, 315, 6731, 18672, 6731, 315, 2}));
  int16_t taps[8];
  for (const int32_t n : {3, 5, 7}) {
    EXPECT_EQ(qrv_nr_ImageProc_makeGaussianKernelQ15(taps, &n, 0.2), STATUS_BAD_ARGUMENT) << n;
    EXPECT_EQ(qrv_nr_ImageProc_makeGaussianKernelQ15(taps, &n, 0.0), STATUS_BAD_ARGUMENT) << n;
  }
  const int32_t four = 4;
  EXPECT_EQ(qrv_nr_ImageProc_makeGaussianKernelQ15(taps, &four, 1.0), STATUS_BAD_ARGUMENT);
}

// The row convolution's two forms, per column: truncated pair terms in the groups of eight from column
// 4 whose taps lie inside the row, the exact sum elsewhere.
int16_t mTrunc(int32_t a, int32_t k) {
  return static_cast<int16_t>(std::clamp((2 * a * k) >> 16, -32768, 32767));
}
int16_t mRound(int32_t a, int32_t k) {
  return static_cast<int16_t>(std::clamp((2 * a * k + 32768) >> 16, -32768, 32767));
}

std::vector<int16_t> modelRow(const uint8_t* p, int w, const int16_t* k) {
  std::vector<int16_t> out(static_cast<size_t>(w));
  auto px = [&](int i) { return int32_t{p[std::clamp(i, 0, w - 1)]}; };
  std::vector<bool> vector(static_cast<size_t>(w), false);
  for (int x = 4; x + 10 <= w - 1; x += 8)
    for (int j = 0; j < 8; ++j) vector[static_cast<size_t>(x + j)] = true;
  for (int x = 0; x < w; ++x) {
    if (vector[static_cast<size_t>(x)]) {
      int16_t v = mTrunc(32 * px(x), k[0]);
      for (int j = 1; j <= 3; ++j) v = static_cast<int16_t>(v + mTrunc(32 * (px(x - j) + px(x + j)), k[j]));
      out[static_cast<size_t>(x)] = v;
    } else {
      int32_t s = 0;
      for (int j = -3; j <= 3; ++j) s += k[j] * px(x + j);
      out[static_cast<size_t>(x)] = static_cast<int16_t>((s + 512) >> 10);
    }
  }
  return out;
}

// The sharpening per pixel: vector form in the columns of whole groups of eight, scalar form in the
// last width mod 8.
std::vector<uint8_t> modelSharpen(const std::vector<uint8_t>& img, int w, int h, double s1, double s2,
                                  double amount, int threshold) {
  const auto k1 = kernel(7, s1), k2 = kernel(7, s2);
  std::vector<std::vector<int16_t>> a, b;
  for (int y = 0; y < h; ++y) {
    a.push_back(modelRow(img.data() + y * w, w, k1.data() + 3));
    b.push_back(modelRow(img.data() + y * w, w, k2.data() + 3));
  }
  const int wq8 = static_cast<int>(amount * 256.0);
  std::vector<uint8_t> out(img.size());
  for (int y = 0; y < h; ++y) {
    auto r = [&](const std::vector<std::vector<int16_t>>& rows, int j, int x) {
      return int32_t{rows[static_cast<size_t>(std::clamp(y + j, 0, h - 1))][static_cast<size_t>(x)]};
    };
    for (int x = 0; x < w; ++x) {
      int32_t value;
      if (x < w / 8 * 8) {
        auto blur = [&](const std::vector<std::vector<int16_t>>& rows, const std::vector<int16_t>& k) {
          int16_t g = mTrunc(r(rows, 0, x), k[3]);
          for (int j = 1; j <= 3; ++j)
            g = static_cast<int16_t>(g + mRound(r(rows, -j, x) + r(rows, j, x), k[3 + j]));
          return int32_t{g};
        };
        const int32_t g1 = blur(a, k1), d = static_cast<int16_t>(blur(b, k2) - g1);
        const int32_t c = std::abs(d) > threshold ? mRound(std::clamp(16 * d, -32768, 32767), 8 * wq8) : 0;
        value = static_cast<int16_t>(g1 + c + 16) >> 5;
      } else {
        int32_t s1v = 16384, s2v = 16384;
        for (int j = -3; j <= 3; ++j) {
          s1v += k1[3 + j] * r(a, j, x);
          s2v += k2[3 + j] * r(b, j, x);
        }
        const int32_t g1 = s1v >> 15, d = (s2v >> 15) - g1;
        value = (g1 + (std::abs(d) > threshold ? (d * wq8 + 128) >> 8 : 0) + 16) >> 5;
      }
      out[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(std::clamp(value, 0, 255));
    }
  }
  return out;
}

class Sharpening : public test::FilterTest {
 protected:
  Sharpening() : FilterTest(1 << 20) {}
  // A luma-only view: format 28 with a chroma plane that the filter must not touch.
  qrv_nr_Image frame(std::vector<uint8_t>& y, std::vector<uint8_t>& uv, int w, int h, int format = 28) {
    uv.assign(static_cast<size_t>(w * ((h + 1) / 2) + 8), 77);
    qrv_nr_Image image;
    qrv_nr_construct_Image(&image, &env_);
    uint8_t* planes[3] = {y.data(), uv.data(), uv.data()};
    qrv_nr_Image_init(&image, w, h, planes, format);
    return image;
  }
};

TEST_F(Sharpening, RowConvolutionEqualsItsTwoFormsOnRandomRows) {
  std::mt19937 rng(test::testSeed());
  const auto k = kernel(7, 0.9);
  for (int round = 0; round < test::testRounds(200); ++round) {
    const int w = 7 + static_cast<int>(rng() % 60);
    std::vector<uint8_t> row(static_cast<size_t>(w));
    for (uint8_t& p : row) p = static_cast<uint8_t>(rng());
    std::vector<int16_t> out(static_cast<size_t>(w));
    qrv_nr_ImageProc_convolveRow7_uint8(out.data(), row.data(), w, k.data() + 3);
    ASSERT_EQ(out, modelRow(row.data(), w, k.data() + 3)) << w;
  }
}

TEST_F(Sharpening, RandomImagesEqualThePerPixelModel) {
  std::mt19937 rng(test::testSeed() + 1);
  for (int round = 0; round < test::testRounds(30); ++round) {
    const int w = 7 + static_cast<int>(rng() % 50), h = 1 + static_cast<int>(rng() % 20);
    std::vector<uint8_t> y(static_cast<size_t>(w * h)), uv;
    for (uint8_t& p : y) p = static_cast<uint8_t>(rng());
    const double amount = (rng() % 1201) / 100.0;
    const int threshold = static_cast<int>(rng() % 40);
    const auto expected = modelSharpen(y, w, h, 0.9, 0.7, amount, threshold);
    qrv_nr_Image image = frame(y, uv, w, h);
    ASSERT_EQ(qrv_nr_ImageProc_filterAdaSharp7x7_uint8(&ctx_, &image, &image, 0.9, 0.7, amount, threshold),
              STATUS_OK);
    ASSERT_EQ(y, expected) << w << "x" << h << " amount " << amount << " threshold " << threshold;
    EXPECT_TRUE(std::all_of(uv.begin(), uv.end(), [](uint8_t v) { return v == 77; }));
  }
}

TEST_F(Sharpening, AStepEdgeGivesTheWorkedValues) {
  for (const auto& [amount, expected] : {std::pair{0.0, std::vector<int>{10, 71, 184, 245}},
                                         std::pair{1.5, std::vector<int>{0, 47, 208, 255}}}) {
    std::vector<uint8_t> y(20 * 9), uv, out(20 * 9);
    for (int r = 0; r < 9; ++r)
      for (int x = 10; x < 20; ++x) y[static_cast<size_t>(r * 20 + x)] = 255;
    qrv_nr_Image src = frame(y, uv, 20, 9);
    std::vector<uint8_t> uv2;
    qrv_nr_Image dst = frame(out, uv2, 20, 9);
    ASSERT_EQ(qrv_nr_ImageProc_filterAdaSharp7x7_uint8(&ctx_, &dst, &src, 0.9, 0.7, amount, 0), STATUS_OK);
    for (int r = 0; r < 9; ++r) {
      for (int x = 0; x < 20; ++x) {
        const int v = out[static_cast<size_t>(r * 20 + x)];
        if (x >= 8 && x <= 11) {
          EXPECT_EQ(v, expected[static_cast<size_t>(x - 8)]) << amount << " row " << r << " column " << x;
        } else {
          EXPECT_EQ(v, x < 10 ? 0 : 255) << amount << " row " << r << " column " << x;
        }
      }
    }
  }
}

TEST_F(Sharpening, FlatImagesStayFlat) {
  for (const int value : {0, 1, 100, 254, 255}) {
    for (const auto& [amount, threshold] : {std::pair{12.0, 3}, {7.5, 10}, {5.0, 0}, {0.0, 0}, {1.0, 0}}) {
      std::vector<uint8_t> y(static_cast<size_t>(37 * 11), static_cast<uint8_t>(value)), uv;
      qrv_nr_Image image = frame(y, uv, 37, 11);
      ASSERT_EQ(qrv_nr_ImageProc_filterAdaSharp7x7_uint8(&ctx_, &image, &image, 0.9, 0.7, amount, threshold),
                STATUS_OK);
      EXPECT_TRUE(std::all_of(y.begin(), y.end(), [&](uint8_t v) { return v == value; }))
          << value << " " << amount << " " << threshold;
    }
  }
}

TEST_F(Sharpening, RefusesBeforeWriting) {
  std::mt19937 rng(test::testSeed());
  std::vector<uint8_t> y(40 * 10), uv;
  for (uint8_t& p : y) p = static_cast<uint8_t>(rng());
  const auto before = y;
  struct Case {
    int format;
    double sigma, amount;
    KitStatus status;
  } cases[] = {{16, 0.9, 1.5, STATUS_OK},
               {60, 0.9, 1.5, STATUS_UNSUPPORTED},
               {28, 0.2, 1.5, STATUS_BAD_ARGUMENT},
               {28, 0.9, -1.0, STATUS_BAD_ARGUMENT},
               {28, 0.9, 13.0, STATUS_BAD_ARGUMENT}};
  for (const Case& c : cases) {
    qrv_nr_Image image = frame(y, uv, 40, 10, c.format);
    EXPECT_EQ(qrv_nr_ImageProc_filterAdaSharp7x7_uint8(&ctx_, &image, &image, c.sigma, 0.7, c.amount, 3),
              c.status);
    EXPECT_EQ(y, before);
  }
  // Without room for the band buffers: out of memory, nothing written.
  std::vector<uint8_t> small(600);
  qrv_nr_Environment tiny;
  qrv_nr_construct_Environment(&tiny, small.data(), static_cast<uint32_t>(small.size()));
  qrv_nr_ImageProc ctx;
  qrv_nr_construct_ImageProc(&ctx, &tiny);
  qrv_nr_Image image = frame(y, uv, 40, 10);
  EXPECT_EQ(qrv_nr_ImageProc_filterAdaSharp7x7_uint8(&ctx, &image, &image, 0.9, 0.7, 1.5, 3),
            STATUS_NO_MEMORY);
  EXPECT_EQ(y, before);
  EXPECT_EQ(qrv_nr_Heap_checks(&tiny.heap), 1);
}

TEST_F(Sharpening, APoolWithoutWorkersStillFiltersEveryRow) {
  std::mt19937 rng(test::testSeed() + 2);
  std::vector<uint8_t> y(53 * 17), uv;
  for (uint8_t& p : y) p = static_cast<uint8_t>(rng());
  const auto expected = modelSharpen(y, 53, 17, 0.9, 0.7, 2.5, 5);
  qrv_nr_ParallelExecutor pool;
  qrv_nr_construct_ParallelExecutor(&pool, &env_);
  pool.numWorkers = 0;
  pool.callerJoins = 1;
  pool.affinity = 0;
  ASSERT_EQ(qrv_nr_ParallelExecutor_init(&pool, 4, 4), STATUS_OK);
  ctx_.executor = &pool;
  qrv_nr_Image image = frame(y, uv, 53, 17);
  EXPECT_EQ(qrv_nr_ImageProc_filterAdaSharp7x7_uint8(&ctx_, &image, &image, 0.9, 0.7, 2.5, 5), STATUS_OK);
  EXPECT_EQ(y, expected);
  ctx_.executor = nullptr;
  EXPECT_EQ(qrv_nr_destruct_ParallelExecutor(&pool), STATUS_OK);
}

TEST(DenoiserImageProc, WorkBufferRule) {
  // 1056256 + (one 28 image + 32) + 1440 x 1080 at most; the quarter frame beyond 2880 x 2160.
  EXPECT_EQ(qrv_nr_ImageProc_getBufferSize(1920, 1080, 28), 1056256u + 3110400u + 32u + 1555200u);
  EXPECT_EQ(qrv_nr_ImageProc_getBufferSize(4160, 3120, 28), 1056256u + 19468800u + 32u + 2080u * 1560u);
}

}  // namespace
}  // namespace praxon
