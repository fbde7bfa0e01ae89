/*
 * Runs the pixel format conversions on tiny images whose expected bytes can be worked out by hand.
 * The fixture supplies an environment over a 64 KiB buffer, from which images without caller
 * pixels take their planes. Each test fills a source, converts it and compares single bytes, then
 * tries arguments or formats that must be refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "denoiser/image/conversions.h"

namespace praxon {
namespace {

class Conversions : public ::testing::Test {
 protected:
  void SetUp() override {
    heap_.resize(1 << 16);
    qrv_nr_construct_Environment(&env_, heap_.data(), static_cast<uint32_t>(heap_.size()));
  }
  // With pixels given, the image uses the caller's memory, which must outlive it; with null, it
  // allocates planes from env_. The status of the init is not checked, so a bad size or format
  // shows up only in the test that uses the image.
  qrv_nr_Image image(int w, int h, int format, void* pixels = nullptr) {
    qrv_nr_Image i;
    qrv_nr_construct_Image(&i, &env_);
    qrv_nr_Image_init(&i, w, h, pixels, format);
    return i;
  }
  std::vector<uint8_t> heap_;
  qrv_nr_Environment env_;
};

TEST_F(Conversions, PrimariesGiveTheirYuv) {
  struct Case {
    int r, g, b, y, u, v;
  } cases[] = {{255, 255, 255, 255, 128, 128},
               {0, 0, 0, 0, 128, 128},
               {255, 0, 0, 76, 84, 255},
               {0, 255, 0, 149, 43, 21},
               {0, 0, 255, 29, 255, 107}};
  for (const Case& c : cases) {
    EXPECT_EQ(nr::lumaOf(c.r, c.g, c.b), c.y);
    // The chroma pair is taken from two pixels. Passing the same colour twice makes the expected
    // result that of the single colour.
    const nr::Yuv p = nr::pairOf(c.r, c.g, c.b, c.r, c.g, c.b);
    EXPECT_EQ(p.u, c.u);
    EXPECT_EQ(p.v, c.v);
  }
}

TEST_F(Conversions, RgbToSemiplanarOverARectangle) {
  std::vector<uint8_t> rgb(10 * 2 * 3);
  for (int x = 0; x < 10; ++x) rgb[static_cast<size_t>(x * 3)] = 255;  // row 0 red, row 1 black
  qrv_nr_Image src = image(10, 2, 1, rgb.data());
  qrv_nr_Image dst = image(10, 2, 28);
  // The 30 bytes are 20 of luma and 10 of interleaved chroma. The value 7 marks what the
  // conversion leaves alone.
  std::fill(dst.plane0, dst.plane0 + 30, uint8_t{7});
  int32_t rect[4] = {3, 0, 9, 2};
  ASSERT_EQ(qrv_nr_ImageRgb888_toYvu420Semiplanar_withRect(&dst, &src, rect), STATUS_OK);
  // The function writes the rectangle back with its columns rounded down to even: 3 becomes 2 and
  // 9 becomes 8, so 2 * 10 + 8 = 28.
  EXPECT_EQ(rect[0] * 10 + rect[2], 28);
  EXPECT_EQ(dst.plane0[1], 7);   // outside
  EXPECT_EQ(dst.plane0[2], 76);  // red
  EXPECT_EQ(dst.plane0[12], 0);  // black, row 1
  EXPECT_EQ(dst.plane0[8], 7);
  EXPECT_EQ(dst.plane1[2], 255);  // V first, from the upper pair alone
  EXPECT_EQ(dst.plane1[3], 84);
  int32_t whole[4] = {0, 0, 10, 2};
  ASSERT_EQ(qrv_nr_ImageRgb888_toYvu420Semiplanar_withRect(&dst, &src, whole), STATUS_OK);
  EXPECT_EQ(whole[2], 10);
  EXPECT_EQ(qrv_nr_ImageRgb888_toUint8888(&dst, &src), STATUS_UNSUPPORTED);
}

TEST_F(Conversions, ShrinksAndTheirSamples) {
  std::vector<uint8_t> rgb(10 * 7 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i % 3 == 1 ? i / 3 : 200);
  qrv_nr_Image src = image(10, 7, 1, rgb.data()), dst = image(0, 0, 255);
  const int32_t rect[4] = {0, 0, 10, 7};
  ASSERT_EQ(qrv_nr_Image_toYUint8Shrink(&dst, &src, rect, 3), STATUS_OK);
  // Incomplete cells are dropped: 10 / 3 = 3 columns and 7 / 3 = 2 rows, which combine to 32.
  EXPECT_EQ(dst.width * 10 + dst.height, 32);
  EXPECT_EQ(dst.format, 56);
  // The green bytes are pixel indices: the four corners of cell (1, 0) are 3, 5, 23, 25.
  EXPECT_EQ(dst.plane0[1], (3 + 5 + 23 + 25) >> 2);
  ASSERT_EQ(qrv_nr_Image_toYUint8Shrink(&dst, &src, rect, 2), STATUS_OK);
  // Pixel 0 is the top left of the 2x2 cell and pixel 11 its bottom right, giving 11 >> 1 = 5.
  EXPECT_EQ(dst.plane0[0], (0 + 11) >> 1);
  EXPECT_EQ(qrv_nr_Image_toYUint8Shrink(&dst, &src, rect, 0), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_nr_ImageRgb888_toYUint8Shrink(&dst, &src, rect, 0), STATUS_BAD_ARGUMENT);
  const int32_t outside[4] = {0, 0, 11, 7};
  EXPECT_EQ(qrv_nr_Image_toYUint8Shrink(&dst, &src, outside, 1), STATUS_BAD_ARGUMENT);
  qrv_nr_Image other = image(4, 4, 60);
  // The rectangle is also too large for this 4x4 image, so the expected status shows that the
  // format is judged before the bounds.
  EXPECT_EQ(qrv_nr_Image_toYUint8Shrink(&dst, &other, rect, 1), STATUS_UNSUPPORTED);
  qrv_nr_Image_init(&dst, 0, 0, nullptr, 255);
  qrv_nr_Image_init(&other, 0, 0, nullptr, 255);
}

TEST_F(Conversions, FourBytePixelsAreBgraAndBytesWiden) {
  uint8_t bgra[8] = {10, 20, 30, 40, 50, 60, 70, 80};
  qrv_nr_Image src = image(2, 1, 9, bgra), rgb = image(2, 1, 1);
  ASSERT_EQ(qrv_nr_ImageUint8888_toRgb888(&rgb, &src), STATUS_OK);
  // The bytes 10, 20, 30 come out in reverse order as 30, 20, 10, and the fourth byte is dropped.
  EXPECT_EQ(rgb.plane0[0] * 10000 + rgb.plane0[1] * 100 + rgb.plane0[2], 302010);
  uint8_t bytes[2] = {255, 1};
  qrv_nr_Image u8 = image(2, 1, 56, bytes), u16 = image(2, 1, 60);
  ASSERT_EQ(qrv_nr_ImageUint8_toUint16(&u16, &u8), STATUS_OK);
  uint16_t wide[2];
  std::memcpy(wide, u16.plane0, 4);
  // Widening multiplies by 256, so 255 becomes 65280 and not 65535.
  EXPECT_EQ(wide[0], 65280);
  EXPECT_EQ(wide[1], 256);
  int32_t b = 0, g = 1, r = 2, a = 3;
  EXPECT_EQ(qrv_nr_ImageUint8888_getUint8888Index(&b, &g, &r, &a, 9), STATUS_UNSUPPORTED);
  // The refused call must leave its outputs alone, so they still add up to 0 + 1 + 2 + 3.
  EXPECT_EQ(b + g + r + a, 6);
}

}  // namespace
}  // namespace praxon
