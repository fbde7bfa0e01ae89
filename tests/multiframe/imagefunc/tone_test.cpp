// Tone curves and the lookup table: the worked examples, the tail columns, refused formats.

#include <gtest/gtest.h>

#include <memory>

#include "func_fixture.h"
#include "kit/image/image_test_util.h"
#include "multiframe/imagefunc/image_func.h"

namespace praxon {
namespace {

// An image of one luma level and one chroma pair. `u` goes to the even bytes and `v` to the odd
// ones whatever the format, so in a V-first frame `u` is the value stored as V.
struct Frame {
  ScopedImage image;
  Frame(qrv_istab4_Env* env, int32_t w, int32_t h, int32_t format, int y, int u, int v) : image(env) {
    EXPECT_EQ(image.init(w, h, format), 0u);
    test::paint(*image.get(),
                [&](int plane, int32_t x, int32_t) { return plane == 0 ? y : (x & 1 ? v : u); });
  }
};

TEST(Tone, GreyLevelsFollowTheCurve) {
  // With -1 the rig has no pool and the curve gets a null one; with 3 it gets a pool of three
  // workers. Both must give the same levels.
  for (int32_t workers : {-1, 3}) {
    test::Rig rig(workers);
    const double brighter[3] = {1.2, 1.0, 0.0};
    // A width of 20 is two groups of eight and two pairs, so both column paths run. Source and
    // destination are the same image, which the curve has to allow.
    Frame grey(rig.env(), 20, 6, FORMAT_YVU420_SEMIPLANAR, 100, 128, 128);
    // The 115 and 124 below are 1.2 x 96 = 115.2 and 1.2 x 104 = 124.8, truncated. The level 100
    // lies halfway between 96 and 104, hence the equal weights of 4 out of 8.
    ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_gamma(rig.pool(), grey.image.get(), grey.image.get(), brighter),
              0u);
    // T(100) = (115 4 + 124 4 + 4) >> 3 = 120 in the groups of eight and in the two tail pairs.
    for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(test::px(*grey.image.get(), 0, x, 5), 120) << x;
    for (int32_t b = 0; b < 20; ++b) EXPECT_EQ(test::px(*grey.image.get(), 1, b, 2), 128) << b;

    const double root[3] = {1.0, 0.5, 0.0};
    // 64 is a multiple of eight, so it meets a point of the curve directly and no mean of two
    // neighbours enters the result.
    Frame dark(rig.env(), 16, 2, FORMAT_YUV420_SEMIPLANAR, 64, 128, 128);
    ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_gamma(rig.pool(), dark.image.get(), dark.image.get(), root), 0u);
    EXPECT_EQ(test::px(*dark.image.get(), 0, 3, 1), 127);  // 255 sqrt(64 / 255) = 127.75, truncated
  }
}

TEST(Tone, ChromaOfTheTailComesFromTheTopLeftPixel) {
  test::Rig rig;
  // With an exponent below one, dark and bright levels are scaled differently: 40 goes to about
  // 75, nearly twice its value, while 200 would pass 255. Chroma that follows another pixel's luma
  // therefore shows.
  const double curve[3] = {1.3, 0.8, 0.0};
  // Blocks at columns 0 (a group) and 8 (the tail pair of a width of 10); in `mixed` the top-left pixel
  // is dark and the others bright, in `uniform` all four are dark.
  auto run = [&](int others) {
    auto f = std::make_unique<Frame>(rig.env(), 10, 2, FORMAT_YVU420_SEMIPLANAR, 0, 128, 128);
    for (int32_t x : {0, 8}) {
      test::px(*f->image.get(), 0, x, 0) = 40;
      test::px(*f->image.get(), 0, x + 1, 0) = static_cast<uint8_t>(others);
      test::px(*f->image.get(), 0, x, 1) = static_cast<uint8_t>(others);
      test::px(*f->image.get(), 0, x + 1, 1) = static_cast<uint8_t>(others);
      test::px(*f->image.get(), 1, x, 0) = 170;  // V
      test::px(*f->image.get(), 1, x + 1, 0) = 90;
    }
    EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_gamma(nullptr, f->image.get(), f->image.get(), curve), 0u);
    return f;
  };
  const auto mixed = run(200), uniform = run(40);
  for (int32_t b : {8, 9})
    EXPECT_EQ(test::px(*mixed->image.get(), 1, b, 0), test::px(*uniform->image.get(), 1, b, 0));
  // The group's chroma does depend on the other three pixels. This shows that the equality in the
  // tail is not merely a curve that leaves chroma alone.
  EXPECT_NE(test::px(*mixed->image.get(), 1, 0, 0), test::px(*uniform->image.get(), 1, 0, 0));
}

TEST(Tone, RefusedFormatsChangeNothing) {
  test::Rig rig(2);
  const double c[3] = {1.2, 1.0, 0.0};
  Frame luma(rig.env(), 16, 4, FORMAT_UINT8, 100, 0, 0);
  EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_gamma(rig.pool(), luma.image.get(), luma.image.get(), c),
            STATUS_BAD_ARGUMENT);
  EXPECT_EQ(test::px(*luma.image.get(), 0, 5, 3), 100);
  const qrv_istab4_ImageStab4GammaCurve up{1.2, 1.0, 0.0, 0.0};
  Frame uFirst(rig.env(), 16, 4, FORMAT_YUV420_SEMIPLANAR, 100, 128, 128);
  // A U-first frame has all its planes, so the answer is STATUS_UNSUPPORTED and not the
  // STATUS_BAD_ARGUMENT of an image without chroma.
  EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_gammaRGB(rig.pool(), uFirst.image.get(), uFirst.image.get(), &up,
                                                    &up, &up),
            STATUS_UNSUPPORTED);
  EXPECT_EQ(test::px(*uFirst.image.get(), 0, 5, 3), 100);
  Frame vFirst(rig.env(), 16, 4, FORMAT_YVU420_SEMIPLANAR, 100, 128, 128);
  ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_gammaRGB(rig.pool(), vFirst.image.get(), vFirst.image.get(), &up,
                                                    &up, &up),
            0u);
  EXPECT_NEAR(test::px(*vFirst.image.get(), 0, 5, 3), 120, 1);  // 255 x 1.2 x 100 / 255, truncated
}

TEST(Tone, TableLooksUpThePlaneAndLeavesChroma) {
  test::Rig rig(-1, 64, 3);
  Frame f(rig.env(), 37, 9, FORMAT_YVU420_SEMIPLANAR, 0, 50, 60);
  // Replaces the constructor's fill. The luma wraps at 256: column 36 of row 8 holds 260 & 255 =
  // 4.
  test::paint(*f.image.get(),
              [](int plane, int32_t x, int32_t y) { return plane == 0 ? (x * 7 + y) & 255 : 50; });
  uint8_t invert[256];
  for (int i = 0; i < 256; ++i) invert[i] = static_cast<uint8_t>(255 - i);
  ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_table(rig.pel(), f.image.get(), f.image.get(), invert), 0u);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 37; ++x) ASSERT_EQ(test::px(*f.image.get(), 0, x, y), 255 - ((x * 7 + y) & 255));
  // The table would have turned 50 into 205, so an unchanged 50 means the chroma was not looked
  // up.
  EXPECT_EQ(test::px(*f.image.get(), 1, 3, 2), 50);
}

// Destinations with a column or a row more than the source, the source's last plane flush against
// unreadable memory: refused before anything is written (their pixels were once read past the
// source).
TEST(Tone, SourcesSmallerThanTheDestinationAreRefused) {
  test::Rig rig(-1, 64, 3);
  const double c[3] = {1.2, 1.0, 0.0};
  const qrv_istab4_ImageStab4GammaCurve up{1.2, 1.0, 0.0, 0.0};
  // All zeros, so a lookup that did run would leave 0 where the last check expects 100.
  uint8_t lut[256] = {};
  struct Size {
    int32_t w, h;
  };
  // One column too many, one row too many, then both, against a source of 16 x 4.
  for (const Size s : {Size{17, 4}, Size{16, 5}, Size{17, 5}}) {
    for (const int32_t format : {FORMAT_YVU420_SEMIPLANAR, FORMAT_YUV420_SEMIPLANAR, FORMAT_UINT8}) {
      SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << " format " << format);
      test::PaddedImage src(format, 16, 4, 0);
      test::fillPattern(*src.get(), 5);
      Frame dst(rig.env(), s.w, s.h, format, 100, 128, 128);
      if (format == FORMAT_UINT8) {
        EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_table(rig.pel(), dst.image.get(), src.get(), lut),
                  STATUS_BAD_ARGUMENT);
      } else {
        EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_gamma(nullptr, dst.image.get(), src.get(), c),
                  STATUS_BAD_ARGUMENT);
        // Only the V-first frame goes to the three-curve call, since a U-first one is answered
        // with STATUS_UNSUPPORTED and would not show the size check.
        if (format == FORMAT_YVU420_SEMIPLANAR) {
          EXPECT_EQ(
              qrv_istab4_ImageStab4ImageFunc_gammaRGB(nullptr, dst.image.get(), src.get(), &up, &up, &up),
              STATUS_BAD_ARGUMENT);
        }
      }
      EXPECT_EQ(test::px(*dst.image.get(), 0, 0, 0), 100);
    }
  }
}

}  // namespace
}  // namespace praxon
