// The warp and the weighted accumulation: the identity, shifts, rolls against the exact geometry,
// frames flush against unreadable memory, the map's interpolation, and the executor twin.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "func_fixture.h"
#include "kit/image/image_test_util.h"
#include "multiframe/imagefunc/bilinear.h"
#include "multiframe/imagefunc/image_func.h"
#include "support/seed.h"

namespace praxon {
namespace {

qrv_istab4_Mvec8Real identity() {
  qrv_istab4_Mvec8Real m{};
  m.m[0] = m.m[4] = m.m[8] = 1.0;
  return m;
}

// Rotation by `degrees` about (cx, cy) and a shift, destination to source.
qrv_istab4_Mvec8Real rolled(double degrees, double cx, double cy, double dx, double dy) {
  const double a = degrees * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
  qrv_istab4_Mvec8Real m = identity();
  m.m[0] = c, m.m[1] = -s, m.m[2] = cx - c * cx + s * cy + dx;
  m.m[3] = s, m.m[4] = c, m.m[5] = cy - s * cx - c * cy + dy;
  return m;
}

// The group form against the eight-sample formula written out, on random rows, positions and steps
// below two pixels, for luma (eight samples) and chroma (four pairs); near the row's end the window
// repeats the row's last byte, and offsets stay inside the window.
TEST(Render, GroupFormMatchesThePlainFormula) {
  std::mt19937 rng(test::testSeed());
  std::vector<uint8_t> rows(2 * 64);
  for (int round = 0; round < test::testRounds(200); ++round) {
    for (uint8_t& v : rows) v = static_cast<uint8_t>(rng());
    const int32_t stride = round % 2 ? 2 : 1;
    const SourcePlane p{rows.data(), 64, 64 / stride, 2, stride};
    const int32_t sx = static_cast<int32_t>(rng() % 65536), sy = static_cast<int32_t>(rng() % 2048) - 1024;
    const int32_t fy = 8192 + static_cast<int32_t>(rng() % 16384);
    const Position q{
        static_cast<int64_t>(rng() % (64 / stride)) * 32768 + static_cast<int64_t>(rng() % 32768), fy};
    const simd::u8x8 v = sampleGroup(p, q, sx, sy);
    for (int32_t lane = 0; lane < 8; ++lane) {
      const int32_t k = lane / stride, c = lane % stride;
      const int32_t a = ((q.fx() + 128) >> 8) + ((128 + k * sx) >> 8),
                    g = ((fy + 128) >> 8) + ((128 + k * sy) >> 8);
      const int32_t o = std::clamp(a >> 7, 0, 16 / stride - 2), f = a & 127;
      auto byte = [&](int32_t row, int32_t pixel) {
        return int{rows[static_cast<size_t>(row * 64 + std::min(stride * (q.xi() + pixel) + c, 63))]};
      };
      const int32_t t0 = (byte(0, o) * (128 - f) + byte(0, o + 1) * f) >> 7;
      const int32_t t1 = (byte(1, o) * (128 - f) + byte(1, o + 1) * f) >> 7;
      ASSERT_EQ(v[lane], std::min(255, (t0 * (128 - g) + t1 * g + 64) >> 7)) << round << " lane " << lane;
    }
  }
}

TEST(Render, TheIdentityKeepsLumaAndMixesChromaRowsThreeToOne) {
  for (int32_t w : {200, 600}) {
    test::Rig rig(-1, 64, 3);
    ScopedImage src(rig.env()), dst(rig.env());
    ASSERT_EQ(src.init(w, 40, FORMAT_YVU420_SEMIPLANAR), 0u);
    ASSERT_EQ(dst.init(w, 40, FORMAT_YVU420_SEMIPLANAR), 0u);
    test::paintRandom(*src.get(), 2);
    const qrv_istab4_Mvec8Real m = identity();
    ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_render(rig.pel(), rig.env(), dst.get(), src.get(), &m), 0u);
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < w; ++x) ASSERT_EQ(test::px(*dst.get(), 0, x, y), test::px(*src.get(), 0, x, y));
    for (int32_t j = 0; j < 19; ++j)
      for (int32_t b = 0; b < w - 2; ++b) {  // the last pair is a copy of the last column
        const int a = test::px(*src.get(), 1, b, j), c = test::px(*src.get(), 1, b, j + 1);
        const int got = test::px(*dst.get(), 1, b, j);
        ASSERT_TRUE(got == (3 * a + c + 2) >> 2 || got == (3 * a + c) >> 2)
            << j << " " << b << ": " << got << " from " << a << ", " << c;
      }
    for (int32_t b = 0; b < w; ++b) ASSERT_EQ(test::px(*dst.get(), 1, b, 19), test::px(*src.get(), 1, b, 19));
  }
}

TEST(Render, WhatFallsOutsideIsFilledAndOddLastRowsAreRendered) {
  test::Rig rig(-1, 64, 2);
  ScopedImage src(rig.env()), dst(rig.env());
  ASSERT_EQ(src.init(64, 21, FORMAT_YVU420_SEMIPLANAR), 0u);
  ASSERT_EQ(dst.init(64, 21, FORMAT_YVU420_SEMIPLANAR), 0u);
  test::paint(*src.get(), [](int plane, int32_t x, int32_t) { return plane ? 60 : 100 + x; });
  test::paint(*dst.get(), [](int, int32_t, int32_t) { return 7; });
  qrv_istab4_Mvec8Real m = identity();
  m.m[2] = -0.5;
  ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_render(rig.pel(), rig.env(), dst.get(), src.get(), &m), 0u);
  for (int32_t y = 0; y < 21; ++y) {
    EXPECT_EQ(test::px(*dst.get(), 0, 0, y), 0) << y;
    EXPECT_NEAR(test::px(*dst.get(), 0, 10, y), 100 + 9.5, 1) << y;
  }
  for (int32_t j = 0; j < 11; ++j) EXPECT_EQ(test::px(*dst.get(), 1, 0, j), 128) << j;
  EXPECT_EQ(test::px(*dst.get(), 1, 20, 10), 60);  // the chroma row of the odd last row
}

// A rolled frame: every chroma pair against the exact projective position of the pair's centre (the
// pair's left luma column, a quarter chroma row below its row), across run boundaries.
TEST(Render, ChromaOfARolledFrameFollowsTheGeometry) {
  test::Rig rig(-1, 64, 2);
  const int32_t w = 1024, h = 64;
  ScopedImage src(rig.env()), dst(rig.env());
  ASSERT_EQ(src.init(w, h, FORMAT_YVU420_SEMIPLANAR), 0u);
  ASSERT_EQ(dst.init(w, h, FORMAT_YVU420_SEMIPLANAR), 0u);
  // Chroma rising by 6 levels a chroma row: any error of position shows.
  test::paint(*src.get(), [](int plane, int32_t, int32_t y) { return plane ? 20 + 6 * y : 100; });
  const qrv_istab4_Mvec8Real m = rolled(1.5, w / 2.0, h / 2.0, 0.0, 0.0);
  ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_render(rig.pel(), rig.env(), dst.get(), src.get(), &m), 0u);
  int worst = 0;
  for (int32_t j = 2; j < h / 2 - 3; ++j)
    for (int32_t p = 0; p < w / 2; ++p) {
      const double lx = 2.0 * p, ly = 2.0 * j + 0.5;
      const double sx = (m.m[0] * lx + m.m[1] * ly + m.m[2]) / 2.0,
                   sy = (m.m[3] * lx + m.m[4] * ly + m.m[5]) / 2.0;
      if (sx < 0 || sx >= w / 2 - 1 || sy < 0 || sy >= h / 2 - 1) continue;  // fills and edge copies
      const double want = 20 + 6 * sy;
      const int e = static_cast<int>(std::abs(test::px(*dst.get(), 1, 2 * p, j) - want));
      worst = std::max(worst, e);
    }
  EXPECT_LE(worst, 2);
}

// Rows end flush against unreadable memory: the group windows of runs that reach the right edge
// and of the last row read no byte past them.
TEST(Render, ReadsNothingPastTheRowsOfTheLastPlane) {
  for (int32_t format : {FORMAT_UINT8, FORMAT_YVU420_SEMIPLANAR}) {
    test::Rig rig(1, 64, 2);
    test::PaddedImage src(format, 520, 24, 0), dst(format, 520, 24, 0);
    test::fillPattern(*src, 3);
    // Shifts, and a stretch by two whose second run ends just inside (its last group's window would
    // reach past the row), and steps of one and a half pixels.
    struct Motion {
      double scale, shift;
    };
    for (const Motion mo :
         {Motion{1.0, 0.0}, Motion{1.0, 0.3}, Motion{1.0, -0.7}, Motion{0.5, 255.0}, Motion{1.5, -260.0}}) {
      qrv_istab4_Mvec8Real m = identity();
      m.m[0] = mo.scale;
      m.m[2] = mo.shift;
      m.m[5] = -0.5;  // the fast runs of the last row pair read the plane's last row
      ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_render(rig.pel(), rig.env(), dst.get(), src.get(), &m), 0u);
      ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_accumWithLuminanceCorrection(rig.pool(), rig.env(), dst.get(),
                                                                            src.get(), 0, 0, &m),
                0u);
    }
  }
}

TEST(Render, TheExecutorTwinGivesTheSameBytes) {
  for (int32_t h : {459, 40}) {
    test::Rig rig(3, 64, 3), alone(-1, 64, 0);
    ScopedImage src(rig.env()), a(rig.env()), b(rig.env()), c(alone.env()), src2(alone.env());
    for (ScopedImage* im : {&src, &a, &b}) ASSERT_EQ(im->init(300, h, FORMAT_YVU420_SEMIPLANAR), 0u);
    ASSERT_EQ(c.init(300, h, FORMAT_YVU420_SEMIPLANAR), 0u);
    ASSERT_EQ(src2.init(300, h, FORMAT_YVU420_SEMIPLANAR), 0u);
    test::paintRandom(*src.get(), 9);
    test::paintRandom(*src2.get(), 9);
    const qrv_istab4_Mvec8Real m = rolled(0.3, 150, h / 2.0, 3.3, -1.7);
    ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_render(rig.pel(), rig.env(), a.get(), src.get(), &m), 0u);
    ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_accumWithLuminanceCorrection(rig.pool(), rig.env(), b.get(),
                                                                          src.get(), 0, 0, &m),
              0u);
    ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_accumWithLuminanceCorrection(nullptr, alone.env(), c.get(),
                                                                          src2.get(), 0, 0, &m),
              0u);
    EXPECT_TRUE(test::same(*a.get(), *b.get()));
    EXPECT_TRUE(test::same(*a.get(), *c.get()));
  }
}

struct AccumScene {
  ScopedImage out, frame, weights;
  AccumScene(qrv_istab4_Env* env, int32_t w, int32_t h, int32_t mw, int32_t mh)
      : out(env), frame(env), weights(env) {
    EXPECT_EQ(out.init(w, h, FORMAT_YVU420_SEMIPLANAR), 0u);
    EXPECT_EQ(frame.init(w, h, FORMAT_YVU420_SEMIPLANAR), 0u);
    EXPECT_EQ(weights.init(mw, mh, FORMAT_UINT8), 0u);
  }
};

TEST(Accumulate, FullAndEmptyWeights) {
  test::Rig rig(-1, 64, 3);
  AccumScene s(rig.env(), 300, 32, 38, 4);
  test::paintRandom(*s.frame.get(), 4);
  test::paintRandom(*s.out.get(), 5);
  ScopedImage before(rig.env());
  ASSERT_EQ(qrv_istab4_Image_copy(before.get(), s.out.get()), 0u);
  const qrv_istab4_Mvec8Real m = identity();
  test::paint(*s.weights.get(), [](int, int32_t, int32_t) { return 128; });
  ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_renderAccum(rig.pel(), rig.env(), s.out.get(), s.frame.get(), &m,
                                                       s.weights.get()),
            0u);
  EXPECT_TRUE(test::same(*s.out.get(), *before.get()));
  test::paint(*s.weights.get(), [](int, int32_t, int32_t) { return 0; });
  qrv_istab4_Mvec8Real shifted = identity();
  shifted.m[2] = -10;  // output columns 0 to 9 see nothing of the frame
  ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_renderAccum(rig.pel(), rig.env(), s.out.get(), s.frame.get(),
                                                       &shifted, s.weights.get()),
            0u);
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 10; ++x)
      ASSERT_EQ(test::px(*s.out.get(), 0, x, y), test::px(*before.get(), 0, x, y));
    for (int32_t x = 10; x < 300; ++x)
      ASSERT_EQ(test::px(*s.out.get(), 0, x, y), test::px(*s.frame.get(), 0, x - 10, y));
  }
  EXPECT_EQ(test::px(*s.out.get(), 1, 4, 3), test::px(*before.get(), 1, 4, 3));
}

// With a map an eighth of the output's height, the row pairs at 0 and 2 take map row 0 alone, those at
// 4, 6 and 8 map rows 0 and 1 by 24, 56 and 88 / 128.
TEST(Accumulate, MapRowsAreInterpolatedPerRowPair) {
  test::Rig rig(-1, 64, 2);
  AccumScene s(rig.env(), 64, 64, 64, 8);
  test::paint(*s.out.get(), [](int, int32_t, int32_t) { return 0; });
  test::paint(*s.frame.get(), [](int, int32_t, int32_t) { return 100; });
  test::paint(*s.weights.get(), [](int, int32_t, int32_t y) { return y == 0 ? 0 : 128; });
  const qrv_istab4_Mvec8Real m = identity();
  ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_renderAccum(rig.pel(), rig.env(), s.out.get(), s.frame.get(), &m,
                                                       s.weights.get()),
            0u);
  const int expected[] = {100, 100, 100, 100, 81, 81, 56, 56, 31, 31};
  for (int32_t y = 0; y < 10; ++y) EXPECT_EQ(test::px(*s.out.get(), 0, 20, y), expected[y]) << y;
  EXPECT_EQ(test::px(*s.out.get(), 0, 20, 30), 0);
}

TEST(Accumulate, AMapAsWideAsTheOutputStretchesToItself) {
  test::Rig rig(-1, 64, 2);
  ScopedImage map(rig.env()), wide(rig.env());
  ASSERT_EQ(map.init(37, 5, FORMAT_UINT8), 0u);
  ASSERT_EQ(wide.init(37, 5, FORMAT_UINT8), 0u);
  test::paintRandom(*map.get(), 8);
  ASSERT_EQ(mapexpand(rig.pel(), wide.get(), map.get()), 0u);
  EXPECT_TRUE(test::same(*wide.get(), *map.get()));
}

// A frame of no columns and rows up to INT32_MAX, described over a few bytes: nothing to warp, so the
// call returns at once (its row pairs were once stepped through, and the last step overflowed).
TEST(Warp, AFrameWithoutColumnsReturnsAtOnceWhateverItsHeight) {
  uint8_t bytes[4] = {7, 7, 7, 7};
  const qrv_istab4_Mvec8Real m = identity();
  for (const int32_t h : {INT32_MAX, INT32_MAX - 1}) {
    SCOPED_TRACE(h);
    const qrv_istab4_Image frame = test::columnlessFrame(bytes, h, FORMAT_YVU420_SEMIPLANAR);
    qrv_istab4_Image out = frame;
    EXPECT_EQ(
        qrv_istab4_ImageStab4ImageFunc_accumWithLuminanceCorrection(nullptr, nullptr, &out, &frame, 0, 0, &m),
        0u);
    EXPECT_EQ(bytes[0], 7);
  }
}

}  // namespace
}  // namespace praxon
