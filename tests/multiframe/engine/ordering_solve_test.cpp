// Frame ordering, the coverage test and motion solving, on engines whose intake results are set by
// hand: motions, scores and tracking marks.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "multiframe/engine/image_stab4.h"
#include "support/test_arena.h"

namespace {

using namespace praxon;

using praxon::test::TestArena;

qrv_istab4_Mvec8Real shift(double dx, double dy) {
  qrv_istab4_Mvec8Real m;
  qrv_istab4_Mvec8Real_setIdentity(&m);
  m.m[2] = dx;
  m.m[5] = dy;
  return m;
}

class Solving : public ::testing::Test {
 protected:
  void SetUp() override {
    qrv_istab4_construct_ImageStab4(&engine, arena.env());
    ASSERT_EQ(qrv_istab4_ImageStab4_init(&engine, 4000, 3000, 3, nullptr), 0u);
  }
  void TearDown() override {
    qrv_istab4_destruct_ImageStab4(&engine);
    EXPECT_TRUE(arena.clean());
  }
  // As intake leaves a burst whose frames all arrived.
  void added(int32_t count) {
    engine.addedCount = count;
    engine.allAdded = count == engine.frameCount;
  }
  std::vector<int32_t> order(std::vector<int32_t>* scores = nullptr) {
    std::vector<int32_t> o(engine.frameCount, -1), s(engine.frameCount, -1);
    EXPECT_EQ(qrv_istab4_ImageStab4_getRecommendedOrder(&engine, o.data(), s.data()), 0u);
    if (scores) *scores = s;
    return o;
  }
  TestArena arena{1 << 22};
  qrv_istab4_ImageStab4 engine;
};

TEST_F(Solving, CoverageOfShiftedAndFlippedFrames) {
  const qrv_istab4_Mvec8Real identity = shift(0, 0);
  EXPECT_EQ(qrv_istab4_ImageStab4_checkCoverage(&engine, &identity), 1);
  const qrv_istab4_Mvec8Real by100 = shift(100, 0);  // 97.5 % of the frame
  EXPECT_EQ(qrv_istab4_ImageStab4_checkCoverage(&engine, &by100), 1);
  const qrv_istab4_Mvec8Real by300 = shift(300, 0);  // 92.5 %
  EXPECT_EQ(qrv_istab4_ImageStab4_checkCoverage(&engine, &by300), 0);
  // A frame turned by 180 degrees maps its corners to the opposite ones: two negative extents.
  qrv_istab4_Mvec8Real flipped = shift(4000, 3000);
  flipped.m[0] = flipped.m[4] = -1;
  EXPECT_EQ(qrv_istab4_ImageStab4_checkCoverage(&engine, &flipped), 0);
}

TEST_F(Solving, CoverageAboveTwentyTwoMegapixels) {
  // 95 % of 6000 x 4000 pixels does not fit 32 bits.
  ASSERT_EQ(qrv_istab4_ImageStab4_init(&engine, 6000, 4000, 3, nullptr), 0u);
  const qrv_istab4_Mvec8Real identity = shift(0, 0);
  EXPECT_EQ(qrv_istab4_ImageStab4_checkCoverage(&engine, &identity), 1);
  const qrv_istab4_Mvec8Real by500 = shift(500, 0);
  EXPECT_EQ(qrv_istab4_ImageStab4_checkCoverage(&engine, &by500), 0);
}

TEST_F(Solving, OrderByScoreThenIndex) {
  added(3);
  const int32_t scores[3] = {5, 9, 9};
  std::copy(scores, scores + 3, engine.blurScores);
  std::vector<int32_t> s;
  EXPECT_EQ(order(&s), (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(s, (std::vector<int32_t>{9, 9, 5}));
  engine.trackStatus[1] = 1;
  EXPECT_EQ(order(&s), (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(s, (std::vector<int32_t>{9, 5, 0}));
  int32_t id = -1;
  EXPECT_EQ(qrv_istab4_ImageStab4_getRecommendedID(&engine, &id), 0u);
  EXPECT_EQ(id, 2);
}

TEST_F(Solving, UnsortedAndUnfilledSlots) {
  added(3);
  EXPECT_EQ(order(), (std::vector<int32_t>{0, 1, 2}));
  // A slot that was never filled ranks after every frame, whatever its stale score says.
  added(2);
  engine.blurScores[0] = 3;
  engine.blurScores[1] = 7;
  engine.blurScores[2] = 50;
  std::vector<int32_t> s;
  EXPECT_EQ(order(&s), (std::vector<int32_t>{1, 0, 2}));
  EXPECT_EQ(s, (std::vector<int32_t>{7, 3, 0}));
}

TEST_F(Solving, RebaseExcludeAndQuery) {
  added(3);
  engine.params.autoScaling = 0;
  engine.motions[1] = shift(10, -4);
  engine.motions[2] = shift(310, 0);
  ASSERT_EQ(qrv_istab4_ImageStab4_solve(&engine, 1), 0u);
  EXPECT_DOUBLE_EQ(engine.motions[0].m[2], -10);
  EXPECT_DOUBLE_EQ(engine.motions[0].m[5], 4);
  EXPECT_DOUBLE_EQ(engine.motions[1].m[2], 0);
  EXPECT_DOUBLE_EQ(engine.motions[2].m[2], 300);
  EXPECT_EQ(engine.excluded[0], 0);
  EXPECT_EQ(engine.excluded[2], 1);
  EXPECT_EQ(engine.cropRight, 4000);  // no auto scaling: the crop stays

  qrv_istab4_Mvec8Real* m = nullptr;
  EXPECT_EQ(qrv_istab4_ImageStab4_getMotion(&engine, &m, -1), 0u);
  EXPECT_EQ(m, nullptr);  // the last frame is excluded
  EXPECT_EQ(qrv_istab4_ImageStab4_getMotion(&engine, &m, 1), 0u);
  EXPECT_EQ(m, &engine.motions[1]);
  EXPECT_EQ(qrv_istab4_ImageStab4_getMotion(&engine, &m, 3), 0x80000000u);
  EXPECT_EQ(m, nullptr);
}

TEST_F(Solving, AutoScalingOfANarrowedCrop) {
  engine.frameCount = 1;
  added(1);
  engine.cropLeft = 100;
  engine.cropTop = 50;
  engine.cropRight = 3900;
  engine.cropBottom = 2950;
  ASSERT_EQ(qrv_istab4_ImageStab4_solve(&engine, 0), 0u);
  // r = min(0.95, 2900 / 3000), centred on (2000, 1500): x0 = 100, y0 = 75.
  EXPECT_EQ(engine.cropLeft, 100);
  EXPECT_EQ(engine.cropTop, 76);
  EXPECT_EQ(engine.cropRight, 3900);
  EXPECT_EQ(engine.cropBottom, 2924);
  const double expected[9] = {0.95, 0, 100, 0, 0.95, 76, 0, 0, 1};
  for (int i = 0; i < 9; ++i) {
    EXPECT_DOUBLE_EQ(engine.scaling.m[i], expected[i]) << i;
    EXPECT_DOUBLE_EQ(engine.motions[0].m[i], expected[i]) << i;  // folded into the identity motion
  }
}

TEST_F(Solving, ValidFramesNarrowTheCrop) {
  added(3);
  engine.motions[1] = shift(100, 0);
  engine.motions[2] = shift(0, 2000);  // excluded: it narrows nothing
  ASSERT_EQ(qrv_istab4_ImageStab4_solve(&engine, 0), 0u);
  // Box 3900 x 3000; r = 0.975, centre (1950, 1500), y0 = 37.5.
  EXPECT_EQ(engine.cropLeft, 0);
  EXPECT_EQ(engine.cropTop, 38);
  EXPECT_EQ(engine.cropRight, 3900);
  EXPECT_EQ(engine.cropBottom, 2962);
  EXPECT_EQ(engine.excluded[2], 1);
}

TEST_F(Solving, EarlyResultLeavesUnfilledSlotsOut) {
  // Two of three frames: their motions are measured again against the base, which needs the
  // quarter-size copies; a base beyond the added frames is refused.
  added(2);
  EXPECT_EQ(qrv_istab4_ImageStab4_solve(&engine, 2), 0x80000001u);
}

}  // namespace
