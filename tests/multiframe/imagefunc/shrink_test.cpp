// The 2:1 and 4:1 box shrinks against block means computed here, on every way of running them.

#include <gtest/gtest.h>

#include "func_fixture.h"
#include "kit/image/image_test_util.h"
#include "multiframe/imagefunc/image_func.h"

namespace praxon {
namespace {

// The rounded mean of the k x k block of source bytes (chroma: of the same byte of k x k pairs, pairs
// past the row repeating its last one).
int blockMean(const qrv_istab4_Image& src, int plane, int k, int32_t x, int32_t y) {
  int sum = 0;
  for (int r = 0; r < k; ++r)
    for (int c = 0; c < k; ++c) {
      if (plane == 0) {
        sum += test::px(src, 0, k * x + c, k * y + r);
      } else {
        const int32_t pair = std::min(k * (x >> 1) + c, (src.width + 1) / 2 - 1);
        sum += test::px(src, 1, 2 * pair + (x & 1), std::min(k * y + r, test::chromaRows(src) - 1));
      }
    }
  return (sum + k * k / 2) / (k * k);
}

void expectShrunk(const qrv_istab4_Image& dst, const qrv_istab4_Image& src, int k, bool chroma) {
  for (int32_t y = 0; y < dst.height; ++y)
    for (int32_t x = 0; x < dst.width; ++x)
      ASSERT_EQ(test::px(dst, 0, x, y), blockMean(src, 0, k, x, y)) << x << "," << y;
  if (!chroma) return;
  for (int32_t y = 0; y < test::chromaRows(dst); ++y)
    for (int32_t b = 0; b < test::chromaBytes(dst); ++b)
      ASSERT_EQ(test::px(dst, 1, b, y), blockMean(src, 1, k, b, y)) << "chroma " << b << "," << y;
}

TEST(Shrink, WorkedExamples) {
  test::Rig rig;
  ScopedImage src(rig.env()), dst(rig.env());
  ASSERT_EQ(src.init(8, 8, FORMAT_YVU420_SEMIPLANAR), 0u);
  ASSERT_EQ(dst.init(4, 4, FORMAT_YVU420_SEMIPLANAR), 0u);
  test::paint(*src.get(), [](int, int32_t, int32_t) { return 0; });
  const int block[4] = {10, 11, 12, 13};
  for (int i = 0; i < 4; ++i) test::px(*src.get(), 0, i & 1, i >> 1) = static_cast<uint8_t>(block[i]);
  test::px(*src.get(), 0, 2, 0) = 45;  // a block summing to 45
  ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_shrink2(nullptr, dst.get(), src.get()), 0u);
  EXPECT_EQ(test::px(*dst.get(), 0, 0, 0), 12);
  EXPECT_EQ(test::px(*dst.get(), 0, 1, 0), 11);
  ScopedImage quarter(rig.env());
  ASSERT_EQ(quarter.init(2, 2, FORMAT_YVU420_SEMIPLANAR), 0u);
  test::paint(*src.get(),
              [](int, int32_t x, int32_t y) { return x < 4 && y < 4 ? (x == 0 && y == 0 ? 20 : 12) : 0; });
  test::px(*src.get(), 0, 4, 0) = 199;  // the next block sums to 199
  ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_shrink4(nullptr, quarter.get(), src.get()), 0u);
  EXPECT_EQ(test::px(*quarter.get(), 0, 0, 0), 13);  // 20 + 15 x 12 = 200
  EXPECT_EQ(test::px(*quarter.get(), 0, 1, 0), 12);
}

// Odd widths and heights, sources flush against unreadable memory, every runner.
TEST(Shrink, MatchesBlockMeansEverywhereAndProducesOddLastRows) {
  struct Size {
    int32_t w, h;
  };
  for (const Size s : {Size{7, 5}, Size{33, 9}, Size{20, 6}, Size{3, 1}}) {
    for (int k : {2, 4}) {
      test::PaddedImage src(FORMAT_YVU420_SEMIPLANAR, k * s.w + 1, k * s.h + (k == 4 ? 2 : 1), 0);
      test::fillPattern(*src, 11);
      for (int runner = 0; runner < 3; ++runner) {
        test::Rig rig(runner == 0 ? -1 : 3, runner == 2 ? 64 : 4, runner == 2 ? 3 : 0);
        ScopedImage dst(rig.env());
        ASSERT_EQ(dst.init(s.w, s.h, FORMAT_YVU420_SEMIPLANAR), 0u);
        test::paint(*dst.get(), [](int, int32_t, int32_t) { return 77; });
        KitStatus st;
        if (runner == 2 && k == 2)
          st = qrv_istab4_ImageStab4ImageFunc_shrink2_PEL(rig.pel(), dst.get(), src.get());
        else
          st = (k == 2 ? qrv_istab4_ImageStab4ImageFunc_shrink2 : qrv_istab4_ImageStab4ImageFunc_shrink4)(
              rig.pool(), dst.get(), src.get());
        ASSERT_EQ(st, 0u);
        expectShrunk(*dst.get(), *src, k, true);
      }
    }
  }
}

TEST(Shrink, LumaOnlyDestinationsAndOtherSources) {
  test::Rig rig(2);
  ScopedImage src(rig.env()), luma(rig.env()), dst(rig.env());
  ASSERT_EQ(src.init(32, 16, FORMAT_YUV420_SEMIPLANAR), 0u);
  ASSERT_EQ(luma.init(16, 8, FORMAT_UINT8), 0u);
  test::paintRandom(*src.get(), 5);
  ASSERT_EQ(qrv_istab4_ImageStab4ImageFunc_shrink2(rig.pool(), luma.get(), src.get()), 0u);
  expectShrunk(*luma.get(), *src.get(), 2, false);

  ScopedImage planar(rig.env());
  ASSERT_EQ(planar.init(32, 16, FORMAT_UINT8), 0u);
  ASSERT_EQ(dst.init(8, 4, FORMAT_YVU420_SEMIPLANAR), 0u);
  test::paint(*dst.get(), [](int, int32_t, int32_t) { return 9; });
  EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_shrink4(rig.pool(), dst.get(), planar.get()), 0u);
  EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_shrink2(rig.pool(), dst.get(), planar.get()), 0u);
  EXPECT_EQ(test::px(*dst.get(), 0, 3, 3), 9);
  EXPECT_EQ(test::px(*dst.get(), 1, 7, 1), 9);
}

// Refused forks are reported by both shrinks, after the bands forked before them.
TEST(Shrink, RefusedForksAreReported) {
  test::Rig rig(2, 8);
  ScopedImage src(rig.env()), half(rig.env()), quarter(rig.env());
  ASSERT_EQ(src.init(64, 32, FORMAT_YVU420_SEMIPLANAR), 0u);
  ASSERT_EQ(half.init(32, 16, FORMAT_YVU420_SEMIPLANAR), 0u);
  ASSERT_EQ(quarter.init(16, 8, FORMAT_YVU420_SEMIPLANAR), 0u);
  ASSERT_EQ(qrv_istab4_ParallelExecutor_shutdown(rig.pool()), 0u);
  EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_shrink2(rig.pool(), half.get(), src.get()), STATUS_CANCELLED);
  EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_shrink4(rig.pool(), quarter.get(), src.get()), STATUS_CANCELLED);
}

// Frames of no columns and rows up to INT32_MAX, described over a few bytes: nothing to shrink, so
// the calls return at once (their rows were once stepped through, and the chroma row count overflowed).
TEST(Shrink, FramesWithoutColumnsReturnAtOnceWhateverTheirHeight) {
  uint8_t bytes[4] = {7, 7, 7, 7};
  for (const int32_t h : {INT32_MAX, INT32_MAX - 1}) {
    SCOPED_TRACE(h);
    const qrv_istab4_Image src = test::columnlessFrame(bytes, h, FORMAT_YVU420_SEMIPLANAR);
    qrv_istab4_Image half = test::columnlessFrame(bytes, h / 2, FORMAT_YVU420_SEMIPLANAR);
    qrv_istab4_Image quarter = test::columnlessFrame(bytes, h / 4, FORMAT_YVU420_SEMIPLANAR);
    EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_shrink2(nullptr, &half, &src), 0u);
    EXPECT_EQ(qrv_istab4_ImageStab4ImageFunc_shrink4(nullptr, &quarter, &src), 0u);
    EXPECT_EQ(bytes[0], 7);
  }
}

// Destinations with a column or a row more than the source holds, each source plane flush against
// unreadable memory: refused before anything is written (their blocks were once read past the
// source); the largest destinations that fit are shrunk.
TEST(Shrink, DestinationsLargerThanTheSourceHoldsAreRefused) {
  test::PaddedImage luma(FORMAT_UINT8, 16, 8, 0), chroma(FORMAT_UINT8, 16, 4, 0);
  qrv_istab4_Image src = *luma;
  src.format = FORMAT_YVU420_SEMIPLANAR;
  src.planes[1] = (*chroma).planes[0];
  test::fillPattern(src, 3);
  struct Case {
    int k;
    int32_t w, h;
    KitStatus status;
  };
  for (const Case c : {Case{2, 9, 4, STATUS_BAD_ARGUMENT}, Case{2, 8, 5, STATUS_BAD_ARGUMENT},
                       Case{4, 5, 2, STATUS_BAD_ARGUMENT}, Case{4, 4, 3, STATUS_BAD_ARGUMENT},
                       Case{2, 8, 4, STATUS_OK}, Case{4, 4, 2, STATUS_OK}}) {
    for (const bool pel : {false, true}) {
      if (pel && c.k == 4) continue;
      SCOPED_TRACE(testing::Message() << c.k << ": " << c.w << " x " << c.h << (pel ? " scheduled" : ""));
      test::Rig rig(pel ? -1 : 2, 4, pel ? 3 : 0);
      ScopedImage dst(rig.env());
      ASSERT_EQ(dst.init(c.w, c.h, FORMAT_YVU420_SEMIPLANAR), 0u);
      test::paint(*dst.get(), [](int, int32_t, int32_t) { return 77; });
      const KitStatus st =
          pel ? qrv_istab4_ImageStab4ImageFunc_shrink2_PEL(rig.pel(), dst.get(), &src)
              : (c.k == 2 ? qrv_istab4_ImageStab4ImageFunc_shrink2 : qrv_istab4_ImageStab4ImageFunc_shrink4)(
                    rig.pool(), dst.get(), &src);
      EXPECT_EQ(st, c.status);
      if (c.status == STATUS_OK) {
        expectShrunk(*dst.get(), src, c.k, true);
      } else {
        const qrv_istab4_ShrinkRowsJob job{dst.get(), &src, 0, c.h};
        EXPECT_EQ((c.k == 2 ? qrv_istab4_ImageStab4ImageFunc_shrink2Rows
                            : qrv_istab4_ImageStab4ImageFunc_shrink4Rows)(&job),
                  STATUS_BAD_ARGUMENT);
        EXPECT_EQ(test::px(*dst.get(), 0, 0, 0), 77);
        EXPECT_EQ(test::px(*dst.get(), 1, 0, 0), 77);
      }
    }
  }
}

}  // namespace
}  // namespace praxon
