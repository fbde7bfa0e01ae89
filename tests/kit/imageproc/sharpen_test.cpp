// 3 x 3 sharpening, averaging and Laplacian filters, and adaptive sharpening.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/image/channel_map.h"
#include "proc_fixture.h"
#include "run_everywhere.h"

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

// The 3 x 3 sums of a plane by their definition, edges repeated.
std::vector<int> sums3x3(const std::vector<uint8_t>& p, int32_t w, int32_t h) {
  // The counts start at zero, and each clamped step adds a pixel again, so a repeated edge pixel
  // weighs more than once. A corner of a larger plane counts four times in its own sum, and in a 1
  // x 1 plane the only pixel counts nine times, which makes the sum 9p.
  std::vector<int> s(p.size());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
          s[y * w + x] += p[std::clamp(y + j, 0, h - 1) * w + std::clamp(x + i, 0, w - 1)];
  return s;
}

// Rebuilds both filters' integer results from the plain 3 x 3 sums and asks for exact equality.
// runEverywhere has by then shown that the runners agree, apart and in place, so comparing its one
// returned image is enough.
TEST(ThreeByThree, SharpeningAndAveragingFollowTheirFormulas) {
  // Apart from 19 x 14 these sizes lack a full neighbourhood in at least one direction, so the
  // repeated edges decide the result. At 1 x 1 the sum is 9p, the difference is 0 and no strength
  // may change the pixel.
  const std::pair<int32_t, int32_t> sizes[] = {{19, 14}, {1, 1}, {2, 5}, {8, 1}};
  for (const auto& [w, h] : sizes)
    for (int32_t strength : {-1024, 0, 700, 1024, 30000}) {
      PaddedImage src(FORMAT_UINT8, w, h);
      test::fillPattern(*src, static_cast<uint32_t>(w + h));
      const auto p = test::pixels<uint8_t>(*src);
      const auto s = sums3x3(p, w, h);
      const auto sharp = test::runEverywhere(
          [strength](auto* c, auto* d, auto* i) {
            return qrv_istab4_ImageProc_filterSharpen(c, d, i, strength);
          },
          src);
      const auto mean = test::runEverywhere(
          [](auto* c, auto* d, auto* i) { return qrv_istab4_ImageProc_filterAveraging3x3(c, d, i); }, src);
      const auto gs = test::pixels<uint8_t>(**sharp), gm = test::pixels<uint8_t>(**mean);
      for (size_t i = 0; i < p.size(); ++i) {
        // The strength is in units of 1/1024: 32 * 1024 is 32768, which the shift by 15 cancels.
        // With p = 100, s = 828 and strength 700 the difference is 72 and t = (1612800 + 16384) >>
        // 15 = 49. The shift has to floor negative values too, so that adding 16384 rounds to the
        // nearest integer on both sides of zero.
        const int64_t nine = 9 * p[i], t = (32 * (nine - s[i]) * strength + 16384) >> 15;
        // 3640 / 32768 stands for 1/9. Going on with t = 49, (949 * 3640 + 16384) >> 15 gives 105.
        // The clamp is needed because strong sharpening overshoots at both ends of the byte range.
        ASSERT_EQ(gs[i], std::clamp<int64_t>(((nine + t) * 3640 + 16384) >> 15, 0, 255))
            << w << "x" << h << " " << i;
        // No clamp is needed for the mean: the largest sum, 9 * 255 = 2295, comes out as 255.
        ASSERT_EQ(gm[i], (s[i] * 3640 + 16384) >> 15);
        ASSERT_LE(std::abs(gm[i] - s[i] / 9.0), 0.51);
      }
      // Here t is exactly s - 9p, so 9p + t is s and both filters scale the same number.
      if (strength == -1024) {
        EXPECT_EQ(gs, gm);  // T = -D: the mean itself
      }
      // t is 0, and 9 * 3640 = 32760 falls short of 32768 by 8. Over a pixel of 255 that is 2040,
      // less than the rounding half of 16384, so each pixel comes back unchanged.
      if (strength == 0) {
        EXPECT_EQ(gs, p);
      }
    }
}

// Fixes how the Laplacian 9p - s is stored per element type, in place, and which status each
// filter gives for layouts it does not take. Unsigned types hold the magnitude, cut to their
// maximum, while float keeps the sign.
TEST(ThreeByThree, LaplacianPathsAndRefusals) {
  ProcContext pc;
  PaddedImage dot(FORMAT_UINT8, 5, 5);
  std::vector<uint8_t> v(25, 0);
  // Index 12 is the centre (2, 2). There 9 * 255 - 255 = 2040 is cut to 255, and the eight
  // neighbours have -255, stored as 255, so the whole 3 x 3 block is expected to be white.
  v[12] = 255;
  test::setPixels(*dot.get(), v);
  EXPECT_EQ(qrv_istab4_ImageProc_filterLaplacian(pc.ctx(), dot.get(), dot.get()), 0u);
  const auto out = test::pixels<uint8_t>(*dot);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x)
      EXPECT_EQ(out[y * 5 + x], std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1 ? 255 : 0) << x << "," << y;
  PaddedImage f(FORMAT_FLOAT, 3, 3), u16(FORMAT_UINT16, 3, 2);
  // The centre gives 9 * 1.5 - 1.5 = 12 and each neighbour -1.5. These values are exact in binary,
  // so comparing with == is sound.
  test::setPixels(*f.get(), std::vector<float>{0, 0, 0, 0, 1.5f, 0, 0, 0, 0});
  EXPECT_EQ(qrv_istab4_ImageProc_filterLaplacian(pc.ctx(), f.get(), f.get()), 0u);
  EXPECT_EQ(test::pixels<float>(*f),
            (std::vector<float>{-1.5f, -1.5f, -1.5f, -1.5f, 12.0f, -1.5f, -1.5f, -1.5f, -1.5f}));
  // With repeated edges the corner counts four times in its own sum: 270000 - 120000 = 150000, cut
  // to 65535. Its side neighbours see it twice and give 60000, the diagonal one sees it once and
  // gives 30000.
  test::setPixels(*u16.get(), std::vector<uint16_t>{30000, 0, 0, 0, 0, 0});
  EXPECT_EQ(qrv_istab4_ImageProc_filterLaplacian(pc.ctx(), u16.get(), u16.get()), 0u);
  EXPECT_EQ(test::pixels<uint16_t>(*u16), (std::vector<uint16_t>{65535, 60000, 0, 60000, 30000, 0}));
  // A frame keeps its chroma; the planar layout is sharpened only.
  PaddedImage frame(FORMAT_YVU420_SEMIPLANAR, 6, 4), planar(FORMAT_YUV420_PLANAR, 6, 4),
      y(FORMAT_UINT8, 6, 4);
  test::fillPattern(*frame, 2);
  // Taken before the call because the filter works in place. Plane 1 of a 6 x 4 frame has two rows
  // of three byte pairs.
  const auto chroma = test::pixels<uint8_t>(*frame, 1, 6, 2);
  EXPECT_EQ(qrv_istab4_ImageProc_filterAveraging3x3(pc.ctx(), frame.get(), frame.get()), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*frame, 1, 6, 2), chroma);
  EXPECT_EQ(qrv_istab4_ImageProc_filterSharpen(pc.ctx(), planar.get(), planar.get(), 100), 0u);
  // The refusals differ on purpose in this check: averaging reports the planar layout as
  // unsupported, the Laplacian as a bad argument. Callers that branch on the status depend on the
  // difference.
  EXPECT_EQ(qrv_istab4_ImageProc_filterAveraging3x3(pc.ctx(), planar.get(), planar.get()),
            STATUS_UNSUPPORTED);
  EXPECT_EQ(qrv_istab4_ImageProc_filterLaplacian(pc.ctx(), planar.get(), planar.get()), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_filterSharpen(pc.ctx(), y.get(), planar.get(), 100), STATUS_BAD_ARGUMENT);
  // Both filters need working memory from the context, and for 200-pixel rows this one must lead
  // to STATUS_NO_MEMORY.
  ProcContext starved(-1, 64, false, 128);
  PaddedImage big(FORMAT_UINT8, 200, 5);
  EXPECT_EQ(qrv_istab4_ImageProc_filterSharpen(starved.ctx(), big.get(), big.get(), 100), STATUS_NO_MEMORY);
  EXPECT_EQ(qrv_istab4_ImageProc_filterLaplacian(starved.ctx(), big.get(), big.get()), STATUS_NO_MEMORY);
}

}  // namespace
}  // namespace praxon

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

// Byte positions of the luma of an interleaved 4:2:2 row.
struct LumaPositions {
  // Offsets, within a group of four bytes, of the even and the odd pixel's luma; for UYVY they are
  // 1 and 3.
  int p0 = 0, p1 = 0;
  // The library's own index function supplies the offsets; the chroma positions it also returns
  // are dropped.
  explicit LumaPositions(int32_t format) {
    int32_t y0, y1, u, v;
    qrv_istab4_ImageYuv422Interleaved_getYuvIndex(&y0, &y1, &u, &v, format);
    p0 = y0;
    p1 = y1;
  }
  // Two pixels share four bytes. In UYVY, x = 5 lies in group 2 at offset 3, which is byte 11.
  int32_t at(int32_t x) const { return 4 * (x >> 1) + ((x & 1) ? p1 : p0); }
  // Inverse of at(): byte 11 of a UYVY row gives 2 * 2 + 1 = 5, and a chroma byte gives -1. With
  // an odd width the last group also yields x = w, which is no pixel, so callers must check the
  // upper bound.
  int32_t pixelOf(int32_t byte) const {
    const int32_t in = byte & 3;
    return in == p0 ? 2 * (byte >> 2) : in == p1 ? 2 * (byte >> 2) + 1 : -1;
  }
};

// Captures by value, since the returned filter is called after these parameters are gone.
test::Filter ada(double s1, double s2, double amount) {
  return [=](auto* c, auto* d, auto* s) {
    return qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(c, d, s, s1, s2, amount);
  };
}

// Compares the filter with a + amount * (b - a), where a and b are the two 7-tap blurs in double
// precision. Amount 0 gives the first blur, 0.5 the midpoint, and -2 moves away from the second
// blur, which sharpens.
TEST(AdaSharp, MovesTheFirstBlurTowardsTheSecond) {
  // At 8 x 3 and 3 x 1 the kernel's radius of 3 reaches past both edges at once in at least one
  // direction.
  for (const auto& [w, h] : {std::pair{29, 17}, std::pair{8, 3}, std::pair{3, 1}})
    for (double amount : {0.0, 0.5, -2.0}) {
      PaddedImage src(FORMAT_UINT8, w, h);
      test::fillPattern(*src, static_cast<uint32_t>(w));
      const auto out = test::runEverywhere(ada(1.0, 1.8, amount), src);
      const auto in = test::pixels<uint8_t>(*src);
      const std::vector<double> pix(in.begin(), in.end());
      // The taps come from the library's kernel maker, so this comparison is about the convolution
      // and the blend, not the shape of the kernel.
      const auto a = test::convolve(pix, w, h, test::taps(7, 1.0));
      const auto b = test::convolve(pix, w, h, test::taps(7, 1.8));
      const auto got = test::pixels<uint8_t>(**out);
      for (size_t i = 0; i < got.size(); ++i) {
        // With a = 100, b = 90 and amount -2 the target is 100 + 20 = 120.
        const double exact = std::clamp(a[i] + amount * (b[i] - a[i]), 0.0, 255.0);
        // An error in the difference of the blurs is multiplied by the amount, so the tolerance
        // grows with it: 1.0 at amount 0 and 1.4 at -2.
        ASSERT_LE(std::fabs(got[i] - exact), 1.0 + std::fabs(amount) * 0.2) << w << "x" << h << " " << amount;
      }
    }
  // Equal sigmas: the amount does not matter; a flat image stays flat.
  ProcContext pc(2, 64);
  PaddedImage src(FORMAT_UINT8, 21, 9), a(FORMAT_UINT8, 21, 9), b(FORMAT_UINT8, 21, 9);
  test::fillPattern(*src, 3);
  EXPECT_EQ(qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(pc.ctx(), a.get(), src.get(), 1.4, 1.4, 0.0), 0u);
  EXPECT_EQ(qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(pc.ctx(), b.get(), src.get(), 1.4, 1.4, 3.0), 0u);
  EXPECT_TRUE(test::samePixels(*a, *b));
  for (double amount : {-4.0, 0.7, 4.0}) {
    // The filter writes over its own source, so the level is set again for each amount and a wrong
    // result cannot carry over into the next round.
    qrv_istab4_ImageUint8_clear(a.get(), 131);
    EXPECT_EQ(qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(pc.ctx(), a.get(), a.get(), 0.8, 2.5, amount), 0u);
    EXPECT_EQ(test::pixels<uint8_t>(*a), std::vector<uint8_t>(189, 131)) << amount;
  }
}

// Filters interleaved images in place and holds their luma against the same luma filtered as a
// plane, then goes through the accepted and refused pairs of formats.
TEST(AdaSharp, InterleavedLumaAndRefusals) {
  ProcContext pc(3, 64, true);
  // Rows that end flush against unreadable memory, 13 pixels wide (13 mod 8 = 5).
  for (int32_t format : {FORMAT_YUV422_UYVY, FORMAT_YUV422_YUYV, FORMAT_YUV422_YYUV, FORMAT_YUV422_UVYY})
    for (int32_t w : {13, 14, 30}) {
      // test::PaddedImage is spelled out because the plain name in this namespace is an alias of
      // test::TestImage.
      test::PaddedImage img(format, w, 6, 0), y(FORMAT_UINT8, w, 6), yOut(FORMAT_UINT8, w, 6);
      test::fillPattern(*img, 4);
      LumaPositions pos(format);
      for (int32_t r = 0; r < 6; ++r)
        for (int32_t x = 0; x < w; ++x)
          (*y).planes[0].data[r * (*y).planes[0].pitch + x] =
              (*img).planes[0].data[r * (*img).planes[0].pitch + pos.at(x)];
      // Covers whole groups: 13 pixels take 7 groups or 28 bytes, including a second luma byte in
      // the last group that belongs to no pixel.
      const auto before = test::pixels<uint8_t>(*img, 0, 4 * ((w + 1) / 2), 6);
      EXPECT_EQ(qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(pc.ctx(), img.get(), img.get(), 1.0, 2.0, -1.0),
                0u);
      EXPECT_EQ(qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(pc.ctx(), yOut.get(), y.get(), 1.0, 2.0, -1.0),
                0u);
      const auto after = test::pixels<uint8_t>(*img, 0, 4 * ((w + 1) / 2), 6);
      const auto plane = test::pixels<uint8_t>(*yOut);
      const int32_t rowBytes = 4 * ((w + 1) / 2);
      for (int32_t r = 0; r < 6; ++r)
        for (int32_t byte = 0; byte < rowBytes; ++byte) {
          const int32_t x = pos.pixelOf(byte);
          // Chroma and the surplus luma byte of an odd width must both keep their old values.
          if (x < 0 || x >= w) {
            ASSERT_EQ(after[r * rowBytes + byte], before[r * rowBytes + byte])
                << format << " chroma byte " << byte;
          } else {
            // The luma follows the plane's within the groups' rounding.
            ASSERT_LE(std::abs(after[r * rowBytes + byte] - plane[r * w + x]), 1)
                << format << " " << x << "," << r;
          }
        }
    }
  PaddedImage yuyv(FORMAT_YUV422_YUYV, 16, 4), yvyu(FORMAT_YUV422_YVYU, 16, 4),
      uyvy(FORMAT_YUV422_UYVY, 16, 4);
  PaddedImage y8(FORMAT_UINT8, 16, 4), frame(FORMAT_YUV420_SEMIPLANAR, 16, 4), rgb(FORMAT_RGB888, 16, 4);
  // Source and destination may differ in chroma order as long as the luma sits at the same bytes,
  // 0 and 2 in both of these. UYVY has it at 1 and 3, hence the refusal further down.
  EXPECT_EQ(qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(pc.ctx(), yvyu.get(), yuyv.get(), 1, 2, 1), 0u);
  EXPECT_EQ(qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(pc.ctx(), frame.get(), y8.get(), 1, 2, 1), 0u);
  EXPECT_EQ(qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(pc.ctx(), uyvy.get(), yuyv.get(), 1, 2, 1),
            STATUS_UNSUPPORTED);
  EXPECT_EQ(qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(pc.ctx(), y8.get(), rgb.get(), 1, 2, 1),
            STATUS_UNSUPPORTED);
  EXPECT_EQ(qrv_istab4_ImageProc_filterAdaSharp7x7_uint8Ycyc(pc.ctx(), uyvy.get(), uyvy.get(), 1, 2, 1),
            STATUS_UNSUPPORTED);
  PaddedImage a(FORMAT_UINT8, 16, 4), b(FORMAT_UINT8, 16, 4);
  test::fillPattern(*y8, 6);
  EXPECT_EQ(qrv_istab4_ImageProc_filterAdaSharp7x7_uint8Ycyc(pc.ctx(), a.get(), y8.get(), 1, 2, 1), 0u);
  EXPECT_EQ(qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(pc.ctx(), b.get(), y8.get(), 1, 2, 1), 0u);
  EXPECT_TRUE(test::samePixels(*a, *b));
}

}  // namespace
}  // namespace praxon

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

// Drives the prepare and run tasks by hand over uneven bands and expects the bytes of the
// whole-image call.
TEST(HaloTasks, CallerBandsOfSharpeningAndAdaptiveSharpening) {
  ProcContext pc;
  // Bands of 2, 1 and 10 rows. The first two are thinner than the 7-tap kernel's radius of 3, so a
  // band's halo reaches beyond its direct neighbour.
  const int32_t edges[4] = {0, 2, 3, 13};
  {
    PaddedImage img(FORMAT_UINT8, 17, 13), expected(FORMAT_UINT8, 17, 13);
    test::fillPattern(*img, 8);
    ASSERT_EQ(qrv_istab4_ImageProc_filterSharpen(pc.ctx(), expected.get(), img.get(), 800), 0u);
    // Each job gets its own 4 * 17 values. The jobs hold raw pointers into the vector, so it must
    // not be resized while they are in use.
    std::vector<uint16_t> buffer(3 * 4 * 17);
    std::vector<qrv_istab4_ImageProcSharpenJob> jobs;
    for (int i = 0; i < 3; ++i)
      jobs.push_back({img.get(), img.get(), buffer.data() + i * 4 * 17, 800, edges[i], edges[i + 1]});
    // All jobs are prepared before the first one runs, because they write into the image they
    // read: running band 0 changes row 1, whose old values row 2 in band 1 still needs.
    for (auto& j : jobs) EXPECT_EQ(qrv_istab4_ImageProc_filterSharpenPrepare(&j), 0u);
    for (auto& j : jobs) EXPECT_EQ(qrv_istab4_ImageProc_filterSharpenRun(&j), 0u);
    EXPECT_TRUE(test::samePixels(*img, *expected));
  }
  using Task = KitStatus (*)(void*);
  // One prepare task serves all three layouts, but the run task has to match the bytes that hold
  // the luma: 1 and 3 for UYVY, 0 and 1 for YYVU.
  const std::pair<int32_t, Task> layouts[] = {
      {FORMAT_UINT8, qrv_istab4_ImageProc_filterAdaSharpRunY},
      {FORMAT_YUV422_UYVY, qrv_istab4_ImageProc_filterAdaSharpRunYuv422Y13},
      {FORMAT_YUV422_YYVU, qrv_istab4_ImageProc_filterAdaSharpRunYuv422Y01}};
  for (const auto& [format, run] : layouts) {
    PaddedImage img(format, 18, 13), expected(format, 18, 13);
    test::fillPattern(*img, 9);
    // The destination starts with the source's pattern so that the chroma bytes, which the
    // in-place jobs leave alone, compare equal as well.
    test::fillPattern(*expected, 9);
    ASSERT_EQ(
        qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(pc.ctx(), expected.get(), img.get(), 1.0, 2.0, -1.0),
        0u);
    int16_t k1[8], k2[8];
    const int32_t seven = 7;
    qrv_istab4_ImageProc_makeGaussianKernelQ15(k1, &seven, 1.0);
    qrv_istab4_ImageProc_makeGaussianKernelQ15(k2, &seven, 2.0);
    std::vector<int16_t> a(3 * 10 * 18), b(3 * 10 * 18);
    std::vector<qrv_istab4_ImageProcAdaSharpJob> jobs;
    // Each job owns 180 values, ten rows of 18, in both buffers. The amount is an integer here:
    // -256 matches the -1.0 of the call above, so 256 stands for one.
    for (int i = 0; i < 3; ++i)
      jobs.push_back({img.get(), img.get(), a.data() + i * 180, b.data() + i * 180, k1, k2, -256, edges[i],
                      edges[i + 1]});
    // The same order as for sharpening: every halo is prepared before any band is overwritten.
    for (auto& j : jobs) EXPECT_EQ(qrv_istab4_ImageProc_filterAdaSharpPrepare(&j), 0u);
    for (auto& j : jobs) EXPECT_EQ(run(&j), 0u);
    EXPECT_TRUE(test::samePixels(*img, *expected)) << format;
    // A run task of another layout refuses the images.
    EXPECT_EQ(qrv_istab4_ImageProc_filterAdaSharpRunYuv422Y23(&jobs[0]), STATUS_UNSUPPORTED);
  }
}

}  // namespace
}  // namespace praxon
