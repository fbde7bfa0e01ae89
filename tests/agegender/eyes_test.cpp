/*
 * Tests the eye-finding code from the cascades up to the locator. For the fine cascade, randomly
 * drawn features are scored twice, once by the loaded cascade on integral images and once straight
 * from the pixels, and both the result and the margin must agree. The scans, the coarse cascade
 * and the resamplers are held to counts and samples worked out by hand. The locator tests run a
 * whole engine on drawn, flat and unacceptable input. Images, storages and cascades come from a
 * ManagedMemory that each test creates first, and are handed back to it before it goes out of
 * scope.
 */
#include "agegender/core/core_api.h"
#include "agegender/eyes/eye_engine.h"
#include "agegender/eyes/lut_cascade.h"
#include "agegender/eyes/region_resampler.h"
#include "agegender/eyes/savemem_cascade.h"

#include "agegender/cascade_builders.h"
#include "agegender/managed_memory.h"
#include "agegender/test_frames.h"
#include "support/seed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace {

using namespace praxon::agegender;
using namespace praxon::test;

// --- The fine cascade against a direct evaluation from the pixels ---

struct Box {
  // Left, top, width and height in pixels, with exclusive far edges at x + w and y + h. The weight
  // multiplies the sum of the pixels inside.
  int32_t x, y, w, h, weight;
};

// Multiplies by a Q24 factor and rounds halves up, since 0x800000 is one half in Q24. With v = 3
// and a factor of 1.5, 4.5 becomes 5. The 64-bit product keeps large factors from overflowing.
int32_t S(int32_t v, int32_t f) { return static_cast<int32_t>((int64_t{v} * f + 0x800000) >> 24); }

// The boxes of a fine-cascade feature by the table of types, at Q24 factor f.
std::vector<Box> boxesOf(int32_t type, const uint8_t* b, int32_t f) {
  // Positions and sizes are rounded one by one, so a box's far edge can differ from the rounded
  // far edge of the unscaled box.
  int32_t px = S(b[0], f), py = S(b[1], f), dx = S(b[6], f), dy = S(b[7], f);
  int32_t qx = 0, qy = 0;
  switch (type) {
    case 0:
      return {{px, py, dx, dy, 1}, {px + dx, py, dx, dy, -1}};
    case 1:
      return {{px, py, dx, dy, 1}, {px, py + dy, dx, dy, -1}};
    case 2:
      px = S(b[4], f) - dx, py = S(b[5], f);
      // The wide box is three times the rounded dx, not the rounded 3 * dx, so both weights cancel
      // exactly on flat pixels at every scale. With dx = 5 at 1.5 the parts are 8 and 24 wide,
      // while rounding 15 * 1.5 would give 23 and leave a bias.
      return {{px + dx, py, dx, dy, 3}, {px, py, 3 * dx, dy, -1}};
    case 3:
      px = S(b[4], f), py = S(b[5], f) - dy;
      return {{px, py + dy, dx, dy, 3}, {px, py, dx, 3 * dy, -1}};
    case 4:
      return {{px, py, dx, dy, 1},
              {px + dx, py, dx, dy, -1},
              {px, py + dy, dx, dy, -1},
              {px + dx, py + dy, dx, dy, 1}};
    case 5:
    case 6: {
      dx = S(b[2], f), dy = S(b[3], f), qx = S(b[4], f), qy = S(b[5], f);
      if (type == 5) return {{qx, qy, dx, dy, 1}, {px, py, dx, dy, -1}};
      // The first box swaps width and height. Both boxes keep the same area, so the weights 1 and
      // -1 still balance.
      return {{qx, qy, dy, dx, 1}, {px, py, dx, dy, -1}};
    }
    default: {
      const bool across = type % 2 == 1;  // 7, 9, 11: the second box beside the first
      qx = across ? S(b[4], f) : px;
      qy = across ? py : S(b[5], f);
      // The larger box holds k times the area of the first, and the first one's weight of k makes
      // up for it: 3 for types 7 and 8, 4 for 9 and 10, 2 for 11 and 12.
      const int32_t k = type <= 8 ? 3 : (type <= 10 ? 4 : 2);
      return {{qx, qy, dx, dy, k}, {px, py, across ? k * dx : dx, across ? dy : k * dy, -1}};
    }
  }
}

// Checks every box on its own, because a first box can stick out while the second fits. Far edges
// are exclusive, so x + w == ww is still inside, and empty boxes are refused.
bool fits(const std::vector<Box>& boxes, int32_t ww, int32_t wh) {
  for (const Box& b : boxes)
    if (b.x < 0 || b.y < 0 || b.w < 1 || b.h < 1 || b.x + b.w > ww || b.y + b.h > wh) return false;
  return true;
}

struct Gray {
  // Rows lie in p without padding, so pixel (i, j) is p[j * w + i].
  int32_t w, h;
  std::vector<uint8_t> p;
  // Adds pixel by pixel without bounds checks, so the caller keeps the box inside the image. Using
  // no integral image here is what makes the comparison independent of the code under test.
  int64_t sum(int32_t x, int32_t y, int32_t bw, int32_t bh, bool squares = false) const {
    int64_t s = 0;
    for (int32_t j = y; j < y + bh; ++j)
      for (int32_t i = x; i < x + bw; ++i) s += squares ? p[j * w + i] * p[j * w + i] : p[j * w + i];
    return s;
  }
};

// Scores one window at (x, y). Returns -1 if it passes every stage, the 1-based number of the
// stage that rejects it, or 0 if it has no contrast. On 0 the margin is left unwritten, so the
// caller must initialise it.
int32_t referenceWindow(const Gray& g, const std::vector<CascadeStage>& stages, int32_t ww, int32_t wh,
                        double s, int32_t f, int32_t x, int32_t y, int64_t* margin) {
  // Contrast is measured inside the window less a border of one unscaled pixel on each side. At s
  // = 2.66 a 19 x 12 window gives b = 3, iw = 45 and ih = 27.
  const int32_t b = static_cast<int32_t>(s + 0.5), iw = static_cast<int32_t>((ww - 2) * s + 0.5),
                ih = static_cast<int32_t>((wh - 2) * s + 0.5);
  const int64_t sum = g.sum(x + b, y + b, iw, ih), sq = g.sum(x + b, y + b, iw, ih, true);
  // With N pixels this is N * sum(p^2) - sum(p)^2, which is N^2 times the variance, so its root r
  // is N times the standard deviation and no division is needed.
  const int64_t v = sq * iw * ih - sum * sum;
  const int64_t r = v > 0 ? static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(v)))) : 0;
  // A flat window has r = 0, and this return also keeps the next line from dividing by zero.
  if (r < 1) return 0;
  const uint32_t n = (1u << 27) / static_cast<uint32_t>(r);
  int64_t total = 0;
  for (size_t k = 0; k < stages.size(); ++k) {
    int64_t stageSum = 0;
    for (const auto& feature : stages[k].features) {
      int64_t raw = 0;
      for (const Box& bx : boxesOf(feature.type, feature.rect, f))
        raw += bx.weight * g.sum(x + bx.x, y + bx.y, bx.w, bx.h);
      // The product may exceed 32 bits, so it is formed in unsigned arithmetic, where wrapping is
      // defined. The cast to signed comes before the shift, so negative values stay negative. With
      // a = 0, r = 1000 and raw = 50, n is 134217 and t is 6710850 >> 14 = 409.
      const int32_t t =
          static_cast<int32_t>(static_cast<uint32_t>(feature.a) + static_cast<uint32_t>(raw) * n) >> 14;
      // Adding 0x80000, half of 2^20, rounds to the nearest bin. For t = 409 and b = 3000 this is
      // (1227000 + 524288) >> 20 = 1. The clamp on the next step keeps outliers within the 48
      // table entries.
      int32_t bin =
          static_cast<int32_t>(static_cast<uint32_t>(feature.b) * static_cast<uint32_t>(t) + 0x80000u) >> 20;
      stageSum += feature.table[std::clamp(bin, 0, 47)];
    }
    // The margin takes in the rejecting stage too, so this addition has to come before the test. A
    // sum equal to the threshold is a rejection.
    total += stageSum - stages[k].threshold;
    if (stageSum <= stages[k].threshold) {
      *margin = total;
      return static_cast<int32_t>(k + 1);
    }
  }
  *margin = total;
  return -1;
}

TEST(FineCascade, EveryFeatureTypeAgreesWithADirectEvaluation) {
  std::mt19937 rng(testSeed());
  const int32_t ww = 19, wh = 12;
  std::vector<CascadeStage> stages(3);
  int32_t threshold = -60;
  for (auto& stage : stages) {
    // The thresholds come out as 0, 60 and 120. Table entries run from -90 to 109 and average 9.5,
    // so 13 features sum to about 123 on average, which lets windows fall on both sides of each
    // threshold.
    stage.threshold = threshold += 60;
    for (int32_t type = 0; type < 13; ++type) {
      CascadeFeature f{};
      f.type = type;
      // Draws again until every box of the feature lies in the unscaled window. The factor 1 << 24
      // is 1.0 in Q24, so the bytes are checked as they are.
      do {
        for (int i = 0; i < 8; ++i) f.rect[i] = static_cast<uint8_t>(rng() % 10);
      } while (!fits(boxesOf(type, f.rect, 1 << 24), ww, wh));
      f.a = static_cast<int32_t>(rng() % 20000) - 10000;
      f.b = 200 + static_cast<int32_t>(rng() % 3000);
      for (int32_t& v : f.table) v = static_cast<int32_t>(rng() % 200) - 90;
      stage.features.push_back(f);
    }
  }
  ManagedMemory mem;
  const std::vector<uint8_t> data = saveMemCascade(ww, wh, stages);
  AGEGENDER_vkHidScaledHaarCascade* c =
      AGEGENDER_vkLoadHidScaledHaarCascade_SAVEMEM(data.data(), 6, mem.get());
  ASSERT_NE(c, nullptr);
  Gray g{90, 108, std::vector<uint8_t>(90 * 108)};
  // The sine gives contrast at window size and the noise varies single pixels. Values stay between
  // 38 and 247, so the cast to a byte does not wrap.
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x)
      g.p[y * g.w + x] = static_cast<uint8_t>(128 + 90 * std::sin(x * 0.4 + y * 0.13) + rng() % 30);
  // The header points at g.p rather than holding a copy, so g must outlive its use.
  AGEGENDER_qvkImage image{28, 90, 108, kDepth8U, 1, 90, g.p.data()};
  // An integral image has one row and one column more than its source, hence 91 x 109 for 90 x
  // 108.
  AGEGENDER_qvkImage* sums = AGEGENDER_qvkCreateImage({91, 109}, kDepth32S, 1, mem.get());
  AGEGENDER_qvkImage* squares = AGEGENDER_qvkCreateImage({91, 109}, kDepth32S, 1, mem.get());
  AGEGENDER_qvkIntegral(&image, sums, squares);
  // These assignments copy the image headers, so the cascade reads the pixels of sums and squares.
  // Both may be released only after the last window has been run.
  c->integral = *sums;
  c->squaredIntegral = *squares;
  int32_t passes = 0, rejections = 0;
  for (int32_t k : {2, 5, 7}) {
    const double s = AGEGENDER_pre_scale115[k];
    const int32_t f = AGEGENDER_pre_factorTable115[k];
    // The one cascade is reused for all three scales, so its scale and its features are set again
    // before any window of the new scale is run.
    AGEGENDER_vkSetHaarCascadeScale(c, s);
    AGEGENDER_vkScaleHaarFeatures(c, f);
    // The two spare pixels leave room for boxes that rounding pushes past the window. At 2.66 a
    // window 19 wide becomes 51, but a type 9 feature with px = 3 and dx = 4 ends at 8 + 4 * 11 =
    // 52.
    const int32_t span = static_cast<int32_t>(ww * s + 0.5) + 2,
                  rows = static_cast<int32_t>(wh * s + 0.5) + 2;
    for (int32_t y = 0; y + rows < g.h; y += 3) {
      for (int32_t x = 0; x + span < g.w; x += 2) {
        // Both start at 0 so that the margins still compare equal for a window without contrast,
        // where the direct evaluation writes none.
        int64_t want = 0, got = 0;
        const int32_t expected = referenceWindow(g, stages, ww, wh, s, f, x, y, &want);
        ASSERT_EQ(AGEGENDER_vkRunLUTHaarCascade(c, x, y, &got), expected) << k << " at " << x << "," << y;
        ASSERT_EQ(got, want);
        // A result of 0, no contrast, counts neither as a pass nor as a rejection.
        passes += expected == -1;
        rejections += expected > 0;
      }
    }
  }
  EXPECT_GT(passes, 0);  // the cascade both accepts and rejects, so every stage is exercised
  EXPECT_GT(rejections, 0);
  AGEGENDER_qvkReleaseImage(&sums, mem.get());
  AGEGENDER_qvkReleaseImage(&squares, mem.get());
  void* cell = c;
  AGEGENDER_qvkFree(&cell, mem.get());
  // The largest input whose root is still below 2^30. As a double, 2^60 - 1 rounds up to 2^60, so
  // a plain floating-point root would give 2^30, one too many.
  EXPECT_EQ(AGEGENDER_vkSqrt_64((uint64_t{1} << 60) - 1), (1u << 30) - 1);
  EXPECT_EQ(AGEGENDER_vkSqrt_64(uint64_t{123456789} * 123456789), 123456789u);
}

// A cascade that accepts every window that has contrast.
std::vector<CascadeStage> acceptAll(int32_t tableValue) {
  CascadeFeature f{};
  f.type = 0;
  const uint8_t r[12] = {1, 1, 2, 2, 1, 1, 2, 2};
  std::memcpy(f.rect, r, sizeof r);
  // With the same value in every bin, the stage sum is tableValue whatever the pixels are. It has
  // to be above the stage's threshold of 0, because an equal sum is rejected.
  for (int32_t& v : f.table) v = tableValue;
  return {CascadeStage{0, {f}}};
}

Gray noise(int32_t w, int32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  Gray g{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
  for (uint8_t& p : g.p) p = static_cast<uint8_t>(rng());
  return g;
}

TEST(FineCascade, ScanLadderGroupingAndFlatImages) {
  ManagedMemory mem;
  const std::vector<uint8_t> data = saveMemCascade(19, 12, acceptAll(1));
  AGEGENDER_vkHidScaledHaarCascade* c =
      AGEGENDER_vkLoadHidScaledHaarCascade_SAVEMEM(data.data(), 6, mem.get());
  ASSERT_NE(c, nullptr);
  AGEGENDER_qvkImage* sums = AGEGENDER_qvkCreateImage({91, 109}, kDepth32S, 1, mem.get());
  AGEGENDER_qvkImage* squares = AGEGENDER_qvkCreateImage({91, 109}, kDepth32S, 1, mem.get());
  AGEGENDER_qvkMemStorage* storage = AGEGENDER_qvkCreateMemStorage(0, mem.get());
  for (int32_t height : {108, 65}) {
    Gray g = noise(90, height, testSeed());
    // The pitch is 92 for 90 pixels, so a scan that took the width for the pitch would read
    // slanted rows. The data pointer is set once the padded copy exists.
    AGEGENDER_qvkImage image{28, 90, height, kDepth8U, 1, 92, nullptr};
    std::vector<uint8_t> padded(92 * height);
    for (int32_t y = 0; y < height; ++y) std::memcpy(&padded[y * 92], &g.p[y * 90], 90);
    image.data = padded.data();
    AGEGENDER_qvkSeq* all = AGEGENDER_vkEyeFeatureDetection_SaveMem(&image, sums, squares, c, storage,
                                                                    mem.get(), 0, 0, nullptr, nullptr);
    ASSERT_NE(all, nullptr);
    std::map<int32_t, int32_t> bySize;
    for (int32_t i = 0; i < all->total; ++i) {
      const auto* r = static_cast<const AGEGENDER_vkRect*>(AGEGENDER_qvkGetSeqElem(all, i, nullptr));
      // Packs both sides into one key: 51 x 32 becomes 51032, and 25 x 16 becomes 25016.
      ++bySize[r->width * 1000 + r->height];
    }
    // The largest scale, 2.66002: 51 x 32 windows, 13 columns and 28 (or 11) rows.
    EXPECT_EQ(bySize[51032], 13 * (height == 108 ? 28 : 11));
    if (height == 108) {
      EXPECT_EQ(bySize[25016], 47 * 69);  // the smallest, 1.3225
    }
    // One window size for each scale: six steps of 1.15, from 1.15^2 = 1.3225 to 1.15^7 = 2.66002.
    EXPECT_EQ(bySize.size(), 6u);
    AGEGENDER_qvkSeq* one = AGEGENDER_vkEyeFeatureDetection_SaveMem(&image, sums, squares, c, storage,
                                                                    mem.get(), 2, 0, nullptr, nullptr);
    ASSERT_NE(one, nullptr);
    EXPECT_LE(one->total, 1);
    // The image still points at padded, so the next scan sees a flat picture. Windows without
    // contrast are not accepted even by this cascade.
    std::fill(padded.begin(), padded.end(), 77);
    AGEGENDER_qvkSeq* none = AGEGENDER_vkEyeFeatureDetection_SaveMem(&image, sums, squares, c, storage,
                                                                     mem.get(), 0, 0, nullptr, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->total, 0);
    // The sequences of this pass were built with this storage, so they must not be read after it
    // is cleared.
    AGEGENDER_qvkClearMemStorage(storage, mem.get());
  }
  // A scan that is abandoned after its first scale returns nothing.
  Gray g = noise(90, 108, 3);
  AGEGENDER_qvkImage image{28, 90, 108, kDepth8U, 1, 90, g.p.data()};
  const TQEL_AbandonCallback stop = [](int32_t, void*) -> int32_t { return 1; };
  AGEGENDER_qvkSeq* abandoned = AGEGENDER_vkEyeFeatureDetection_SaveMem(&image, sums, squares, c, storage,
                                                                        mem.get(), 0, 0, stop, nullptr);
  // Abandoning is not reported as a failure: the sequence exists but is empty.
  ASSERT_NE(abandoned, nullptr);
  EXPECT_EQ(abandoned->total, 0);
  AGEGENDER_qvkReleaseMemStorage(&storage, mem.get());
  AGEGENDER_qvkReleaseImage(&sums, mem.get());
  AGEGENDER_qvkReleaseImage(&squares, mem.get());
  void* cell = c;
  AGEGENDER_qvkFree(&cell, mem.get());

  // Data whose counts disagree, or whose rectangles leave the window, is refused.
  std::vector<uint8_t> bad = saveMemCascade(19, 12, acceptAll(1));
  bad[8] = 2;
  EXPECT_EQ(AGEGENDER_vkLoadHidScaledHaarCascade_SAVEMEM(bad.data(), 6, mem.get()), nullptr);
  std::vector<CascadeStage> wide = acceptAll(1);
  // The second box now starts at 1 + 10 = 11 and ends at 21, past the window's 19 columns.
  wide[0].features[0].rect[6] = 10;
  // The temporary vector lives until the end of the full expression, so its data stays valid
  // throughout the call.
  EXPECT_EQ(AGEGENDER_vkLoadHidScaledHaarCascade_SAVEMEM(saveMemCascade(19, 12, wide).data(), 6, mem.get()),
            nullptr);
}

// Types 2 and 3 place their first box before the corner that they store (b4 - b6 across, b5 - b7
// down): a box that would start outside the window is refused, one that starts at its edge is taken.
TEST(FineCascade, BoxesThatStartOutsideTheWindowAreRefused) {
  ManagedMemory mem;
  struct Case {
    int32_t type;
    uint8_t rect[8];
    bool taken;
  } cases[] = {
      {2, {0, 0, 0, 0, 1, 1, 2, 2}, false},  // starts at x = -1
      {2, {0, 0, 0, 0, 2, 1, 2, 2}, true},   // at x = 0, ends at 6
      {2, {0, 0, 0, 0, 0, 0, 9, 1}, false},  // at x = -9, ends inside at 18
      {3, {0, 0, 0, 0, 1, 1, 2, 2}, false},  // starts at y = -1
      {3, {0, 0, 0, 0, 1, 2, 2, 2}, true},   // at y = 0, ends at 6
      {3, {0, 0, 0, 0, 0, 0, 1, 3}, false},  // at y = -3, ends inside at 6
  };
  for (const Case& c : cases) {
    std::vector<CascadeStage> stages = acceptAll(1);
    stages[0].features[0].type = c.type;
    // Only the first 8 bytes are replaced; the last four keep what acceptAll wrote.
    std::memcpy(stages[0].features[0].rect, c.rect, sizeof c.rect);
    const std::vector<uint8_t> data = saveMemCascade(19, 12, stages);
    AGEGENDER_vkHidScaledHaarCascade* loaded =
        AGEGENDER_vkLoadHidScaledHaarCascade_SAVEMEM(data.data(), 6, mem.get());
    EXPECT_EQ(loaded != nullptr, c.taken)
        << "type " << c.type << ", b4 " << int{c.rect[4]} << ", b5 " << int{c.rect[5]};
    void* cell = loaded;
    AGEGENDER_qvkFree(&cell, mem.get());
  }
}

TEST(CoarseCascade, LadderPositionsSkipsAndFlatViews) {
  ManagedMemory mem;
  std::vector<CascadeStage> stages = acceptAll(100);
  const uint8_t r[12] = {2, 2, 8, 4, 6, 2, 4, 4};
  std::memcpy(stages[0].features[0].rect, r, sizeof r);
  const std::vector<uint8_t> data = lutCascade(20, 20, stages);
  AGEGENDER_ecl_LUTHidCascade* c = AGEGENDER_ecl_LoadLUTHidCascade(mem.get(), data.data(), 6, 1);
  ASSERT_NE(c, nullptr);
  // The area covers the window less one unscaled pixel on each side: 18 * 3.290803 = 59.2 gives
  // 59, and 18 * 1.3225 = 23.8 gives 24. Slot 0 therefore belongs to the largest scale and slot 5
  // to the smallest.
  EXPECT_EQ(c->areas[0], 59 * 59);
  EXPECT_EQ(c->areas[5], 24 * 24);
  AGEGENDER_qvkMemStorage* storage = AGEGENDER_qvkCreateMemStorage(0, mem.get());
  AGEGENDER_qvkImage* view = AGEGENDER_qvkCreateImage({80, 80}, kDepth8U, 1, mem.get());
  Gray g = noise(80, 80, testSeed());
  // Copies the pixels as one block, as does the memset further down, so both count on the view's
  // pitch being equal to its width of 80.
  std::memcpy(view->data, g.p.data(), g.p.size());
  AGEGENDER_qvkSeq* all = AGEGENDER_ecl_HaarDetectObjects(view, c, storage, mem.get(), 0);
  ASSERT_NE(all, nullptr);
  std::map<int32_t, int32_t> bySize;
  for (int32_t i = 0; i < all->total; ++i) {
    ++bySize[static_cast<const AGEGENDER_ecl_Detection*>(AGEGENDER_qvkGetSeqElem(all, i, nullptr))->width];
  }
  // Scale 3.290803: 66-pixel windows at 3 x 3 positions, every accepted one skipping the next column.
  EXPECT_EQ(bySize[66], 3 * 2);
  EXPECT_EQ(bySize[26], 26 * 13);  // scale 1.3225: 26 x 26 positions two pixels apart
  EXPECT_EQ(bySize.size(), 6u);
  AGEGENDER_qvkSeq* grouped = AGEGENDER_ecl_HaarDetectObjects(view, c, storage, mem.get(), 3);
  ASSERT_NE(grouped, nullptr);
  EXPECT_GE(grouped->total, 1);
  std::memset(view->data, 40, 80 * 80);
  AGEGENDER_qvkSeq* none = AGEGENDER_ecl_HaarDetectObjects(view, c, storage, mem.get(), 3);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->total, 0);
  AGEGENDER_qvkReleaseImage(&view, mem.get());
  AGEGENDER_qvkReleaseMemStorage(&storage, mem.get());
  void* cell = c;
  AGEGENDER_qvkFree(&cell, mem.get());
  // A feature of type 5 whose boxes differ in width has no layout.
  std::vector<CascadeStage> odd = acceptAll(1);
  odd[0].features[0].type = 5;
  // Byte 6 becomes 3 while byte 2 stays 2, so the two widths disagree.
  odd[0].features[0].rect[6] = 3;
  EXPECT_EQ(AGEGENDER_ecl_LoadLUTHidCascade(mem.get(), lutCascade(20, 20, odd).data(), 6, 1), nullptr);
  // A feature that reaches the window's edge loads, one that reaches past it is refused: two boxes side
  // by side, and a type 6 whose second box is the first one turned (10 x 10 in all).
  struct Reach {
    int32_t type;
    uint8_t rect[8];
    int32_t ww, wh;
    bool loads;
  };
  for (const Reach& c :
       {Reach{0, {0, 0, 20, 10, 10, 0, 10, 10}, 20, 20, true},
        Reach{0, {1, 0, 20, 10, 11, 0, 10, 10}, 20, 20, false},
        Reach{6, {0, 0, 4, 6, 5, 0, 1, 6}, 10, 10, true}, Reach{6, {0, 0, 4, 6, 5, 0, 1, 6}, 9, 10, false},
        Reach{6, {0, 0, 4, 6, 5, 0, 1, 6}, 10, 9, false}}) {
    std::vector<CascadeStage> reach = acceptAll(1);
    reach[0].features[0].type = c.type;
    std::memcpy(reach[0].features[0].rect, c.rect, sizeof c.rect);
    AGEGENDER_ecl_LUTHidCascade* loaded =
        AGEGENDER_ecl_LoadLUTHidCascade(mem.get(), lutCascade(c.ww, c.wh, reach).data(), 6, 1);
    EXPECT_EQ(loaded != nullptr, c.loads) << c.type << " " << c.ww << " x " << c.wh;
    void* loadedCell = loaded;
    if (loaded) AGEGENDER_qvkFree(&loadedCell, mem.get());
  }
}

TEST(CoarseCascade, DetectionsMapBackIntoTheFrame) {
  // A 100-pixel-wide upright face (w = 99) at left 50: region B starts 24 columns in and is 74 wide; a
  // detection at x = 10, 20 wide in the mirrored view lies at 80 - 10 - 20 = 50 in the region.
  int32_t box[4];
  mapCoarseDetection({10, 5, 20, 20, 0, 0}, true, 1, 50 + 24, 30, 74, 74, box);
  // The view is 80 pixels wide and the region 74, so 50 * 74 / 80 = 46.25 is cut to 46. The width,
  // 20 * 74 / 80 = 18.5, is cut to 18 in the same way.
  EXPECT_EQ(box[0], 50 + 24 + 46);
  EXPECT_EQ(box[2], 18);
  mapCoarseDetection({10, 5, 20, 20, 0, 0}, false, 1, 50, 30, 74, 74, box);
  // Without mirroring x is scaled directly: 10 * 74 / 80 = 9.25 gives 9, and y gives 5 * 74 / 80 =
  // 4.6, cut to 4.
  EXPECT_EQ(box[0], 50 + 9);
  EXPECT_EQ(box[1], 30 + 4);
  // A half turn reads the view from the region's far corner.
  mapCoarseDetection({0, 0, 80, 80, 0, 0}, false, 4, 0, 0, 80, 80, box);
  EXPECT_EQ(box[0], 0);
  EXPECT_EQ(box[1], 0);
  EXPECT_EQ(box[2], 80);
}

// --- Resamplers ---

TEST(RegionResampler, WorkedSamples) {
  // Neighbouring pixels differ by 13 across and 29 down, modulo 256, so a sample taken one pixel
  // off shows up as a different value.
  auto tex = [](int32_t x, int32_t y) { return static_cast<uint8_t>((x * 13 + y * 29) & 255); };
  const TestFrame frame = grayFrame(200, 200, tex);
  ManagedMemory mem;
  AGEGENDER_qvkImage* out = AGEGENDER_qvkCreateImage({90, 108}, kDepth8U, 1, mem.get());
  // Equal sizes copy the region exactly.
  AGEGENDER_vkCvtSizeColor(out, 10, 20, 90, 108, frame.get(), 0, 1);
  for (int32_t j = 0; j < 108; j += 7)
    for (int32_t i = 0; i < 90; i += 5) ASSERT_EQ(out->data[j * out->pitch + i], tex(10 + i, 20 + j));
  // This resampler takes the distance to the last pixel rather than the size, so 89 and 107 cover
  // the same 90 x 108 pixels as the call above.
  AGEGENDER_ecl_vkCvtSizeColor(frame.get(), out, 10, 20, 89, 107, 0, 1);
  EXPECT_EQ(out->data[0], tex(10, 20));
  // Keeps the unmirrored picture, because the next call draws over out.
  std::vector<uint8_t> plain(out->data, out->data + 108 * out->pitch);
  AGEGENDER_ecl_vkCvtSizeColor(frame.get(), out, 10, 20, 89, 107, 1, 1);
  for (int32_t i = 0; i < 90; ++i) EXPECT_EQ(out->data[3 * out->pitch + 89 - i], plain[3 * out->pitch + i]);
  // The half turn starts at the region's bottom-right pixel; the fine resampler draws no half turns.
  AGEGENDER_ecl_vkCvtSizeColor(frame.get(), out, 10, 20, 89, 107, 0, 4);
  EXPECT_EQ(out->data[0], tex(99, 127));
  // A marker value: it shows that the call below leaves the image alone even though it returns 0.
  out->data[0] = 7;
  EXPECT_EQ(AGEGENDER_vkCvtSizeColor(out, 10, 20, 89, 107, frame.get(), 0, 4), 0);
  EXPECT_EQ(out->data[0], 7);
  TestFrame yv12 = grayFrame(200, 200, tex, 0x605);
  EXPECT_EQ(AGEGENDER_ecl_vkCvtSizeColor(yv12.get(), out, 0, 0, 10, 10, 0, 1), 3);
  // Gray weights of the colour formats.
  auto k = [](uint8_t v) { return [v](int32_t, int32_t) { return v; }; };
  const TestFrame bgr = bgrFrame(20, 20, k(10), k(200), k(30)),
                  rgb = bgrFrame(20, 20, k(10), k(200), k(30), 0x204);
  AGEGENDER_vkCvtSizeColor(out, 2, 2, 10, 10, bgr.get(), 0, 1);
  // Matches 0.2126 R + 0.7152 G + 0.0722 B for R = 30, G = 200 and B = 10, which is 150.1. With
  // red and blue swapped it would be 147, so the test also notices a wrong channel order in either
  // format.
  EXPECT_EQ(out->data[5], 150);
  AGEGENDER_vkCvtSizeColor(out, 2, 2, 10, 10, rgb.get(), 0, 1);
  EXPECT_EQ(out->data[5], 150);
  // Every two-byte pixel is 0x00, 0xF8, or 0xF800 read low byte first, so just the top five bits
  // are set. As red, 0.299 * 248 gives 74; under the second format they are blue, and 0.114 * 248
  // gives 28.
  TestFrame r565 = grayFrame(
      40, 10, [](int32_t x, int32_t) { return static_cast<uint8_t>(x % 2 ? 0xF8 : 0x00); }, 0x105, 0);
  AGEGENDER_ecl_vkCvtSizeColor(r565.get(), out, 1, 1, 8, 5, 0, 1);
  EXPECT_EQ(out->data[0], 74);
  r565.f.format = 0x101;
  AGEGENDER_ecl_vkCvtSizeColor(r565.get(), out, 1, 1, 8, 5, 0, 1);
  EXPECT_EQ(out->data[0], 28);
  // A region ending one pixel past the frame reads the edge instead.
  const TestFrame small = grayFrame(30, 30, tex, 0x801);
  AGEGENDER_vkCvtSizeColor(out, 0, 0, 30, 30, small.get(), 0, 1);
  AGEGENDER_qvkReleaseImage(&out, mem.get());
}

// --- The locator ---

struct Locator {
  // Declared before the engine and destroyed after the destructor's body has run, so the memory is
  // still there when the engine is shut down.
  ManagedMemory mem{size_t{12} << 20};
  void* engine = nullptr;
  // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
  // allow.
  Locator() { EXPECT_EQ(TQEL_InitialEngine_AGEGENDER(mem.get(), &engine), 0); }
  ~Locator() { EXPECT_EQ(TQEL_UnInitialEngine_AGEGENDER(mem.get(), engine), 0); }
  TQEL_ENGINE* get() const { return static_cast<TQEL_ENGINE*>(engine); }
};

TEST(EyeLocation, TurningAFaceUpright) {
  Locator loc;
  auto tex = [](int32_t x, int32_t y) { return static_cast<uint8_t>((x * 3 + y * 5) & 255); };
  const TestFrame frame = grayFrame(640, 480, tex);
  // Left, top, right and bottom, with the last two inclusive: the given rectangle is 100 x 120
  // pixels.
  const TQAE_RECT given{200, 100, 299, 219}, enlarged{195, 94, 304, 225};
  UprightMapping m{};
  ASSERT_EQ(resampleUpright(loc.get(), frame.get(), given, enlarged, 2, &m, loc.mem.get()), 0);
  EXPECT_EQ(loc.get()->workHeader.width, 250);
  EXPECT_EQ(loc.get()->workHeader.height, 300);
  EXPECT_EQ(m.A, 0);
  // The mapping is in Q15 and one work pixel is 0.4 frame pixels, so 0.4 * 32768 = 13107.2. From
  // (189, 209) the 250 columns run 100 pixels up and the 300 rows 120 pixels to the right, which
  // keeps the face's centre while its sides swap.
  EXPECT_EQ(m.B, 13107);
  EXPECT_NEAR(m.X0 / 32768.0, 189, 0.01);
  EXPECT_NEAR(m.Y0 / 32768.0, 209, 0.01);
  // Work columns move up the frame, rows to the right.
  const uint8_t* work = loc.get()->workHeader.data;
  EXPECT_NEAR(work[0], tex(189, 209), 1);
  // Half a turn: work pixel (0, 0) is the bottom-right corner of the rectangle.
  ASSERT_EQ(resampleUpright(loc.get(), frame.get(), given, enlarged, 4, &m, loc.mem.get()), 0);
  EXPECT_NEAR(m.X0 / 32768.0, 299, 1.0);
  EXPECT_NEAR(m.Y0 / 32768.0, 219, 1.0);
  // Too thin to turn, and a format without a gray rule.
  EXPECT_EQ(
      resampleUpright(loc.get(), frame.get(), {10, 10, 11, 709}, {10, 10, 11, 709}, 2, &m, loc.mem.get()), 2);
  TestFrame four = grayFrame(640, 480, tex, 0x302);
  EXPECT_EQ(resampleUpright(loc.get(), four.get(), given, enlarged, 2, &m, loc.mem.get()), 3);
}

TEST(EyeLocation, DrawnEyesAreFoundAndAFlatFaceFallsBackToTheBand) {
  Locator loc;
  // Two dark eyes in a bright face: found by a detector or by the band.
  auto face = [](int32_t x, int32_t y) {
    // Each eye is an ellipse 9 pixels wide and 5 high from its centre, and points with a distance
    // below 1 are dark.
    const double l = std::hypot((x - 135) / 9.0, (y - 150) / 5.0),
                 r = std::hypot((x - 175) / 9.0, (y - 150) / 5.0);
    return static_cast<uint8_t>(l < 1 || r < 1 ? 30 : 200);
  };
  const TestFrame frame = grayFrame(400, 400, face);
  TQAE_RECT rect{100, 100, 209, 229};
  int32_t code = 1;
  TQAE_FACEINPUT faces{&rect, &code, 1};
  TQEL_EYERESULT result{};
  ASSERT_EQ(TQEL_EyeCenterLocation_AGEGENDER(loc.mem.get(), loc.engine, frame.get(), &faces, &result, nullptr,
                                             nullptr),
            0);
  ASSERT_EQ(result.foundCount, 1);
  const TQEL_EYERECORD& r = result.records[0];
  EXPECT_EQ(r.eyeCount, 2);
  // Compares box centres and allows 8 pixels, since the detectors and the band need not place the
  // box identically.
  EXPECT_NEAR(r.firstX + r.firstWidth / 2, 135, 8);
  EXPECT_NEAR(r.firstY + r.firstHeight / 2, 150, 8);
  EXPECT_NEAR(r.secondX + r.secondWidth / 2, 175, 8);
  // A flat face puts both eyes at the band's corner.
  const TestFrame flat = grayFrame(400, 400, [](int32_t, int32_t) { return uint8_t{120}; });
  ASSERT_EQ(TQEL_EyeCenterLocation_AGEGENDER(loc.mem.get(), loc.engine, flat.get(), &faces, &result, nullptr,
                                             nullptr),
            0);
  // The locator widens the face by a twentieth on each side first: (95, 94, 214, 235).
  const int32_t e = (214 - 95) >> 4;
  // Here e = 119 >> 4 = 7 and the band's corner is at 95 + 11 = 106, so the box runs from 99 with
  // a width of 14 and has the corner at its middle.
  EXPECT_EQ(result.records[0].firstX, 95 + (214 - 95) / 10 - e);
  EXPECT_EQ(result.records[0].secondX, result.records[0].firstX);
  EXPECT_EQ(result.records[0].firstWidth, 2 * e);
}

TEST(EyeLocation, RefusesBadFaceLists) {
  Locator loc;
  const TestFrame frame = grayFrame(64, 48, [](int32_t x, int32_t) { return static_cast<uint8_t>(x); });
  TQAE_RECT rects[51];
  int32_t codes[51];
  for (int i = 0; i < 51; ++i) rects[i] = {5, 5, 40, 40}, codes[i] = 1;
  // The 99s are markers, checked after the refused calls to show that those leave the result
  // untouched.
  TQEL_EYERESULT result{nullptr, nullptr, 99, 99};
  TQAE_FACEINPUT faces{rects, codes, 51};
  EXPECT_EQ(TQEL_EyeCenterLocation_AGEGENDER(loc.mem.get(), loc.engine, frame.get(), &faces, &result, nullptr,
                                             nullptr),
            2);
  faces.count = 1;
  // Two direction codes out of range, a rectangle whose left and right coincide, and one whose
  // inclusive right edge is 64 in a frame whose last column is 63. Each entry has a single flaw,
  // so each check is exercised by itself.
  for (auto [rect, code] : {std::pair{TQAE_RECT{5, 5, 40, 40}, 0},
                            {TQAE_RECT{5, 5, 40, 40}, 13},
                            {TQAE_RECT{5, 5, 5, 40}, 1},
                            {TQAE_RECT{5, 5, 64, 40}, 1}}) {
    rects[0] = rect;
    codes[0] = code;
    EXPECT_EQ(TQEL_EyeCenterLocation_AGEGENDER(loc.mem.get(), loc.engine, frame.get(), &faces, &result,
                                               nullptr, nullptr),
              2);
  }
  EXPECT_EQ(result.faceCount, 99);
  // An upright face in a frame that the resamplers cannot read is no stale scan but 6.
  TestFrame packed = grayFrame(
      64, 48, [](int32_t x, int32_t) { return static_cast<uint8_t>(x); }, 0x302);
  rects[0] = {5, 5, 40, 40};
  codes[0] = 1;
  EXPECT_EQ(TQEL_EyeCenterLocation_AGEGENDER(loc.mem.get(), loc.engine, packed.get(), &faces, &result,
                                             nullptr, nullptr),
            6);
  // The boxes share column 9, yet a common edge does not count as overlap.
  EXPECT_EQ(AGEGENDER_isValidOverlapping(0, 0, 9, 9, 9, 0, 19, 9), 0);  // touching
  EXPECT_EQ(AGEGENDER_isValidOverlapping(0, 0, 9, 9, 0, 0, 9, 9), 1);
}

}  // namespace
