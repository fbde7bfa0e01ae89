// The Gaussian of any sigma and the pyramid blur.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kit/image/fill.h"
#include "proc_fixture.h"
#include "run_everywhere.h"

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

// The exact Gaussian of sigma, normalised over offsets whose tap exceeds 2^-12 of the sum (the cut the
// blur makes), in double precision, edges repeated.
std::vector<double> exactGaussian(const std::vector<double>& in, int32_t w, int32_t h, double sigma,
                                  int radius) {
  // Only offsets 0 to radius are stored, since the kernel is symmetric.
  std::vector<double> g(static_cast<size_t>(radius) + 1);
  double sum = 0;
  // The centre counts once and each other offset twice, for its left and right side. For sigma 3
  // and offset 3 the weight before normalising is exp(-9 / 18), about 0.607.
  for (int i = 0; i <= radius; ++i) sum += (i ? 2 : 1) * (g[i] = std::exp(-i * i / (2 * sigma * sigma)));
  std::vector<int32_t> q;  // in Q15 so that the shared convolution can take it
  std::vector<double> rows(in.size()), out(in.size());
  // Dividing by the sum makes the weights add up to 1 even though the tails are cut, so a flat
  // image keeps its level.
  auto tap = [&](int i) { return g[std::abs(i)] / sum; };
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      double s = 0;
      // Clamping the index repeats the edge pixel: at x = 0 the offsets -2 and -1 both read column
      // 0.
      for (int i = -radius; i <= radius; ++i) s += tap(i) * in[y * w + std::clamp(x + i, 0, w - 1)];
      rows[y * w + x] = s;
    }
  // The column pass starts only when all rows are done, because it reads up to radius rows below
  // the current one. Nothing is rounded between the passes, so a difference from this result comes
  // from the blur under test.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      double s = 0;
      for (int i = -radius; i <= radius; ++i) s += tap(i) * rows[std::clamp(y + i, 0, h - 1) * w + x];
      out[y * w + x] = s;
    }
  return out;
}

// Sigma is captured by value, so the returned filter stays valid after this call.
test::Filter blur(double sigma) {
  return [sigma](auto* c, auto* d, auto* s) { return qrv_istab4_ImageProc_gaussBlur2(c, d, s, sigma); };
}

// A single 1 in a row of floats: the blur's response is its kernel, non-zero out to the radius.
int radiusOf(double sigma, int32_t w = 301, int32_t h = 1) {
  // The 301 columns leave 150 on each side of the impulse, enough for the widest radius expected
  // below, 101. The default height of 1 does not cut the radius: sigma 40 still reaches its 101
  // there.
  ProcContext pc;
  PaddedImage img(FORMAT_FLOAT, w, h);
  std::vector<float> v(static_cast<size_t>(w) * h, 0.0f);
  v[static_cast<size_t>(h / 2) * w + w / 2] = 1.0f;
  test::setPixels(*img.get(), v);
  EXPECT_EQ(qrv_istab4_ImageProc_gaussBlur2(pc.ctx(), img.get(), img.get(), sigma), 0u);
  const auto out = test::pixels<float>(*img);
  int r = 0;
  // Looking to the right of the centre is enough for a symmetric kernel. The last non-zero column
  // wins, and a response of the centre alone gives 0.
  for (int32_t x = w / 2; x < w; ++x)
    if (out[static_cast<size_t>(h / 2) * w + x] != 0.0f) r = x - w / 2;
  return r;
}

TEST(GaussBlur, RadiusFollowsSigmaAndTheImage) {
  // The radius grows more slowly than sigma, from 3.5 sigma at 2 to 2.8 sigma at 30: a wider
  // kernel spreads its sum over more taps, so its tails fall under a cut relative to that sum
  // sooner. Zero and negative sigmas leave only the centre tap.
  const std::pair<double, int> radii[] = {{2, 7}, {3, 10}, {10, 31}, {30, 84}, {40, 101}, {0, 0}, {-1, 0}};
  for (const auto& [sigma, r] : radii) EXPECT_EQ(radiusOf(sigma), r) << sigma;
  EXPECT_EQ(radiusOf(10, 40, 12), 6);  // limited by half the height
  // A NaN is accepted as well: radiusOf expects success from the call and the impulse stays a
  // single pixel.
  EXPECT_EQ(radiusOf(std::nan("")), 0);
}

TEST(GaussBlur, AgreesWithTheDoubleConvolution) {
  // 1.81 lies just above 1.8, up to which the seven-tap filters take over, so all three sigmas go
  // through the general blur.
  for (double sigma : {1.81, 3.0, 5.0}) {
    const int32_t w = 47, h = 38;
    PaddedImage y(FORMAT_UINT8, w, h), rgb(FORMAT_RGB888, w, h), f(FORMAT_FLOAT, w, h);
    test::fillPattern(*y, 11);
    test::fillPattern(*rgb, 12);
    const auto luma = test::pixels<uint8_t>(*y);
    // The float image holds the same numbers as the 8-bit one, so one reference serves both.
    test::setPixels(*f.get(), std::vector<float>(luma.begin(), luma.end()));
    // The radius is measured on a long single row, but the blur also limits it to half the image's
    // height, here 38 / 2 = 19. A larger sigma in this test needs a larger image, or the reference
    // would use more taps than the blur.
    const int radius = radiusOf(sigma);
    const auto ref = exactGaussian(std::vector<double>(luma.begin(), luma.end()), w, h, sigma, radius);
    const auto outY = test::runEverywhere(blur(sigma), y);
    const auto outF = test::runEverywhere(blur(sigma), f);
    const auto gotY = test::pixels<uint8_t>(**outY);
    const auto gotF = test::pixels<float>(**outF);
    for (size_t i = 0; i < gotY.size(); ++i) {
      // Q15 taps rounded, 1/32 between the passes, a whole level at the end.
      ASSERT_LE(std::fabs(gotY[i] - ref[i]), 1.0) << sigma << " " << i;
      // The float result has no final rounding to a whole level, hence the tighter bound.
      ASSERT_LE(std::fabs(gotF[i] - ref[i]), 0.3) << sigma << " " << i;
    }
    const auto outRgb = test::runEverywhere(blur(sigma), rgb);
    // Each channel is taken out at a step of 3 bytes and compared with its own reference, so a
    // blur that mixed neighbouring channels would fail.
    for (int c = 0; c < 3; ++c) {
      std::vector<double> channel;
      for (int32_t yy = 0; yy < h; ++yy)
        for (int32_t x = 0; x < w; ++x)
          channel.push_back((*rgb).planes[0].data[yy * (*rgb).planes[0].pitch + 3 * x + c]);
      const auto r = exactGaussian(channel, w, h, sigma, radius);
      for (int32_t yy = 0; yy < h; ++yy)
        for (int32_t x = 0; x < w; ++x)
          ASSERT_LE(std::fabs((**outRgb).planes[0].data[yy * (**outRgb).planes[0].pitch + 3 * x + c] -
                              r[yy * w + x]),
                    1.0);
    }
  }
}

TEST(GaussBlur, SmallSigmasGoToTheSevenTapFilters) {
  ProcContext pc(2, 64);
  PaddedImage src(FORMAT_UINT8, 30, 20), a(FORMAT_UINT8, 30, 20), b(FORMAT_UINT8, 30, 20);
  test::fillPattern(*src, 3);
  // 1.8 itself still belongs to the small sigmas, and the bytes must be identical to the seven-tap
  // filter's, not merely close.
  EXPECT_EQ(qrv_istab4_ImageProc_gaussBlur2(pc.ctx(), a.get(), src.get(), 1.8), 0u);
  EXPECT_EQ(qrv_istab4_ImageProc_filterGaussianBlur7x7_uint8(pc.ctx(), b.get(), src.get(), 1.8), 0u);
  EXPECT_TRUE(test::samePixels(*a, *b));
  EXPECT_EQ(qrv_istab4_ImageProc_gaussBlur2(pc.ctx(), a.get(), src.get(), 0.0), 0u);  // the lone centre tap
  EXPECT_TRUE(test::samePixels(*a, *src));
  PaddedImage u16(FORMAT_UINT16, 30, 20), c(FORMAT_UINT16, 30, 20), d(FORMAT_UINT16, 30, 20);
  test::randomBytes(*u16.get(), 4, 0, 60);
  // Clearing the top two bits keeps the 16-bit values at 16383 or less.
  for (int32_t yy = 0; yy < 20; ++yy)
    for (int32_t x = 0; x < 30; ++x)
      reinterpret_cast<uint16_t*>((*u16).planes[0].data + yy * (*u16).planes[0].pitch)[x] &= 0x3FFF;
  // For 16-bit planes too the choice is the 7 x 7 filter, although 5 x 5 and 3 x 3 ones exist for
  // this format.
  EXPECT_EQ(qrv_istab4_ImageProc_gaussBlur2(pc.ctx(), c.get(), u16.get(), 1.2), 0u);
  EXPECT_EQ(qrv_istab4_ImageProc_filterGaussianBlur7x7_uint16(pc.ctx(), d.get(), u16.get(), 1.2), 0u);
  EXPECT_TRUE(test::samePixels(*c, *d));
}

TEST(GaussBlur, WhiteStaysWhite) {
  ProcContext pc(2, 64);
  PaddedImage y(FORMAT_UINT8, 40, 30), u16(FORMAT_UINT16, 40, 30);
  qrv_istab4_ImageUint8_clear(y.get(), 255);
  qrv_istab4_ImageUint16_clear(u16.get(), 65535);
  // sigma 3: the rounded Q15 taps sum to 32769.
  EXPECT_EQ(qrv_istab4_ImageProc_gaussBlur2(pc.ctx(), y.get(), y.get(), 3.0), 0u);
  // With taps adding up to 32769 / 32768 the full value would become 65535 + 2, which no longer
  // fits 16 bits and would wrap to a dark pixel; the result has to be saturated.
  EXPECT_EQ(qrv_istab4_ImageProc_gaussBlur2(pc.ctx(), u16.get(), u16.get(), 3.0), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*y), std::vector<uint8_t>(1200, 255));
  EXPECT_EQ(test::pixels<uint16_t>(*u16), std::vector<uint16_t>(1200, 65535));
}

TEST(GaussBlur, SemiplanarFramesAndRefusals) {
  ProcContext pc(3, 64, true);
  // One sigma on each side of 1.8, so frames are checked through the seven-tap filters and through
  // the general blur, with even and odd sizes.
  for (double sigma : {1.0, 4.0})
    for (const auto& [w, h] : {std::pair{20, 14}, std::pair{9, 7}}) {
      PaddedImage frame(FORMAT_YVU420_SEMIPLANAR, w, h), luma(FORMAT_UINT8, w, h), out(FORMAT_UINT8, w, h);
      test::fillPattern(*frame, 8);
      // Chroma rounds up, so 9 x 7 has 5 x 4 pairs. Both chroma channels are constant: whatever
      // sigma the chroma gets, it must come back as 60 and 190, and mixing the two would show.
      const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
      for (int32_t yy = 0; yy < ch; ++yy)
        for (int32_t x = 0; x < cw; ++x) {
          (*frame).planes[1].data[yy * (*frame).planes[1].pitch + 2 * x] = 60;
          (*frame).planes[1].data[yy * (*frame).planes[1].pitch + 2 * x + 1] = 190;
        }
      // The luma is copied row by row because the two images may have different pitches. Its blur
      // as a plane of its own is what the frame's luma has to equal byte for byte.
      for (int32_t yy = 0; yy < h; ++yy)
        std::copy_n((*frame).planes[0].data + yy * (*frame).planes[0].pitch, w,
                    (*luma).planes[0].data + yy * (*luma).planes[0].pitch);
      EXPECT_EQ(qrv_istab4_ImageProc_gaussBlur2(pc.ctx(), out.get(), luma.get(), sigma), 0u);
      const auto blurred = test::runEverywhere(blur(sigma), frame);
      EXPECT_EQ(test::pixels<uint8_t>(**blurred), test::pixels<uint8_t>(*out)) << sigma;
      std::vector<uint8_t> pairs;
      for (int i = 0; i < cw * ch; ++i) pairs.insert(pairs.end(), {60, 190});
      EXPECT_EQ(test::pixels<uint8_t>(**blurred, 1, 2 * cw, ch), pairs) << sigma << " " << w;
    }
  // Each pair is a destination format and a source format. Equal formats are not enough, as the
  // first and last pairs show.
  const std::pair<int32_t, int32_t> refused[] = {{2, 2}, {56, 1}, {56, 60}, {57, 57}};
  for (const auto& [d, s] : refused) {
    PaddedImage dd(d, 6, 6), ss(s, 6, 6), before(d, 6, 6);
    test::fillPattern(*dd, 1);
    test::fillPattern(*before, 1);
    EXPECT_EQ(qrv_istab4_ImageProc_gaussBlur2(pc.ctx(), dd.get(), ss.get(), 3.0), STATUS_BAD_ARGUMENT);
    EXPECT_TRUE(test::samePixels(*dd, *before));
  }
  // This context has too little scratch memory for rows of 100 pixels: the call must report it and
  // hold on to nothing.
  ProcContext starved(-1, 64, false, 2048);
  PaddedImage big(FORMAT_UINT8, 100, 100);
  EXPECT_EQ(qrv_istab4_ImageProc_gaussBlur2(starved.ctx(), big.get(), big.get(), 3.0), STATUS_NO_MEMORY);
  EXPECT_EQ(starved.bytesInUse(), 0);
}

}  // namespace
}  // namespace praxon

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

test::Filter pyramid(double sigma) {
  return [sigma](auto* c, auto* d, auto* s) { return qrv_istab4_ImageProc_pgaussBlur(c, d, s, sigma); };
}

TEST(PyramidBlur, SmallSigmaIsOneBlurAndNarrowImagesKeepTheirSize) {
  ProcContext pc(2, 64);
  PaddedImage src(FORMAT_UINT8, 32, 100), a(FORMAT_UINT8, 32, 100), b(FORMAT_UINT8, 32, 100);
  test::fillPattern(*src, 21);
  EXPECT_EQ(qrv_istab4_ImageProc_pgaussBlur(pc.ctx(), a.get(), src.get(), 1.8), 0u);
  EXPECT_EQ(qrv_istab4_ImageProc_gaussBlur2(pc.ctx(), b.get(), src.get(), 1.8), 0u);
  EXPECT_TRUE(test::samePixels(*a, *b));
  // 32 wide never halves: sigma 3 leaves sqrt(9 - 3.24) = 2.4, then sqrt(2.4^2 - 3.24) = 1.587 blurred
  // directly, and a blur of 1.8 for each of the two levels.
  EXPECT_EQ(qrv_istab4_ImageProc_pgaussBlur(pc.ctx(), a.get(), src.get(), 3.0), 0u);
  // The variances add up: 1.587^2 = 2.52, plus 3.24 for each of the two blurs of 1.8, makes 9, the
  // square of sigma 3.
  const double inner = std::sqrt(2.4 * 2.4 - 3.24);
  EXPECT_EQ(qrv_istab4_ImageProc_gaussBlur2(pc.ctx(), b.get(), src.get(), inner), 0u);
  // The smallest blur comes first and the two of 1.8 follow. Each step rounds to whole grey
  // levels, so another order or one single blur of 3 would not give the same bytes.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(qrv_istab4_ImageProc_gaussBlur2(pc.ctx(), b.get(), b.get(), 1.8), 0u);
  EXPECT_TRUE(test::samePixels(*a, *b));
}

TEST(PyramidBlur, ResponseHasTheRequestedWidth) {
  ProcContext pc(3, 64, true);
  // The image reaches 80 pixels, ten sigmas, to each side of the impulse, so hardly any of the
  // response is lost at the edges.
  const int32_t n = 160;
  PaddedImage img(FORMAT_FLOAT, n, n);
  std::vector<float> v(static_cast<size_t>(n) * n, 0.0f);
  v[static_cast<size_t>(n / 2) * n + n / 2] = 1000.0f;
  test::setPixels(*img.get(), v);
  const double sigma = 8.0;
  EXPECT_EQ(qrv_istab4_ImageProc_pgaussBlur(pc.ctx(), img.get(), img.get(), sigma), 0u);
  const auto out = test::pixels<float>(*img);
  double mass = 0, moment = 0;
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) {
      // The width is measured along x only. The offsets count from 79.5, the middle of the 160
      // columns and half a pixel beside the impulse, which adds 0.25 to a variance of 64: 8.016
      // instead of 8, far inside the tolerance.
      mass += out[y * n + x];
      moment += out[y * n + x] * (x - n / 2 + 0.5) * (x - n / 2 + 0.5);
    }
  // The total must survive the trip down and up the levels to within one percent.
  EXPECT_NEAR(mass, 1000.0, 10.0);
  // The resamplings add a little blur of their own.
  EXPECT_NEAR(std::sqrt(moment / mass), sigma, 0.15 * sigma);
}

TEST(PyramidBlur, FramesInPlaceAndRefusals) {
  PaddedImage frame(FORMAT_YVU420_SEMIPLANAR, 70, 50);
  test::fillPattern(*frame, 4);
  const auto out = test::runEverywhere(pyramid(4.0), frame);
  ProcContext pc;
  // The frame's two planes are rebuilt as images of their own; 70 x 50 luma goes with 35 x 25
  // pairs, again 70 bytes in a row.
  PaddedImage luma(FORMAT_UINT8, 70, 50), chroma(FORMAT_UINT88, 35, 25);
  for (int32_t y = 0; y < 50; ++y)
    std::copy_n((*frame).planes[0].data + y * (*frame).planes[0].pitch, 70,
                (*luma).planes[0].data + y * (*luma).planes[0].pitch);
  for (int32_t y = 0; y < 25; ++y)
    std::copy_n((*frame).planes[1].data + y * (*frame).planes[1].pitch, 70,
                (*chroma).planes[0].data + y * (*chroma).planes[0].pitch);
  EXPECT_EQ(qrv_istab4_ImageProc_pgaussBlur(pc.ctx(), luma.get(), luma.get(), 4.0), 0u);
  // Chroma has half the resolution, so the same blur on the picture is half the sigma there: 2.0
  // against 4.0 for the luma.
  EXPECT_EQ(qrv_istab4_ImageProc_pgaussBlur(pc.ctx(), chroma.get(), chroma.get(), 2.0), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(**out), test::pixels<uint8_t>(*luma));
  EXPECT_EQ(test::pixels<uint8_t>(**out, 1, 70, 25), test::pixels<uint8_t>(*chroma, 0, 70, 25));

  // 80 x 80 is large enough to halve, so this refusal has to come out of the pyramid path, with
  // the destination unwritten and the scratch memory given back.
  PaddedImage i32(FORMAT_INT32, 80, 80), before(FORMAT_INT32, 80, 80), dst(FORMAT_INT32, 80, 80);
  test::fillPattern(*dst, 2);
  test::fillPattern(*before, 2);
  EXPECT_EQ(qrv_istab4_ImageProc_pgaussBlur(pc.ctx(), dst.get(), i32.get(), 6.0), STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(test::samePixels(*dst, *before));
  EXPECT_EQ(pc.bytesInUse(), 0);
  // Too small to halve: the refusal comes from the levels of the same size, also without writing.
  PaddedImage small(FORMAT_INT32, 8, 8), smallDst(FORMAT_INT32, 8, 8), smallBefore(FORMAT_INT32, 8, 8);
  test::fillPattern(*small, 3);
  test::fillPattern(*smallDst, 2);
  test::fillPattern(*smallBefore, 2);
  EXPECT_EQ(qrv_istab4_ImageProc_pgaussBlur(pc.ctx(), smallDst.get(), small.get(), 3.0), STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(test::samePixels(*smallDst, *smallBefore));
}

// Sigmas whose variance never runs out, or only after millions of levels, are refused at once and
// leave the destination as it was; a NaN is blurred directly like any sigma up to 1.8.
TEST(PyramidBlur, SigmasWithoutAnEndingChainAreRefused) {
  ProcContext pc;
  // At 16 the blur stays at one size and at 200 it can halve, so both kinds of chain have to
  // notice the problem.
  for (const int32_t side : {16, 200}) {
    PaddedImage src(FORMAT_UINT8, side, side), dst(FORMAT_UINT8, side, side),
        before(FORMAT_UINT8, side, side);
    test::fillPattern(*src, 1);
    test::fillPattern(*dst, 2);
    test::fillPattern(*before, 2);
    // A level takes 3.24 off the variance. For 1e9 the variance is 1e18, where doubles lie 128
    // apart, so the subtraction changes nothing; 1e300 squared is already infinite, and so is
    // either infinity. At side 16 the last one is 48000, which would take about 7e8 levels.
    for (const double sigma : {std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), 1e9, 1e300, 3000.0 * side}) {
      EXPECT_EQ(qrv_istab4_ImageProc_pgaussBlur(pc.ctx(), dst.get(), src.get(), sigma), STATUS_BAD_ARGUMENT)
          << side << " " << sigma;
      EXPECT_TRUE(test::samePixels(*dst, *before)) << side << " " << sigma;
    }
    EXPECT_EQ(pc.bytesInUse(), 0);
  }
  PaddedImage src(FORMAT_UINT8, 16, 16), viaNaN(FORMAT_UINT8, 16, 16), direct(FORMAT_UINT8, 16, 16);
  test::fillPattern(*src, 1);
  // The NaN has to give exactly what the direct blur gives for it, so it must neither enter the
  // level chain nor be refused.
  EXPECT_EQ(qrv_istab4_ImageProc_pgaussBlur(pc.ctx(), viaNaN.get(), src.get(), std::nan("")), 0u);
  EXPECT_EQ(qrv_istab4_ImageProc_gaussBlur2(pc.ctx(), direct.get(), src.get(), std::nan("")), 0u);
  EXPECT_TRUE(test::samePixels(*viaNaN, *direct));
  // A chain that is long but bounded still runs: 100 at 16 x 16 is about 3000 levels.
  EXPECT_EQ(qrv_istab4_ImageProc_pgaussBlur(pc.ctx(), viaNaN.get(), src.get(), 100.0), 0u);
}

// A 66 x 66 frame halves its luma once (to 33, which no longer halves) but not its 33 x 33 chroma: near
// sigma 1843.218 the luma's chain of same-size levels is within the limit and the chroma's, of half
// the sigma at twice the size, is not. Both are asked before anything is written.
TEST(PyramidBlur, TheChromaChainIsAskedBeforeTheLumaIsWritten) {
  ProcContext pc;
  // The range of sigmas in which only the chroma is over the limit is very narrow, hence three
  // values within 0.0008 of each other. Half of 1843.218 is about 921.6, and 921.6^2 / 3.24 is
  // roughly 262000 levels.
  for (const double sigma : {1843.2176, 1843.218, 1843.2184}) {
    PaddedImage src(FORMAT_YVU420_SEMIPLANAR, 66, 66), dst(FORMAT_YVU420_SEMIPLANAR, 66, 66),
        before(FORMAT_YVU420_SEMIPLANAR, 66, 66);
    test::fillPattern(*src, 1);
    test::fillPattern(*dst, 2);
    test::fillPattern(*before, 2);
    EXPECT_EQ(qrv_istab4_ImageProc_pgaussBlur(pc.ctx(), dst.get(), src.get(), sigma), STATUS_BAD_ARGUMENT)
        << sigma;
    // If the luma were blurred before the chroma's chain had been checked, the call would still
    // fail but the destination would already differ.
    EXPECT_TRUE(test::samePixels(*dst, *before)) << sigma;
    // The luma alone, a plane of its own, still runs.
    PaddedImage luma(FORMAT_UINT8, 66, 66);
    test::fillPattern(*luma, 1);
    // This success shows that the refusal above is due to the chroma. It really runs the long
    // chain at each of the three sigmas, so it accounts for much of the test's work.
    EXPECT_EQ(qrv_istab4_ImageProc_pgaussBlur(pc.ctx(), luma.get(), luma.get(), sigma), 0u) << sigma;
  }
  EXPECT_EQ(pc.bytesInUse(), 0);
}

}  // namespace
}  // namespace praxon
