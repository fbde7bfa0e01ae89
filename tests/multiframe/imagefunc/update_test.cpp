// The image update and the deconvolution entry.

#include <gtest/gtest.h>

#include "func_fixture.h"
#include "kit/image/image_test_util.h"
#include "multiframe/imagefunc/image_func.h"

namespace praxon {
namespace {

// Checks how the image update blends a second image into the first by a weight map and an optional
// offset map, and how the deconvolution entry uses its arena. A scene holds the four images in one
// environment. The update tests paint the maps, run the blend in place and compare pixels with the
// other image or with a copy taken beforehand. The deconvolution test needs no scene and looks at
// status codes and bytes in use.
struct UpdateScene {
  ScopedImage img, other, weights, offsets;
  // sw and sh size both maps. A failed init is reported but does not end the test, since ASSERT
  // macros cannot be used in a constructor.
  UpdateScene(qrv_istab4_Env* env, int32_t format, int32_t w, int32_t h, int32_t sw, int32_t sh)
      : img(env), other(env), weights(env), offsets(env) {
    EXPECT_EQ(img.init(w, h, format), 0u);
    EXPECT_EQ(other.init(w, h, format), 0u);
    EXPECT_EQ(weights.init(sw, sh, FORMAT_UINT8), 0u);
    EXPECT_EQ(offsets.init(sw, sh, FORMAT_UINT8), 0u);
    // Different seeds keep the two images distinguishable, and fixed ones let two scenes of one
    // size start alike. The maps are left unpainted, so a test must paint those it passes.
    test::paintRandom(*img.get(), 1);
    test::paintRandom(*other.get(), 2);
  }
};

// Without offsets the map argument is null, so the scene's offset map need not be painted.
KitStatus update(test::Rig& rig, UpdateScene& s, bool withOffsets) {
  return qrv_istab4_ImageStab4ImageFunc_updateImage(rig.pool(), rig.env(), s.img.get(), s.other.get(),
                                                    s.weights.get(), withOffsets ? s.offsets.get() : nullptr);
}

TEST(UpdateImage, FullAndEmptyWeightsAndOffsets) {
  for (int32_t workers : {-1, 2}) {
    test::Rig rig(workers);
    for (int32_t format : {FORMAT_YVU420_SEMIPLANAR, FORMAT_UINT8}) {
      UpdateScene s(rig.env(), format, 60, 31, 15, 8);
      ScopedImage before(rig.env());
      // The update writes into img, so its original pixels must be saved first.
      ASSERT_EQ(qrv_istab4_Image_copy(before.get(), s.img.get()), 0u);
      // Weight 128 keeps img whole; weight 0, further down, takes other whole.
      test::paint(*s.weights.get(), [](int, int32_t, int32_t) { return 128; });
      ASSERT_EQ(update(rig, s, false), 0u);
      EXPECT_TRUE(test::same(*s.img.get(), *before.get()));
      test::paint(*s.weights.get(), [](int, int32_t, int32_t) { return 0; });
      test::paint(*s.offsets.get(), [](int, int32_t, int32_t) { return 128; });
      ASSERT_EQ(update(rig, s, true), 0u);
      // Rows are blended in pairs: 31 rows make 15 pairs, rows 0 to 29.
      for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 60; ++x)
          ASSERT_EQ(test::px(*s.img.get(), 0, x, y), test::px(*s.other.get(), 0, x, y));
      // The odd last row belongs to no band.
      for (int32_t x = 0; x < 60; ++x)
        ASSERT_EQ(test::px(*s.img.get(), 0, x, 30), test::px(*before.get(), 0, x, 30));
      // The 15 row pairs give 15 chroma rows of 60 interleaved bytes. The one-plane format has no
      // plane 1 to compare.
      if (format != FORMAT_UINT8) {
        for (int32_t j = 0; j < 15; ++j)
          for (int32_t b = 0; b < 60; ++b)
            ASSERT_EQ(test::px(*s.img.get(), 1, b, j), test::px(*s.other.get(), 1, b, j));
      }
      // Offsets of 255 blend toward other + 127, limited to 255.
      test::paint(*s.offsets.get(), [](int, int32_t, int32_t) { return 255; });
      // The weights are still 0, so what the previous update left in img does not matter. An other
      // pixel of 100 gives 227, and one of 200 gives 327, cut to 255.
      ASSERT_EQ(update(rig, s, true), 0u);
      for (int32_t x = 0; x < 60; ++x)
        ASSERT_EQ(test::px(*s.img.get(), 0, x, 4), std::min(255, test::px(*s.other.get(), 0, x, 4) + 127));
    }
  }
}

// Weights that vary: the same bytes with and without the pool, and an offset map of 128 changes nothing.
TEST(UpdateImage, BandsAndNeutralOffsetsGiveTheSameBytes) {
  test::Rig alone, pooled(3, 64);
  UpdateScene a(alone.env(), FORMAT_YUV420_SEMIPLANAR, 90, 40, 12, 5),
      b(pooled.env(), FORMAT_YUV420_SEMIPLANAR, 90, 40, 12, 5);
  for (UpdateScene* s : {&a, &b}) {
    // The remainder by 129 keeps weights within 0 to 128, both ends included: x = 11, y = 4 gives
    // 237 % 129 = 108.
    test::paint(*s->weights.get(), [](int, int32_t x, int32_t y) { return (x * 11 + y * 29) % 129; });
    test::paint(*s->offsets.get(), [](int, int32_t, int32_t) { return 128; });
  }
  ASSERT_EQ(update(alone, a, false), 0u);
  // Only this call passes the offset map, so one comparison covers both the pool and the neutral
  // offsets.
  ASSERT_EQ(update(pooled, b, true), 0u);
  EXPECT_TRUE(test::same(*a.img.get(), *b.img.get()));
}

// An other image that lacks a blended pixel of img (an odd last row is not one), or an offset map with fewer
// rows than the weights, each flush against unreadable memory: refused before anything is written (they were
// once read past).
TEST(UpdateImage, ImagesThatDoNotFitAreRefused) {
  test::Rig rig(2);
  struct Case {
    int32_t format, otherW, otherH, mapH;
  };
  // In order: column 59 is missing, row 29 is missing (twice, once per format), and the map has 7
  // rows against 8 weight rows.
  for (const Case c : {Case{FORMAT_YVU420_SEMIPLANAR, 59, 31, 8}, Case{FORMAT_YVU420_SEMIPLANAR, 60, 29, 8},
                       Case{FORMAT_UINT8, 60, 29, 8}, Case{FORMAT_UINT8, 60, 31, 7}}) {
    SCOPED_TRACE(testing::Message() << c.otherW << " x " << c.otherH << ", map rows " << c.mapH);
    UpdateScene s(rig.env(), c.format, 60, 31, 15, 8);
    test::PaddedImage other(c.format, c.otherW, c.otherH, 0), map(FORMAT_UINT8, 15, c.mapH, 0);
    // With weight 0 a blend that ran before the refusal would replace img's pixels, which the
    // comparison with the copy is there to catch.
    test::paint(*s.weights.get(), [](int, int32_t, int32_t) { return 0; });
    test::paint(*map.get(), [](int, int32_t, int32_t) { return 128; });
    ScopedImage before(rig.env());
    ASSERT_EQ(qrv_istab4_Image_copy(before.get(), s.img.get()), 0u);
    EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_updateImage(rig.pool(), rig.env(), s.img.get(), other.get(),
                                                         s.weights.get(), map.get()),
              STATUS_BAD_ARGUMENT);
    EXPECT_TRUE(test::same(*s.img.get(), *before.get()));
  }
}

TEST(Deconvolution, ReservesAndGivesBackItsMemory) {
  test::Rig rig;
  ScopedImage b(rig.env());
  ASSERT_EQ(b.init(640, 8, FORMAT_UINT8), 0u);
  // Taken after b is set up, because b lives in the same arena and would otherwise count as a
  // leak.
  const int32_t inUse = rig.bytesInUse();
  EXPECT_EQ(
      qrv_istab4_ImageStab4ImageFunc_deconv_withmap(nullptr, rig.env(), b.get(), b.get(), 0, 0, 1.0, 2.0),
      0u);
  EXPECT_EQ(rig.bytesInUse(), inUse);
  // The images stay in rig's arena, so these 300,000 bytes serve only what the call itself
  // reserves, and they do not suffice.
  std::vector<uint8_t> small(300000);
  qrv_istab4_Env tight;
  qrv_istab4_construct_Env(&tight, small.data(), static_cast<int32_t>(small.size()));
  EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_deconv_withmap(nullptr, &tight, b.get(), b.get(), 0, 0, 1.0, 2.0),
            STATUS_NO_MEMORY);
  EXPECT_EQ(qrv_istab4_destruct_Env(&tight), 0u);
}

}  // namespace
}  // namespace praxon
