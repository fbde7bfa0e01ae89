// How the corrector chooses: the pupil candidates of a window, the pair of pupils, the red region
// around a pupil and the ring of eye colour around a white one, each on a small window built by hand.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drawn_eyes.h"

namespace {

using android::Vector;
using android::ZanFlashEyes;
using praxon::FlashEyesProbe;
using roiData_t = ZanFlashEyes::roiData_t;

struct Rect {
  int32_t x0, x1, y0, y1;  // inclusive
};

ZanFlashEyes::Blob blobOf(const Rect& r) {
  ZanFlashEyes::Blob b;
  for (int32_t y = r.y0; y <= r.y1; ++y)
    for (int32_t x = r.x0; x <= r.x1; ++x) b.add(point2D{x, y});
  return b;
}

// A corrector that has processed one face with its eye points d apart, over a plain frame: the
// candidate and red-region choices read that distance.
class WithEyeDistance {
 public:
  explicit WithEyeDistance(int32_t d) : face_{0, 0, 64, 48, 10, 20, 10 + d, 20} {
    faces_.count = 1;
    faces_.faces = &face_;
    flashEyeInputParams_t p = praxon::test::drawnEyeParams();
    p.blueBrightDetectEnable = 0;
    fe_ = std::make_unique<ZanFlashEyes>(p, &faces_, &frame_);
    testing::internal::CaptureStderr();
    EXPECT_EQ(fe_->roiSelectAndConvertTo444(), 0);
    fe_->process();
    testing::internal::GetCapturedStderr();
  }
  ZanFlashEyes& operator*() { return *fe_; }
  ZanFlashEyes* operator->() { return fe_.get(); }

 private:
  praxon::test::Scene scene_ = praxon::test::skinScene(64, 48);
  ZanFlashEyes::ZSLBuffers_t frame_ = scene_.buffers();
  Vq_faceEyes_t face_;
  Vq_frameFaces_t faces_{};
  std::unique_ptr<ZanFlashEyes> fe_;
};

// One blob at a time in a 20 x 20 window, eye distance 100 (largest extent 16): centres at exactly
// 0.1 and 0.9 of the side stay, points on the window's border count as perimeter.
TEST(PupilCandidates, CentresInsideTheMiddleEightyPercentAndBorderPointsAsPerimeter) {
  constexpr int32_t kSide = 20;
  WithEyeDistance fe(100);
  struct Case {
    Rect r;
    bool kept;
    int32_t perimeter;
  } cases[] = {
      {{8, 10, 1, 3}, true, 8},     // cy = 2 = 0.1 x 20
      {{8, 10, 0, 2}, false, 0},    // cy = 1
      {{8, 10, 17, 19}, true, 8},   // cy = 18 = 0.9 x 20; (9, 19) lies on the border
      {{8, 10, 18, 19}, false, 0},  // cy = 19
      {{1, 3, 8, 10}, true, 8},     // cx = 2
      {{0, 2, 8, 10}, false, 0},    // cx = 1
      {{17, 19, 8, 10}, true, 8},   // cx = 18; (19, 9) lies on the border
      {{18, 19, 8, 10}, false, 0},  // cx = 19
      {{8, 10, 0, 4}, true, 12},    // 15 points, of which (9, 0) is perimeter only by the border
      {{2, 17, 9, 10}, true, 32},   // extent 16 = 0.16 x 100
      {{1, 17, 9, 10}, false, 0},   // extent 17
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.r.x0 << ".." << c.r.x1 << ", y " << c.r.y0 << ".."
                                    << c.r.y1);
    std::vector<uint8_t> labels(kSide * kSide, 0), thresholded(kSide * kSide, 0), cr(kSide * kSide, 0);
    ZanFlashEyes::BlobList blobs;
    blobs.add(blobOf(c.r));
    // Labelled 5: the candidate's index comes from the label image, not from the list.
    for (int32_t y = c.r.y0; y <= c.r.y1; ++y)
      for (int32_t x = c.r.x0; x <= c.r.x1; ++x) {
        labels[y * kSide + x] = 5;
        thresholded[y * kSide + x] = static_cast<uint8_t>(100 + x);
        cr[y * kSide + x] = 150;
      }
    Vector<roiData_t> list;
    const int added = fe->SelectBlobCandidates(blobs, list, thresholded.data(), labels.data(), kSide, kSide,
                                               4, 100, nullptr, cr.data(), nullptr);
    ASSERT_EQ(added, c.kept ? 1 : 0);
    ASSERT_EQ(list.size(), static_cast<size_t>(added));
    if (!c.kept) continue;
    const roiData_t& k = list[0];
    const int32_t n = (c.r.x1 - c.r.x0 + 1) * (c.r.y1 - c.r.y0 + 1);
    EXPECT_EQ(k.cx, (c.r.x0 + c.r.x1 + 1) >> 1);
    EXPECT_EQ(k.cy, (c.r.y0 + c.r.y1 + 1) >> 1);
    EXPECT_EQ(k.area, n);
    EXPECT_EQ(k.label, 5);
    EXPECT_EQ(k.index, 3);
    EXPECT_EQ(k.minX, c.r.x0);
    EXPECT_EQ(k.maxX, c.r.x1);
    EXPECT_EQ(k.minY, c.r.y0);
    EXPECT_EQ(k.maxY, c.r.y1);
    EXPECT_FLOAT_EQ(k.meanLuma, 100 + (c.r.x0 + c.r.x1) / 2.0f);
    EXPECT_EQ(k.meanCr, 150.0f);
    EXPECT_EQ(k.circularity, static_cast<float>(n * 12.5663706 / (c.perimeter * c.perimeter)));
  }
}

roiData_t pupil(int32_t cx, int32_t cy, int32_t area, float meanLuma, float circularity) {
  roiData_t c{};
  c.cx = cx, c.cy = cy, c.area = area;
  c.minX = cx - 1, c.maxX = cx + 1, c.minY = cy - 1, c.maxY = cy + 1;
  c.meanLuma = meanLuma;
  c.meanCr = 130;
  c.circularity = circularity;
  return c;
}

// One candidate per eye in a 40 x 40 window, on opposite sides of the centre. The inner eye's
// roundness weighs in the score, so which list is the outer one decides the answer: with A outer the
// score is 6/26 + 0.5 (1.5 - 0.7) + 20/80 + 0.5 = 1.381 (accepted), with B outer 6/26 + 0.5 (1.5 - 0.2)
// + 0.75 = 1.631 (above 1.5). The brighter eye's list is the outer one; equal means make it the first's.
TEST(PupilPair, TheBrighterEyeIsTheOuterOneAndEqualMeansMakeItTheFirst) {
  struct Case {
    float meanA, meanB;
    bool paired;
  } cases[] = {{150, 150, true}, {150.5f, 150, true}, {150, 150.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.meanA << " against " << c.meanB);
    ZanFlashEyes fe;
    FlashEyesProbe::candidates(fe, 0).add(pupil(10, 20, 10, c.meanA, 0.2f));
    FlashEyesProbe::candidates(fe, 1).add(pupil(30, 20, 16, c.meanB, 0.7f));
    roiData_t first{}, second{};
    first.index = second.index = 7;
    fe.SelectBlobPair(&first, &second, 40, 40);
    if (!c.paired) {
      EXPECT_EQ(first.index, -1);
      EXPECT_EQ(second.index, -1);
      continue;
    }
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(second.index, 0);
    EXPECT_EQ(first.cx, 10);
    EXPECT_EQ(first.area, 10);
    EXPECT_EQ(first.circularity, 0.2f);
    EXPECT_EQ(second.cx, 30);
    EXPECT_EQ(second.area, 16);
    EXPECT_EQ(second.meanLuma, c.meanB);
  }
}

// The red region around a pupil whose box is 6..13 on both axes (centre 10) in a 32 x 32 window:
// regions that contain the box and have more points than the pupil, trimmed to the pupil's
// neighbourhood (q = d / 12 either side of its centre; across never inside its box, down not
// widened), fewer points than the largest red area, the nearest box (the first on ties).
TEST(RedRegion, ContainsThePupilTrimmedToItsNeighbourhoodNearestFirst) {
  constexpr int32_t kSide = 32;
  struct Case {
    int32_t d;  // q = d / 12
    std::vector<Rect> blobs;
    int32_t pupilArea, maxRedArea;
    int chosen;
    Rect box;
    int32_t area;
  } cases[] = {
      // 31 wide: cut to 10 +- 2, widened back to the pupil's 6..13.
      {24, {{0, 31, 6, 13}}, 20, 100, 0, {6, 13, 6, 13}, 64},
      // 31 high: cut to 10 +- 2, which the pupil's box is not widened back to.
      {24, {{6, 13, 0, 31}}, 20, 100, 0, {6, 13, 8, 12}, 40},
      // 19 wide, more than 7 + 3, but the cut to 10 +- 20 keeps all of it.
      {240, {{0, 19, 6, 13}}, 20, 200, 0, {0, 19, 6, 13}, 160},
      // 10 wide, not more than the pupil's 7 + 3 (nor q): not trimmed.
      {24, {{4, 14, 6, 13}}, 20, 100, 0, {4, 14, 6, 13}, 88},
      // Does not contain the pupil's box; has no more points than the pupil.
      {24, {{7, 13, 6, 13}, {6, 13, 6, 13}}, 64, 100, -1, {}, 0},
      // 64 points are not fewer than 64; they are fewer than 65.
      {24, {{6, 13, 6, 13}}, 20, 64, -1, {}, 0},
      {24, {{6, 13, 6, 13}}, 20, 65, 0, {6, 13, 6, 13}, 64},
      // Box distances 8, 2 and 2: the first of the two nearest.
      {240, {{4, 15, 4, 15}, {5, 14, 6, 13}, {6, 14, 5, 13}}, 20, 200, 1, {5, 14, 6, 13}, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "d " << c.d << ", " << c.blobs.size() << " regions, first x "
                                    << c.blobs[0].x0 << ".." << c.blobs[0].x1);
    WithEyeDistance fe(c.d);
    roiData_t p{};
    p.cx = p.cy = 10;
    p.minX = p.minY = 6;
    p.maxX = p.maxY = 13;
    p.area = c.pupilArea;
    ZanFlashEyes::BlobList blobs;
    std::vector<uint8_t> mask(kSide * kSide, 0);
    for (const Rect& r : c.blobs) {
      blobs.add(blobOf(r));
      for (int32_t y = r.y0; y <= r.y1; ++y)
        for (int32_t x = r.x0; x <= r.x1; ++x) mask[y * kSide + x] = 1;
    }
    roiData_t red{};
    red.index = -1;
    int chosen = 99;
    fe->SelectBlobRed(blobs, &red, &chosen, c.maxRedArea, &p, mask.data(), kSide);
    EXPECT_EQ(chosen, c.chosen);
    if (c.chosen < 0) {
      EXPECT_EQ(red.index, -1);
      continue;
    }
    EXPECT_EQ(red.index, c.chosen);
    EXPECT_EQ(red.minX, c.box.x0);
    EXPECT_EQ(red.maxX, c.box.x1);
    EXPECT_EQ(red.minY, c.box.y0);
    EXPECT_EQ(red.maxY, c.box.y1);
    EXPECT_EQ(red.cx, (c.box.x0 + c.box.x1 + 1) >> 1);
    EXPECT_EQ(red.cy, (c.box.y0 + c.box.y1 + 1) >> 1);
    EXPECT_EQ(red.area, c.area);
    // A lone region keeps only its trimmed points in the mask.
    if (c.blobs.size() == 1) {
      int marked = 0;
      for (uint8_t m : mask) marked += m;
      EXPECT_EQ(marked, c.area);
    }
  }
}

// The white path around a pupil disc of radius 2 at (12, 12), box 10..14, in a 32 x 32 window, white
// floor 100: the 12 pixels of the box outside the disc form the first ring. The ring is grown (the
// disc then reaches rows 8 to 16) only while more than 8 of them are red and fewer than 8 are samples
// of the eye's colour. Red is Cr above 140 plus the boost b = min(c - 6, 6), c = (int)(mean Cr - 128).
TEST(WhitePupil, GrowsTheRingOnlyWhileMoreThanEightAreRed) {
  constexpr int32_t kSide = 32, kC = 12;
  struct Case {
    int reds;       // of the 12 ring pixels, the others are samples
    uint8_t redCr;  // with luma 50 and Cb 100
    float pupilCr;
    bool grows;
  } cases[] = {
      {8, 200, 128, false}, {9, 200, 128, true}, {9, 146, 140, false},  // c = 12, b = 6: 146 is not above 146
      {9, 147, 140, true},  {9, 147, 200, true},                        // b is at most 6
      {9, 141, 134, true},                                              // c = 6, b = 0
      {9, 141, 135, false},                                             // c = 7, b = 1
  };
  ZanFlashEyes fe(praxon::test::drawnEyeParams(), nullptr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reds << " red of Cr " << int{c.redCr} << ", pupil Cr " << c.pupilCr);
    std::vector<uint8_t> inner(kSide * kSide, 0), luma(kSide * kSide, 50), cr(kSide * kSide, 128),
        cb(kSide * kSide, 128), temp(kSide * kSide), ring(kSide * kSide), outer(kSide * kSide);
    int ringPixel = 0;
    for (int32_t y = kC - 2; y <= kC + 2; ++y)
      for (int32_t x = kC - 2; x <= kC + 2; ++x) {
        const int32_t i = y * kSide + x;
        if ((x - kC) * (x - kC) + (y - kC) * (y - kC) <= 4) {
          inner[i] = 200;
          luma[i] = 230;
          continue;
        }
        if (ringPixel++ < c.reds) {
          cr[i] = c.redCr, cb[i] = 100;
        } else {
          luma[i] = 150;
        }
      }
    ASSERT_EQ(ringPixel, 12);
    const std::vector<uint8_t> lumaBefore = luma;
    roiData_t p{};
    p.cx = p.cy = kC;
    p.minX = p.minY = kC - 2;
    p.maxX = p.maxY = kC + 2;
    p.area = 13;
    p.meanCr = c.pupilCr;
    int outcome = -1;
    const int32_t growthLimit = 3;  // no growth before the first ring
    fe.ProcessForReplacementWhite(inner.data(), luma.data(), cr.data(), cb.data(), kSide, kSide, &p, 100,
                                  temp.data(), ring.data(), outer.data(), &outcome, true, 2, 20, 0,
                                  &growthLimit);
    EXPECT_EQ(outcome, 1);
    int changedOutside = 0;
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x)
        if (y < kC - 2 || y > kC + 2) changedOutside += luma[y * kSide + x] != lumaBefore[y * kSide + x];
    EXPECT_EQ(changedOutside > 0, c.grows) << changedOutside << " pixels changed outside rows 10 to 14";
  }
}

}  // namespace
