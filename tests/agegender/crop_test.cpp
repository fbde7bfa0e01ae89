#include "agegender/crop/face_crop.h"
#include "agegender/crop/rotate_converters.h"

#include "agegender/test_frames.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace {

using namespace praxon::agegender;
using namespace praxon::test;

uint8_t texture(int32_t x, int32_t y) { return static_cast<uint8_t>((x * 37 + y * 11 + (x * y) % 7) & 255); }
uint8_t edges(int32_t x, int32_t y) { return ((x / 5 + y / 7) % 2) ? 250 : 5; }

TEST(RotateConverters, IdentityAndQuarterTurnSampleTheFrameExactly) {
  const TestFrame frame = grayFrame(200, 150, texture);
  std::vector<uint8_t> out(40 * 30);
  int32_t a = 0, b = 0, x0 = 0, y0 = 0;
  ASSERT_EQ(qvkSizeColorRotate_ToGray8(out.data(), 40, 30, 40, frame.get(), 0, 0, 100, 70, 20, 15, 1.0f, &a,
                                       &b, &x0, &y0),
            0);
  EXPECT_EQ(a, 65536);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(x0, 80 * 65536);
  for (int j = 0; j < 30; ++j)
    for (int i = 0; i < 40; ++i) ASSERT_EQ(out[j * 40 + i], texture(80 + i, 55 + j)) << i << "," << j;
  // 90 degrees about (100, 100) with the output centre at (0, 0): row 0 runs up the frame.
  ASSERT_EQ(qvkSizeColorRotate_ToGray8(out.data(), 40, 1, 40, frame.get(), 0, 90, 100, 100, 0, 0, 1.0f,
                                       nullptr, nullptr, nullptr, nullptr),
            0);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(out[i], texture(100, 100 - i)) << i;
}

TEST(RotateConverters, EdgesRepeatAndMirroringStaysInItsRow) {
  const TestFrame frame = grayFrame(50, 40, texture);
  // A region reaching 10 columns past the left edge: those outputs repeat column 0.
  std::vector<uint8_t> out(20 * 8 + 4, 77), mirrored(20 * 8 + 4, 77);
  qvkSizeColorRotate_ToGray8(out.data(), 20, 8, 20, frame.get(), 0, 0, 0, 10, 10, 0, 1.0f, nullptr, nullptr,
                             nullptr, nullptr);
  for (int j = 0; j < 8; ++j) {
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[j * 20 + i], texture(0, 10 + j));
    EXPECT_EQ(out[j * 20 + 15], texture(5, 10 + j));
  }
  qvkSizeColorRotate_ToGray8(mirrored.data(), 20, 8, 20, frame.get(), 1, 0, 0, 10, 10, 0, 1.0f, nullptr,
                             nullptr, nullptr, nullptr);
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 20; ++i) EXPECT_EQ(mirrored[j * 20 + 19 - i], out[j * 20 + i]);
  EXPECT_EQ(mirrored[160], 77);  // nothing written past the last row
}

TEST(RotateConverters, FixedPointAgreesWithDoubleWithinOneLevel) {
  const TestFrame frame = grayFrame(120, 100, edges);
  for (int degrees : {0, 17, 90, 200, 333}) {
    std::vector<uint8_t> d(50 * 40), f(50 * 40);
    qvkSizeColorRotate_ToGray8(d.data(), 50, 40, 50, frame.get(), 0, degrees, 60, 50, 25, 20, 0.7f, nullptr,
                               nullptr, nullptr, nullptr);
    qvkSizeColorRotate_ToGray8_Fix(f.data(), 50, 40, 50, frame.get(), 0, degrees, 60, 50, 25, 20, 0.7f,
                                   nullptr, nullptr, nullptr, nullptr);
    for (size_t k = 0; k < d.size(); ++k) ASSERT_LE(std::abs(d[k] - f[k]), 1) << degrees << " at " << k;
  }
}

TEST(RotateConverters, ColourConversionsOfUniformFrames) {
  auto k = [](uint8_t v) { return [v](int32_t, int32_t) { return v; }; };
  const TestFrame nv12 = yuvFrame(0x801, 16, 12, k(100), k(200), k(50));
  uint8_t bgr[4 * 4 * 3];
  ASSERT_EQ(qvkSizeColorRotate_ToBGR888(bgr, 4, 4, 12, nv12.get(), 0, 30, 8, 6, 2, 2, 0.9f, 0.8f), 0);
  for (int p = 0; p < 16; ++p) {
    EXPECT_EQ(bgr[3 * p], 227);
    EXPECT_EQ(bgr[3 * p + 1], 130);
    EXPECT_EQ(bgr[3 * p + 2], 0);
  }
  const TestFrame rgb = bgrFrame(10, 10, k(10), k(200), k(30));
  uint8_t gray[4], grayFix[4];
  qvkSizeColorRotate_ToGray8(gray, 2, 2, 2, rgb.get(), 0, 0, 5, 5, 1, 1, 1.0f, nullptr, nullptr, nullptr,
                             nullptr);
  qvkSizeColorRotate_ToGray8_Fix(grayFix, 2, 2, 2, rgb.get(), 0, 0, 5, 5, 1, 1, 1.0f, nullptr, nullptr,
                                 nullptr, nullptr);
  EXPECT_EQ(gray[3], 127);
  EXPECT_EQ(grayFix[3], 127);
  // Gray frames have no colour: the colour converter refuses them and writes nothing.
  const TestFrame g = grayFrame(10, 10, texture);
  std::fill(std::begin(bgr), std::end(bgr), 9);
  EXPECT_EQ(qvkSizeColorRotate_ToBGR888(bgr, 4, 4, 12, g.get(), 0, 0, 5, 5, 2, 2, 1, 1), 3);
  EXPECT_EQ(bgr[0], 9);
  TestFrame odd = grayFrame(10, 10, texture);
  odd.f.format = 0x302;
  EXPECT_EQ(qvkSizeColorRotate_ToGray8(gray, 2, 2, 2, odd.get(), 0, 0, 5, 5, 1, 1, 1, nullptr, nullptr,
                                       nullptr, nullptr),
            3);
}

TEST(RotateConverters, PlaneAndByteOrdersOfTheYuvFormats) {
  auto u = [](int32_t x, int32_t y) { return static_cast<uint8_t>(60 + 9 * x + 5 * y); };
  auto v = [](int32_t x, int32_t y) { return static_cast<uint8_t>(200 - 7 * x + 3 * y); };
  std::vector<uint8_t> want(12 * 9 * 3), got(12 * 9 * 3);
  const TestFrame i420 = yuvFrame(0x601, 30, 24, texture, u, v);
  qvkSizeColorRotate_ToBGR888(want.data(), 12, 9, 36, i420.get(), 0, 25, 15, 12, 6, 4, 0.6f, 0.6f);
  for (uint32_t format : {0x605u, 0x801u, 0x802u}) {
    const TestFrame other = yuvFrame(format, 30, 24, texture, u, v);
    qvkSizeColorRotate_ToBGR888(got.data(), 12, 9, 36, other.get(), 0, 25, 15, 12, 6, 4, 0.6f, 0.6f);
    EXPECT_EQ(got, want) << std::hex << format;
  }
}

TEST(RotateConverters, ResizeSamplesEveryOtherPixelWhenHalving) {
  std::vector<uint8_t> src(8 * 8), dst(4 * 4);
  for (int i = 0; i < 64; ++i) src[i] = static_cast<uint8_t>(i * 3);
  ASSERT_EQ(qvkResize_Gray8(src.data(), 8, 8, 8, dst.data(), 4, 4, 4), 0);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dst[j * 4 + i], src[(2 * j) * 8 + 2 * i]);
  // Enlarging reaches the last column; its missing neighbour is the edge itself.
  std::vector<uint8_t> big(16 * 16);
  ASSERT_EQ(qvkResize_Gray8(src.data(), 8, 8, 8, big.data(), 16, 16, 16), 0);
  EXPECT_EQ(big[15], src[7]);
}

TEST(CropPlans, TheWorkedPlacements) {
  // 60 x 60 colour, horizontal eyes 40 pixels apart.
  CropPlan p = eyeAlignedPlan(100, 200, 140, 200, 1, 60, 60, 3);
  EXPECT_EQ(p.degrees, 0);
  EXPECT_EQ(p.srcCx, 120);
  EXPECT_EQ(p.srcCy, 200);
  EXPECT_EQ(p.dstCx, 30);
  EXPECT_EQ(p.dstCy, 15);
  EXPECT_EQ(p.xScale, 60.0f / 90);
  EXPECT_EQ(eyeAlignedPlan(100, 200, 140, 210, 1, 60, 60, 3).degrees, -14);
  EXPECT_EQ(eyeAlignedPlan(140, 210, 100, 200, 1, 60, 60, 3).degrees, -14);  // either order
  EXPECT_EQ(eyeAlignedPlan(200, 100, 200, 140, 2, 60, 60, 3).degrees, 90);
  EXPECT_EQ(eyeAlignedPlan(200, 140, 200, 100, 3, 60, 60, 3).degrees, 270);
  EXPECT_EQ(eyeAlignedPlan(200, 100, 205, 140, 4, 60, 60, 3).degrees,
            eyeAlignedPlan(205, 140, 200, 100, 4, 60, 60, 3).degrees);
  struct Placement {
    int32_t out, channels, distance, cy, side;
  };
  for (Placement w : {Placement{60, 1, 20, 12, 40},
                      {64, 1, 20, 13, 42},
                      {60, 3, 20, 15, 46},
                      {60, 3, 40, 15, 90},
                      {64, 3, 20, 16, 49},
                      {64, 3, 40, 16, 96}}) {
    p = eyeAlignedPlan(0, 0, w.distance, 0, 1, w.out, w.out, w.channels);
    EXPECT_EQ(p.dstCx, w.out / 2);
    EXPECT_EQ(p.dstCy, w.cy) << w.out << "/" << w.channels;
    EXPECT_EQ(p.xScale, static_cast<float>(w.out) / static_cast<float>(w.side)) << w.out << "/" << w.channels;
  }
  // Coincident eyes: no angle and, in colour, a side of 2.
  p = eyeAlignedPlan(50, 50, 50, 50, 2, 64, 64, 3);
  EXPECT_EQ(p.degrees, 0);
  EXPECT_EQ(p.xScale, 32.0f);

  p = rectanglePlan(10, 20, 109, 139, 6, 64, 64);
  EXPECT_EQ(p.xScale, 0.5f);
  EXPECT_EQ(p.srcCx, 59);
  EXPECT_EQ(p.srcCy, 79);
  EXPECT_EQ(p.dstCx, 32);
  EXPECT_EQ(p.dstCy, 32);
  EXPECT_EQ(p.degrees, 60);
  // Rectangles at the ends of the integer range neither overflow nor wrap.
  p = rectanglePlan(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1, 60, 60);
  EXPECT_EQ(p.srcCx, 0);
  EXPECT_GT(p.xScale, 0.0f);
  p = eyeAlignedPlan(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1, 60, 60, 3);
  EXPECT_EQ(p.srcCx, 0);
}

}  // namespace
