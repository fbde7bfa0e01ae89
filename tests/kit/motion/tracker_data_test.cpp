// The tracker's feature-data blob, its re-fit and its luma difference.

#include <gtest/gtest.h>

#include <utility>

#include <cmath>
#include <vector>

#include "kit/motion/kinetra.h"
#include "support/scene.h"
#include "tests/kit/motion/arena.h"

namespace {

using praxon::test::Arena;

// Checks one tracker API from outside, mostly by comparing two trackers or by comparing an
// estimated motion with the one used to render the frames. A fixture gives each blob test a
// tracker with a base frame and an identically configured one without, so that a dump from the
// first can be loaded into the second. The later tests build their own trackers, because they need
// other settings or a state the fixture does not offer. The calls keep one order: construct, set
// the options, init, give a base by frame or by blob, then add a frame and read the motion. Memory
// comes from an arena that outlives its trackers.
constexpr int32_t kW = 640, kH = 480;

// The image refers to the vector's own bytes, so the vector must hold kW * kH of them and stay
// alive and unresized while the image is in use.
qrv_istab4_Image view(std::vector<uint8_t>& pixels) {
  qrv_istab4_Image img;
  qrv_istab4_construct_Image(&img, nullptr);
  qrv_istab4_Image_init(&img, kW, kH, pixels.data(), praxon::FORMAT_UINT8);
  return img;
}

// Only a_ receives the base frame. b_ stops after init, the state from which the load tests start
// and to which a refused load is compared.
class TrackerData : public ::testing::Test {
 protected:
  void SetUp() override {
    const praxon::test::Scene scene = praxon::test::makeRectangleScene(kW, kH, 60, 5, 500, 1.0, true);
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Half a degree of rotation with a shift of (3, -2) pixels; the tests use this matrix as the
    // expected motion.
    praxon::test::rotationAndShift(truth_, kW, kH, 0.5, 3, -2);
    base_ = praxon::test::renderFrame(scene, id, 2.0, 1);
    // A different last argument from the base frame's gives this frame its own noise, so a match
    // cannot come from identical noise.
    moved_ = praxon::test::renderFrame(scene, truth_, 2.0, 2);
    // Both trackers need the same options and frame size, since the points of one are loaded into
    // the pyramid levels of the other.
    for (qrv_istab4_Kinetra* t : {&a_, &b_}) {
      qrv_istab4_construct_Kinetra(t, arena_.env());
      t->pixelBudget = kW * kH;  // level 0 is the frame itself
      t->minLevelArea = 8640;
      t->maxPoints = 96;
      t->solverKind = 3;
      t->solverMode = 3;
      t->prealignRange = 0;
      t->normalizeLevel0 = 0;
      ASSERT_EQ(qrv_istab4_Kinetra_init(t, kW, kH), 0u);
    }
    qrv_istab4_Image b = view(base_);
    ASSERT_EQ(qrv_istab4_Kinetra_setBaseImage(&a_, &b), 0u);
  }
  void TearDown() override {
    EXPECT_EQ(qrv_istab4_destruct_Kinetra(&a_), 0u);
    EXPECT_EQ(qrv_istab4_destruct_Kinetra(&b_), 0u);
  }

  // Asks for the size first, then dumps into a buffer of exactly that size. The fill value is what
  // an unwritten byte would keep, so two dumps with different fills expose such a byte. The checks
  // are EXPECT because ASSERT cannot be used in a function that returns a value.
  std::vector<uint8_t> dump(int32_t withImage, uint8_t fill = 0xEE) {
    int32_t size = 0;
    EXPECT_EQ(qrv_istab4_Kinetra_getFeatDataSize(&a_, &size, withImage), 0u);
    std::vector<uint8_t> blob(static_cast<size_t>(size), fill);
    EXPECT_EQ(qrv_istab4_Kinetra_dumpFeatData(&a_, blob.data(), withImage), 0u);
    return blob;
  }

  Arena arena_{32 << 20};
  qrv_istab4_Kinetra a_{}, b_{};
  // Row-major 3 x 3 matrix taking a base frame position to its position in the moved frame.
  double truth_[9];
  std::vector<uint8_t> base_, moved_;
};

TEST_F(TrackerData, LoadedTrackerReproducesTheMotion) {
  std::vector<uint8_t> blob = dump(1);
  // The part that does not depend on points or pixels: with three levels it is 4 * 4 + 4 + 4 = 24
  // bytes. Each point then adds 140 bytes.
  int32_t expected = 4 * (a_.levelNum + 1) + 4 + 4;
  for (int32_t l = 0; l < a_.levelNum; ++l) expected += a_.pointLists[l].count * 140;
  const qrv_istab4_Image& c = a_.basePyramid[a_.levelNum - 1];
  // The coarsest level is counted without row padding, and its total is rounded up to a multiple
  // of four: 4801 bytes would take 4804.
  expected += (c.width * c.height + 3) & ~3;
  EXPECT_EQ(static_cast<int32_t>(blob.size()), expected);
  ASSERT_EQ(qrv_istab4_Kinetra_loadFeatData(&b_, blob.data(), static_cast<int32_t>(blob.size())), 0u);
  // A load stands in for setBaseImage, which b_ never gets, so addImage is allowed next.
  EXPECT_EQ(b_.state, KINETRA_BASE_SET);
  // Dumps are deterministic: no byte is left as the buffer held it.
  std::vector<uint8_t> again = dump(1, 0x11);
  EXPECT_EQ(again, blob);
  for (int32_t l = 0; l < a_.levelNum; ++l) {
    // Fatal on a mismatch, because the loop below indexes both lists with a_'s count.
    ASSERT_EQ(b_.pointLists[l].count, a_.pointLists[l].count);
    for (int32_t i = 0; i < a_.pointLists[l].count; ++i) {
      EXPECT_EQ(b_.pointLists[l].x[i], a_.pointLists[l].x[i]);
      EXPECT_EQ(b_.pointLists[l].mx[i], FPLIST_NOT_ALIGNED);
    }
  }
  // The same frame gives the same motion through both trackers.
  qrv_istab4_Image m = view(moved_);
  ASSERT_EQ(qrv_istab4_Kinetra_addImage(&a_, &m), 0u);
  ASSERT_EQ(qrv_istab4_Kinetra_addImage(&b_, &m), 0u);
  qrv_istab4_Mvec8Real ma, mb;
  qrv_istab4_Kinetra_outputMvecReal(&a_, &ma);
  qrv_istab4_Kinetra_outputMvecReal(&b_, &mb);
  // Exact equality, not a tolerance: neither tracker has seen an earlier frame, so any difference
  // would come from what the blob failed to carry.
  for (int k = 0; k < 9; ++k) EXPECT_EQ(ma.m[k], mb.m[k]);
  EXPECT_EQ(a_.failureCode, b_.failureCode);
}

TEST_F(TrackerData, TruncatedOrDamagedBlobIsRefused) {
  const std::vector<uint8_t> blob = dump(0);
  // Only the length passed in shrinks while the bytes behind it stay intact, so nothing but the
  // length tells the loader where to stop. The cuts fall inside the first word, right after it,
  // further in, and within the last word.
  for (size_t cut :
       {size_t{0}, size_t{3}, size_t{4}, size_t{100}, blob.size() / 2, blob.size() - 4, blob.size() - 1})
    EXPECT_EQ(qrv_istab4_Kinetra_loadFeatData(&b_, blob.data(), static_cast<int32_t>(cut)),
              praxon::STATUS_BAD_ARGUMENT)
        << cut;
  EXPECT_EQ(b_.state, KINETRA_INITIALISED) << "a refused load leaves the state";
  // Overwrites one little-endian 32-bit word in a new copy of the good blob, so each refusal below
  // has a single cause. Word 0 is the level count, the word at 4 the first point count and the
  // word at 8 a template kind.
  auto damaged = [&](size_t at, int32_t value) {
    std::vector<uint8_t> d = blob;
    praxon::putLe32(d.data() + at, value);
    return qrv_istab4_Kinetra_loadFeatData(&b_, d.data(), static_cast<int32_t>(d.size()));
  };
  EXPECT_EQ(damaged(0, a_.levelNum + 1), praxon::STATUS_BAD_ARGUMENT) << "more levels than the tracker";
  EXPECT_EQ(damaged(4, -1), praxon::STATUS_BAD_ARGUMENT) << "negative point count";
  // 16777216 points of 140 bytes come to 2348810240, more than a signed 32-bit integer holds, so a
  // bound computed in that type would wrap to a negative size and let the count through.
  EXPECT_EQ(damaged(4, 1 << 24), praxon::STATUS_BAD_ARGUMENT) << "count beyond the blob";
  EXPECT_EQ(damaged(8, 9), praxon::STATUS_BAD_ARGUMENT) << "unknown template kind";
  EXPECT_EQ(damaged(8, 2), praxon::STATUS_BAD_ARGUMENT) << "a hybrid inside a hybrid";
  EXPECT_EQ(b_.state, KINETRA_INITIALISED);
  // Templates moved off their level, within 0 to 32767 or not: the tracker could never fit them.
  const qrv_istab4_Image& coarsest = a_.basePyramid[a_.levelNum - 1];
  const int32_t l = a_.levelNum - 1;
  ASSERT_GT(a_.pointLists[l].count, 0);
  // Kept because the next cases edit a_'s own list, from which dump writes, to get blobs that are
  // well formed except for one position.
  const int32_t x0 = a_.pointLists[l].x[0], y0 = a_.pointLists[l].y[0];
  // One point far outside, then one column past the right edge with a valid y, then one row past
  // the bottom with a valid x, so each edge is tested by itself.
  for (const auto& [x, y] :
       {std::pair{32000, 32000}, std::pair{coarsest.width, y0}, std::pair{x0, coarsest.height}}) {
    a_.pointLists[l].x[0] = x;
    a_.pointLists[l].y[0] = y;
    const std::vector<uint8_t> moved = dump(0);
    EXPECT_EQ(qrv_istab4_Kinetra_loadFeatData(&b_, moved.data(), static_cast<int32_t>(moved.size())),
              praxon::STATUS_BAD_ARGUMENT)
        << x << "," << y;
  }
  // The last pixel of the level is still accepted, which fixes the limit at width - 1 and height -
  // 1. This load succeeds and so changes b_'s state; it has to follow the checks that b_ is still
  // only initialised.
  a_.pointLists[l].x[0] = coarsest.width - 1;
  a_.pointLists[l].y[0] = coarsest.height - 1;
  const std::vector<uint8_t> corner = dump(0);
  EXPECT_EQ(qrv_istab4_Kinetra_loadFeatData(&b_, corner.data(), static_cast<int32_t>(corner.size())), 0u);
  a_.pointLists[l].x[0] = x0;
  a_.pointLists[l].y[0] = y0;
  // Constructed but never initialised. The blob is a good one, so the refusal is about the state
  // and has its own status.
  qrv_istab4_Kinetra fresh;
  qrv_istab4_construct_Kinetra(&fresh, arena_.env());
  EXPECT_EQ(qrv_istab4_Kinetra_loadFeatData(&fresh, blob.data(), static_cast<int32_t>(blob.size())),
            praxon::STATUS_BAD_STATE);
  qrv_istab4_destruct_Kinetra(&fresh);
}

TEST_F(TrackerData, RecalcNeedsInliers) {
  qrv_istab4_Mvec8Real out;
  qrv_istab4_Mvec8Real_setIdentity(&out);
  // A marker value: if it survives the call, a re-fit without matches has left the caller's motion
  // alone.
  out.m[2] = 77;
  qrv_istab4_Kinetra_recalcMvec(&a_, &out, 2);
  EXPECT_NE(a_.failureCode & KINETRA_FAIL_SOLVER, 0) << "no addImage yet";
  EXPECT_EQ(out.m[2], 77);
  qrv_istab4_Image m = view(moved_);
  ASSERT_EQ(qrv_istab4_Kinetra_addImage(&a_, &m), 0u);
  ASSERT_EQ(qrv_istab4_Kinetra_recalcMvec(&a_, &out, 2), 0u);
  // Compares mapped points, (100, 70), (300, 210) and (500, 350), instead of coefficients, since a
  // 3 x 3 motion is defined only up to scale. The truth needs no division, being a rotation and a
  // shift.
  for (double p : {100.0, 300.0, 500.0}) {
    double gx, gy;
    qrv_istab4_Mvec8Real_trans2DReal(&out, &gx, &gy, p, p * 0.7);
    const double tx = truth_[0] * p + truth_[1] * p * 0.7 + truth_[2];
    const double ty = truth_[3] * p + truth_[4] * p * 0.7 + truth_[5];
    EXPECT_LT(std::hypot(gx - tx, gy - ty), 1.0);
  }
}

TEST_F(TrackerData, LumaDifference) {
  qrv_istab4_Image b = view(base_);
  ASSERT_EQ(qrv_istab4_Kinetra_addImage(&a_, &b), 0u);  // current pyramid = base pyramid
  qrv_istab4_Mvec8Real id;
  qrv_istab4_Mvec8Real_setIdentity(&id);
  // Starts at a value that differs from the expected 0, so the result must really have been
  // written.
  int32_t d = -1;
  // The last two arguments belong together: a cell of 8 pixels and its shift, 1 << 3 = 8.
  ASSERT_EQ(qrv_istab4_Kinetra_calcYDiff(&a_, &d, &id, 1, 8, 3), 0u);
  EXPECT_EQ(d, 0);
  // A brightness offset is removed cell by cell.
  qrv_istab4_Image& cur = a_.curPyramid[1];
  for (int32_t y = 0; y < cur.height; ++y)
    for (int32_t x = 0; x < cur.width; ++x) {
      // Rows are stepped by the pitch, which may exceed the width. The write goes straight into
      // the tracker's current pyramid and leaves the base level as it was.
      uint8_t& p = cur.planes[0].data[y * cur.planes[0].pitch + x];
      p = static_cast<uint8_t>(std::min(p + 10, 255));
    }
  ASSERT_EQ(qrv_istab4_Kinetra_calcYDiff(&a_, &d, &id, 1, 8, 3), 0u);
  EXPECT_LE(d, 2) << "only saturated pixels differ from the offset";
  // A level lower than a cell, and a motion that leaves the level, compare nothing.
  const int32_t top = a_.levelNum - 1;
  // Finds the first power of two above the level's height: a height of 60 gives shift 6 and a cell
  // of 64.
  int32_t shift = 0;
  while ((1 << shift) <= a_.basePyramid[top].height) ++shift;
  ASSERT_EQ(qrv_istab4_Kinetra_calcYDiff(&a_, &d, &id, top, 1 << shift, shift), 0u);
  // This value means that no cell was compared. The call still returns 0, so a caller has to look
  // at the value to tell.
  EXPECT_EQ(d, 0x40000000);
  qrv_istab4_Mvec8Real away = id;
  away.m[2] = 1e5;
  ASSERT_EQ(qrv_istab4_Kinetra_calcYDiff(&a_, &d, &away, 0, 8, 3), 0u);
  EXPECT_EQ(d, 0x40000000);
}

}  // namespace

namespace {

// Calls prepPyramid on a single hand-made level without init, so the table can be checked against
// a known histogram.
TEST(TrackerToneTable, MeanToMidGreyAndADeviationToSixtyFour) {
  Arena arena;
  qrv_istab4_Kinetra tr;
  qrv_istab4_construct_Kinetra(&tr, arena.env());
  tr.useLut = 1;
  tr.prealignMode = 0;
  // Half 96, half 160: mean 128 and deviation 32.
  std::vector<uint8_t> px(64 * 64);
  // i / 64 is the row, so even rows hold 160 and odd rows 96.
  for (size_t i = 0; i < px.size(); ++i) px[i] = (i / 64) % 2 ? 96 : 160;
  qrv_istab4_Image level;
  qrv_istab4_construct_Image(&level, arena.env());
  qrv_istab4_Image_init(&level, 64, 64, px.data(), praxon::FORMAT_UINT8);
  ASSERT_EQ(qrv_istab4_Kinetra_prepPyramid(&tr, &level, 1), 0u);
  EXPECT_EQ(tr.lutMean, 128);
  EXPECT_EQ(tr.lutDeviation, 32);
  // The gain is 64 / 32 = 2 around the mean: 160 becomes 128 + 2 * 32 = 192, 96 becomes 64, and
  // 224 would reach 320 and is clamped to 255.
  EXPECT_EQ(tr.lut[128], 128);
  EXPECT_EQ(tr.lut[160], 192);
  EXPECT_EQ(tr.lut[224], 255);
  // The coarsest level goes through the table.
  EXPECT_EQ(px[0], 192);
  // The table is applied in place, so the result shows in the vector the level was built on; index
  // 64 starts the second row.
  EXPECT_EQ(px[64], 64);
  qrv_istab4_destruct_Kinetra(&tr);
}

TEST(TrackerToneTable, TrackingThroughTheTable) {
  Arena arena(32 << 20);
  const praxon::test::Scene scene = praxon::test::makeRectangleScene(kW, kH, 60, 5, 500, 1.0, true);
  const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double g[9];
  // No rotation, so the centre (320, 240) should land on (322, 239).
  praxon::test::rotationAndShift(g, kW, kH, 0.0, 2, -1);
  std::vector<uint8_t> base = praxon::test::renderFrame(scene, id, 2.0, 1);
  std::vector<uint8_t> moved = praxon::test::renderFrame(scene, g, 2.0, 2);
  qrv_istab4_Kinetra tr;
  qrv_istab4_construct_Kinetra(&tr, arena.env());
  tr.pixelBudget = kW * kH;
  tr.minLevelArea = 8640;
  tr.maxPoints = 96;
  tr.solverKind = 3;
  tr.solverMode = 3;
  tr.prealignRange = 0;
  tr.useLut = 1;
  ASSERT_EQ(qrv_istab4_Kinetra_init(&tr, kW, kH), 0u);
  qrv_istab4_Image b = view(base), m = view(moved);
  ASSERT_EQ(qrv_istab4_Kinetra_setBaseImage(&tr, &b), 0u);
  ASSERT_EQ(qrv_istab4_Kinetra_addImage(&tr, &m), 0u);
  EXPECT_EQ(tr.failureCode, 0);
  qrv_istab4_Mvec8Real out;
  qrv_istab4_Kinetra_outputMvecReal(&tr, &out);
  double x, y;
  qrv_istab4_Mvec8Real_trans2DReal(&out, &x, &y, 320, 240);
  EXPECT_NEAR(x, 322, 0.5);
  EXPECT_NEAR(y, 239, 0.5);
  qrv_istab4_destruct_Kinetra(&tr);
}

}  // namespace

namespace {

// The tracker's own defaults pre-align the coarsest level by a spiral search, so that a shift far
// beyond the aligners' radius is caught; with the band-pass coarsest level as well.
TEST(TrackerDefaults, PrealignmentCatchesALargeShift) {
  const praxon::test::Scene scene = praxon::test::makeRectangleScene(kW, kH, 120, 9, 500, 1.0, true);
  const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double g[9];
  praxon::test::rotationAndShift(g, kW, kH, 0.0, -44, 30);
  std::vector<uint8_t> base = praxon::test::renderFrame(scene, id, 2.0, 1);
  std::vector<uint8_t> moved = praxon::test::renderFrame(scene, g, 2.0, 2);
  for (int32_t gaussian : {0, 1}) {
    for (int32_t withPrev : {1, 0}) {
      // Arena and tracker are new for each of the four combinations, so no earlier frame or
      // prediction helps the search.
      Arena arena(32 << 20);
      qrv_istab4_Kinetra tr;
      qrv_istab4_construct_Kinetra(&tr, arena.env());
      tr.gaussianCoarse = gaussian;
      tr.prealignWithPrev = withPrev;
      tr.solverKind = 3;
      tr.solverMode = 3;
      ASSERT_EQ(qrv_istab4_Kinetra_init(&tr, kW, kH), 0u);
      EXPECT_EQ(tr.shrinkRatio, 2);
      qrv_istab4_Image b = view(base), m = view(moved);
      ASSERT_EQ(qrv_istab4_Kinetra_setBaseImage(&tr, &b), 0u);
      ASSERT_EQ(qrv_istab4_Kinetra_addImage(&tr, &m), 0u);
      EXPECT_NE(tr.prealignShift[0], 0.0) << "the search moved the prediction";
      qrv_istab4_Mvec8Real out;
      qrv_istab4_Kinetra_outputMvecReal(&tr, &out);
      double x, y;
      qrv_istab4_Mvec8Real_trans2DReal(&out, &x, &y, 320, 240);
      // The result is in frame pixels although the tracker reports a shrink ratio of 2.
      EXPECT_NEAR(x, 320 - 44, 1.0) << gaussian << withPrev;
      EXPECT_NEAR(y, 240 + 30, 1.0) << gaussian << withPrev;
      qrv_istab4_destruct_Kinetra(&tr);
    }
  }
}

}  // namespace

namespace {

// A load without pixels leaves the coarsest base level as init left it; the pre-alignment against the
// base must not read it, or the motion would depend on whatever those buffers held.
TEST(TrackerDefaults, ALoadWithoutPixelsDoesNotPrealignAgainstAnUnsetBase) {
  const praxon::test::Scene scene = praxon::test::makeRectangleScene(kW, kH, 120, 9, 500, 1.0, true);
  const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double g[9];
  praxon::test::rotationAndShift(g, kW, kH, 0.0, -6, 4);
  std::vector<uint8_t> base = praxon::test::renderFrame(scene, id, 2.0, 1);
  std::vector<uint8_t> moved = praxon::test::renderFrame(scene, g, 2.0, 2);
  Arena arena(96 << 20);
  auto make = [&](qrv_istab4_Kinetra* t) {
    qrv_istab4_construct_Kinetra(t, arena.env());
    // Selects pre-alignment against the base instead of the previous frame, the path that could
    // read the unset level.
    t->prealignWithPrev = 0;
    t->solverKind = 3;
    t->solverMode = 3;
    ASSERT_EQ(qrv_istab4_Kinetra_init(t, kW, kH), 0u);
  };
  qrv_istab4_Kinetra a, b[2];
  make(&a);
  qrv_istab4_Image bi = view(base), mi = view(moved);
  ASSERT_EQ(qrv_istab4_Kinetra_setBaseImage(&a, &bi), 0u);
  int32_t size = 0;
  // The last argument 0 leaves the coarsest level's pixels out of the blob.
  ASSERT_EQ(qrv_istab4_Kinetra_getFeatDataSize(&a, &size, 0), 0u);
  std::vector<uint8_t> blob(static_cast<size_t>(size));
  ASSERT_EQ(qrv_istab4_Kinetra_dumpFeatData(&a, blob.data(), 0), 0u);
  qrv_istab4_Mvec8Real out[2];
  for (int i = 0; i < 2; ++i) {
    make(&b[i]);
    // What the buffers of the coarsest base level happen to hold: a different stripe pattern each time.
    const qrv_istab4_Image& c = b[i].basePyramid[b[i].levelNum - 1];
    // Written after init, which provides the buffers, and before the load. The first run gets
    // stripes 3 pixels wide, the second 8 wide and offset by 7, so a search that read them would
    // see different images.
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x)
        c.planes[0].data[y * c.planes[0].pitch + x] =
            static_cast<uint8_t>(((x + 7 * i) / (3 + 5 * i)) % 2 ? 230 : 20);
    ASSERT_EQ(qrv_istab4_Kinetra_loadFeatData(&b[i], blob.data(), size), 0u);
    ASSERT_EQ(qrv_istab4_Kinetra_addImage(&b[i], &mi), 0u);
    qrv_istab4_Kinetra_outputMvecReal(&b[i], &out[i]);
  }
  // The two trackers differ only in those leftover pixels, so exact equality shows that they had
  // no influence on the motion.
  for (int k = 0; k < 9; ++k) EXPECT_EQ(out[0].m[k], out[1].m[k]) << k;
  EXPECT_EQ(b[0].prealignShift[0], b[1].prealignShift[0]);
  EXPECT_EQ(b[0].prealignShift[1], b[1].prealignShift[1]);
  EXPECT_EQ(b[0].failureCode, b[1].failureCode);
  for (qrv_istab4_Kinetra* t : {&a, &b[0], &b[1]}) qrv_istab4_destruct_Kinetra(t);
}

}  // namespace
