// Tracked point lists, the pyramid utilities and the luma preparation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kit/motion/fp_list.h"
#include "kit/motion/kinetra.h"
#include "kit/motion/kinetra_util.h"
#include "kit/motion/luma_prep.h"
#include "kit/motion/spiral.h"
#include "tests/kit/motion/arena.h"
#include "tests/kit/motion/image_fixture.h"

namespace {

using praxon::test::Arena;
using praxon::test::LumaImage;

// Truncated to whole grey levels. The texture stays between 38 and 218, so the value fits a byte
// without wrapping, for shifted coordinates too.
int textured(int x, int y) { return static_cast<int>(praxon::test::texture(x, y)); }

void addPoint(qrv_istab4_FeatPntList* list, int32_t x, int32_t y, int32_t score) {
  qrv_istab4_FeatPnt p{};
  p.x = x;
  p.y = y;
  p.score = score;
  qrv_istab4_FeatPntList_add(list, &p);
}

// Both lists take their memory from the arena. They are destructed in TearDown, before the arena's
// own destructor checks that nothing is left.
class PointList : public ::testing::Test {
 protected:
  void SetUp() override {
    qrv_istab4_construct_FeatPntList(&points_, 128, arena_.env());
    qrv_istab4_construct_KinetraFPList(&list_, arena_.env());
  }
  void TearDown() override {
    qrv_istab4_destruct_KinetraFPList(&list_);
    qrv_istab4_destruct_FeatPntList(&points_);
  }
  Arena arena_;
  qrv_istab4_FeatPntList points_{};
  qrv_istab4_KinetraFPList list_{};
};

TEST_F(PointList, SetKeepsPointsInsideInOrder) {
  LumaImage img(80, 60, textured);
  const int32_t xs[] = {3, 4, 20, 76, 30, 40, 50, 60, 70, 10};
  // The point at x = 10 alone gets y = 3, so it is dropped for its row while the others are judged
  // by their column.
  for (int32_t x : xs) addPoint(&points_, x, x == 10 ? 3 : 30, 100);
  ASSERT_EQ(qrv_istab4_KinetraFPList_set(&list_, &points_, img.get(), 1), 0u);
  // x = 3, x = width - 4 and y = 3 are dropped.
  const int32_t kept[] = {4, 20, 30, 40, 50, 60, 70};
  ASSERT_EQ(list_.count, 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(list_.x[i], kept[i]);
    // Setting the list builds the templates but no matches; the marker stays until an update runs.
    EXPECT_EQ(list_.mx[i], FPLIST_NOT_ALIGNED);
  }
  EXPECT_EQ(qrv_istab4_KinetraFPList_set(&list_, &points_, img.get(), 7), praxon::STATUS_BAD_ARGUMENT);
  // A refused kind also empties the list, so the seven points from the call above are gone.
  EXPECT_EQ(list_.count, 0);
}

TEST_F(PointList, PredictionsNearTheEdgeAreOutside) {
  LumaImage img(80, 60, textured);
  addPoint(&points_, 10, 30, 10);
  addPoint(&points_, 40, 30, 10);
  ASSERT_EQ(qrv_istab4_KinetraFPList_set(&list_, &points_, img.get(), 1), 0u);
  // A shift that brings the first point to X = 98303 (just under three pixels) and then to 98304.
  qrv_istab4_Mvec8Real mv;
  qrv_istab4_Mvec8Real_setIdentity(&mv);
  const int32_t radius[2] = {0, 0};
  // Moves the point from x = 10 to one Q15 step short of three pixels, the least distance at which
  // a 7 x 7 patch fits. The next shift lands exactly on three.
  mv.m[2] = (98303 - 10 * 32768) / 32768.0;
  list_.inlier[1] = 1;
  ASSERT_EQ(qrv_istab4_KinetraFPList_updatePos(&list_, img.get(), &mv, radius, nullptr), 0u);
  EXPECT_EQ(list_.mx[0], FPLIST_OUTSIDE);
  EXPECT_GE(list_.mx[1], 0);
  EXPECT_EQ(list_.inlier[1], 0) << "every flag is cleared";
  mv.m[2] = (98304 - 10 * 32768) / 32768.0;
  qrv_istab4_KinetraFPList_updatePos(&list_, img.get(), &mv, radius, nullptr);
  EXPECT_EQ(list_.mx[0], 98304);
}

TEST_F(PointList, ParallelUpdateIsTheSerialOne) {
  LumaImage img(200, 160, textured), moved(200, 160, [](int x, int y) { return textured(x - 1, y + 2); });
  // 13 columns and 5 rows. The scores alternate between 90 and 20, on either side of the hybrid's
  // limits of 30 and 50, so both sorts of sub template run.
  for (int i = 0; i < 65; ++i) addPoint(&points_, 10 + (i % 13) * 14, 10 + (i / 13) * 28, i % 2 ? 20 : 90);
  ASSERT_EQ(qrv_istab4_KinetraFPList_set(&list_, &points_, img.get(), 4), 0u);
  ASSERT_EQ(list_.count, 65);
  qrv_istab4_ParallelExecutor pool;
  qrv_istab4_construct_ParallelExecutor(&pool, arena_.env());
  pool.numWorkers = 2;
  pool.affinity = 0;
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool, 2, 64), 0u);
  qrv_istab4_Mvec8Real mv;
  qrv_istab4_Mvec8Real_setIdentity(&mv);
  const int32_t radius[2] = {3, 3};
  ASSERT_EQ(qrv_istab4_KinetraFPList_updatePos(&list_, moved.get(), &mv, radius, nullptr), 0u);
  // Copied out, because the second update writes its results into the same arrays.
  const std::vector<int32_t> serial(list_.mx, list_.mx + 65), serialScore(list_.score, list_.score + 65);
  ASSERT_EQ(qrv_istab4_KinetraFPList_updatePos(&list_, moved.get(), &mv, radius, &pool), 0u);
  EXPECT_EQ(std::vector<int32_t>(list_.mx, list_.mx + 65), serial);
  EXPECT_EQ(std::vector<int32_t>(list_.score, list_.score + 65), serialScore);
  int found = 0;
  // The image moved right by one pixel, so a point counts as found within a quarter pixel of x +
  // 1. The test mx >= 0 leaves out the markers, which are negative.
  for (int i = 0; i < 65; ++i)
    found += list_.mx[i] >= 0 && std::abs(list_.mx[i] - (list_.x[i] + 1) * 32768) < 8192;
  EXPECT_GT(found, 55);
  qrv_istab4_destruct_ParallelExecutor(&pool);
}

TEST_F(PointList, WindowedUpdateThroughATable) {
  LumaImage img(120, 90, textured), moved(120, 90, [](int x, int y) { return textured(x - 2, y); });
  addPoint(&points_, 40, 40, 90);
  addPoint(&points_, 114, 40, 90);  // its window reaches past the right edge
  ASSERT_EQ(qrv_istab4_KinetraFPList_set(&list_, &points_, img.get(), 1), 0u);
  // The window reaches eight pixels to each side of the centre: 113 + 8 = 121, past the last
  // column, 119.
  list_.x[1] = 113;  // a prediction inside, a 17 x 17 window that is not
  int32_t identity[256];
  // A table that maps each grey level to itself leaves the pixels as they are, so the expected
  // match is the plain shift of two pixels.
  for (int i = 0; i < 256; ++i) identity[i] = i;
  qrv_istab4_Mvec8Real mv;
  qrv_istab4_Mvec8Real_setIdentity(&mv);
  const int32_t radius[2] = {3, 5};
  list_.kind = 4;
  ASSERT_EQ(qrv_istab4_KinetraFPList_updatePos2(&list_, moved.get(), &mv, radius, identity), 0u);
  EXPECT_EQ(list_.mx[0], 42 * 32768);
  EXPECT_EQ(list_.mx[1], FPLIST_OUTSIDE);
}

TEST_F(PointList, DumpAndLoad) {
  LumaImage img(80, 60, textured);
  // Scores of 20 to 100 put both sorts of sub template into the dump.
  for (int i = 0; i < 5; ++i) addPoint(&points_, 10 + 12 * i, 20 + 5 * i, 20 + 20 * i);
  ASSERT_EQ(qrv_istab4_KinetraFPList_set(&list_, &points_, img.get(), 4), 0u);
  int32_t size = 0;
  qrv_istab4_KinetraFPList_getDumpSize(&list_, &size);
  // Five records of 140 bytes, the packed size of a hybrid block.
  ASSERT_EQ(size, 700);
  std::vector<uint8_t> bytes(700);
  ASSERT_EQ(qrv_istab4_KinetraFPList_dumpPacked(&list_, bytes.data()), 0u);
  qrv_istab4_KinetraFPList back;
  qrv_istab4_construct_KinetraFPList(&back, arena_.env());
  // Without data the load succeeds and yields an empty list, whatever the count says.
  EXPECT_EQ(qrv_istab4_KinetraFPList_loadPacked(&back, 5, nullptr, 4), 0u);
  EXPECT_EQ(back.count, 0);
  ASSERT_EQ(qrv_istab4_KinetraFPList_loadPacked(&back, 5, bytes.data(), 4), 0u);
  ASSERT_EQ(back.count, 5);
  EXPECT_EQ(back.kind, 4);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(back.x[i], list_.x[i]);
    EXPECT_EQ(back.score[i], list_.score[i]);
    // Matches are not part of the record; a loaded list needs an update before its positions mean
    // anything.
    EXPECT_EQ(back.mx[i], FPLIST_NOT_ALIGNED);
  }
  EXPECT_EQ(qrv_istab4_KinetraFPList_loadPacked(&back, 5, bytes.data(), 9), praxon::STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_KinetraFPList_loadPacked(&back, -2, bytes.data(), 4), praxon::STATUS_BAD_ARGUMENT);
  qrv_istab4_KinetraFPList_clear(&back);
  qrv_istab4_Mvec8Real id;
  qrv_istab4_Mvec8Real_setIdentity(&id);
  EXPECT_EQ(qrv_istab4_KinetraFPList_updateSt(&back, &id), 0u);
  EXPECT_EQ(back.updateCount, 1) << "counted even when empty";
  qrv_istab4_destruct_KinetraFPList(&back);
}

TEST(KinetraUtil, Geometry) {
  int32_t r = 0, n = -1;
  qrv_istab4_KinetraUtil_calcShrinkRatio(&r, 76800, 1920, 1080);
  // The frame has 27 times the 76800 pixels allowed, and the root of 27, 5.2, is cut to 5. With a
  // limit of a quarter of the frame the ratio is 2, and one pixel more allowed brings it down to
  // 1.
  EXPECT_EQ(r, 5);
  qrv_istab4_KinetraUtil_calcShrinkRatio(&r, 960 * 540, 1920, 1080);
  EXPECT_GE(r, 2);
  qrv_istab4_KinetraUtil_calcShrinkRatio(&r, 960 * 540 + 1, 1920, 1080);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(qrv_istab4_KinetraUtil_calcShrinkRatio(&r, 0, 1920, 1080), praxon::STATUS_BAD_ARGUMENT);
  qrv_istab4_KinetraUtil_calcResoNum(&n, 600, 320, 240);
  // The result matches a count of the levels that still hold the minimum, at a quarter of the
  // pixels per step: 76800, 19200, 4800 and 1200 reach 600, while 300 does not. For 8640 just the
  // first two do, and 40 x 30 has none.
  EXPECT_EQ(n, 4);
  qrv_istab4_KinetraUtil_calcResoNum(&n, 8640, 320, 240);
  EXPECT_EQ(n, 2);
  qrv_istab4_KinetraUtil_calcResoNum(&n, 8640, 40, 30);
  EXPECT_EQ(n, 0);
}

TEST(KinetraUtil, MotionConversions) {
  qrv_istab4_Mvec8Real id, out, m = {{1.01, 0.02, 3, -0.01, 0.99, -2, 1e-5, 2e-5, 1}, {}};
  qrv_istab4_Mvec8Real_setIdentity(&id);
  const qrv_istab4_Rect rect{40, 30, 0, 0};
  // The last argument gives the direction: 0 carries a motion from the region to the frame, 1
  // carries it back.
  qrv_istab4_KinetraUtil_similarTransform(&out, &id, &rect, 3.0, 0);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(out.m[k], k % 4 == 0 ? 1 / std::sqrt(3.0) : 0, 1e-12);
  qrv_istab4_KinetraUtil_similarTransform(&out, &m, &rect, 3.0, 0);
  // The output is also the input here, so the call must finish reading before it writes. The round
  // trip returns the motion up to scale, hence the division by m[8] below.
  qrv_istab4_KinetraUtil_similarTransform(&out, &out, &rect, 3.0, 1);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(out.m[k] / out.m[8], m.m[k], 1e-12);
  // A region point p maps to S p in the frame: the frame motion carries S p to S m(p).
  qrv_istab4_KinetraUtil_similarTransform(&out, &m, &rect, 3.0, 0);
  double rx, ry, fx, fy;
  qrv_istab4_Mvec8Real_trans2DReal(&m, &rx, &ry, 100, 50);
  qrv_istab4_Mvec8Real_trans2DReal(&out, &fx, &fy, 40 + 300, 30 + 150);
  EXPECT_NEAR(fx, 40 + 3 * rx, 1e-9);
  EXPECT_NEAR(fy, 30 + 3 * ry, 1e-9);

  qrv_istab4_KinetraUtil_scaleMvec(&out, &m, 80, 60, 2, 320, 240, 0, 61.0, 3);
  // From 80 x 60 to 320 x 240 lengths grow by 4: translations are multiplied, perspective terms
  // divided, and the linear part stays. 4 is a power of two, so the comparison can be exact.
  EXPECT_EQ(out.m[2], m.m[2] * 4);
  EXPECT_EQ(out.m[5], m.m[5] * 4);
  EXPECT_EQ(out.m[6], m.m[6] / 4);
  EXPECT_EQ(out.m[0], m.m[0]);

  qrv_istab4_Mvec8Real rot;
  qrv_istab4_Mvec8Real_setRotationAngle(&rot, 0.01, -0.02, 0.005, 320, 240, 61.0, 0);
  qrv_istab4_KinetraUtil_shift8R(&out, &rot, 0, 0, 320, 240, 61.0);
  // With the shift at 0 the rotation must come back unchanged apart from its scale.
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(out.m[k] / out.m[8], rot.m[k] / rot.m[8], 1e-9);
  EXPECT_EQ(out.angle[0], 0.0);
}

TEST(KinetraUtil, ShrinkPaths) {
  Arena arena;
  qrv_istab4_ParallelExecutor pool;
  qrv_istab4_construct_ParallelExecutor(&pool, arena.env());
  pool.numWorkers = 2;
  pool.affinity = 0;
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool, 2, 64), 0u);
  LumaImage src(97, 61, textured);
  // The last two values are the exclusive right and bottom edges, not a size: the region is 96 x
  // 61 and starts at column 1.
  const qrv_istab4_Rect rect{1, 0, 97, 61};
  for (int s : {2, 3, 4, 6}) {
    const int32_t w = 96 / s, h = 61 / s;
    qrv_istab4_Image serial, parallel;
    qrv_istab4_construct_Image(&serial, arena.env());
    qrv_istab4_construct_Image(&parallel, arena.env());
    // The parallel destination gets its size beforehand, while the serial call starts from an
    // empty image and sizes it itself.
    qrv_istab4_Image_init(&parallel, w, h, nullptr, praxon::FORMAT_UINT8);
    ASSERT_EQ(qrv_istab4_KinetraUtil_shrinkImage(&serial, src.get(), &rect, s << 15, nullptr), 0u);
    ASSERT_EQ(qrv_istab4_KinetraUtil_shrinkImage(&parallel, src.get(), &rect, s << 15, &pool), 0u);
    ASSERT_EQ(serial.width, w);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t a = serial.planes[0].data[y * serial.planes[0].pitch + x];
        const uint8_t b = parallel.planes[0].data[y * parallel.planes[0].pitch + x];
        if (s == 2) {
          // At ratio 2 the result is the mean of two diagonal pixels of the 2 x 2 block, rounded
          // down, not of all four.
          EXPECT_EQ(a, (src.at(1 + 2 * x, 2 * y) + src.at(2 + 2 * x, 2 * y + 1)) >> 1);
        }
        // Up to ratio 4 the two paths give the same pixels. At 6 they differ, so passing or
        // leaving out a pool changes the image.
        if (s <= 4) {
          EXPECT_EQ(a, b);
        } else {
          EXPECT_EQ(a, src.at(1 + 6 * x, 6 * y)) << "the serial path samples the corner";
          int sum = 0;
          for (int v = 0; v < 6; ++v)
            for (int u = 0; u < 6; ++u) sum += src.at(1 + 6 * x + u, 6 * y + v);
          // Divides by 36 through a reciprocal scaled by 2^22, rounded down. A flat block of 200
          // therefore gives 199, and the largest product, for a sum of 9180, still fits an int.
          EXPECT_EQ(b, (sum * (4194304 / 36)) >> 22) << "the parallel path averages the block";
        }
      }
    // An empty init gives the pixel block back to the arena, whose check at the end of the test
    // would otherwise report a leak.
    qrv_istab4_Image_init(&serial, 0, 0, nullptr, 255);
    qrv_istab4_Image_init(&parallel, 0, 0, nullptr, 255);
  }
  std::vector<uint8_t> rgb(30 * 20 * 3);
  qrv_istab4_Image rgbImage, dst;
  qrv_istab4_construct_Image(&rgbImage, nullptr);
  qrv_istab4_Image_init(&rgbImage, 30, 20, rgb.data(), praxon::FORMAT_RGB888);
  LumaImage out(10, 10);
  const qrv_istab4_Rect all{0, 0, 30, 20};
  (void)dst;
  // 65536 + 16384 is a ratio of 2.5; for RGB a fractional ratio is refused.
  EXPECT_EQ(qrv_istab4_KinetraUtil_shrinkImage(out.get(), &rgbImage, &all, 65536 + 16384, nullptr),
            praxon::STATUS_UNSUPPORTED);
  // Any layout with luma at an integer ratio: green of RGB, through the image layer.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i % 3 == 1 ? i / 3 : 0);
  qrv_istab4_Image green;
  qrv_istab4_construct_Image(&green, arena.env());
  ASSERT_EQ(qrv_istab4_KinetraUtil_shrinkImage(&green, &rgbImage, &all, 1 << 15, &pool), 0u);
  // Green holds the pixel's index, cut to a byte, so column 5 of row 2 must read 65.
  EXPECT_EQ(green.planes[0].data[2 * green.planes[0].pitch + 5], static_cast<uint8_t>(2 * 30 + 5));
  qrv_istab4_Image_init(&green, 0, 0, nullptr, 255);
  qrv_istab4_destruct_ParallelExecutor(&pool);
}

// Two pixels in four bytes, at a ratio of 1.5: pairs from the rectangle's pair, both luma bytes of a
// pair for the first pixels of a row, the first luma byte alone for the last ones.
TEST(KinetraUtil, FractionalShrinkOfInterleavedLuma) {
  std::vector<uint8_t> yuyv(40 * 4 * 2);  // 40 pixels wide, 4 rows
  for (int y = 0; y < 4; ++y)
    for (int p = 0; p < 20; ++p) {
      uint8_t* q = &yuyv[(y * 20 + p) * 4];
      // Luma rises by 1 per pixel and 50 per row, so a value names its source: 155 is pixel 5 of
      // row 1. Rows 1 and 2, the ones read, stay within a byte.
      q[0] = static_cast<uint8_t>(100 + 2 * p + y * 50);  // Y0
      q[1] = 7;                                           // U
      q[2] = static_cast<uint8_t>(101 + 2 * p + y * 50);  // Y1
      q[3] = 9;                                           // V
    }
  qrv_istab4_Image src;
  qrv_istab4_construct_Image(&src, nullptr);
  ASSERT_EQ(qrv_istab4_Image_init(&src, 40, 4, yuyv.data(), praxon::FORMAT_YUV422_YUYV), 0u);
  LumaImage out(9, 2);
  // The region starts at pixel 4, which is pair 2, the offset added in the checks below.
  const qrv_istab4_Rect rect{4, 1, 40, 4};
  ASSERT_EQ(qrv_istab4_KinetraUtil_shrinkImage(out.get(), &src, &rect, 49152, nullptr), 0u);
  // Row 0 reads source row 1, row 1 source row 2 (1.5 truncated); three whole pairs, then three pixels.
  for (int r = 0; r < 2; ++r) {
    const int base = 100 + 50 * (1 + r);
    for (int k = 0; k < 3; ++k) {
      // Shifting by 16 instead of 15 halves the source column into a pair number. For k = 2,
      // output column 4 is source column 6, three pairs in, which is pair 5.
      const int pair = 2 + ((2 * k * 49152) >> 16);
      EXPECT_EQ(out.at(2 * k, r), base + 2 * pair) << r << " " << k;
      EXPECT_EQ(out.at(2 * k + 1, r), base + 2 * pair + 1);
    }
    // Here the column picks a pair, and its second luma byte is never read: c = 7 gives source
    // column 10, pair 7, so base + 14.
    for (int c = 6; c < 9; ++c) EXPECT_EQ(out.at(c, r), base + 2 * (2 + ((c * 49152) >> 16))) << c;
  }
}

TEST(LumaPrep, Normalisation) {
  Arena arena;
  for (int32_t h : {1, 128}) {
    LumaImage flat(256, h, 200);    // 256 and 32768 pixels take the two ways of measuring
    flat.get()->env = arena.env();  // the table comes from the source's arena
    int32_t mean = 0, sd = 0;
    ASSERT_EQ(qrv_istab4_KinetraUtil_normalizeImage(flat.get(), flat.get(), &mean, &sd, 16, nullptr), 0u);
    EXPECT_EQ(mean, 200);
    // A flat image has a deviation of 0; the limit of 16 passed in takes its place and keeps the
    // division defined. The mean itself maps to 128.
    EXPECT_EQ(sd, 16);
    EXPECT_EQ(flat.at(5, 0), 128);
  }
  LumaImage halves(64, 64, [](int x, int) { return x < 32 ? 0 : 255; });
  halves.get()->env = arena.env();
  int32_t mean = 0, sd = 0;
  qrv_istab4_KinetraUtil_normalizeImage(halves.get(), halves.get(), &mean, &sd, 16, nullptr);
  // The true mean is 127.5, reported rounded down.
  EXPECT_EQ(mean, 127);
  EXPECT_EQ(sd, 127);
  // One standard deviation covers 64 grey levels around 128: black lies one below the mean and
  // lands on 64, white one above and lands on 192.
  EXPECT_EQ(halves.at(0, 0), 64);
  EXPECT_EQ(halves.at(63, 0), 192);
  // No pixels, no env and no place for the results: the call still succeeds.
  LumaImage empty(0, 0);
  EXPECT_EQ(qrv_istab4_KinetraUtil_normalizeImage(empty.get(), empty.get(), nullptr, nullptr, 16, nullptr),
            0u);
  LumaImage flat2(40, 30, 7);
  flat2.get()->env = arena.env();
  ASSERT_EQ(qrv_istab4_ImageUint8_normForMvecDetect(flat2.get(), flat2.get()), 0u);
  EXPECT_EQ(flat2.at(3, 3), 128);
}

TEST(LumaPrep, ShrinkForDetection) {
  Arena arena;
  qrv_istab4_Image d;
  qrv_istab4_construct_Image(&d, arena.env());
  LumaImage five(5, 5, 100), three(3, 9, 100);
  ASSERT_EQ(qrv_istab4_ImageUint8_shrink2ForMvecDetect(&d, five.get()), 0u);
  // Each side shrinks to half, rounded down, less one for the filter's reach: 5 gives 1, 3 gives
  // 0, and 130 gives 64.
  EXPECT_EQ(d.width, 1);
  EXPECT_EQ(d.height, 1);
  ASSERT_EQ(qrv_istab4_ImageUint8_shrink2ForMvecDetect(&d, three.get()), 0u);
  EXPECT_EQ(d.width, 0);
  // A one-pixel line at column 3: weight 1 of 8 in column 0, 3 of 8 in column 1.
  LumaImage line(20, 20, [](int x, int) { return x == 3 ? 255 : 0; });
  ASSERT_EQ(qrv_istab4_ImageUint8_shrink2ForMvecDetect(&d, line.get()), 0u);
  // The filter weighs four source columns by 1, 3, 3, 1. Output column 0 reads columns 0 to 3, so
  // 255 / 8 is cut to 31; output column 1 reads 2 to 5, so 3 * 255 / 8 is cut to 95.
  EXPECT_EQ(d.planes[0].data[3 * d.planes[0].pitch + 0], 31);
  EXPECT_EQ(d.planes[0].data[3 * d.planes[0].pitch + 1], 95);
  // Bands on a pool give the same image.
  qrv_istab4_ParallelExecutor pool;
  qrv_istab4_construct_ParallelExecutor(&pool, arena.env());
  pool.numWorkers = 2;
  pool.affinity = 0;
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool, 2, 64), 0u);
  LumaImage big(130, 90, textured);
  qrv_istab4_Image p;
  qrv_istab4_construct_Image(&p, arena.env());
  // The destination of the banded version is sized before the call, to the 64 x 44 that 130 x 90
  // shrinks to.
  qrv_istab4_Image_init(&p, 64, 44, nullptr, praxon::FORMAT_UINT8);
  ASSERT_EQ(qrv_istab4_ImageUint8_shrink2ForMvecDetect(&d, big.get()), 0u);
  ASSERT_EQ(qrv_istab4_KinetraUtil_shrink2ForMvecDetect(&p, big.get(), &pool), 0u);
  // Compared row by row over the 64 visible bytes, because a row's pitch may leave padding whose
  // content is not part of the image.
  for (int32_t y = 0; y < 44; ++y)
    EXPECT_EQ(
        std::memcmp(d.planes[0].data + y * d.planes[0].pitch, p.planes[0].data + y * p.planes[0].pitch, 64),
        0);
  qrv_istab4_Image_init(&d, 0, 0, nullptr, 255);
  qrv_istab4_Image_init(&p, 0, 0, nullptr, 255);
  qrv_istab4_destruct_ParallelExecutor(&pool);
}

TEST(LumaPrep, LocalMeanRemoval) {
  Arena arena;
  qrv_istab4_Image src;
  qrv_istab4_construct_Image(&src, arena.env());
  qrv_istab4_Image_init(&src, 12, 10, nullptr, praxon::FORMAT_UINT8);
  // Filled row by row, since the arena image has a pitch of its own.
  for (int32_t y = 0; y < 10; ++y) std::memset(src.planes[0].data + y * src.planes[0].pitch, 100, 12);
  LumaImage out(12, 10);
  ASSERT_EQ(qrv_istab4_ImageUint8_calcLocalY(out.get(), &src), 0u);
  // The result is 128 plus the pixel less its local mean. In a full 5 x 5 window the mean of 100
  // comes out as 99, which gives 129.
  EXPECT_EQ(out.at(5, 5), 129) << "the reciprocal of 25 rounds the full window's mean down";
  // Near the edge the window is clipped, to 4 x 5 pixels here and 5 x 3 in the next check, and
  // there the mean is exactly 100.
  EXPECT_EQ(out.at(1, 5), 128);
  EXPECT_EQ(out.at(5, 9), 128);
  // In place, the same.
  LumaImage tex(12, 10, textured);
  LumaImage separate(12, 10);
  qrv_istab4_ImageUint8_calcLocalY(separate.get(), tex.get());
  for (int32_t y = 0; y < 10; ++y)
    std::memcpy(src.planes[0].data + y * src.planes[0].pitch, &tex.at(0, y), 12);
  // Later windows need original rows that have already been replaced in place, so the method must
  // keep what it still has to read.
  ASSERT_EQ(qrv_istab4_ImageUint8_calcLocalY(&src, &src), 0u);
  for (int32_t y = 0; y < 10; ++y)
    EXPECT_EQ(std::memcmp(src.planes[0].data + y * src.planes[0].pitch, &separate.at(0, y), 12), 0);
  qrv_istab4_Image_init(&src, 0, 0, nullptr, 255);
}

TEST(Spiral, RingOrder) {
  std::vector<std::pair<int, int>> seen;
  praxon::forEachSpiral(1, [&](int32_t dx, int32_t dy) { seen.emplace_back(dx, dy); });
  // Centre first, then one step right and around the ring. A search that keeps the earlier of two
  // equal costs therefore prefers the smaller offset ring.
  const std::vector<std::pair<int, int>> want = {{0, 0},  {1, 0},   {1, 1},  {0, 1}, {-1, 1},
                                                 {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  EXPECT_EQ(seen, want);
  seen.clear();
  praxon::forEachSpiral(3, [&](int32_t dx, int32_t dy) { seen.emplace_back(dx, dy); });
  // Radius 3 covers a 7 x 7 square.
  EXPECT_EQ(seen.size(), 49u);
  // Sorted first, because unique finds repeats only among neighbours.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "each offset once";
}

}  // namespace

namespace {

// With the widest search range most offsets leave no row of overlap; such an offset has no mean
// difference at all and must not win over the true shift with a "cost" of 0.
TEST(Prealign, OffsetsWithoutOverlapAreSkipped) {
  Arena arena;
  qrv_istab4_Kinetra tr;
  qrv_istab4_construct_Kinetra(&tr, arena.env());
  // 32768 is 1.0 in Q15, the widest range the case is about.
  tr.prealignRange = 32768;
  tr.solverKind = 3;
  LumaImage ref(48, 40, [](int x, int y) { return static_cast<int>(praxon::test::texture(x, y)); });
  // The content moves three pixels right and two down, the shift expected below in whole pixels.
  LumaImage cur(48, 40, [](int x, int y) { return static_cast<int>(praxon::test::texture(x - 3, y - 2)); });
  qrv_istab4_Mvec8Real mv;
  qrv_istab4_Mvec8Real_setIdentity(&mv);
  ASSERT_EQ(qrv_istab4_Kinetra_prealign(&tr, &mv, ref.get(), cur.get()), 0u);
  EXPECT_EQ(tr.prealignShift[0], 3.0);
  EXPECT_EQ(tr.prealignShift[1], 2.0);
  // The motion started as the identity, so its translation is now the shift alone.
  EXPECT_EQ(mv.m[2], 3.0);
  EXPECT_EQ(mv.m[5], 2.0);
  // The failure code is a set of bits, of which the prealignment bit alone is tested.
  EXPECT_EQ(tr.failureCode & KINETRA_FAIL_PREALIGN, 0);
  qrv_istab4_destruct_Kinetra(&tr);
}

}  // namespace

namespace {

// The cost of one offset: the sum and count of absolute differences over the overlap, taken as the
// best when its mean is lower; images whose plane cannot be read as the cost's elements, NULL
// pointers, and offsets at the ends of the int range neither crash nor move the best.
TEST(Prealign, CostOfOneOffset) {
  using Cost = praxon::KitStatus (*)(const qrv_istab4_Image*, const qrv_istab4_Image*, int32_t, int32_t,
                                     int32_t*, int32_t*, uint32_t*, uint32_t*);
  uint8_t refBytes[2] = {10, 20}, curBytes[2] = {13, 26};
  // Aligned to four bytes, so that the Int32 cost can read these arrays as a plane; the negative
  // values show that differences are taken with their sign.
  alignas(4) int32_t refInts[2] = {-10, 20}, curInts[2] = {-13, 26};
  qrv_istab4_Image ref8, cur8, ref32, cur32, odd32;
  for (qrv_istab4_Image* im : {&ref8, &cur8, &ref32, &cur32, &odd32}) qrv_istab4_construct_Image(im, nullptr);
  ASSERT_EQ(qrv_istab4_Image_init(&ref8, 2, 1, refBytes, praxon::FORMAT_UINT8), 0u);
  ASSERT_EQ(qrv_istab4_Image_init(&cur8, 2, 1, curBytes, praxon::FORMAT_UINT8), 0u);
  ASSERT_EQ(qrv_istab4_Image_init(&ref32, 2, 1, refInts, praxon::FORMAT_INT32), 0u);
  ASSERT_EQ(qrv_istab4_Image_init(&cur32, 2, 1, curInts, praxon::FORMAT_INT32), 0u);
  // Starting one byte in makes the address unfit for int32 elements, and the cost must refuse it.
  // At 1 x 1 the image still lies inside the array.
  ASSERT_EQ(
      qrv_istab4_Image_init(&odd32, 1, 1, reinterpret_cast<uint8_t*>(curInts) + 1, praxon::FORMAT_INT32), 0u);
  struct Case {
    Cost cost;
    const qrv_istab4_Image *ref, *cur;
    int32_t dx, dy;
    praxon::KitStatus status;
    uint32_t sum, count;  // the best afterwards; {~0u, 1} is the best before
  };
  // The first row compares 10 with 13 and 20 with 26: a sum of 9 over 2 pixels. An offset without
  // overlap is no error, but leaves the best as it was.
  const Case cases[] = {
      {qrv_istab4_Kinetra_prealignCostUint8, &ref8, &cur8, 0, 0, praxon::STATUS_OK, 3 + 6, 2},
      {qrv_istab4_Kinetra_prealignCostUint8, &ref8, &cur8, 1, 0, praxon::STATUS_OK, 26 - 10,
       1},  // ref[0] against cur[1]
      {qrv_istab4_Kinetra_prealignCostInt32, &ref32, &cur32, 0, 0, praxon::STATUS_OK, 3 + 6, 2},
      {qrv_istab4_Kinetra_prealignCostInt32, &ref8, &cur8, 0, 0, praxon::STATUS_BAD_ARGUMENT, ~0u, 1},
      {qrv_istab4_Kinetra_prealignCostInt32, &ref32, &odd32, 0, 0, praxon::STATUS_BAD_ARGUMENT, ~0u, 1},
      {qrv_istab4_Kinetra_prealignCostUint8, nullptr, &cur8, 0, 0, praxon::STATUS_BAD_ARGUMENT, ~0u, 1},
      {qrv_istab4_Kinetra_prealignCostUint8, &ref8, &cur8, INT32_MIN, 0, praxon::STATUS_OK, ~0u, 1},
      {qrv_istab4_Kinetra_prealignCostUint8, &ref8, &cur8, INT32_MAX, 0, praxon::STATUS_OK, ~0u, 1},
  };
  for (const Case& c : cases) {
    // 7 matches none of the offsets tried, so an unwanted write to the best position shows.
    int32_t bx = 7, by = 7;
    // The largest possible sum over a count of 1 is the worst mean, so an offset with overlap
    // replaces it.
    uint32_t sum = ~0u, count = 1;
    EXPECT_EQ(c.cost(c.ref, c.cur, c.dx, c.dy, &bx, &by, &sum, &count), c.status) << c.dx;
    EXPECT_EQ(sum, c.sum) << c.dx;
    EXPECT_EQ(count, c.count) << c.dx;
    const bool moved = c.sum != ~0u;
    EXPECT_EQ(bx, moved ? c.dx : 7) << c.dx;
    EXPECT_EQ(by, moved ? c.dy : 7) << c.dx;
  }
}

}  // namespace
