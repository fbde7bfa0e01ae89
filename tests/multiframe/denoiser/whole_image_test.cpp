// The whole-image luma, chroma and spike operations: worked examples in both column forms, where each
// form applies, strengths, and the independence of the rows.

#include <gtest/gtest.h>

#include <cmath>

#include "frame_fixture.h"
#include "kit/image/image_test_util.h"
#include "multiframe/denoiser/denoiser.h"

namespace praxon {
namespace {

// A "UINT8" plane of `w` x `h` at a pitch of its own, filled with `v`.
struct Plane {
  ScopedImage image;
  Plane(qrv_istab4_Env* env, int32_t w, int32_t h, int32_t pitch, uint8_t v) : image(env) {
    EXPECT_EQ(image.init(pitch, h, FORMAT_UINT8), 0u);
    image->width = w;  // the rows keep their pitch
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < pitch; ++x) at(x, y) = v;
  }
  uint8_t& at(int32_t x, int32_t y) { return image->planes[0].data[y * image->planes[0].pitch + x]; }
};

TEST(WholeLuma, GroupAndSingleColumnsOnTheWorkedExamples) {
  test::PelRig rig(3);
  const int32_t w = 100, h = 12, pitch = 104;
  Plane src(rig.env(), w, h, pitch, 100), dst(rig.env(), w, h, pitch, 0), map(rig.env(), w, h, w, 128);
  for (int32_t x : {1, 50}) src.at(x, 5) = 130;
  src.at(97, 2) = 130;
  src.at(98, 8) = 130;
  src.at(30, 9) = 200;
  ASSERT_EQ(qrv_istab4_ImageStab4Denoiser_denoiseYPEL(rig.pel(), dst.image.get(), src.image.get(),
                                                      map.image.get(), 0.25),
            0u);
  EXPECT_EQ(dst.at(1, 5), 103);   // single
  EXPECT_EQ(dst.at(50, 5), 104);  // group
  EXPECT_EQ(dst.at(97, 2), 104);  // the last group covers columns 96 and 97 after the single pass
  EXPECT_EQ(dst.at(98, 8), 103);
  EXPECT_EQ(dst.at(30, 9), 197);  // no tap within the threshold: the reference
  EXPECT_EQ(dst.at(10, 1), 100);
  EXPECT_EQ(dst.at(pitch - 1, 5), 0);  // nothing beyond the width

  // Strength 0: the groups give the reference, single pixels keep their value.
  ASSERT_EQ(qrv_istab4_ImageStab4Denoiser_denoiseYPEL(rig.pel(), dst.image.get(), src.image.get(),
                                                      map.image.get(), 0.0),
            0u);
  EXPECT_EQ(dst.at(50, 5), 129);
  EXPECT_EQ(dst.at(1, 5), 130);
}

TEST(WholeLuma, NarrowRowsAndStrengths) {
  test::PelRig rig(2);
  for (int32_t pitch : {8, 16}) {
    Plane src(rig.env(), 8, 4, pitch, 60), dst(rig.env(), 8, 4, pitch, 9), map(rig.env(), 8, 4, 8, 200);
    src.at(5, 2) = 90;
    ASSERT_EQ(qrv_istab4_ImageStab4Denoiser_denoiseYPEL(rig.pel(), dst.image.get(), src.image.get(),
                                                        map.image.get(), 40.0),
              0u);
    for (int32_t x = 8; x < pitch; ++x) EXPECT_EQ(dst.at(x, 2), 9) << pitch;
    EXPECT_NE(dst.at(5, 2), 90);
  }
  test::PelRig idle(0);
  Plane a(idle.env(), 8, 4, 8, 1);
  EXPECT_EQ(
      qrv_istab4_ImageStab4Denoiser_denoiseYPEL(idle.pel(), a.image.get(), a.image.get(), a.image.get(), 1.0),
      STATUS_BAD_STATE);
}

TEST(WholeChroma, GroupAndSingleColumns) {
  test::PelRig rig(3);
  const int32_t w = 100, h = 8;
  ScopedImage src(rig.env()), dst(rig.env());
  ASSERT_EQ(src.init(w, h, FORMAT_YVU420_SEMIPLANAR), 0u);
  ASSERT_EQ(dst.init(w, h, FORMAT_YVU420_SEMIPLANAR), 0u);
  Plane luma(rig.env(), w / 2, h / 2, w / 2, 80), map(rig.env(), w, h, w, 20);
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t b = 0; b < w; ++b) test::chromaRow(*src.get(), r)[b] = 116;
  // A pixel of 120 among 116 in a group (byte 40) and among the single pixels (byte 90).
  for (int32_t b : {40, 90}) test::chromaRow(*src.get(), 2)[b] = 120;
  ASSERT_EQ(qrv_istab4_ImageStab4Denoiser_denoiseUVPEL(rig.pel(), dst.get(), src.get(), luma.image.get(),
                                                       map.image.get(), 0.0, 0.0),
            0u);
  // No conditional tap: the reference, (4 x 120 + 4 x 116 + 4) >> 3 = 118.
  EXPECT_EQ(test::chromaRow(*dst.get(), 2)[40], 118);
  EXPECT_EQ(test::chromaRow(*dst.get(), 2)[90], 118);
  EXPECT_EQ(test::chromaRow(*dst.get(), 2)[41], 116);
  // Strength 0.375 (3 in eighths): the group's luma test passes (|0| < 15), the single pixels' too.
  ASSERT_EQ(qrv_istab4_ImageStab4Denoiser_denoiseUVPEL(rig.pel(), dst.get(), src.get(), luma.image.get(),
                                                       map.image.get(), 0.375, 0.375),
            0u);
  EXPECT_EQ(test::chromaRow(*dst.get(), 2)[40], 117);
  EXPECT_EQ(test::chromaRow(*dst.get(), 3)[50], 116);
}

TEST(WholeChroma, RowsDoNotDependOnTheParticipants) {
  std::vector<uint8_t> first;
  for (int32_t participants : {1, 4}) {
    test::PelRig rig(participants);
    ScopedImage src(rig.env()), dst(rig.env());
    ASSERT_EQ(src.init(96, 20, FORMAT_YVU420_SEMIPLANAR), 0u);
    ASSERT_EQ(dst.init(96, 20, FORMAT_YVU420_SEMIPLANAR), 0u);
    test::fillNoisy(*src.get(), 3, 2, 10);
    Plane luma(rig.env(), 48, 10, 48, 0), map(rig.env(), 96, 20, 96, 0);
    test::fillNoisy(*luma.image.get(), 4, 1, 5);
    test::fillNoisy(*map.image.get(), 5, 1, 40);
    ASSERT_EQ(qrv_istab4_ImageStab4Denoiser_denoiseUVPEL(rig.pel(), dst.get(), src.get(), luma.image.get(),
                                                         map.image.get(), 3.5, 2.0),
              0u);
    std::vector<uint8_t> bytes;
    for (int32_t r = 0; r < 10; ++r)
      bytes.insert(bytes.end(), test::chromaRow(*dst.get(), r), test::chromaRow(*dst.get(), r) + 96);
    if (first.empty())
      first = bytes;
    else
      EXPECT_EQ(bytes, first);
  }
}

TEST(WholeChroma, NarrowFramesKeepAFlatArea) {
  test::PelRig rig(2);
  for (int32_t w : {1, 2, 6, 30, 34}) {
    ScopedImage src(rig.env()), dst(rig.env());
    ASSERT_EQ(src.init(w, 6, FORMAT_YVU420_SEMIPLANAR), 0u);
    ASSERT_EQ(dst.init(w, 6, FORMAT_YVU420_SEMIPLANAR), 0u);
    for (int32_t r = 0; r < 3; ++r)
      for (int32_t b = 0; b < src->planes[1].pitch; ++b)
        test::chromaRow(*src.get(), r)[b] = static_cast<uint8_t>(90 + (b & 1));
    Plane luma(rig.env(), (w + 1) / 2, 3, (w + 1) / 2, 50), map(rig.env(), w, 6, w, 200);
    ASSERT_EQ(qrv_istab4_ImageStab4Denoiser_denoiseUVPEL(rig.pel(), dst.get(), src.get(), luma.image.get(),
                                                         map.image.get(), 4.0, 4.0),
              0u);
    for (int32_t r = 0; r < 3; ++r)
      for (int32_t b = 0; b < w; ++b) ASSERT_EQ(test::chromaRow(*dst.get(), r)[b], 90 + (b & 1)) << w;
  }
}

TEST(WholeSpike, ColumnFormsAndNarrowImages) {
  test::PelRig rig(2);
  struct Case {
    int32_t w, x, expected;
  };
  // Vector columns give 70, single ones 71 (map 1, level 8).
  for (const Case c : {Case{40, 10, 70}, Case{40, 27, 70}, Case{40, 30, 71}, Case{40, 2, 71},
                       Case{41, 35, 70}, Case{16, 8, 71}, Case{24, 11, 70}}) {
    Plane src(rig.env(), c.w, 16, c.w, 100), dst(rig.env(), c.w, 16, c.w, 0), map(rig.env(), c.w, 16, c.w, 1);
    src.at(c.x, 8) = 20;
    ASSERT_EQ(qrv_istab4_ImageStab4Denoiser_removeSpikePEL(rig.pel(), dst.image.get(), src.image.get(),
                                                           map.image.get(), 264.7),
              0u);
    EXPECT_EQ(dst.at(c.x, 8), c.expected) << c.w << " " << c.x;
    EXPECT_EQ(dst.at((c.x + 5) % c.w, 3), 100);
  }
  for (int32_t w : {1, 3, 5, 11}) {
    Plane src(rig.env(), w, 6, w, 100), dst(rig.env(), w, 6, w, 0), map(rig.env(), w, 6, w, 255);
    ASSERT_EQ(qrv_istab4_ImageStab4Denoiser_removeSpikePEL(rig.pel(), dst.image.get(), src.image.get(),
                                                           map.image.get(), 8.0),
              0u);
    for (int32_t x = 0; x < w; ++x) EXPECT_EQ(dst.at(x, 2), 100) << w;
  }
}

// A destination of no columns and rows up to INT32_MAX, described over a few bytes: nothing to
// denoise, so no row is handed out (every row was once a work item, and the chroma row count
// overflowed).
TEST(WholeImage, ADestinationWithoutColumnsReturnsAtOnceWhateverItsHeight) {
  test::PelRig rig(2);
  uint8_t bytes[4] = {7, 7, 7, 7};
  for (const int32_t h : {INT32_MAX, INT32_MAX - 1}) {
    SCOPED_TRACE(h);
    const qrv_istab4_Image frame = test::columnlessFrame(bytes, h, FORMAT_YVU420_SEMIPLANAR);
    const qrv_istab4_Image plane = test::columnlessFrame(bytes, h, FORMAT_UINT8);
    qrv_istab4_Image dst = frame;
    EXPECT_EQ(qrv_istab4_ImageStab4Denoiser_denoiseUVPEL(rig.pel(), &dst, &frame, &plane, &plane, 1.0, 1.0),
              0u);
    EXPECT_EQ(qrv_istab4_ImageStab4Denoiser_denoiseYPEL(rig.pel(), &dst, &frame, &plane, 1.0), 0u);
    EXPECT_EQ(qrv_istab4_ImageStab4Denoiser_removeSpikePEL(rig.pel(), &dst, &frame, &plane, 1.0), 0u);
    EXPECT_EQ(bytes[0], 7);
  }
}

}  // namespace
}  // namespace praxon
