// Area shrink.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "proc_fixture.h"

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

// Shrinks on every runner and returns the common result. The first output becomes the reference,
// so its own comparison passes trivially and the later ones count. The input must hold sw * sh
// elements of the type that belongs to the format.
template <class T>
std::vector<T> shrunk(int32_t format, int32_t sw, int32_t sh, const std::vector<T>& in, int32_t dw,
                      int32_t dh) {
  std::vector<T> first;
  for (const auto& runner : test::kRunners) {
    ProcContext pc(runner);
    PaddedImage src(format, sw, sh), dst(format, dw, dh);
    test::setPixels(*src.get(), in);
    EXPECT_EQ(qrv_istab4_ImageProc_shrinkImage(pc.ctx(), dst.get(), src.get()), 0u) << runner.name;
    EXPECT_TRUE(dst.guardsIntact());
    const auto out = test::pixels<T>(*dst);
    if (first.empty()) first = out;
    EXPECT_EQ(out, first) << runner.name;
  }
  return first;
}

// Small cases whose averages can be worked out by hand, from whole-number ratios down to equal
// sizes.
TEST(Shrink, WorkedAverages) {
  using V8 = std::vector<uint8_t>;
  // The left window holds 0, 40, 20 and 60, which average to 30; the right one holds 80, 120, 100
  // and 140, giving 110.
  EXPECT_EQ(shrunk<uint8_t>(56, 4, 2, {0, 40, 80, 120, 20, 60, 100, 140}, 2, 1), (V8{30, 110}));
  V8 ramp;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 9; ++x) ramp.push_back(static_cast<uint8_t>(10 * x));
  // Each window is 3 x 3 and the rows are alike, so the result is the middle column of each: 10,
  // 40 and 70.
  EXPECT_EQ(shrunk<uint8_t>(56, 9, 3, ramp, 3, 1), (V8{10, 40, 70}));
  V8 grid;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) grid.push_back(static_cast<uint8_t>((16 * x + 4 * y) % 256));
  // The first window averages 0, 16, 4 and 20 to 10. One window further right adds 2 * 16 = 32,
  // one further down 2 * 4 = 8.
  const auto g = shrunk<uint8_t>(56, 8, 8, grid, 4, 4);
  EXPECT_EQ(V8(g.begin(), g.begin() + 4), (V8{10, 42, 74, 106}));
  EXPECT_EQ((V8{g[0], g[4], g[8], g[12]}), (V8{10, 18, 26, 34}));
  // Equal sizes are not a plain copy. The first three results fit averages with the right and
  // lower neighbours inside the image: 350 / 4 = 87.5 gives 87, then 150 / 2 = 75 and 250 / 2 =
  // 125. The last is 51 for a pixel of 50, so code that returns exact means would fail here.
  EXPECT_EQ(shrunk<uint8_t>(56, 2, 2, {0, 100, 200, 50}, 2, 2), (V8{87, 75, 125, 51}));
  EXPECT_EQ(shrunk<uint8_t>(56, 1, 1, {77}, 1, 1), (V8{77}));
}

// A constant image must keep its value however many pixels fall into a window, which catches sums
// that overflow and scale factors that lose precision.
TEST(Shrink, LargeWindowsKeepTheirLevel) {
  for (int32_t n : {129, 300}) {
    EXPECT_EQ(shrunk<uint8_t>(56, n, n, std::vector<uint8_t>(size_t(n) * n, 255), 1, 1),
              (std::vector<uint8_t>{255}))
        << n;
    // Halving an odd width such as 129 puts the window border inside a pixel column, and the level
    // still has to hold.
    EXPECT_EQ(shrunk<uint8_t>(56, n, n, std::vector<uint8_t>(size_t(n) * n, 100), 2, 1),
              (std::vector<uint8_t>{100, 100}));
  }
  // The sum is 40000 * 65535 = 2621400000, more than a signed 32-bit integer can hold.
  EXPECT_EQ(shrunk<uint16_t>(60, 200, 200, std::vector<uint16_t>(40000, 65535), 1, 1),
            (std::vector<uint16_t>{65535}));
  EXPECT_EQ(shrunk<uint16_t>(60, 4, 4, std::vector<uint16_t>(16, 1000), 2, 2),
            (std::vector<uint16_t>(4, 1000)));
  // Each window covers 15 x 10 pixels, so its sum of -150000000000 needs 64 bits.
  EXPECT_EQ(shrunk<int32_t>(57, 30, 30, std::vector<int32_t>(900, -1000000000), 2, 3),
            (std::vector<int32_t>(6, -1000000000)));
  EXPECT_EQ(shrunk<float>(62, 9, 6, std::vector<float>(54, 2.5f), 4, 5), (std::vector<float>(20, 2.5f)));
}

TEST(Shrink, FramesBlocksAndRefusals) {
  ProcContext pc(2, 64);
  PaddedImage frame(FORMAT_YUV420_SEMIPLANAR, 8, 8), half(FORMAT_YUV420_SEMIPLANAR, 4, 4),
      luma(FORMAT_UINT8, 4, 4);
  // The two chroma values lie far apart, so averaging across the interleaved pairs would show at
  // once as values near 130.
  qrv_istab4_ImageYuv420Semiplanar_clear(frame.get(), 90, 10, 250);
  EXPECT_EQ(qrv_istab4_ImageProc_shrinkImage(pc.ctx(), half.get(), frame.get()), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*half), std::vector<uint8_t>(16, 90));
  EXPECT_EQ(test::pixels<uint8_t>(*half, 1, 4, 2),
            (std::vector<uint8_t>{10, 250, 10, 250, 10, 250, 10, 250}));
  // A UINT8 destination takes just the luma of the frame.
  EXPECT_EQ(qrv_istab4_ImageProc_shrinkImage(pc.ctx(), luma.get(), frame.get()), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*luma), std::vector<uint8_t>(16, 90));
  PaddedImage rgb(FORMAT_RGB888, 300, 300), one(FORMAT_RGB888, 1, 1), two(FORMAT_RGB888, 4, 2),
      px(FORMAT_RGB888, 2, 1);
  qrv_istab4_ImageRgb888_clear(rgb.get(), 255, 255, 255);
  EXPECT_EQ(qrv_istab4_ImageProc_shrinkImage(pc.ctx(), one.get(), rgb.get()), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*one, 0, 3, 1), (std::vector<uint8_t>{255, 255, 255}));
  // Rows of 12 bytes are four RGB pixels. Each channel is averaged by itself: the left window's
  // first channel is (0 + 2 + 4 + 6) / 4 = 3, the right one's (100 + 200 + 100 + 0) / 4 = 100.
  test::setBytes(*two.get(), 12,
                 {0, 10, 20, 2, 12, 22, 100, 0, 0, 200, 0, 0, 4, 14, 24, 6, 16, 26, 100, 0, 0, 0, 0, 0});
  EXPECT_EQ(qrv_istab4_ImageProc_shrinkImage(pc.ctx(), px.get(), two.get()), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*px, 0, 6, 1), (std::vector<uint8_t>{3, 13, 23, 100, 0, 0}));
  PaddedImage u8(FORMAT_UINT8, 4, 4), u16(FORMAT_UINT16, 2, 2), r565(0, 4, 4), r565d(0, 2, 2),
      big(FORMAT_UINT8, 5, 4), empty(FORMAT_UINT8, 0, 0);
  // Unequal element types, format 0, a destination wider than the source and an empty destination
  // all end in the same STATUS_FAILED.
  EXPECT_EQ(qrv_istab4_ImageProc_shrinkImage(pc.ctx(), u16.get(), u8.get()), STATUS_FAILED);
  EXPECT_EQ(qrv_istab4_ImageProc_shrinkImage(pc.ctx(), r565d.get(), r565.get()), STATUS_FAILED);
  EXPECT_EQ(qrv_istab4_ImageProc_shrinkImage(pc.ctx(), big.get(), u8.get()), STATUS_FAILED);
  EXPECT_EQ(qrv_istab4_ImageProc_shrinkImage(pc.ctx(), empty.get(), u8.get()), STATUS_FAILED);
}

}  // namespace
}  // namespace praxon

namespace praxon {
namespace {

// Runs the band task over three rectangles with one job and expects the result of the whole-image
// call. That holds only if a window is placed by the pixel's position in the full destination, not
// in its rectangle.
TEST(Shrink, BandTasksOverACallersJob) {
  test::ProcContext pc;
  test::TestImage src(FORMAT_UINT8, 30, 20), whole(FORMAT_UINT8, 9, 7), parts(FORMAT_UINT8, 9, 7);
  test::fillPattern(*src, 3);
  EXPECT_EQ(qrv_istab4_ImageProc_shrinkImage(pc.ctx(), whole.get(), src.get()), 0u);
  qrv_istab4_ImageProcBandJob job{};
  // Sets up the job once. It keeps the destination pointer it was given, so the image must outlive
  // the job.
  EXPECT_EQ(qrv_istab4_ImageProc_shrinkaverageImageUint8_setArgs(&job, pc.ctx(), parts.get(), src.get()), 0u);
  EXPECT_EQ(job.dst, parts.get());
  // The end coordinates are exclusive. The rectangles cover 12, 15 and 36 pixels, together the 63
  // of the 9 x 7 image, each once.
  for (const auto& [x0, y0, x1, y1] :
       {std::array{0, 0, 4, 3}, std::array{4, 0, 9, 3}, std::array{0, 3, 9, 7}}) {
    job.x0 = x0, job.y0 = y0, job.x1 = x1, job.y1 = y1;
    EXPECT_EQ(qrv_istab4_ImageProc_shrinkaverageImageUint8(&job), 0u);
  }
  EXPECT_TRUE(test::samePixels(*whole, *parts));
}

}  // namespace
}  // namespace praxon
