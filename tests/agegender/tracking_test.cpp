#include "agegender/engine/tracking.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace praxon::agegender;

TQAE_TRACKEDFACE entry(TQAE_RECT r) {
  TQAE_TRACKEDFACE e{};
  e.valid = 1;
  e.rect = r;
  return e;
}

TEST(FaceTracking, MatchingTriesTheNearestEntryOnly) {
  TQAE_TRACKEDFACE table[4] = {};
  EXPECT_EQ(vkagFaceRectMatching_DistanceFrame(table, 4, 0, 0, 9, 9), -1);  // no valid entry
  EXPECT_EQ(vkagFaceRectMatching_DistanceFrame(table, 0, 0, 0, 9, 9), -1);
  table[1] = entry({100, 100, 199, 199});
  EXPECT_EQ(vkagFaceRectMatching_DistanceFrame(table, 4, 100, 100, 199, 199), 1);
  EXPECT_EQ(vkagFaceRectMatching_DistanceFrame(table, 4, 500, 500, 599, 599), -1);
  // Exactly half of the query overlaps: not more than half.
  EXPECT_EQ(vkagFaceRectMatching_DistanceFrame(table, 4, 150, 100, 249, 199), -1);
  EXPECT_EQ(vkagFaceRectMatching_DistanceFrame(table, 4, 149, 100, 248, 199), 1);
  // Touching along an edge only.
  EXPECT_EQ(vkagFaceRectMatching_DistanceFrame(table, 4, 199, 100, 298, 199), -1);
  // The nearest entry overlaps too little; a farther one would do, but is not tried.
  table[2] = entry({60, 100, 159, 199});
  table[1] = entry({118, 140, 141, 163});
  EXPECT_EQ(vkagFaceRectMatching_DistanceFrame(table, 4, 80, 100, 179, 199), -1);
  // Lowest index on a tie of distances.
  table[3] = entry({60, 100, 159, 199});
  table[1] = {};
  EXPECT_EQ(vkagFaceRectMatching_DistanceFrame(table, 4, 60, 100, 159, 199), 2);
  // Rectangles at the ends of the integer range neither overflow nor match by wrapping.
  table[0] = entry({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
  EXPECT_EQ(vkagFaceRectMatching_DistanceFrame(table, 1, INT_MIN, INT_MIN, INT_MAX, INT_MAX), 0);
  EXPECT_EQ(vkagFaceRectMatching_DistanceFrame(table, 1, INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX), -1);
}

TEST(FaceTracking, VotingBlendingAndPublishing) {
  TQAE_TRACKEDFACE e{};
  const int32_t ages[5] = {20, 30, 25, 40, 22}, genders[5] = {1, 1, 0, 1, 0};
  for (int i = 0; i < 5; ++i) e.ageSamples[i] = ages[i], e.genderSamples[i] = genders[i];
  voteSamples(&e);
  EXPECT_EQ(e.age, 25.0f);
  EXPECT_EQ(e.gender, 1.0f);
  EXPECT_EQ(e.decided, 1);
  const int32_t fewer[5] = {1, 0, 0, 1, 0};
  for (int i = 0; i < 5; ++i) e.genderSamples[i] = fewer[i], e.ageSamples[i] = 33;
  voteSamples(&e);
  EXPECT_EQ(e.gender, 0.0f);
  EXPECT_EQ(e.age, 33.0f);  // all equal: the same sample is the smallest and the largest

  const float f = 0.9659363f;
  EXPECT_EQ(blendEstimate(f, 1.0f, 0), 0.9659363f);
  EXPECT_EQ(blendEstimate(f, 30.0f, 40), 30.340637f);

  EXPECT_EQ(publishedGender(-1.0f), -1);
  EXPECT_EQ(publishedGender(0.5f), 1);
  EXPECT_EQ(publishedGender(0.49f), 0);
  EXPECT_EQ(publishedAge(29.5f), 30);
  EXPECT_EQ(publishedAge(0.0f), 0);
}

}  // namespace
