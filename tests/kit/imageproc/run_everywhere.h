#pragma once
// Sweeps shared by the filter tests: an operation run on every runner, apart and in place, and the
// separable Gaussian in double precision to compare the integer filters with.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "kit/image/image_test_util.h"
#include "proc_fixture.h"

namespace praxon::test {

using Filter = std::function<KitStatus(qrv_istab4_ImageProc*, qrv_istab4_Image*, const qrv_istab4_Image*)>;

// Runs the filter on every runner, apart and in place; all results must be the same bytes and no guard
// byte may change. Returns the first result.
inline std::unique_ptr<TestImage> runEverywhere(const Filter& filter, const PaddedImage& src) {
  std::unique_ptr<TestImage> first;
  for (const auto& runner : test::kRunners) {
    ProcContext pc(runner);
    auto apart = std::make_unique<TestImage>((*src).format, (*src).width, (*src).height);
    TestImage inPlace((*src).format, (*src).width, (*src).height);
    test::fillPattern(*inPlace, 99);
    EXPECT_EQ(qrv_istab4_Image_copy(inPlace.get(), &*src), 0u);
    EXPECT_EQ(filter(pc.ctx(), apart->get(), &*src), 0u) << runner.name;
    EXPECT_EQ(filter(pc.ctx(), inPlace.get(), inPlace.get()), 0u) << runner.name;
    EXPECT_TRUE(test::samePixels(**apart, *inPlace)) << runner.name;
    EXPECT_TRUE(apart->guardsIntact() && inPlace.guardsIntact()) << runner.name;
    if (first)
      EXPECT_TRUE(test::samePixels(**first, **apart)) << runner.name;
    else
      first = std::move(apart);
  }
  return first;
}

inline std::vector<int32_t> taps(int32_t n, double sigma) {
  int16_t t[8] = {};
  qrv_istab4_ImageProc_makeGaussianKernelQ15(t, &n, sigma);
  std::vector<int32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(static_cast<uint16_t>(t[i]));
  return out;
}

// The separable Gaussian with the kernel's taps in double precision, edges repeated.
inline std::vector<double> convolve(const std::vector<double>& in, int32_t w, int32_t h,
                                    const std::vector<int32_t>& k) {
  const int r = static_cast<int>(k.size()) / 2;
  std::vector<double> rows(in.size()), out(in.size());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      double s = 0;
      for (int i = -r; i <= r; ++i) s += k[i + r] / 32768.0 * in[y * w + std::clamp(x + i, 0, w - 1)];
      rows[y * w + x] = s;
    }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      double s = 0;
      for (int i = -r; i <= r; ++i) s += k[i + r] / 32768.0 * rows[std::clamp(y + i, 0, h - 1) * w + x];
      out[y * w + x] = s;
    }
  return out;
}

}  // namespace praxon::test
