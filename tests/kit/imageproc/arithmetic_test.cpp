// Arithmetic of images with images and with scalars, colour differences and blending.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "proc_fixture.h"

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

using Binary = KitStatus (*)(qrv_istab4_ImageProc*, qrv_istab4_Image*, qrv_istab4_Image*, qrv_istab4_Image*);

template <class D, class S>
std::vector<D> binary(Binary op, int32_t df, int32_t sf, std::vector<S> a, std::vector<S> b, ProcContext& pc,
                      std::vector<D> initial = {}) {
  const int32_t w = static_cast<int32_t>(a.size());
  PaddedImage x(sf, w, 1), y(sf, w, 1), d(df, w, 1);
  test::setPixels(*x.get(), a);
  test::setPixels(*y.get(), b);
  if (!initial.empty()) test::setPixels(*d.get(), initial);
  EXPECT_EQ(op(pc.ctx(), d.get(), x.get(), y.get()), 0u);
  EXPECT_TRUE(d.guardsIntact());
  return test::pixels<D>(*d);
}

TEST(Arithmetic, ElementRulesOnEveryRunner) {
  const float nan = std::nanf("");
  const int32_t imin = std::numeric_limits<int32_t>::min(), imax = std::numeric_limits<int32_t>::max();
  for (const auto& runner : test::kRunners) {
    ProcContext pc(runner);
    using V8 = std::vector<uint8_t>;
    using V16 = std::vector<uint16_t>;
    using V32 = std::vector<int32_t>;
    using VF = std::vector<float>;
    EXPECT_EQ(binary<uint8_t>(qrv_istab4_ImageProc_add, 56, 56, V8{200, 1}, V8{100, 2}, pc), (V8{44, 3}));
    EXPECT_EQ(binary<int32_t>(qrv_istab4_ImageProc_add, 57, 56, V8{200}, V8{100}, pc), (V32{300}));
    EXPECT_EQ(binary<int32_t>(qrv_istab4_ImageProc_add, 57, 57, V32{imax}, V32{1}, pc), (V32{imin}));
    EXPECT_EQ(binary<uint8_t>(qrv_istab4_ImageProc_sub, 56, 56, V8{3, 10}, V8{10, 3}, pc), (V8{0, 7}));
    EXPECT_EQ(binary<int32_t>(qrv_istab4_ImageProc_sub, 57, 56, V8{3}, V8{10}, pc), (V32{0}));
    EXPECT_EQ(binary<int32_t>(qrv_istab4_ImageProc_sub, 57, 57, V32{3, imin}, V32{10, 1}, pc),
              (V32{-7, imax}));
    // The UINT16 difference is not cut at 255.
    EXPECT_EQ(binary<uint16_t>(qrv_istab4_ImageProc_sub, 60, 60, V16{1000, 300, 10}, V16{10, 100, 1000}, pc),
              (V16{990, 200, 0}));
    EXPECT_EQ(binary<uint8_t>(qrv_istab4_ImageProc_mul, 56, 56, V8{16}, V8{17}, pc), (V8{16}));
    EXPECT_EQ(binary<uint16_t>(qrv_istab4_ImageProc_mul, 60, 60, V16{300, 65535, 7}, V16{300, 65535, 9}, pc),
              (V16{65535, 65535, 63}));
    EXPECT_EQ(binary<int32_t>(qrv_istab4_ImageProc_mul, 57, 56, V8{255}, V8{255}, pc), (V32{65025}));
    EXPECT_EQ(binary<int32_t>(qrv_istab4_ImageProc_div, 57, 57, V32{7, -7, 5, -5, 0, imin, 9},
                              V32{-2, 2, 0, 0, 0, -1, 3}, pc),
              (V32{-3, -3, imax, imin, 0, imin, 3}));
    EXPECT_EQ(binary<float>(qrv_istab4_ImageProc_div, 62, 62, VF{1.0f}, VF{0.0f}, pc),
              (VF{std::numeric_limits<float>::infinity()}));
    const auto mx =
        binary<float>(qrv_istab4_ImageProc_max, 62, 62, VF{nan, 1.0f, 2.0f}, VF{5.0f, nan, 1.0f}, pc);
    EXPECT_EQ(mx[0], 5.0f);
    EXPECT_TRUE(std::isnan(mx[1]));
    EXPECT_EQ(mx[2], 2.0f);
    const auto mn = binary<float>(qrv_istab4_ImageProc_min, 62, 62, VF{nan, -0.0f}, VF{5.0f, 0.0f}, pc);
    EXPECT_EQ(mn[0], 5.0f);
    EXPECT_TRUE(std::signbit(mn[1]));  // equal elements: the first source's
    EXPECT_EQ(binary<int32_t>(qrv_istab4_ImageProc_min, 57, 57, V32{-4, 9}, V32{3, 2}, pc), (V32{-4, 2}));
    EXPECT_EQ(binary<uint8_t>(qrv_istab4_ImageProc_max, 56, 56, V8{4, 9}, V8{3, 200}, pc), (V8{4, 200}));
    EXPECT_EQ(binary<float>(qrv_istab4_ImageProc_mla, 62, 62, VF{2.0f}, VF{3.0f}, pc, VF{1.0f}), (VF{7.0f}));
    EXPECT_EQ(binary<float>(qrv_istab4_ImageProc_sub, 62, 62, VF{0.5f}, VF{2.0f}, pc), (VF{-1.5f}));
  }
}

TEST(Arithmetic, PlanesTallImagesAndRefusals) {
  ProcContext pc(3, 64, true);
  // The luma of a frame: chroma untouched; a tall FLOAT image on fixed bands and INT32 on capacity bands.
  PaddedImage frame(FORMAT_YUV420_SEMIPLANAR, 5, 3), other(FORMAT_YUV420_SEMIPLANAR, 5, 3);
  test::fillPattern(*frame, 1);
  test::fillPattern(*other, 2);
  const auto chroma = test::pixels<uint8_t>(*frame, 1, 6, 2);
  const auto a = test::pixels<uint8_t>(*frame), b = test::pixels<uint8_t>(*other);
  EXPECT_EQ(qrv_istab4_ImageProc_add(pc.ctx(), frame.get(), frame.get(), other.get()), 0u);
  const auto sum = test::pixels<uint8_t>(*frame);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(sum[i], static_cast<uint8_t>(a[i] + b[i]));
  EXPECT_EQ(test::pixels<uint8_t>(*frame, 1, 6, 2), chroma);
  PaddedImage f1(FORMAT_FLOAT, 3, 37), f2(FORMAT_FLOAT, 3, 37), i1(FORMAT_INT32, 3, 37);
  std::vector<float> v1, v2;
  for (int i = 0; i < 111; ++i) v1.push_back(float(i)), v2.push_back(float(2 * i + 1));
  test::setPixels(*f1.get(), v1);
  test::setPixels(*f2.get(), v2);
  EXPECT_EQ(qrv_istab4_ImageProc_mul(pc.ctx(), f1.get(), f1.get(), f2.get()), 0u);
  const auto prod = test::pixels<float>(*f1);
  for (int i = 0; i < 111; ++i) ASSERT_EQ(prod[i], float(i) * float(2 * i + 1));
  test::setPixels(*i1.get(), std::vector<int32_t>(111, 5));
  PaddedImage i2(FORMAT_INT32, 3, 37);
  test::setPixels(*i2.get(), std::vector<int32_t>(111, -5));
  EXPECT_EQ(qrv_istab4_ImageProc_min(pc.ctx(), i1.get(), i1.get(), i2.get()), 0u);
  EXPECT_EQ(test::pixels<int32_t>(*i1), std::vector<int32_t>(111, -5));
  PaddedImage u8(FORMAT_UINT8, 4, 2), u16(FORMAT_UINT16, 4, 2), before(FORMAT_UINT8, 4, 2);
  test::fillPattern(*u8, 3);
  test::fillPattern(*before, 3);
  EXPECT_EQ(qrv_istab4_ImageProc_div(pc.ctx(), u8.get(), u8.get(), u8.get()), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_add(pc.ctx(), u16.get(), u16.get(), u16.get()), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_mla(pc.ctx(), u8.get(), u8.get(), u8.get()), STATUS_BAD_ARGUMENT);
  // A second source of wider elements than the first, or smaller than the destination.
  EXPECT_EQ(qrv_istab4_ImageProc_add(pc.ctx(), u8.get(), u8.get(), u16.get()), STATUS_BAD_ARGUMENT);
  PaddedImage small(FORMAT_UINT8, 3, 2);
  EXPECT_EQ(qrv_istab4_ImageProc_sub(pc.ctx(), u8.get(), u8.get(), small.get()), STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(test::samePixels(*u8, *before));
}

TEST(Arithmetic, Magnitudes) {
  ProcContext pc;
  auto magnitude = [&](int32_t df, int32_t sf, auto in, auto expected) {
    using S = typename decltype(in)::value_type;
    using D = typename decltype(expected)::value_type;
    PaddedImage s(sf, static_cast<int32_t>(in.size()), 1), d(df, static_cast<int32_t>(in.size()), 1);
    test::setPixels<S>(*s.get(), in);
    EXPECT_EQ(qrv_istab4_ImageProc_abs(pc.ctx(), d.get(), s.get()), 0u);
    return test::pixels<D>(*d) == expected;
  };
  const int32_t imin = std::numeric_limits<int32_t>::min();
  EXPECT_TRUE(magnitude(57, 57, std::vector<int32_t>{-5, imin, 7}, std::vector<int32_t>{5, imin, 7}));
  EXPECT_TRUE(magnitude(56, 57, std::vector<int32_t>{-300}, std::vector<uint8_t>{44}));
  EXPECT_TRUE(magnitude(57, 56, std::vector<uint8_t>{250}, std::vector<int32_t>{250}));
  PaddedImage f(62, 1, 1), g(62, 1, 1);
  test::setPixels(*f.get(), std::vector<float>{-0.0f});
  EXPECT_EQ(qrv_istab4_ImageProc_abs(pc.ctx(), g.get(), f.get()), 0u);
  EXPECT_EQ(std::bit_cast<uint32_t>(test::pixels<float>(*g)[0]), 0u);
  PaddedImage u16(60, 2, 2);
  EXPECT_EQ(qrv_istab4_ImageProc_abs(pc.ctx(), u16.get(), u16.get()), STATUS_BAD_ARGUMENT);
}

// A 2 x 2 pair of frames that differ by dY in luma and by dU, dV in their one chroma pair.
uint8_t colourDifference(int32_t format, int dY, int dU, int dV, int32_t w = 2, int32_t h = 2) {
  ProcContext pc(2, 64);
  PaddedImage a(format, w, h), b(format, w, h), d(FORMAT_UINT8, w, h);
  const bool vFirst = format == FORMAT_YVU420_SEMIPLANAR;
  qrv_istab4_ImageYuv420Semiplanar_clear(a.get(), 100, 128, 128);
  qrv_istab4_ImageYuv420Semiplanar_clear(b.get(), 100 - dY, vFirst ? 128 - dV : 128 - dU,
                                         vFirst ? 128 - dU : 128 - dV);
  EXPECT_EQ(qrv_istab4_ImageProc_abssub(pc.ctx(), d.get(), a.get(), b.get()), 0u);
  EXPECT_TRUE(d.guardsIntact());
  const auto out = test::pixels<uint8_t>(*d);
  for (uint8_t v : out) EXPECT_EQ(v, out[0]);
  return out[0];
}

TEST(ColourDifference, WorkedDifferences) {
  for (int32_t f : {FORMAT_YUV420_SEMIPLANAR, FORMAT_YVU420_SEMIPLANAR}) {
    EXPECT_EQ(colourDifference(f, 10, 0, 0), 10);
    EXPECT_EQ(colourDifference(f, 0, 0, 10), 14);
    EXPECT_EQ(colourDifference(f, 0, 0, -10), 14);
    EXPECT_EQ(colourDifference(f, 0, 10, 0), 18);
    EXPECT_EQ(colourDifference(f, 20, 0, -10), 27);
    EXPECT_EQ(colourDifference(f, 0, 0, 0), 0);
    // Odd sizes, one pixel wide included.
    EXPECT_EQ(colourDifference(f, 0, 10, 0, 5, 5), 18);
    EXPECT_EQ(colourDifference(f, 0, 10, 0, 1, 3), 18);
  }
  ProcContext pc;
  PaddedImage a(FORMAT_YUV420_SEMIPLANAR, 2, 2), b(FORMAT_YUV420_SEMIPLANAR, 2, 2), d(FORMAT_UINT8, 2, 2);
  qrv_istab4_ImageYuv420Semiplanar_clear(a.get(), 255, 128, 255);
  qrv_istab4_ImageYuv420Semiplanar_clear(b.get(), 0, 128, 0);
  EXPECT_EQ(qrv_istab4_ImageProc_abssub(pc.ctx(), d.get(), a.get(), b.get()), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*d), std::vector<uint8_t>(4, 255));
  PaddedImage yvu(FORMAT_YVU420_SEMIPLANAR, 2, 2), mixed(FORMAT_YUV420_SEMIPLANAR, 2, 2);
  EXPECT_EQ(qrv_istab4_ImageProc_abssub(pc.ctx(), mixed.get(), yvu.get(), yvu.get()), STATUS_BAD_ARGUMENT);
}

TEST(ColourDifference, PlainPairs) {
  ProcContext pc;
  using V32 = std::vector<int32_t>;
  EXPECT_EQ(binary<uint8_t>(qrv_istab4_ImageProc_abssub, 56, 56, std::vector<uint8_t>{3},
                            std::vector<uint8_t>{10}, pc),
            (std::vector<uint8_t>{7}));
  EXPECT_EQ(binary<uint16_t>(qrv_istab4_ImageProc_abssub, 60, 60, std::vector<uint16_t>{10},
                             std::vector<uint16_t>{1000}, pc),
            (std::vector<uint16_t>{990}));
  EXPECT_EQ(binary<int32_t>(qrv_istab4_ImageProc_abssub, 57, 57, V32{-5, 2147483647}, V32{7, -1}, pc),
            (V32{12, std::numeric_limits<int32_t>::min()}));
  EXPECT_EQ(binary<float>(qrv_istab4_ImageProc_abssub, 62, 62, std::vector<float>{-0.5f},
                          std::vector<float>{0.25f}, pc),
            (std::vector<float>{0.75f}));
}

}  // namespace
}  // namespace praxon
