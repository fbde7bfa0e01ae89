// Bilinear resize, format conversion and the 4:2:0 to RGB conversions.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kit/image/fill.h"
#include "kit/image/image_test_util.h"
#include "proc_fixture.h"

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

// Exercises resizing, element conversion and the colour conversions on images small enough to work
// out by hand. The resize tests compare pixels with worked values and between the fixture's
// runners, then go through sizes and formats that are refused. The conversion tests feed single
// rows through a lambda that derives the element types from its vectors, and yuvToRgb() reduces a
// flat frame to its first pixel. Statuses are checked throughout, since a refusal has its own code
// depending on the cause.
TEST(Resize, WorkedUint8Enlargement) {
  for (const auto& runner : test::kRunners) {
    ProcContext pc(runner);
    PaddedImage src(FORMAT_UINT8, 2, 2), dst(FORMAT_UINT8, 4, 4);
    test::setPixels<uint8_t>(*src.get(), {0, 100, 100, 200});
    EXPECT_EQ(qrv_istab4_ImageProc_resizeImage(pc.ctx(), dst.get(), src.get()), 0u);
    // Samples are taken at pixel centres: output x reads position (x + 0.5) / 2 - 0.5, that is
    // -0.25, 0.25, 0.75 and 1.25. The outer two are held at the edge, which gives 0, 25, 75 and
    // 100 in the first row.
    EXPECT_EQ(test::pixels<uint8_t>(*dst),
              (std::vector<uint8_t>{0, 25, 75, 100, 25, 50, 100, 125, 75, 100, 150, 175, 100, 125, 175, 200}))
        << runner.name;
    EXPECT_TRUE(dst.guardsIntact());
    PaddedImage row(FORMAT_UINT8, 8, 1), half(FORMAT_UINT8, 4, 1);
    test::setPixels<uint8_t>(*row.get(), {0, 10, 20, 30, 40, 50, 60, 70});
    EXPECT_EQ(qrv_istab4_ImageProc_resizeImage(pc.ctx(), half.get(), row.get()), 0u);
    // Halving puts each output midway between two inputs, so the first is the mean of 0 and 10.
    EXPECT_EQ(test::pixels<uint8_t>(*half), (std::vector<uint8_t>{5, 25, 45, 65}));
    EXPECT_EQ(pc.bytesInUse(), runner.workers < 0 ? 0 : pc.bytesInUse());
  }
}

// Every type: a source resized on every runner gives the same bytes, flat images stay flat, and no
// byte outside the destination's pixels changes.
TEST(Resize, SameBytesOnEveryRunnerForEveryType) {
  const int32_t formats[] = {FORMAT_UINT8,
                             FORMAT_YVU420_SEMIPLANAR,
                             FORMAT_YUV420_SEMIPLANAR,
                             FORMAT_UINT88,
                             FORMAT_UINT16,
                             FORMAT_INT32,
                             FORMAT_FLOAT,
                             FORMAT_RGB888};
  // Each entry is the source size, then the destination size. The first enlarges the width while
  // it shrinks the height, the second does the opposite, and the third keeps the width.
  const std::pair<int32_t, int32_t> sizes[][2] = {
      {{23, 17}, {50, 9}}, {{40, 30}, {13, 31}}, {{9, 5}, {9, 11}}};
  for (int32_t f : formats)
    for (const auto& s : sizes) {
      PaddedImage src(f, s[0].first, s[0].second);
      test::fillPattern(*src, 7);
      // The general pattern may form NaN or infinity when read as floats; these values run from 0
      // to 49.
      if (f == FORMAT_FLOAT)  // finite values
        for (int32_t y = 0; y < src.get()->height; ++y)
          for (int32_t x = 0; x < src.get()->width; ++x)
            reinterpret_cast<float*>(src.get()->planes[0].data + y * src.get()->planes[0].pitch)[x] =
                float((x * 7 + y * 3) % 50);
      // The outputs are kept until the runners are through, then compared with the first, which
      // had no executor.
      std::vector<std::unique_ptr<test::TestImage>> outs;
      for (const auto& runner : test::kRunners) {
        ProcContext pc(runner);
        outs.push_back(std::make_unique<test::TestImage>(f, s[1].first, s[1].second));
        EXPECT_EQ(qrv_istab4_ImageProc_resizeImage(pc.ctx(), outs.back()->get(), src.get()), 0u) << f;
        EXPECT_TRUE(outs.back()->guardsIntact()) << f;
      }
      for (size_t k = 1; k < outs.size(); ++k) EXPECT_TRUE(test::samePixels(**outs[0], **outs[k])) << f;
    }
  // A flat 4:2:0 frame stays flat in both planes, odd sizes included.
  ProcContext pc(2, 64);
  PaddedImage src(FORMAT_YVU420_SEMIPLANAR, 7, 5), dst(FORMAT_YVU420_SEMIPLANAR, 11, 9);
  qrv_istab4_ImageYuv420Semiplanar_clear(src.get(), 90, 30, 200);
  EXPECT_EQ(qrv_istab4_ImageProc_resizeImage(pc.ctx(), dst.get(), src.get()), 0u);
  // 11 by 9 luma samples make 99.
  EXPECT_EQ(test::pixels<uint8_t>(*dst), std::vector<uint8_t>(99, 90));
  std::vector<uint8_t> pairs;
  // Chroma sizes round up: 11 by 9 pixels have 6 by 5 pairs, so 30 pairs in rows of 12 bytes.
  for (int i = 0; i < 30; ++i) pairs.insert(pairs.end(), {30, 200});
  EXPECT_EQ(test::pixels<uint8_t>(*dst, 1, 12, 5), pairs);
}

TEST(Resize, EqualSizesRefusalsAndSizesThatDoNotFit) {
  ProcContext pc;
  PaddedImage a(FORMAT_UINT8, 4, 3), b(FORMAT_UINT8, 4, 3), yvu(FORMAT_YVU420_SEMIPLANAR, 4, 3);
  test::fillPattern(*a, 1);
  test::fillPattern(*yvu, 2);
  EXPECT_EQ(qrv_istab4_ImageProc_resizeImage(pc.ctx(), b.get(), a.get()), 0u);
  EXPECT_TRUE(test::samePixels(*a, *b));
  // A UINT8 destination takes the luma of the frame and leaves out its chroma.
  EXPECT_EQ(qrv_istab4_ImageProc_resizeImage(pc.ctx(), b.get(), yvu.get()), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*b), test::pixels<uint8_t>(*yvu));
  // Unlike the filters, a resize does not work in place, even at equal sizes.
  EXPECT_EQ(qrv_istab4_ImageProc_resizeImage(pc.ctx(), a.get(), a.get()), STATUS_BAD_ARGUMENT);
  PaddedImage hsv(58, 8, 6), yvu422(27, 8, 6), wide16(FORMAT_UINT16, 8, 6), empty(FORMAT_UINT8, 0, 6);
  EXPECT_EQ(qrv_istab4_ImageProc_resizeImage(pc.ctx(), hsv.get(), a.get()), STATUS_UNSUPPORTED);
  EXPECT_EQ(qrv_istab4_ImageProc_resizeImage(pc.ctx(), yvu422.get(), a.get()), STATUS_UNSUPPORTED);
  // A UINT16 destination would read the bytes of a UINT8 source as pairs, past its rows.
  EXPECT_EQ(qrv_istab4_ImageProc_resizeImage(pc.ctx(), wide16.get(), a.get()), STATUS_UNSUPPORTED);
  // An empty destination is reported as a failure and not as a resize with nothing to do.
  EXPECT_EQ(qrv_istab4_ImageProc_resizeImage(pc.ctx(), empty.get(), a.get()), STATUS_FAILED);
  // 40000 outputs from one pixel: no Q15 step between neighbours.
  PaddedImage one(FORMAT_UINT8, 1, 1), far(FORMAT_UINT8, 40000, 1);
  // One is 32768 in Q15, and 32768 / 40000 is below one, so the step would be cut to zero.
  EXPECT_EQ(qrv_istab4_ImageProc_resizeImage(pc.ctx(), far.get(), one.get()), STATUS_FAILED);
  // An arena without room for the row buffers.
  ProcContext starved(-1, 64, false, 256);
  PaddedImage big(FORMAT_UINT8, 600, 2);
  // The images bring their own memory, so the 256 bytes are there for the operation's working
  // buffers alone.
  EXPECT_EQ(qrv_istab4_ImageProc_resizeImage(starved.ctx(), big.get(), a.get()), STATUS_NO_MEMORY);
  EXPECT_EQ(starved.bytesInUse(), 0);
}

TEST(Convert, ElementRules) {
  ProcContext pc(2, 64);
  // The vectors' element types decide how the pixels are written and read, so they must match the
  // two format numbers, destination first.
  auto run = [&](int32_t df, int32_t sf, auto in, auto expected) {
    using S = typename decltype(in)::value_type;
    using D = typename decltype(expected)::value_type;
    const int32_t n = static_cast<int32_t>(in.size());
    PaddedImage src(sf, n, 1), dst(df, n, 1);
    test::setPixels<S>(*src.get(), in);
    EXPECT_EQ(qrv_istab4_ImageProc_cvt(pc.ctx(), dst.get(), src.get()), 0u) << df << " " << sf;
    // An RGB888 destination has three bytes for each source sample, so the row is read back as n *
    // 3 elements instead of n pixels.
    const int32_t perPixel = static_cast<int32_t>(expected.size()) / n;
    EXPECT_EQ(test::pixels<D>(*dst, 0, n * perPixel, 1), expected) << df << " " << sf;
    EXPECT_TRUE(dst.guardsIntact());
  };
  const float nan = std::nanf("");
  // INT32 to bytes clamps at both ends: -5 becomes 0 and 256 becomes 255.
  run(56, 57, std::vector<int32_t>{-5, 0, 255, 256}, std::vector<uint8_t>{0, 0, 255, 255});
  // UINT16 to bytes keeps the low byte instead of clamping: 300 - 256 = 44.
  run(56, 60, std::vector<uint16_t>{300, 7}, std::vector<uint8_t>{44, 7});
  run(56, 62, std::vector<float>{-0.5f, 254.99f, 255.0f, 1000.0f, nan},
      std::vector<uint8_t>{0, 254, 255, 255, 0});
  // Floats are cut towards zero, so -3.99 gives -3; 3e9 stops at the largest INT32, and NaN gives
  // 0.
  run(57, 62, std::vector<float>{3.99f, -3.99f, 3e9f, nan}, std::vector<int32_t>{3, -3, 2147483647, 0});
  // The values match a conversion that saturates to unsigned 32 bits and then keeps the low 16:
  // 70000 - 65536 = 4464, -3 stops at 0, and 5e9 stops at 4294967295, whose low half is 65535.
  run(60, 62, std::vector<float>{65535.9f, 65536.0f, 70000.0f, -3.0f, nan, 5e9f},
      std::vector<uint16_t>{65535, 0, 4464, 0, 0, 65535});
  // 16777217 is 2^24 + 1, which a float cannot hold, so it becomes 16777216.
  run(62, 57, std::vector<int32_t>{16777217, -3}, std::vector<float>{16777216.0f, -3.0f});
  run(57, 60, std::vector<uint16_t>{65535}, std::vector<int32_t>{65535});
  run(FORMAT_RGB888, 56, std::vector<uint8_t>{9, 200}, std::vector<uint8_t>{9, 9, 9, 200, 200, 200});
}

TEST(Convert, PlanesRefusalsAndBands) {
  ProcContext pc(3, 64, true);
  // A 4:2:0 destination written from INT32 keeps its chroma.
  PaddedImage yuv(FORMAT_YUV420_SEMIPLANAR, 5, 3), i32(FORMAT_INT32, 5, 3);
  test::fillPattern(*yuv, 3);
  // Saved before the conversion, because the comparison below needs the chroma as it was: 3 pairs,
  // or 6 bytes, in each of 2 rows.
  const auto chroma = test::pixels<uint8_t>(*yuv, 1, 6, 2);
  test::setPixels<int32_t>(*i32.get(), std::vector<int32_t>(15, 300));
  EXPECT_EQ(qrv_istab4_ImageProc_cvt(pc.ctx(), yuv.get(), i32.get()), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*yuv), std::vector<uint8_t>(15, 255));
  EXPECT_EQ(test::pixels<uint8_t>(*yuv, 1, 6, 2), chroma);
  // A same-format copy moves 3 pairs in each of 2 chroma rows.
  PaddedImage copy(FORMAT_YUV420_SEMIPLANAR, 5, 3);
  EXPECT_EQ(qrv_istab4_ImageProc_cvt(pc.ctx(), copy.get(), yuv.get()), 0u);
  EXPECT_TRUE(test::samePixels(*copy, *yuv));
  EXPECT_TRUE(copy.guardsIntact());
  // Ten rows on 64 bands, each once.
  PaddedImage u8(FORMAT_UINT8, 3, 10), f(FORMAT_FLOAT, 3, 10);
  test::fillPattern(*u8, 4);
  EXPECT_EQ(qrv_istab4_ImageProc_cvt(pc.ctx(), f.get(), u8.get()), 0u);
  const auto bytes = test::pixels<uint8_t>(*u8);
  const auto floats = test::pixels<float>(*f);
  // Comparing all 30 samples exposes a row that a band skipped or wrote to the wrong place.
  for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(floats[i], float(bytes[i]));
  // The pairs are destination format, then source format, the order in which cvt takes its images.
  const std::pair<int32_t, int32_t> refused[] = {{56, 27}, {60, 25}, {56, 35}, {56, 1},
                                                 {2, 28},  {60, 57}, {26, 56}};
  for (const auto& [d, s] : refused) {
    PaddedImage dd(d, 4, 2), ss(s, 4, 2);
    EXPECT_EQ(qrv_istab4_ImageProc_cvt(pc.ctx(), dd.get(), ss.get()), STATUS_BAD_ARGUMENT) << d << " " << s;
  }
  PaddedImage z(FORMAT_UINT8, 0, 3);
  EXPECT_EQ(qrv_istab4_ImageProc_cvt(pc.ctx(), z.get(), u8.get()), STATUS_FAILED);
}

// The chroma arguments follow memory order, so which of them is U depends on yf. The frame has a
// single colour, and the first pixel stands for the others.
std::vector<uint8_t> yuvToRgb(int32_t yf, int32_t rgbFormat, uint8_t y, uint8_t first, uint8_t second) {
  ProcContext pc(1, 8);
  PaddedImage src(yf, 2, 2), dst(rgbFormat, 2, 2);
  qrv_istab4_ImageYuv420Semiplanar_clear(src.get(), y, first, second);
  EXPECT_EQ(qrv_istab4_ImageProc_cvt(pc.ctx(), dst.get(), src.get()), 0u);
  EXPECT_TRUE(dst.guardsIntact());
  // The width is given in bytes, 2 pixels of 3 or 4, because the pixels are read as single bytes.
  const auto all = test::pixels<uint8_t>(*dst, 0, 2 * (rgbFormat == FORMAT_RGB888 ? 3 : 4), 2);
  return std::vector<uint8_t>(all.begin(), all.begin() + (rgbFormat == FORMAT_RGB888 ? 3 : 4));
}

TEST(YuvRgb, WorkedColours) {
  using V = std::vector<uint8_t>;
  EXPECT_EQ(yuvToRgb(26, 1, 0, 128, 128), (V{0, 0, 0}));
  EXPECT_EQ(yuvToRgb(26, 1, 255, 128, 128), (V{255, 255, 255}));
  EXPECT_EQ(yuvToRgb(26, 1, 128, 128, 128), (V{128, 128, 128}));
  // V is 127 above neutral: red would reach 306 and is clamped, green falls by about 91 to 37, and
  // blue keeps the luma.
  EXPECT_EQ(yuvToRgb(26, 1, 128, 128, 255), (V{255, 37, 128}));
  // U is 127 above neutral: blue is clamped at 255 and green falls by about 44 to 84.
  EXPECT_EQ(yuvToRgb(26, 1, 128, 255, 128), (V{128, 84, 255}));
  EXPECT_EQ(yuvToRgb(26, 1, 100, 0, 133)[1], 141);
  // The same chroma bytes as in the blue case above now raise red, because the first byte is V.
  EXPECT_EQ(yuvToRgb(28, 1, 128, 255, 128), (V{255, 37, 128}));  // V first
  // The three four-byte formats carry the same colour, 128, 84, 255, and an alpha of 255; only the
  // byte order differs.
  EXPECT_EQ(yuvToRgb(26, FORMAT_ARGB8888, 128, 255, 128), (V{255, 128, 84, 255}));
  EXPECT_EQ(yuvToRgb(26, FORMAT_BGRA8888, 128, 255, 128), (V{255, 84, 128, 255}));
  EXPECT_EQ(yuvToRgb(26, FORMAT_RGBA8888, 128, 255, 128), (V{128, 84, 255, 255}));

  ProcContext pc;
  PaddedImage rgb(FORMAT_RGB888, 3, 3), yuv(FORMAT_YUV420_SEMIPLANAR, 3, 3);
  // Top-left red, the rest of its block blue; the odd column and row take their block's chroma.
  std::vector<uint8_t> px;
  for (int i = 0; i < 9; ++i) px.insert(px.end(), {0, 0, 255});
  px[0] = 255, px[2] = 0;
  px[6] = px[7] = px[8] = 255;  // pixel (2, 0) white
  // Rows are copied 9 bytes at a time, since the image's pitch may be larger than its pixels.
  for (int32_t y = 0; y < 3; ++y)
    std::copy(px.begin() + 9 * y, px.begin() + 9 * y + 9,
              rgb.get()->planes[0].data + y * rgb.get()->planes[0].pitch);
  EXPECT_EQ(qrv_istab4_ImageProc_cvt(pc.ctx(), yuv.get(), rgb.get()), 0u);
  // Red gives 0.299 * 255 = 76, blue 0.114 * 255 = 29, and white stays 255.
  EXPECT_EQ(test::pixels<uint8_t>(*yuv), (std::vector<uint8_t>{76, 29, 255, 29, 29, 29, 29, 29, 29}));
  // Chroma comes from the top-left pixel of a block and is not averaged: 85, 255 is pure red
  // although the other three pixels are blue. The white corner gives the neutral pair 128, 128.
  EXPECT_EQ(test::pixels<uint8_t>(*yuv, 1, 4, 2),
            (std::vector<uint8_t>{85, 255, 128, 128, 255, 107, 255, 107}));
  EXPECT_TRUE(yuv.guardsIntact());
  PaddedImage green(FORMAT_RGB888, 2, 2), g(FORMAT_YUV420_SEMIPLANAR, 2, 2);
  test::setBytes(*green.get(), 6, {0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0});
  EXPECT_EQ(qrv_istab4_ImageProc_cvtImageRgb888(pc.ctx(), g.get(), green.get()), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*g)[0], 150);
  // Green lowers both chroma samples: 128 - 0.331 * 255 is about 44, and 128 - 0.419 * 255 is
  // about 21.
  EXPECT_EQ(test::pixels<uint8_t>(*g, 1, 2, 1), (std::vector<uint8_t>{44, 21}));
  PaddedImage rgb565(0, 2, 2), bgr(2, 2, 2), yvu(28, 2, 2);
  EXPECT_EQ(qrv_istab4_ImageProc_cvtImageYuv420(pc.ctx(), rgb565.get(), g.get()), STATUS_UNSUPPORTED);
  EXPECT_EQ(qrv_istab4_ImageProc_cvtImageYvu420(pc.ctx(), bgr.get(), g.get()), STATUS_UNSUPPORTED);
  EXPECT_EQ(qrv_istab4_ImageProc_cvtImageRgb888(pc.ctx(), yvu.get(), green.get()), STATUS_UNSUPPORTED);
}

TEST(YuvRgb, SplitToThreePlanes) {
  ProcContext pc(2, 64);
  // With neutral chroma the split gives red and blue one below the luma and green one above,
  // clamped to a byte: 128 becomes 127, 129, 127, and 0 becomes 0, 1, 0. cvt in the test above
  // returns 128 for all three.
  const struct { uint8_t y, r, g, b; } cases[] = {{128, 127, 129, 127}, {0, 0, 1, 0}, {255, 254, 255, 254}};
  for (const auto& c : cases) {
    PaddedImage src(FORMAT_YUV420_SEMIPLANAR, 3, 3), r(56, 3, 3), g(56, 3, 3), b(56, 3, 3);
    qrv_istab4_ImageYuv420Semiplanar_clear(src.get(), c.y, 128, 128);
    EXPECT_EQ(qrv_istab4_ImageProc_split2rgb888(pc.ctx(), r.get(), g.get(), b.get(), src.get()), 0u);
    EXPECT_EQ(test::pixels<uint8_t>(*r), std::vector<uint8_t>(9, c.r));
    EXPECT_EQ(test::pixels<uint8_t>(*g), std::vector<uint8_t>(9, c.g));
    EXPECT_EQ(test::pixels<uint8_t>(*b), std::vector<uint8_t>(9, c.b));
    EXPECT_TRUE(r.guardsIntact() && g.guardsIntact() && b.guardsIntact());
  }
  PaddedImage yvu(28, 2, 2), r(56, 2, 2);
  // Format 28 is refused as a source here, although cvt converts it to RGB888.
  EXPECT_EQ(qrv_istab4_ImageProc_split2rgb888(pc.ctx(), r.get(), r.get(), r.get(), yvu.get()),
            STATUS_UNSUPPORTED);
}

}  // namespace
}  // namespace praxon
