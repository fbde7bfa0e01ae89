// The corrector's building blocks, on small windows whose answers follow from the rules.

#include <gtest/gtest.h>

#include <vector>

#include "drawn_eyes.h"
#include "front/flash_region.h"
#include "support/guarded_buffer.h"

namespace {

using android::Vector;
using android::ZanFlashEyes;
using praxon::FlashEyesProbe;

class Parts : public testing::Test {
 protected:
  Parts() : fe_(praxon::test::drawnEyeParams(), &faces_, &frame_) {}
  Vq_frameFaces_t faces_{};
  ZanFlashEyes::ZSLBuffers_t frame_{};
  ZanFlashEyes fe_;
};

TEST_F(Parts, LumaThresholdFromTheBrightestNinePercent) {
  std::vector<uint8_t> luma(100, 100);
  for (int i = 0; i < 10; ++i) luma[i] = 240;
  int32_t histogram[64], dark = 0, bright = 0;
  // 10 % lie in bin 60: bright level 4 x 60 - 4 = 236, clamped to 160; 3 % are reached in bin 25.
  EXPECT_EQ(fe_.calculateLumaThreshold(luma.data(), 100, histogram, &dark, &bright), 160);
  EXPECT_EQ(bright, 236);
  EXPECT_EQ(dark, 104);
  EXPECT_EQ(fe_.calculateLumaThreshold(luma.data(), 100, nullptr, &dark, &bright), 80);
  EXPECT_EQ(dark, 70);
  std::vector<uint8_t> out(100);
  EXPECT_EQ(fe_.threshold2val(luma.data(), out.data(), 100, 239), 10);
  EXPECT_EQ(out[0], 240);
  EXPECT_EQ(out[10], 0);
}

TEST(FlashRegion, StaysEvenAndInsideTheFrame) {
  struct Case {
    Vq_faceEyes_t face;
    int32_t w, h, minSide;
    praxon::FlashRegion expected;
  } cases[] = {
      // left (100 - 16) down to 80, right min(260 + 32, 639) down to 288; top 96, bottom 264.
      {{100, 100, 160, 160, 0, 0, 0, 0}, 640, 480, 64, {80, 96, 208, 168}},
      // widened to 128 past the right edge: moved back inside.
      {{10, 580, 40, 20, 0, 0, 0, 0}, 640, 480, 128, {512, 6, 128, 128}},
      // a frame narrower than the smallest side, of odd size.
      {{0, 0, 30, 30, 0, 0, 0, 0}, 51, 37, 64, {0, 0, 50, 36}},
      // a face entirely outside.
      {{-100, -100, 20, 20, 0, 0, 0, 0}, 64, 48, 16, {0, 0, 16, 16}},
  };
  for (const Case& c : cases) {
    const praxon::FlashRegion r = praxon::chooseFlashRegion(&c.face, 1, c.w, c.h, c.minSide);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
}

TEST_F(Parts, FindBlobsKeeps254AndSpecksBelowTheMinimumUseNoLabel) {
  const int side = 80;
  std::vector<uint8_t> mask(side * side, 0), labels(side * side);
  // 300 separate specks of two pixels, every fourth row; a lone pixel lies between the first rows.
  int specks = 0;
  for (int y = 0; y < side && specks < 300; y += 4)
    for (int x = 0; x + 3 < side && specks < 300; x += 4, ++specks)
      mask[y * side + x + 1] = mask[y * side + x + 2] = 1;
  mask[2 * side + 0] = 1;
  ZanFlashEyes::BlobList blobs;
  fe_.FindBlobs(mask.data(), labels.data(), side, side, blobs, 2);
  ASSERT_EQ(blobs.size(), 254u);
  EXPECT_EQ(labels[2 * side + 0], 0) << "too small: cleared";
  EXPECT_EQ(mask[2 * side + 0], 0);
  EXPECT_EQ(labels[4 * side + 1], 2 + 20) << "the first speck after it takes the next label";
  const point2D first = blobs[0][0], last = blobs[253][0];
  EXPECT_EQ(labels[first.y * side + first.x], 2);
  EXPECT_EQ(labels[last.y * side + last.x], 255);
}

ZanFlashEyes::roiData_t candidate(float meanLuma, int32_t tag) {
  ZanFlashEyes::roiData_t c{};
  c.meanLuma = meanLuma;
  c.label = tag;
  return c;
}

// Before it pairs them, SelectBlobPair sorts each eye's candidates by decreasing mean (equal means
// keep their order) and drops those more than 10 below the brightest.
TEST_F(Parts, SortingByMeanIsStableAndDropsTheDim) {
  ZanFlashEyes::roiData_t a{}, b{};
  a.meanLuma = 100, b.meanLuma = 101;
  EXPECT_EQ(ZanFlashEyes::compareMean(&a, &b), 1);
  EXPECT_EQ(ZanFlashEyes::compareMean(&b, &a), 0);
  EXPECT_EQ(ZanFlashEyes::compareMean(&a, &a), 0);

  struct Case {
    std::vector<float> means;   // candidate k is tagged k
    std::vector<int32_t> kept;  // tags, in the order left
  } cases[] = {
      {{150, 160, 150, 200, 189, 190}, {3, 5}},   // 189 is 11 below 200
      {{100, 100, 95, 90, 89.5f}, {0, 1, 2, 3}},  // 90 is exactly 10 below: kept
      {{120, 121, 122, 123}, {3, 2, 1, 0}},
      {{7}, {0}},
  };
  for (const Case& c : cases) {
    for (int eye = 0; eye < 2; ++eye) {
      Vector<ZanFlashEyes::roiData_t>& list = FlashEyesProbe::candidates(fe_, eye);
      Vector<ZanFlashEyes::roiData_t>& other = FlashEyesProbe::candidates(fe_, 1 - eye);
      list.clear();
      other.clear();
      for (size_t k = 0; k < c.means.size(); ++k) list.add(candidate(c.means[k], static_cast<int32_t>(k)));
      other.add(candidate(50, 99));
      ZanFlashEyes::roiData_t first{}, second{};
      fe_.SelectBlobPair(&first, &second, 20, 20);
      std::vector<int32_t> kept;
      for (size_t k = 0; k < list.size(); ++k) kept.push_back(list[k].label);
      EXPECT_EQ(kept, c.kept) << "eye " << eye << ", first mean " << c.means[0];
    }
  }
}

TEST_F(Parts, SelectBlobWantsTheBrightestToStandOut) {
  // Luma rows of pitch 10: blob 0 (5 points) at 100, blob 1 (6 points) at 150, blob 2 (5 points) at
  // 125, blob 3 (3 points, below the smallest area of 5) at 250.
  std::vector<uint8_t> luma(100, 0);
  ZanFlashEyes::BlobList blobs;
  const int means[4] = {100, 150, 125, 250}, sizes[4] = {5, 6, 5, 3};
  for (int b = 0; b < 4; ++b) {
    ZanFlashEyes::Blob blob;
    for (int k = 0; k < sizes[b]; ++k) {
      blob.add(point2D{k, 2 * b + 1});
      luma[(2 * b + 1) * 10 + k] = static_cast<uint8_t>(means[b]);
    }
    blobs.add(blob);
  }
  // The record's label, mean Cr and circularity are not the chooser's to set.
  ZanFlashEyes::roiData_t out{-1, -1, -1, -7, 9, -1, -1, -1, -1, -1.0f, 140.5f, 0.75f};
  // 150 stands 25 above the runner-up 125: more than minLumaDeltaIntensity (20).
  EXPECT_EQ(fe_.SelectBlob(blobs, luma.data(), 10, &out, 100), 1);
  EXPECT_EQ(out.area, 6);
  EXPECT_EQ(out.cx, 3);  // (5 + 0 + 1) >> 1
  EXPECT_EQ(out.cy, 3);
  EXPECT_EQ(out.index, 1);
  EXPECT_EQ(out.minX, 0);
  EXPECT_EQ(out.maxX, 5);
  EXPECT_EQ(out.minY, 3);
  EXPECT_EQ(out.maxY, 3);
  EXPECT_FLOAT_EQ(out.meanLuma, 150);
  EXPECT_EQ(out.label, 9);
  EXPECT_EQ(out.meanCr, 140.5f);
  EXPECT_EQ(out.circularity, 0.75f);
  // With a maximum area of 5, blob 1 is out: 125 stands 25 above 100, but not 15 above 110.
  EXPECT_EQ(fe_.SelectBlob(blobs, luma.data(), 10, &out, 5), 2);
  for (int k = 0; k < 5; ++k) luma[1 * 10 + k] = 110;
  EXPECT_EQ(fe_.SelectBlob(blobs, luma.data(), 10, &out, 5), -1);
  EXPECT_EQ(out.index, -1);
}

TEST_F(Parts, ThePupilsMeanCrRaisesTheRedFloor) {
  // minCRDetectRED is 140: a Cr of 142 is red for an ordinary pupil, not for one of mean Cr 137
  // (floor 143), and a Cr of 147 is not red for one of 150 (floor 146 + 6 = 146: 147 is).
  const uint8_t y[3] = {100, 100, 100}, cr[3] = {142, 145, 147}, cb[3] = {100, 100, 100};
  uint8_t mask[3];
  EXPECT_EQ(fe_.detectRed(y, cr, cb, mask, 3, 130.f), 3);
  EXPECT_EQ(fe_.detectRed(y, cr, cb, mask, 3, 137.9f), 2);
  EXPECT_EQ(mask[0], 0);
  EXPECT_EQ(fe_.detectRed(y, cr, cb, mask, 3, 170.f), 1);
  EXPECT_EQ(mask[2], 1);
}

TEST_F(Parts, DilationsTakeTheMaximumInsideAZeroBorder) {
  const int side = 9;
  std::vector<uint8_t> src(side * side, 0), dst(side * side, 9);
  src[4 * side + 4] = 50;
  ZanFlashEyes::dilate3x3(src.data(), dst.data(), side, side);
  EXPECT_EQ(dst[3 * side + 3], 50);
  EXPECT_EQ(dst[2 * side + 2], 0);
  EXPECT_EQ(dst[0], 0);
  ZanFlashEyes::dilate5C(src.data(), dst.data(), side, side);
  EXPECT_EQ(dst[2 * side + 3], 50);
  EXPECT_EQ(dst[2 * side + 2], 0) << "no corners";
  EXPECT_EQ(dst[6 * side + 5], 50);
  EXPECT_EQ(dst[1 * side + 4], 0) << "border";
}

// Rows of the red disc near the window's edges: a span of one pixel takes its right-hand references,
// and no row past the window is read.
TEST(RedRepaint, KeepsItsSpansAndReferencesInsideTheWindow) {
  praxon::test::Scene scene = praxon::test::skinScene(64, 48);
  ZanFlashEyes::ZSLBuffers_t frame = scene.buffers();
  Vq_faceEyes_t face{10, 10, 50, 30, 20, 20, 22, 20};  // eyes 2 apart: the disc radius is 1
  Vq_frameFaces_t faces{};
  faces.count = 1;
  faces.faces = &face;
  ZanFlashEyes fe(praxon::test::drawnEyeParams(), &faces, &frame);
  ASSERT_EQ(fe.roiSelectAndConvertTo444(), 0);
  testing::internal::CaptureStderr();
  ASSERT_EQ(fe.process(), 1) << "a window of side 0, but the eye distance is taken";
  testing::internal::GetCapturedStderr();

  const int side = 8;
  praxon::test::GuardedBuffer luma(side * side, 100), cr(side * side, 128), cb(side * side, 128);
  for (int y = 0; y < side; ++y) luma.data()[y * side + 1] = luma.data()[y * side + 2] = 160;
  ZanFlashEyes::roiData_t pupil{}, red{};
  // A red box wider than the eye distance allows: the disc is the pupil's, centred on column 0.
  pupil.cx = 0, pupil.cy = 2;
  red.minX = 0, red.maxX = 3, red.minY = 0, red.maxY = 3;
  fe.ProcessForReplacementRed(nullptr, luma.data(), cr.data(), cb.data(), side, side, &red, &pupil);
  // Row 2 is the one pixel 0: half the sum of the right-hand references of rows 2 and 1.
  EXPECT_EQ(luma.data()[2 * side + 0], 160);
  EXPECT_EQ(cr.data()[2 * side + 0], 128);
  // A pupil on the last row: the rows below it are not visited.
  pupil.cx = 4, pupil.cy = 7;
  red.minX = 0, red.maxX = 7, red.minY = 4, red.maxY = 7;
  fe.ProcessForReplacementRed(nullptr, luma.data(), cr.data(), cb.data(), side, side, &red, &pupil);
  EXPECT_TRUE(luma.frontIntact());
}

// The core of a repainted red pupil: Cb 132 when painted by rows, 131 by columns (faces at 90 degrees).
TEST(RedRepaint, CoreCbFollowsTheOrientation) {
  praxon::test::Scene scene = praxon::test::skinScene(96, 64);
  ZanFlashEyes::ZSLBuffers_t frame = scene.buffers();
  Vq_faceEyes_t face{10, 10, 50, 30, 20, 20, 40, 20};  // eye distance 20
  Vq_frameFaces_t faces{};
  faces.count = 1;
  faces.faces = &face;
  ZanFlashEyes fe(praxon::test::drawnEyeParams(), &faces, &frame);
  ASSERT_EQ(fe.roiSelectAndConvertTo444(), 0);
  fe.process();
  for (int orientation : {0, 90}) {
    faces.orientation = orientation;
    const int side = 16;
    std::vector<uint8_t> luma(side * side, 100), cr(side * side, 190), cb(side * side, 100);
    ZanFlashEyes::roiData_t pupil{}, red{};
    pupil.cx = pupil.cy = 7;
    red.minX = red.minY = 3, red.maxX = red.maxY = 11;  // radius (8 + 1) >> 1 = 4, centre (7, 7)
    red.cx = red.cy = 7;
    fe.ProcessForReplacementRed(nullptr, luma.data(), cr.data(), cb.data(), side, side, &red, &pupil);
    SCOPED_TRACE(orientation);
    EXPECT_EQ(luma[7 * side + 7], 24);
    EXPECT_EQ(cr[7 * side + 7], 128);
    EXPECT_EQ(cb[7 * side + 7], orientation == 90 ? 131 : 132);
    EXPECT_EQ(cr[0], 190) << "outside the disc";
  }
}

}  // namespace
