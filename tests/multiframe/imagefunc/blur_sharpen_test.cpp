// The blur score and adaptive sharpening: flat images, the two column ranges, band counts, images
// sharpened in place, strong detail and large amounts.

#include <gtest/gtest.h>

#include <memory>

#include <cmath>

#include "func_fixture.h"
#include "kit/image/image_test_util.h"
#include "multiframe/imagefunc/image_func.h"

namespace praxon {
namespace {

constexpr double kSigma = 0.7;

int32_t score(test::Rig& rig, const qrv_istab4_Image* image, KitStatus* status = nullptr) {
  int32_t s = -1;
  const KitStatus st = qrv_istab4_ImageStab4ImageFunc_evalBlur(rig.pool(), rig.env(), &s, image, 0,
                                                               kSigma * std::sqrt(2.0), kSigma);
  if (status) *status = st;
  return s;
}

TEST(BlurScore, FlatImagesScoreTheRoundingOfTheSixteenBitColumns) {
  struct Case {
    int grey, perPixel;
  };
  for (const Case c : {Case{0, 0}, Case{128, 0}, Case{100, 1}, Case{1, 2}, Case{255, 2}}) {
    test::Rig rig(2);
    ScopedImage im(rig.env());
    ASSERT_EQ(im.init(21, 9, FORMAT_UINT8), 0u);
    test::paint(*im.get(), [&](int, int32_t, int32_t) { return c.grey; });
    EXPECT_EQ(score(rig, im.get()), c.perPixel * 16 * 9) << c.grey;  // columns 16 to 20 are exact
  }
}

TEST(BlurScore, NarrowImagesAndBandCounts) {
  test::Rig rig;
  ScopedImage seven(rig.env()), six(rig.env());
  ASSERT_EQ(seven.init(7, 5, FORMAT_UINT8), 0u);
  ASSERT_EQ(six.init(6, 5, FORMAT_UINT8), 0u);
  test::paintRandom(*seven.get(), 1);
  KitStatus st;
  EXPECT_GT(score(rig, seven.get(), &st), 0);
  EXPECT_EQ(st, 0u);
  EXPECT_EQ(score(rig, six.get(), &st), 0);
  EXPECT_EQ(st, STATUS_BAD_ARGUMENT);

  // The same score from one band and from 64, also with more bands than rows; detail scores higher
  // than its blurred copy.
  for (int32_t h : {40, 30}) {
    test::Rig alone, pooled(3, 64);
    ScopedImage a(alone.env()), b(pooled.env());
    ASSERT_EQ(a.init(53, h, FORMAT_UINT8), 0u);
    ASSERT_EQ(b.init(53, h, FORMAT_UINT8), 0u);
    test::paintRandom(*a.get(), 7);
    test::paintRandom(*b.get(), 7);
    const int32_t sharp = score(alone, a.get());
    EXPECT_EQ(sharp, score(pooled, b.get()));
    test::paint(*a.get(), [](int, int32_t x, int32_t y) { return (x + y) * 2; });
    EXPECT_LT(score(alone, a.get()), sharp);
  }
}

// A vertical step from dark to bright and a map, sharpened by `amount`.
KitStatus sharpen(test::Rig& rig, qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                  const qrv_istab4_Image* map, double sigmaA, double sigmaB, double amount) {
  return map ? qrv_istab4_ImageStab4ImageFunc_adaSharp7x7_uint8_withmap(rig.pool(), rig.env(), dst, src, map,
                                                                        sigmaA, sigmaB, amount)
             : qrv_istab4_ImageStab4ImageFunc_adaSharp7x7_uint8(rig.pool(), rig.env(), dst, src, sigmaA,
                                                                sigmaB, amount);
}

// A wide image without rows, as the quarter-size copy of a frame two rows high is: nothing to read,
// a refusal for both band schemes, on one band and on many.
TEST(BandPasses, AnImageWithoutRowsIsRefused) {
  for (int32_t workers : {-1, 2}) {
    test::Rig rig(workers);
    ScopedImage empty(rig.env()), map(rig.env());
    ASSERT_EQ(empty.init(1728, 0, FORMAT_UINT8), 0u);
    ASSERT_EQ(map.init(1728, 0, FORMAT_UINT8), 0u);
    KitStatus st = STATUS_OK;
    EXPECT_EQ(score(rig, empty.get(), &st), 0) << workers;
    EXPECT_EQ(st, STATUS_BAD_ARGUMENT) << workers;
    EXPECT_EQ(sharpen(rig, empty.get(), empty.get(), nullptr, 1.6, 0.8, 256.0), STATUS_BAD_ARGUMENT)
        << workers;
    EXPECT_EQ(sharpen(rig, empty.get(), empty.get(), map.get(), 1.6, 0.8, 256.0), STATUS_BAD_ARGUMENT)
        << workers;
  }
}

TEST(Sharpening, AmountsMapsAndFlatAreas) {
  test::Rig rig(2);
  for (int32_t w : {7, 8, 15, 16, 29}) {
    ScopedImage src(rig.env()), dst(rig.env()), map(rig.env());
    ASSERT_EQ(src.init(w, 12, FORMAT_UINT8), 0u);
    ASSERT_EQ(dst.init(w, 12, FORMAT_UINT8), 0u);
    ASSERT_EQ(map.init(w, 12, FORMAT_UINT8), 0u);
    test::paintRandom(*src.get(), static_cast<uint32_t>(w));
    test::paint(*map.get(), [](int, int32_t, int32_t) { return 128; });
    // No amount: the map variant keeps the source.
    ASSERT_EQ(sharpen(rig, dst.get(), src.get(), map.get(), 1.6, 0.8, 0.0), 0u);
    EXPECT_TRUE(test::same(*dst.get(), *src.get())) << w;
    // A map of zeros keeps it whatever the amount.
    test::paint(*map.get(), [](int, int32_t, int32_t) { return 0; });
    ASSERT_EQ(sharpen(rig, dst.get(), src.get(), map.get(), 1.6, 0.8, 700.0), 0u);
    EXPECT_TRUE(test::same(*dst.get(), *src.get())) << w;
    // Kernels too narrow to spread (centre tap 0x8000) have no detail: the source comes back.
    ASSERT_EQ(sharpen(rig, dst.get(), src.get(), nullptr, 0.0, 0.0, 300.0), 0u);
    EXPECT_TRUE(test::same(*dst.get(), *src.get())) << w;
    // A flat area, both variants.
    test::paint(*src.get(), [](int, int32_t, int32_t) { return 90; });
    test::paint(*map.get(), [](int, int32_t, int32_t) { return 128; });
    for (const qrv_istab4_Image* m :
         {static_cast<const qrv_istab4_Image*>(nullptr), static_cast<const qrv_istab4_Image*>(map.get())}) {
      ASSERT_EQ(sharpen(rig, dst.get(), src.get(), m, 1.6, 0.8, 256.0), 0u);
      for (int32_t x = 0; x < w; ++x) EXPECT_NEAR(test::px(*dst.get(), 0, x, 6), 90, 1) << w << " " << x;
    }
  }
  ScopedImage six(rig.env());
  ASSERT_EQ(six.init(6, 6, FORMAT_UINT8), 0u);
  test::paint(*six.get(), [](int, int32_t, int32_t) { return 5; });
  EXPECT_EQ(sharpen(rig, six.get(), six.get(), nullptr, 1.6, 0.8, 256.0), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(test::px(*six.get(), 0, 2, 2), 5);
}

TEST(Sharpening, InPlaceEqualsApartOnAnyBandCount) {
  for (int32_t workers : {-1, 2}) {
    for (int32_t capacity : {64, 5}) {
      test::Rig rig(workers, capacity);
      ScopedImage src(rig.env()), apart(rig.env()), inPlace(rig.env()), map(rig.env());
      ASSERT_EQ(src.init(45, 37, FORMAT_UINT8), 0u);
      ASSERT_EQ(apart.init(45, 37, FORMAT_UINT8), 0u);
      ASSERT_EQ(map.init(45, 37, FORMAT_UINT8), 0u);
      test::paintRandom(*src.get(), 3);
      test::paintRandom(*map.get(), 4);
      for (const qrv_istab4_Image* m :
           {static_cast<const qrv_istab4_Image*>(nullptr), static_cast<const qrv_istab4_Image*>(map.get())}) {
        ASSERT_EQ(qrv_istab4_Image_copy(inPlace.get(), src.get()), 0u);
        ASSERT_EQ(sharpen(rig, apart.get(), src.get(), m, 1.6, 0.8, 300.0), 0u);
        ASSERT_EQ(sharpen(rig, inPlace.get(), inPlace.get(), m, 1.6, 0.8, 300.0), 0u);
        EXPECT_TRUE(test::same(*apart.get(), *inPlace.get()));
      }
      test::Rig reference;
      ScopedImage one(reference.env()), s2(reference.env());
      ASSERT_EQ(s2.init(45, 37, FORMAT_UINT8), 0u);
      ASSERT_EQ(one.init(45, 37, FORMAT_UINT8), 0u);
      test::paintRandom(*s2.get(), 3);
      ASSERT_EQ(sharpen(reference, one.get(), s2.get(), nullptr, 1.6, 0.8, 300.0), 0u);
      ASSERT_EQ(sharpen(rig, apart.get(), src.get(), nullptr, 1.6, 0.8, 300.0), 0u);
      EXPECT_TRUE(test::same(*apart.get(), *one.get()));
    }
  }
}

// Large amounts and very strong detail saturate: bright pixels beside an edge stay bright, dark ones
// dark, in every column range.
TEST(Sharpening, StrongDetailSaturatesInsteadOfWrapping) {
  test::Rig rig;
  ScopedImage src(rig.env()), dst(rig.env()), map(rig.env());
  ASSERT_EQ(src.init(37, 16, FORMAT_UINT8), 0u);
  ASSERT_EQ(dst.init(37, 16, FORMAT_UINT8), 0u);
  ASSERT_EQ(map.init(37, 16, FORMAT_UINT8), 0u);
  test::paint(*src.get(), [](int, int32_t x, int32_t) { return (x / 3) % 2 ? 250 : 5; });
  test::paint(*map.get(), [](int, int32_t, int32_t) { return 128; });
  for (double amount : {1024.0, 4096.0, 5000.0, 100000.0}) {
    for (const qrv_istab4_Image* m :
         {static_cast<const qrv_istab4_Image*>(nullptr), static_cast<const qrv_istab4_Image*>(map.get())}) {
      ASSERT_EQ(sharpen(rig, dst.get(), src.get(), m, 1.6, 0.8, amount), 0u);
      for (int32_t x = 0; x < 37; ++x) {
        const int s = test::px(*src.get(), 0, x, 8), d = test::px(*dst.get(), 0, x, 8);
        EXPECT_TRUE(s == 250 ? d >= 200 : d <= 60) << amount << " " << x << ": " << d;
      }
    }
  }
}

// A destination or a map that lacks a pixel of the source, each flush against unreadable memory, or a
// destination of another width: refused before anything is written (rows were once written or read
// past them, and band buffers laid out by one width read by another).
TEST(Sharpening, DestinationsAndMapsThatDoNotFitTheSourceAreRefused) {
  test::Rig rig(2);
  ScopedImage src(rig.env());
  ASSERT_EQ(src.init(16, 12, FORMAT_UINT8), 0u);
  test::paintRandom(*src.get(), 4);
  struct Case {
    int32_t dstW, dstH, mapW, mapH;  // a map of width 0: none
  };
  for (const Case c : {Case{17, 12, 0, 0}, Case{15, 12, 0, 0}, Case{16, 11, 0, 0}, Case{16, 12, 15, 12},
                       Case{16, 12, 16, 11}}) {
    SCOPED_TRACE(testing::Message() << c.dstW << " x " << c.dstH << ", map " << c.mapW << " x " << c.mapH);
    test::PaddedImage dst(FORMAT_UINT8, c.dstW, c.dstH, 0);
    test::paint(*dst.get(), [](int, int32_t, int32_t) { return 33; });
    std::unique_ptr<test::PaddedImage> map;
    if (c.mapW > 0) {
      map = std::make_unique<test::PaddedImage>(FORMAT_UINT8, c.mapW, c.mapH, 0);
      test::paint(*map->get(), [](int, int32_t, int32_t) { return 128; });
    }
    EXPECT_EQ(sharpen(rig, dst.get(), src.get(), map ? map->get() : nullptr, 1.6, 0.8, 256.0),
              STATUS_BAD_ARGUMENT);
    EXPECT_EQ(test::px(*dst.get(), 0, 7, 5), 33);
  }
}

}  // namespace
}  // namespace praxon
