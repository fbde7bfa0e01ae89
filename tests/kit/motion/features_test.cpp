// Harris points and the block aligners.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kit/motion/block_aligner.h"
#include "kit/motion/feat_points.h"
#include "tests/kit/motion/arena.h"
#include "tests/kit/motion/image_fixture.h"

namespace {

using praxon::test::Arena;
using praxon::test::LumaImage;

// Dark squares with sharp corners on white, every 24 pixels.
int squares(int x, int y) { return (x % 24 >= 6 && x % 24 < 16 && y % 24 >= 6 && y % 24 < 16) ? 0 : 255; }

TEST(FeatPntList, EmptyCases) {
  Arena arena;
  qrv_istab4_FeatPntList list;
  ASSERT_EQ(qrv_istab4_construct_FeatPntList(&list, 32, arena.env()), 0u);
  // 23 pixels is too narrow for any point, yet the call succeeds with an empty list; the same
  // holds for a request for 0 points.
  LumaImage narrow(23, 40, squares), flat(64, 64, 77), ok(48, 48, squares);
  EXPECT_EQ(qrv_istab4_calcFeatPntList(&list, narrow.get(), 32, 7, 0, 16384, 4), 0u);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(qrv_istab4_calcFeatPntList(&list, ok.get(), 0, 7, 0, 16384, 4), 0u);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(qrv_istab4_calcFeatPntList(&list, flat.get(), 32, 7, 0, 16384, 4), 0u);
  EXPECT_EQ(list.count, 0) << "a constant image has no response";
  // An unsupported last argument is an error, unlike the empty cases above: 4 is accepted and 5 is
  // refused.
  EXPECT_EQ(qrv_istab4_calcFeatPntList(&list, ok.get(), 32, 7, 0, 16384, 5), praxon::STATUS_BAD_ARGUMENT);
  qrv_istab4_destruct_FeatPntList(&list);
}

TEST(FeatPntList, StrongCornersScoreAndStraightEdgesDoNot) {
  Arena arena;
  qrv_istab4_FeatPntList list;
  qrv_istab4_construct_FeatPntList(&list, 64, arena.env());
  // Full-contrast corners: their moments overflow 32-bit products.
  LumaImage corners(96, 96, squares);
  ASSERT_EQ(qrv_istab4_calcFeatPntList(&list, corners.get(), 16, 7, 0, 16384, 4), 0u);
  ASSERT_GT(list.count, 8);
  for (int i = 0; i < list.count; ++i) {
    EXPECT_GT(list.points[i].score, 50) << i;
    if (i > 0) {
      EXPECT_LE(list.points[i].score, list.points[i - 1].score) << "sorted";
    }
    // Folds the position into one 24-pixel tile. The dark square covers 6 to 15 there, so its
    // corners lie at 6 and 15: x = 39 folds to 15.
    const int cx = list.points[i].x % 24, cy = list.points[i].y % 24;
    EXPECT_TRUE((std::abs(cx - 6) <= 2 || std::abs(cx - 15) <= 2) &&
                (std::abs(cy - 6) <= 2 || std::abs(cy - 15) <= 2))
        << "at a corner: " << list.points[i].x << ", " << list.points[i].y;
  }
  // A straight full-contrast edge is no corner.
  LumaImage edge(96, 96, [](int x, int) { return x < 48 ? 0 : 255; });
  // The list still holds the corners found before, so a count of 0 also shows that a new
  // calculation drops the old points.
  ASSERT_EQ(qrv_istab4_calcFeatPntList(&list, edge.get(), 16, 7, 0, 16384, 4), 0u);
  EXPECT_EQ(list.count, 0);
  qrv_istab4_destruct_FeatPntList(&list);
}

TEST(FeatPntList, SortKeepsOrderAndToleratesForeignScores) {
  Arena arena;
  qrv_istab4_FeatPntList list;
  qrv_istab4_construct_FeatPntList(&list, 8, arena.env());
  // The x of each point records its insertion index, which makes the order after sorting readable.
  // 300 lies above 255 and -1 below 0.
  const int32_t scores[] = {5, 300, 9, 5, -1, 9};
  for (int i = 0; i < 6; ++i) {
    qrv_istab4_FeatPnt p{};
    p.x = i;
    p.score = scores[i];
    // On success the status is the new number of points, not 0, so a caller cannot test it against
    // 0.
    ASSERT_EQ(qrv_istab4_FeatPntList_add(&list, &p), static_cast<praxon::KitStatus>(i + 1));
  }
  ASSERT_EQ(qrv_istab4_FeatPntList_strip(&list, 5), 0u);
  // Descending by score: 300 (index 1), the two 9s (2, 5), the two 5s (0, 3). Equal scores keep
  // their insertion order, and cutting to five drops the -1 at index 4.
  const int32_t order[] = {1, 2, 5, 0, 3};
  ASSERT_EQ(list.count, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.points[i].x, order[i]);
  LumaImage dummy(8, 8);
  EXPECT_EQ(qrv_istab4_FeatPntList_div(&list, -1, dummy.get(), 2, 16384), praxon::STATUS_BAD_ARGUMENT);
  qrv_istab4_FeatPnt p{};
  // Five points are left after the strip, so three more fill the capacity of 8 and the next one is
  // refused.
  for (int i = 0; i < 3; ++i) qrv_istab4_FeatPntList_add(&list, &p);
  EXPECT_EQ(qrv_istab4_FeatPntList_add(&list, &p), praxon::STATUS_BAD_STATE) << "full";
  qrv_istab4_destruct_FeatPntList(&list);
}

TEST(FeatPntList, SubdivisionKeepsOnlyStrongPoints) {
  Arena arena;
  qrv_istab4_FeatPntList list;
  qrv_istab4_construct_FeatPntList(&list, 40, arena.env());
  LumaImage img(120, 96, [](int x, int y) { return static_cast<int>(praxon::test::texture(x, y)); });
  ASSERT_EQ(qrv_istab4_calcFeatPntList(&list, img.get(), 40, 7, 1, 16384, 4), 0u);
  for (int i = 0; i < list.count; ++i) EXPECT_GE(list.points[i].score, 6);
  qrv_istab4_destruct_FeatPntList(&list);
}

TEST(FeatPntList, ParallelResponseIsTheSerialOne) {
  Arena arena;
  qrv_istab4_ParallelExecutor pool;
  qrv_istab4_construct_ParallelExecutor(&pool, arena.env());
  // The worker count and affinity are set after the constructor and before init, which starts the
  // pool with them.
  pool.numWorkers = 3;
  pool.affinity = 0;
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool, 4, 64), 0u);
  qrv_istab4_FeatPntList a, b;
  qrv_istab4_construct_FeatPntList(&a, 96, arena.env());
  qrv_istab4_construct_FeatPntList(&b, 96, arena.env());
  // The XOR inverts the texture outside the dark squares and keeps it inside: 100 becomes 155
  // outside. That adds sharp corners to the smooth texture.
  LumaImage img(320, 240,
                [](int x, int y) { return static_cast<int>(praxon::test::texture(x, y)) ^ squares(x, y); });
  ASSERT_EQ(qrv_istab4_calcFeatPntList(&a, img.get(), 96, 7, 0, 16384, 4), 0u);
  ASSERT_EQ(qrv_istab4_KinetraFeatPntList_calc(&b, img.get(), 96, 7, 0, 16384, 4, &pool), 0u);
  // Equal counts must be settled first, because the memcmp below uses a.count as the length of
  // both arrays.
  ASSERT_EQ(a.count, b.count);
  EXPECT_GT(a.count, 50);
  // A byte comparison covers positions, scores and order at once, so splitting the work may not
  // change even the order of equal scores.
  EXPECT_EQ(std::memcmp(a.points, b.points, sizeof(qrv_istab4_FeatPnt) * a.count), 0);
  qrv_istab4_destruct_FeatPntList(&a);
  qrv_istab4_destruct_FeatPntList(&b);
  qrv_istab4_destruct_ParallelExecutor(&pool);
}

TEST(KinetraBlock, TableAndHybridChoice) {
  qrv_istab4_KinetraBlockFuncTbl t;
  for (int kind : {5, -1}) {
    // The fill makes every pointer non-null beforehand, so the nulls checked below must have been
    // written by the failing call.
    std::memset(&t, 0x5A, sizeof(t));
    EXPECT_EQ(qrv_istab4_KinetraBlock_getFuncTbl(&t, kind), praxon::STATUS_BAD_ARGUMENT);
    EXPECT_EQ(t.init, nullptr);
    EXPECT_EQ(t.unpack, nullptr);
  }
  LumaImage img(64, 64, [](int x, int y) { return static_cast<int>(praxon::test::texture(x, y)); });
  qrv_istab4_KinetraBlockHybrid h;
  // Scores on both sides of each limit: init takes sub kind 1 at 30 and 0 at 31, init2 takes 3 at
  // 50 and 0 at 51.
  const struct {
    bool second;
    int32_t score, subKind;
  } cases[] = {{false, 30, 1}, {false, 31, 0}, {true, 50, 3}, {true, 51, 0}};
  for (const auto& c : cases) {
    const auto st = c.second ? qrv_istab4_KinetraBlockHybrid_init2(&h, img.get(), 32, 32, c.score)
                             : qrv_istab4_KinetraBlockHybrid_init(&h, img.get(), 32, 32, c.score);
    EXPECT_EQ(st, 0u);
    EXPECT_EQ(h.subKind, c.subKind) << c.score;
  }
}

TEST(KinetraBlockBM7x7, BordersAndSearch) {
  LumaImage img(64, 48, [](int x, int y) { return static_cast<int>(praxon::test::texture(x, y)); });
  qrv_istab4_KinetraBlockBM7x7 t;
  // A 7 x 7 patch needs three pixels on every side of its centre. x = 2 would start at column -1,
  // and y = 45 would end at row 48 of a 48-row image; x = 3 just fits.
  EXPECT_EQ(qrv_istab4_KinetraBlockBM7x7_init(&t, img.get(), 2, 20, 0), praxon::STATUS_FAILED);
  EXPECT_EQ(qrv_istab4_KinetraBlockBM7x7_init(&t, img.get(), 20, 45, 0), praxon::STATUS_FAILED);
  EXPECT_EQ(qrv_istab4_KinetraBlockBM7x7_init(&t, img.get(), 3, 20, 0), 0u);
  LumaImage flat(32, 32, 90);
  EXPECT_EQ(qrv_istab4_KinetraBlockBM7x7_init(&t, flat.get(), 16, 16, 0), 0u)
      << "a uniform patch is a template";

  // The template found again two pixels right and one up, from a prediction with a fraction.
  ASSERT_EQ(qrv_istab4_KinetraBlockBM7x7_init(&t, img.get(), 30, 24, 0), 0u);
  LumaImage moved(64, 48, [](int x, int y) { return static_cast<int>(praxon::test::texture(x - 2, y + 1)); });
  // The prediction carries fractions of 5000 and 100, but this aligner answers in whole pixels, so
  // the expected values are exact multiples of 32768.
  int32_t x = 30 * 32768 + 5000, y = 24 * 32768 + 100, rel = -1;
  const int32_t r3 = 3;
  qrv_istab4_KinetraBlockBM7x7_alignmentWithRel(&t, moved.get(), &x, &y, &r3, &rel);
  EXPECT_EQ(x, 32 * 32768);
  EXPECT_EQ(y, 23 * 32768);
  EXPECT_GT(rel, 0);
  // Radius 0: the start without its fraction, and a reliability against the worst cost.
  const int32_t r0 = 0;
  x = 30 * 32768 + 5000;
  y = 24 * 32768 + 100;
  // With a single candidate there is no second cost to compare with. The patch matches itself
  // perfectly, which gives the top reliability of 255.
  qrv_istab4_KinetraBlockBM7x7_alignmentWithRel(&t, img.get(), &x, &y, &r0, &rel);
  EXPECT_EQ(x, 30 * 32768);
  EXPECT_EQ(rel, 255);
  // A search square that does not fit leaves the prediction.
  x = 5 * 32768 + 7;
  y = 24 * 32768;
  // Radius 3 plus the half patch of 3 reaches column -1 from x = 5. The position comes back
  // unchanged, its fraction of 7 included.
  qrv_istab4_KinetraBlockBM7x7_alignment(&t, img.get(), &x, &y, &r3, nullptr);
  EXPECT_EQ(x, 5 * 32768 + 7);
}

TEST(KinetraBlockBM7x7, TieGoesToTheEarlierCandidate) {
  // A pattern that repeats every two columns: the centre and two pixels right match equally.
  LumaImage img(40, 40, [](int x, int y) { return ((x % 2) * 100 + y * 3) & 255; });
  qrv_istab4_KinetraBlockBM7x7 t;
  ASSERT_EQ(qrv_istab4_KinetraBlockBM7x7_init(&t, img.get(), 20, 20, 0), 0u);
  int32_t x = 20 * 32768, y = 20 * 32768, rel = -1;
  const int32_t r = 2;
  qrv_istab4_KinetraBlockBM7x7_alignmentWithRel(&t, img.get(), &x, &y, &r, &rel);
  EXPECT_EQ(x, 20 * 32768);
  // Another candidate costs as much as the winner, so the match is ambiguous and its reliability
  // is 0.
  EXPECT_EQ(rel, 0);
}

TEST(KinetraBlockICIA7x7, SubPixelSearchAndPacking) {
  LumaImage img(64, 64, [](int x, int y) { return static_cast<int>(praxon::test::texture(x, y) + 0.5); });
  qrv_istab4_KinetraBlockICIA7x7 t;
  LumaImage flat(32, 32, 90);
  // A uniform patch has no gradients and the gradient-based search has nothing to steer by, so
  // init refuses what the block matcher accepts.
  EXPECT_EQ(qrv_istab4_KinetraBlockICIA7x7_init(&t, flat.get(), 16, 16, 0), praxon::STATUS_FAILED);
  ASSERT_EQ(qrv_istab4_KinetraBlockICIA7x7_init(&t, img.get(), 30, 30, 0), 0u);
  const int32_t r = 3;
  int32_t x = 30 * 32768, y = 30 * 32768;
  qrv_istab4_KinetraBlockICIA7x7_alignment(&t, img.get(), &x, &y, &r, nullptr);
  EXPECT_EQ(x, 30 * 32768) << "its own centre";
  EXPECT_EQ(y, 30 * 32768);
  // A shift of (0.75, -0.5) pixel, from a prediction one pixel off.
  LumaImage moved(
      64, 64, [](int x, int y) { return static_cast<int>(praxon::test::texture(x - 0.75, y + 0.5) + 0.5); });
  x = 31 * 32768;
  y = 30 * 32768;
  qrv_istab4_KinetraBlockICIA7x7_alignment(&t, moved.get(), &x, &y, &r, nullptr);
  // The content seen at (30, 30) in the first image lies at (30.75, 29.5) in the moved one.
  EXPECT_NEAR(x / 32768.0, 30.75, 0.1);
  EXPECT_NEAR(y / 32768.0, 29.5, 0.1);
  // A start outside the image fails with the marker.
  x = 1 * 32768;
  qrv_istab4_KinetraBlockICIA7x7_alignment(&t, moved.get(), &x, &y, &r, nullptr);
  // Both coordinates take the marker, although y alone was a valid start. A caller must test for
  // it before using the position.
  EXPECT_EQ(x, FPLIST_NOT_ALIGNED);
  EXPECT_EQ(y, FPLIST_NOT_ALIGNED);

  // The extremes and both signs of a difference of two 8-bit pixels must survive packing, in all
  // 98 values, two for each of the 49 pixels.
  const int32_t values[] = {-255, -1, 0, 1, 255};
  for (int g = 0; g < 98; ++g) t.gradients[g] = values[g % 5];
  uint8_t packed[136];
  ASSERT_EQ(qrv_istab4_KinetraBlockICIA7x7_pack(&t, packed, 40000, 7, 12), 0u);
  qrv_istab4_KinetraBlockICIA7x7 back;
  int32_t px, py, ps;
  ASSERT_EQ(qrv_istab4_KinetraBlockICIA7x7_unpack(&back, &px, &py, &ps, packed), 0u);
  for (int g = 0; g < 98; ++g) EXPECT_EQ(back.gradients[g], values[g % 5]);
  // Positions are packed in 16 bits and read back as signed, so 40000 returns as -25536.
  EXPECT_EQ(px, 40000 - 65536);
  EXPECT_EQ(py, 7);
  EXPECT_EQ(ps, 12);
  // The gradients were overwritten after init, so a sum rebuilt from them would differ; the stored
  // one has to come through.
  EXPECT_EQ(back.halfSxx, t.halfSxx);
}

TEST(KinetraBlockHybrid, BlockMatchingSubTemplateFillsHalfTheRecord) {
  LumaImage img(64, 64, [](int x, int y) { return static_cast<int>(praxon::test::texture(x, y)); });
  qrv_istab4_KinetraBlockHybrid h;
  // A score of 10 is below init2's limit of 50, which selects the block matching sub template,
  // kind 3.
  ASSERT_EQ(qrv_istab4_KinetraBlockHybrid_init2(&h, img.get(), 30, 30, 10), 0u);
  EXPECT_EQ(qrv_istab4_KinetraBlockHybrid_getPackedSize(&h), 140);
  uint8_t packed[140];
  std::memset(packed, 0xAB, sizeof(packed));
  ASSERT_EQ(qrv_istab4_KinetraBlockHybrid_pack(&h, packed, 30, 30, 10), 0u);
  // The record keeps the size of the larger sub template, and the tail stays as the caller left
  // it. Whole records therefore must not be compared byte for byte unless the buffer was filled
  // first.
  for (int i = 72; i < 140; ++i) EXPECT_EQ(packed[i], 0xAB) << i;
  qrv_istab4_KinetraBlockHybrid back;
  int32_t x, y, s;
  ASSERT_EQ(qrv_istab4_KinetraBlockHybrid_unpack(&back, &x, &y, &s, packed), 0u);
  EXPECT_EQ(back.subKind, 3);
  EXPECT_EQ(std::memcmp(back.sub.block.patch, h.sub.block.patch, 49), 0);
  // The record starts with the sub kind as a little-endian word. 4 is not a valid one, and unpack
  // must refuse it.
  praxon::putLe32(packed, 4);
  EXPECT_EQ(qrv_istab4_KinetraBlockHybrid_unpack(&back, &x, &y, &s, packed), praxon::STATUS_BAD_ARGUMENT);
}

}  // namespace
