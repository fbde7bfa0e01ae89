// The difference map's worked values for both 4:2:0 layouts, and its coverage of the map's rows and
// columns.

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "kit/image/image_test_util.h"
#include "kit/image/scoped_image.h"
#include "multiframe/engine/image_stab4.h"
#include "support/test_arena.h"

namespace {

using namespace praxon;

using praxon::ScopedImage;
using praxon::test::TestArena;

// Index 1 is the luma weight, in fractions of 32768: for the V-first layout a luma step of 10
// gives (32767 x 10) >> 15 = 9 with this set and (29490 x 10) >> 15 = 8 with the second. The
// engine's init puts the same two triples into diffLimits.
constexpr int32_t kFirstWeights[3] = {16383, 32767, 16383};
constexpr int32_t kSecondWeights[3] = {32767, 29490, 4095};

// A flat frame: luma y, and the chroma pair's U and V placed by the format.
void fill(qrv_istab4_Image* image, int y, int u, int v) {
  // Any format other than YUV420_SEMIPLANAR is filled as V first, so callers must pass an image
  // with an interleaved chroma plane.
  const bool uFirst = image->format == FORMAT_YUV420_SEMIPLANAR;
  for (int32_t r = 0; r < image->height; ++r)
    std::memset(image->planes[0].data + r * image->planes[0].pitch, y, image->width);
  // Chroma rows round up, so a luma height of 5 fills 3 of them.
  for (int32_t r = 0; r < (image->height + 1) / 2; ++r) {
    uint8_t* row = image->planes[1].data + r * image->planes[1].pitch;
    // Only whole pairs within the width are written: at width 9 this sets bytes 0 to 7 and leaves
    // byte 8 as it was.
    for (int32_t x = 0; x + 1 < image->width; x += 2) {
      row[x] = static_cast<uint8_t>(uFirst ? u : v);
      row[x + 1] = static_cast<uint8_t>(uFirst ? v : u);
    }
  }
}

// The d fields are offsets from 128 for the first frame, so they must stay within -128 to 127 to
// fit a byte; the second frame is 128 throughout.
struct Case {
  int32_t format;
  const int32_t* weights;
  int dY, dU, dV;
  int expected;
};

// The instantiation prefix makes this suite WorkedValues/DifferenceMap. That keeps it apart from
// the plain DifferenceMap suite at the end, which has another fixture; GoogleTest fails tests that
// mix fixtures within one suite.
class DifferenceMap : public ::testing::TestWithParam<Case> {};

TEST_P(DifferenceMap, FlatDifference) {
  const Case c = GetParam();
  TestArena arena;
  {
    // The inner scope destroys the images before the arena is checked; any still alive would count
    // as memory not given back.
    ScopedImage a(arena.env()), b(arena.env()), map(arena.env());
    ASSERT_EQ(a.init(8, 8, c.format), 0u);
    ASSERT_EQ(b.init(8, 8, c.format), 0u);
    ASSERT_EQ(map.init(8, 8, FORMAT_UINT8), 0u);
    fill(a.get(), 128 + c.dY, 128 + c.dU, 128 + c.dV);
    fill(b.get(), 128, 128, 128);
    ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_diff(nullptr, map.get(), a.get(), b.get(), c.weights), 0u);
    // Walks the map as 64 consecutive bytes, which matches its 8 rows only while the pitch equals
    // the width of 8.
    for (int32_t i = 0; i < 64; ++i) ASSERT_EQ(map->planes[0].data[i], c.expected) << i;
  }
  EXPECT_TRUE(arena.clean());
}

// With the U-first layout luma follows (900 x d) >> 10 instead of the weight: 10 gives 8 and 127
// gives 111. The -10 row shows that the sign is dropped. U and V have equal weights in the first
// set yet different results, 15 and 12 or 8 and 6, so swapped chroma bytes would fail.
INSTANTIATE_TEST_SUITE_P(WorkedValues, DifferenceMap,
                         ::testing::Values(Case{FORMAT_YUV420_SEMIPLANAR, kFirstWeights, 0, 0, 0, 0},
                                           Case{FORMAT_YUV420_SEMIPLANAR, kFirstWeights, 10, 0, 0, 8},
                                           Case{FORMAT_YUV420_SEMIPLANAR, kFirstWeights, -10, 0, 0, 8},
                                           Case{FORMAT_YUV420_SEMIPLANAR, kFirstWeights, 0, 10, 0, 15},
                                           Case{FORMAT_YUV420_SEMIPLANAR, kFirstWeights, 0, 0, 10, 12},
                                           Case{FORMAT_YUV420_SEMIPLANAR, kFirstWeights, 127, 0, 0, 111},
                                           Case{FORMAT_YVU420_SEMIPLANAR, kFirstWeights, 0, 0, 0, 0},
                                           Case{FORMAT_YVU420_SEMIPLANAR, kFirstWeights, 10, 0, 0, 9},
                                           Case{FORMAT_YVU420_SEMIPLANAR, kFirstWeights, 0, 10, 0, 8},
                                           Case{FORMAT_YVU420_SEMIPLANAR, kFirstWeights, 0, 0, 10, 6},
                                           Case{FORMAT_YVU420_SEMIPLANAR, kSecondWeights, 10, 0, 0, 8},
                                           Case{FORMAT_YVU420_SEMIPLANAR, kSecondWeights, 0, 10, 0, 2}));

TEST(DifferenceMapShape, FullLumaSwingBelowTheCap) {
  TestArena arena;
  ScopedImage a(arena.env()), b(arena.env()), map(arena.env());
  ASSERT_EQ(a.init(4, 4, FORMAT_YUV420_SEMIPLANAR), 0u);
  ASSERT_EQ(b.init(4, 4, FORMAT_YUV420_SEMIPLANAR), 0u);
  ASSERT_EQ(map.init(4, 4, FORMAT_UINT8), 0u);
  fill(a.get(), 255, 128, 128);
  fill(b.get(), 0, 128, 128);
  ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_diff(nullptr, map.get(), a.get(), b.get(), kFirstWeights), 0u);
  EXPECT_EQ(map->planes[0].data[0], 224);  // (900 x 255) >> 10
}

// Every row and column of maps of odd and uneven sizes is written, the odd last column as its
// neighbour, the odd last row as a pair of itself; the executor's bands give the same bytes.
TEST(DifferenceMapShape, EveryPixelOfOddSizes) {
  TestArena arena(1 << 23);
  qrv_istab4_ParallelExecutor pool;
  qrv_istab4_construct_ParallelExecutor(&pool, arena.env());
  pool.numWorkers = 3;
  ASSERT_EQ(qrv_istab4_ParallelExecutor_init(&pool, 8, 64), 0u);
  // In turn: odd width, odd height, both odd, and a single row that has no partner.
  for (const auto& [w, h] : {std::pair{9, 6}, std::pair{8, 5}, std::pair{13, 19}, std::pair{2, 1}}) {
    ScopedImage a(arena.env()), b(arena.env()), map(arena.env());
    ASSERT_EQ(a.init(w, h, FORMAT_YVU420_SEMIPLANAR), 0u);
    ASSERT_EQ(b.init(w, h, FORMAT_YVU420_SEMIPLANAR), 0u);
    ASSERT_EQ(map.init(w, h, FORMAT_UINT8), 0u);
    fill(a.get(), 150, 128, 128);
    fill(b.get(), 128, 128, 128);
    // Makes the last column of the even part equal in both frames. At width 9 that is column 7,
    // while column 8 still differs by 22; a 0 there can only come from copying its neighbour.
    for (int32_t r = 0; r < h; ++r) a->planes[0].data[r * a->planes[0].pitch + (w & ~1) - 1] = 128;
    // The first pass runs without an executor, the second on the pool, against the same expected
    // values.
    for (int pass = 0; pass < 2; ++pass) {
      // 77 is neither of the expected values, 0 and 21, so a pixel that was skipped shows up, and
      // the second pass cannot succeed on bytes left by the first.
      std::memset(map->planes[0].data, 77, static_cast<size_t>(map->planes[0].pitch) * h);
      ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_diff(pass ? &pool : nullptr, map.get(), a.get(), b.get(),
                                                    kFirstWeights),
                0u);
      for (int32_t r = 0; r < h; ++r)
        for (int32_t x = 0; x < w; ++x) {
          // At width 13 columns 11 and 12 expect 0 and columns 0 to 10 expect 21; the product
          // falls just short of 22 because the weight is one below 32768.
          const int expected = x == (w & ~1) - 1 || (w & 1 && x == w - 1) ? 0 : 21;  // (32767 x 22) >> 15
          ASSERT_EQ(map->planes[0].data[r * map->planes[0].pitch + x], expected)
              << w << "x" << h << " " << x << "," << r;
        }
    }
  }
  // The pool was constructed on the arena's environment, so it has to go before the arena is
  // checked.
  qrv_istab4_destruct_ParallelExecutor(&pool);
  EXPECT_TRUE(arena.clean());
}

TEST(DifferenceMapShape, RefusesOtherFormatsAndSmallImages) {
  TestArena arena;
  ScopedImage a(arena.env()), b(arena.env()), map(arena.env());
  ASSERT_EQ(a.init(8, 8, FORMAT_YUV420_PLANAR), 0u);
  ASSERT_EQ(b.init(8, 8, FORMAT_YUV420_PLANAR), 0u);
  ASSERT_EQ(map.init(8, 8, FORMAT_UINT8), 0u);
  std::memset(map->planes[0].data, 77, 64);
  EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_diff(nullptr, map.get(), a.get(), b.get(), kFirstWeights),
            0x80000010u);
  // The format is now an accepted one, leaving the width of 4 against 8 as the reason for the
  // different status.
  ASSERT_EQ(a.init(4, 8, FORMAT_YUV420_SEMIPLANAR), 0u);
  ASSERT_EQ(b.init(8, 8, FORMAT_YUV420_SEMIPLANAR), 0u);
  EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_diff(nullptr, map.get(), a.get(), b.get(), kFirstWeights),
            0x80000001u);
  // One check after both calls: neither refusal may have touched the map.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(map->planes[0].data[i], 77);
}

// Frames of no columns and rows up to INT32_MAX, described over a few bytes: the map has no pixels to
// write, so nothing is read and the call returns at once (its row bands once stepped through every
// row, and their size and steps overflowed).
TEST(DifferenceMap, AMapWithoutColumnsReturnsAtOnceWhateverItsHeight) {
  uint8_t bytes[4] = {7, 7, 7, 7};
  // An odd height, an even one and a multiple of 4; rounding INT32_MAX up to chroma rows with h +
  // 1 would overflow.
  for (const int32_t h : {INT32_MAX, INT32_MAX - 1, INT32_MAX - 3}) {
    SCOPED_TRACE(h);
    const qrv_istab4_Image frame = test::columnlessFrame(bytes, h, FORMAT_YVU420_SEMIPLANAR);
    qrv_istab4_Image map = test::columnlessFrame(bytes, h, FORMAT_UINT8);
    EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_diff(nullptr, &map, &frame, &frame, kFirstWeights), 0u);
    // The map and the frames share these bytes, so a write through the map would show here.
    EXPECT_EQ(bytes[0], 7);
  }
}

}  // namespace
