// The 7 x 7 Gaussians of 8-bit, two-channel and 16-bit planes and the 5 and 3-tap ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "kit/image/fill.h"
#include "kit/image/image_test_util.h"
#include "proc_fixture.h"
#include "run_everywhere.h"
#include "support/seed.h"

namespace praxon {
namespace {

using test::Filter;
using PaddedImage = test::TestImage;
using test::ProcContext;
using test::runEverywhere;

using test::convolve;
using test::taps;

TEST(Gauss7Uint8, AgreesWithTheDoubleConvolutionOnEveryRunner) {
  // Seven taps reach 3 pixels to each side, so in 3 x 5, 5 x 2 and 1 x 1 no pixel has its whole
  // window inside the image and the edge handling decides every output. The larger sizes have
  // inner pixels as well.
  const std::pair<int32_t, int32_t> sizes[] = {{37, 23}, {16, 9}, {7, 1}, {1, 1}, {3, 5}, {5, 2}, {64, 70}};
  for (const auto& [w, h] : sizes)
    for (double sigma : {0.8, 1.8}) {
      PaddedImage src(FORMAT_UINT8, w, h);
      test::fillPattern(*src, static_cast<uint32_t>(w * 31 + h));
      const auto out = runEverywhere(
          [sigma](auto* c, auto* d, auto* s) {
            return qrv_istab4_ImageProc_filterGaussianBlur7x7_uint8(c, d, s, sigma);
          },
          src);
      const auto in = test::pixels<uint8_t>(*src);
      const auto ref = convolve(std::vector<double>(in.begin(), in.end()), w, h, taps(7, sigma));
      const auto got = test::pixels<uint8_t>(**out);
      // Rows keep 1/32, columns round once: within a grey level of the exact value.
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_LE(std::fabs(got[i] - ref[i]), 1.0) << w << "x" << h << " " << i;
    }
}

TEST(Gauss7Uint8, FlatImageOneRowAndNoWidth) {
  ProcContext pc(3, 64, true);
  PaddedImage flat(FORMAT_UINT8, 20, 6);
  qrv_istab4_ImageUint8_clear(flat.get(), 173);
  // Source and destination are the same image, so this also checks the filter in place: a row must
  // not be overwritten while later rows still need its old values. A flat 173 has to come back
  // exactly, without any rounding loss.
  EXPECT_EQ(qrv_istab4_ImageProc_filterGaussianBlur7x7_uint8(pc.ctx(), flat.get(), flat.get(), 1.3), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*flat), std::vector<uint8_t>(120, 173));
  // sigma 0: the lone centre tap leaves the image as it was.
  PaddedImage src(FORMAT_UINT8, 9, 4), dst(FORMAT_UINT8, 9, 4);
  test::fillPattern(*src, 5);
  EXPECT_EQ(qrv_istab4_ImageProc_filterGaussianBlur7x7_uint8(pc.ctx(), dst.get(), src.get(), 0.0), 0u);
  EXPECT_TRUE(test::samePixels(*src, *dst));
  // One row: each output is its row-filtered value brought back from 1/32.
  PaddedImage row(FORMAT_UINT8, 12, 1), out(FORMAT_UINT8, 12, 1);
  test::fillPattern(*row, 6);
  int16_t k[8];
  const int32_t seven = 7;
  qrv_istab4_ImageProc_makeGaussianKernelQ15(k, &seven, 1.1);
  int16_t filtered[12];
  // The line filter gets a pointer to the centre tap, k + 3 of seven, and leaves its results in
  // units of 1/32 of a grey level. With a single row the column pass sees that same row under all
  // of its taps, so it only has to undo this scale.
  qrv_istab4_ImageProc_gauss7LineUint8(filtered, (*row).planes[0].data, 12, k + 3);
  EXPECT_EQ(qrv_istab4_ImageProc_filterGaussianBlur7x7_uint8(pc.ctx(), out.get(), row.get(), 1.1), 0u);
  // Adding 16, half of 32, before the shift rounds to nearest: 173 is held as 5536, and (5536 +
  // 16) >> 5 is 173 again, while 5552, which is 173.5, goes up to 174.
  for (int x = 0; x < 12; ++x) EXPECT_EQ(test::pixels<uint8_t>(*out)[x], (filtered[x] + 16) >> 5);
}

TEST(Gauss7Uint8, StarvedArenaWritesNothing) {
  // The last argument leaves too little scratch memory for rows of 100 pixels, so the filter has
  // to give up before its first output row.
  ProcContext starved(-1, 64, false, 512);
  PaddedImage src(FORMAT_UINT8, 100, 10), dst(FORMAT_UINT8, 100, 10), before(FORMAT_UINT8, 100, 10);
  test::fillPattern(*src, 1);
  test::fillPattern(*dst, 2);
  // The destination and its reference share seed 2 and the source has seed 1, so even a partly
  // written result would differ from the reference.
  test::fillPattern(*before, 2);
  EXPECT_EQ(qrv_istab4_ImageProc_filterGaussianBlur7x7_uint8(starved.ctx(), dst.get(), src.get(), 1.0),
            STATUS_NO_MEMORY);
  EXPECT_TRUE(test::samePixels(*dst, *before));
  // The failing path must also give back whatever it had already taken from the arena.
  EXPECT_EQ(starved.bytesInUse(), 0);
}

TEST(Gauss7Uint88, ChannelsNeverMixAndGroupsTruncate) {
  // The widths lie below, at and just above 16, and further up at 29 and 40, so rows that divide
  // evenly into blocks of 16 and rows that leave a remainder are both covered.
  for (int32_t w : {5, 16, 17, 29, 40}) {
    PaddedImage src(FORMAT_UINT88, w, 11);
    test::fillPattern(*src, static_cast<uint32_t>(w));
    // The second channel is a constant and the first a pattern. A blur of a constant is that
    // constant, so any value other than 77 in the odd bytes means that the first channel leaked
    // in.
    for (int32_t y = 0; y < 11; ++y)
      for (int32_t x = 0; x < w; ++x) (*src).planes[0].data[y * (*src).planes[0].pitch + 2 * x + 1] = 77;
    const auto out =
        runEverywhere([](auto* c, auto* d,
                         auto* s) { return qrv_istab4_ImageProc_filterGaussianBlur7x7_uint88(c, d, s, 1.5); },
                      src);
    // The reference works on one packed channel without row padding, hence the index y * w + x
    // below against pitch and a step of 2 bytes in the image.
    std::vector<double> ch0;
    for (int32_t y = 0; y < 11; ++y)
      for (int32_t x = 0; x < w; ++x)
        ch0.push_back((*src).planes[0].data[y * (*src).planes[0].pitch + 2 * x]);
    const auto ref = convolve(ch0, w, 11, taps(7, 1.5));
    for (int32_t y = 0; y < 11; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* p = (**out).planes[0].data + y * (**out).planes[0].pitch + 2 * x;
        ASSERT_EQ(p[1], 77) << w << " " << x << "," << y;
        // Each truncated term of the groups loses less than 1/32; four of them at most 1/8.
        ASSERT_LE(std::fabs(p[0] - ref[y * w + x]), 1.2) << w << " " << x << "," << y;
      }
  }
}

TEST(Gauss16, FlatImagesComeBackAtMostALittleLowerAndAgreeWithTheConvolution) {
  // Each entry pairs a radius with its filter. The sigma inside each lambda has to equal the entry
  // at the same position in the sigmas array, which feeds the reference; change one and the other
  // must follow.
  const std::pair<int, Filter> filters[] = {
      {3, [](auto* c, auto* d,
             auto* s) { return qrv_istab4_ImageProc_filterGaussianBlur7x7_uint16(c, d, s, 1.6); }},
      {2, [](auto* c, auto* d,
             auto* s) { return qrv_istab4_ImageProc_filterGaussianBlur5x5_uint16(c, d, s, 1.0); }},
      {1, [](auto* c, auto* d, auto* s) {
         return qrv_istab4_ImageProc_filterGaussianBlur3x3_uint16(c, d, s, 0.7);
       }}};
  const double sigmas[] = {1.6, 1.0, 0.7};
  int index = 0;
  for (const auto& [r, filter] : filters) {
    const double sigma = sigmas[index++];
    // These are zero, a middle value, the top of 14 bits and the top of 16 bits, where a sum that
    // rounded upwards could wrap to a small number.
    for (uint16_t v : {uint16_t{0}, uint16_t{1000}, uint16_t{16383}, uint16_t{65535}}) {
      PaddedImage flat(FORMAT_UINT16, 25, 5);
      qrv_istab4_ImageUint16_clear(flat.get(), v);
      const auto out = runEverywhere(filter, flat);
      for (uint16_t got : test::pixels<uint16_t>(**out)) {
        // The result may only fall, by at most 2 * (r + 1): one unit for the centre and for each
        // of the r symmetric pairs, in both passes. That is 8, 6 and 4 for 7, 5 and 3 taps. The
        // sum is computed in int, so it cannot wrap at 65535.
        ASSERT_LE(got, v);
        ASSERT_GE(got + 2 * (r + 1), v);
      }
    }
    PaddedImage src(FORMAT_UINT16, 31, 13);
    std::vector<uint16_t> values;
    std::mt19937 rng(test::testSeed());
    // The random values stay below 16384; above that range only the flat images of 65535 test
    // these filters.
    for (int i = 0; i < 31 * 13; ++i) values.push_back(static_cast<uint16_t>(rng() % 16384));
    test::setPixels(*src.get(), values);
    const auto out = runEverywhere(filter, src);
    const auto ref =
        convolve(std::vector<double>(values.begin(), values.end()), 31, 13, taps(2 * r + 1, sigma));
    const auto got = test::pixels<uint16_t>(**out);
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_LE(std::fabs(got[i] - ref[i]), 2.0 * (r + 1)) << r << " " << i;
  }
}

}  // namespace
}  // namespace praxon

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;
using Task = KitStatus (*)(void*);

// Three bands of a caller, in place, through the exported tasks: the operation's bytes.
void callerBands(int32_t format, int32_t n, int32_t valuesPerPixel, Task prepare, Task run,
                 const test::Filter& op) {
  ProcContext pc;
  PaddedImage img(format, 23, 11), expected(format, 23, 11);
  test::fillPattern(*img, 12);
  // The pattern fills all 16 bits, so the top two are cleared to keep the values at 16383 or less.
  if (format == FORMAT_UINT16)
    for (int32_t y = 0; y < 11; ++y)
      for (int32_t x = 0; x < 23; ++x)
        reinterpret_cast<uint16_t*>((*img).planes[0].data + y * (*img).planes[0].pitch)[x] &= 0x3FFF;
  // The expected image has to be made first, because the bands below overwrite their own source.
  ASSERT_EQ(op(pc.ctx(), expected.get(), img.get()), 0u);
  int16_t kernel[8] = {};
  qrv_istab4_ImageProc_makeGaussianKernelQ15(kernel, &n, 1.3);
  // Scratch rows for one band: 3 * 3 + 1 = 10 for seven taps, 7 for five and 4 for three. A row
  // holds 23 values, or 46 with two channels, so the seven-tap two-channel case needs 3 * 10 * 46
  // = 1380 values for its three bands.
  const int32_t slots = 3 * (n / 2) + 1;
  std::vector<int16_t> buffer(static_cast<size_t>(3 * slots * 23 * valuesPerPixel));
  // Bands of 4, 1 and 6 rows. The middle one is shorter than the radius of 7 taps, so row 3, which
  // needs rows up to 6, reaches across it into the third band.
  const int32_t edges[4] = {0, 4, 5, 11};
  std::vector<qrv_istab4_ImageProcHaloJob> jobs;
  // Source and destination are the same image and the kernel is shared, but each job has its own
  // slice of the buffer. A band covers the rows from its first edge up to, not including, the
  // next.
  for (int i = 0; i < 3; ++i)
    jobs.push_back({img.get(), img.get(), buffer.data() + i * slots * 23 * valuesPerPixel, kernel, edges[i],
                    edges[i + 1]});
  // All bands are prepared before any of them runs. A run overwrites rows that its neighbours need
  // unblurred, so preparing and running band by band would feed blurred rows into the next band.
  for (auto& j : jobs) EXPECT_EQ(prepare(&j), 0u);
  for (auto& j : jobs) EXPECT_EQ(run(&j), 0u);
  EXPECT_TRUE(test::samePixels(*img, *expected));
  EXPECT_TRUE(img.guardsIntact());
}

// The sigma of 1.3 in each lambda must match the one callerBands builds its kernel from, or the
// bytes cannot agree. The third argument is 2 only for the two-channel format, since it sizes the
// scratch rows.
TEST(HaloTasks, CallerBandsGiveTheOperationsBytes) {
  callerBands(FORMAT_UINT8, 7, 1, qrv_istab4_ImageProc_gauss7PrepareUint8,
              qrv_istab4_ImageProc_gauss7RunUint8, [](auto* c, auto* d, auto* s) {
                return qrv_istab4_ImageProc_filterGaussianBlur7x7_uint8(c, d, s, 1.3);
              });
  callerBands(FORMAT_UINT88, 7, 2, qrv_istab4_ImageProc_gauss7PrepareUint88,
              qrv_istab4_ImageProc_gauss7RunUint88, [](auto* c, auto* d, auto* s) {
                return qrv_istab4_ImageProc_filterGaussianBlur7x7_uint88(c, d, s, 1.3);
              });
  callerBands(FORMAT_UINT16, 7, 1, qrv_istab4_ImageProc_gauss7PrepareUint16,
              qrv_istab4_ImageProc_gauss7RunUint16, [](auto* c, auto* d, auto* s) {
                return qrv_istab4_ImageProc_filterGaussianBlur7x7_uint16(c, d, s, 1.3);
              });
  callerBands(FORMAT_UINT16, 5, 1, qrv_istab4_ImageProc_gauss5PrepareUint16,
              qrv_istab4_ImageProc_gauss5RunUint16, [](auto* c, auto* d, auto* s) {
                return qrv_istab4_ImageProc_filterGaussianBlur5x5_uint16(c, d, s, 1.3);
              });
  callerBands(FORMAT_UINT16, 3, 1, qrv_istab4_ImageProc_gauss3PrepareUint16,
              qrv_istab4_ImageProc_gauss3RunUint16, [](auto* c, auto* d, auto* s) {
                return qrv_istab4_ImageProc_filterGaussianBlur3x3_uint16(c, d, s, 1.3);
              });
  // A zeroed job has null images, buffer and kernel; the task has to refuse it before it reads
  // through any of them.
  qrv_istab4_ImageProcHaloJob empty{};
  EXPECT_EQ(qrv_istab4_ImageProc_gauss7RunUint8(&empty), STATUS_BAD_ARGUMENT);
}

}  // namespace
}  // namespace praxon

namespace praxon {
namespace {

// The dimensions of y match in the first two calls, but its elements have one byte where the
// filters take two: a row of 9 pixels would be handled as 18 bytes.
TEST(Gauss7, ImagesOfNarrowerElementsAreRefused) {
  test::ProcContext pc;
  test::TestImage y(FORMAT_UINT8, 9, 4), small(FORMAT_UINT8, 8, 4);
  EXPECT_EQ(qrv_istab4_ImageProc_filterGaussianBlur7x7_uint16(pc.ctx(), y.get(), y.get(), 1.0),
            STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageProc_filterGaussianBlur7x7_uint88(pc.ctx(), y.get(), y.get(), 1.0),
            STATUS_BAD_ARGUMENT);
  // Here the element fits but the destination is one pixel narrower than the source, so a full row
  // would run past its end.
  EXPECT_EQ(qrv_istab4_ImageProc_filterGaussianBlur7x7_uint8(pc.ctx(), small.get(), y.get(), 1.0),
            STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(y.guardsIntact() && small.guardsIntact());
}

}  // namespace
}  // namespace praxon
