/*
 * Checks where each channel sits in a pixel for the packed formats, and checks the clear functions
 * that repeat one value over an image. The lookup test compares results with literal tables. The
 * fill tests are table driven: a row pairs a format with a lambda that fixes the arguments of one
 * clear call, so a single loop can run them all through the same function pointer type.
 * PaddedImage supplies the destination, fillPattern gives it content before the call, and
 * guardsIntact tells afterwards whether the padding was touched. The last two tests cover a
 * three-byte format without a channel order, and images without planes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/image/channel_map.h"
#include "kit/image/fill.h"
#include "kit/image/scoped_image.h"
#include "support/test_arena.h"
#include "tests/kit/image/image_test_util.h"

namespace praxon {
namespace {

using test::PaddedImage;
using test::TestArena;

// Each of the three code-based lookups sees every code, so it must also refuse the formats that
// belong to the other two. The three-byte lookup at the end takes an image instead of a code and
// answers a refusal differently.
TEST(ChannelMaps, MatchTheTablesOfEveryFormat) {
  // B, G, R, A of codes 3 to 14.
  const int32_t fourByte[12][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {1, 0, 2, 3}, {2, 0, 1, 3},
                                   {1, 2, 0, 3}, {2, 1, 0, 3}, {1, 2, 3, 0}, {1, 3, 2, 0},
                                   {2, 1, 3, 0}, {3, 1, 2, 0}, {2, 3, 1, 0}, {3, 2, 1, 0}};
  // Y0, Y1, U, V of codes 15 to 22.
  const int32_t yuv422[8][4] = {{0, 2, 1, 3}, {0, 2, 3, 1}, {0, 1, 2, 3}, {0, 1, 3, 2},
                                {1, 3, 2, 0}, {1, 3, 0, 2}, {2, 3, 1, 0}, {2, 3, 0, 1}};
  // Y, U, V of codes 29 to 34.
  const int32_t yuv444[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  // Valid codes are 0 to 64, so the loop starts one below and ends one above them.
  for (int32_t code = -1; code <= 65; ++code) {
    // No channel can sit at byte -7, so an output the lookup left alone can't be mistaken for a
    // written 0.
    int32_t p[4] = {-7, -7, -7, -7};
    const KitStatus s4 = qrv_istab4_ImageUint8888_getUint8888Index(&p[0], &p[1], &p[2], &p[3], code);
    if (code >= 3 && code <= 14) {
      EXPECT_EQ(s4, STATUS_OK);
      // The row is the code less the first code of its group: ARGB8888 is 14, row 11, which puts B
      // at byte 3 and A at byte 0.
      for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i], fourByte[code - 3][i]) << code;
    } else {
      EXPECT_EQ(s4, STATUS_UNSUPPORTED);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i], -7) << "written for " << code;
    }
    int32_t q[4] = {-7, -7, -7, -7};
    const KitStatus s2 = qrv_istab4_ImageYuv422Interleaved_getYuvIndex(&q[0], &q[1], &q[2], &q[3], code);
    if (code >= 15 && code <= 22) {
      EXPECT_EQ(s2, STATUS_OK);
      // UYVY is code 20, row 5: the two lumas are at bytes 1 and 3, U at 0 and V at 2.
      for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i], yuv422[code - 15][i]) << code;
    } else {
      EXPECT_EQ(s2, STATUS_UNSUPPORTED);
      EXPECT_EQ(q[0], -7);
    }
    int32_t t[3] = {-7, -7, -7};
    const KitStatus s3 = qrv_istab4_ImageYuv444Interleaved_getYuvIndex(&t[0], &t[1], &t[2], code);
    if (code >= 29 && code <= 34) {
      EXPECT_EQ(s3, STATUS_OK);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(t[i], yuv444[code - 29][i]) << code;
    } else {
      EXPECT_EQ(s3, STATUS_UNSUPPORTED);
      EXPECT_EQ(t[0], -7);
    }
  }
  qrv_istab4_Image image;
  // No Env is needed, since the lookup is tested through the format field alone and the image
  // never gets planes.
  qrv_istab4_construct_Image(&image, nullptr);
  int32_t r = -1, g = -1, b = -1;
  image.format = FORMAT_BGR888;
  EXPECT_EQ(qrv_istab4_ImageRgb888_getRgbIndex(&image, &r, &g, &b), STATUS_OK);
  // Packs three positions into one decimal number: R at 2, G at 1 and B at 0 give 210. The RGB
  // order 0, 1, 2 gives 12 below.
  EXPECT_EQ(r * 100 + g * 10 + b, 210);
  image.format = FORMAT_RGB888;
  EXPECT_EQ(qrv_istab4_ImageRgb888_getRgbIndex(&image, &r, &g, &b), STATUS_OK);
  EXPECT_EQ(r * 100 + g * 10 + b, 12);
  image.format = FORMAT_UINT8;
  // Set back to -1 so that the zeros expected next must come from the refused call itself.
  r = g = b = -1;
  EXPECT_EQ(qrv_istab4_ImageRgb888_getRgbIndex(&image, &r, &g, &b), STATUS_UNSUPPORTED);
  // The OR is 0 only if all three are 0. Unlike the lookups by code, this one writes its outputs
  // when it refuses a format.
  EXPECT_EQ(r | g | b, 0);
  EXPECT_EQ(qrv_istab4_ImageRgb888_getRgbIndex(&image, nullptr, &g, &b), STATUS_BAD_ARGUMENT);
}

// Every fill on a padded image of odd and even size: the pixels hold the pattern, the padding does not.
TEST(Fills, WriteEveryPixelAndNothingElse) {
  // The lambdas capture nothing, which is what lets them convert to the plain function pointer
  // held here.
  struct Case {
    int32_t format;
    KitStatus (*fill)(qrv_istab4_Image*);
    std::vector<uint8_t> pixel;  // bytes of one pixel (a pair for 4:2:2), or of one luma/chroma sample
    std::vector<uint8_t> chroma;
  };
  // Expected bytes are in memory order, low byte first. Values too wide for the element lose their
  // high bits: 0x1FF is stored as 0xFF, and 0x12345 as 0x2345, hence 0x45, 0x23. The four-byte
  // clear takes B, G, R, A, so 10, 20, 30, 40 becomes 20, 10, 30, 40 in GBRA order.
  const Case cases[] = {
      {FORMAT_UINT8, [](qrv_istab4_Image* i) { return qrv_istab4_ImageUint8_clear(i, 0x1FF); }, {0xFF}, {}},
      {FORMAT_RGB565,
       [](qrv_istab4_Image* i) { return qrv_istab4_ImageRgb565_clear(i, 0x12345); },
       {0x45, 0x23},
       {}},
      {FORMAT_UINT16,
       [](qrv_istab4_Image* i) { return qrv_istab4_ImageUint16_clear(i, 0xBEEF); },
       {0xEF, 0xBE},
       {}},
      {FORMAT_BAYER12_UNPACKED_GRBG,
       [](qrv_istab4_Image* i) { return qrv_istab4_ImageBayerUnpacked_clear(i, 4095); },
       {0xFF, 0x0F},
       {}},
      {FORMAT_INT32,
       [](qrv_istab4_Image* i) { return qrv_istab4_ImageInt32_clear(i, -2); },
       {0xFE, 0xFF, 0xFF, 0xFF},
       {}},
      {FORMAT_FLOAT,
       [](qrv_istab4_Image* i) { return qrv_istab4_ImageFloat_clear(i, 0x3F800000u); },
       {0x00, 0x00, 0x80, 0x3F},
       {}},
      {FORMAT_BGR888,
       [](qrv_istab4_Image* i) { return qrv_istab4_ImageRgb888_clear(i, 1, 2, 3); },
       {3, 2, 1},
       {}},
      {FORMAT_RGB888,
       [](qrv_istab4_Image* i) { return qrv_istab4_ImageRgb888_clear(i, 1, 2, 3); },
       {1, 2, 3},
       {}},
      {FORMAT_ARGB8888,
       [](qrv_istab4_Image* i) { return qrv_istab4_ImageUint8888_clear(i, 10, 20, 30, 40); },
       {40, 30, 20, 10},
       {}},
      {FORMAT_GBRA8888,
       [](qrv_istab4_Image* i) { return qrv_istab4_ImageUint8888_clear(i, 10, 20, 30, 40); },
       {20, 10, 30, 40},
       {}},
      {FORMAT_YUV422_UYVY,
       [](qrv_istab4_Image* i) { return qrv_istab4_ImageYuv422Interleaved_clear_sub(i, 128, 16, 128, 16); },
       {128, 16, 128, 16},
       {}},
      {FORMAT_YUV444_VUY,
       [](qrv_istab4_Image* i) { return qrv_istab4_ImageYuv444Interleaved_clear_sub(i, 7, 8, 9); },
       {7, 8, 9},
       {}},
      {FORMAT_YUV420_PLANAR,
       [](qrv_istab4_Image* i) { return qrv_istab4_ImageYuv420Planar_clear(i, 16, 128, 130); },
       {16},
       {128, 130}},
      {FORMAT_YVU420_SEMIPLANAR,
       [](qrv_istab4_Image* i) { return qrv_istab4_ImageYuv420Semiplanar_clear(i, 16, 130, 128); },
       {16},
       {130, 128}},
  };
  for (const Case& c : cases) {
    // Odd sizes matter for subsampled formats: a 1 x 1 UYVY image still has a whole two-pixel
    // group of four bytes, and the fill must write all of it.
    for (auto [w, h] : {std::pair{5, 3}, {16, 4}, {1, 1}, {37, 2}}) {
      PaddedImage image(c.format, w, h);
      test::fillPattern(*image, 1);
      ASSERT_EQ(c.fill(image.get()), STATUS_OK) << c.format;
      EXPECT_TRUE(image.guardsIntact()) << c.format << " " << w << "x" << h;
      const auto extents = test::pixelExtents(c.format, w, h);
      for (size_t k = 0; k < extents.size(); ++k) {
        // A chroma plane of a planar image holds one byte of the chroma pattern; an interleaved one both.
        const bool planar = extents.size() == 3;
        // For the planar case, plane 1 expects 128 alone and plane 2 expects 130 alone; the
        // semiplanar case expects 130, 128 alternating in its one chroma plane.
        std::vector<uint8_t> expected = k == 0   ? c.pixel
                                        : planar ? std::vector<uint8_t>{c.chroma[k - 1]}
                                                 : c.chroma;
        const qrv_istab4_ImagePlane& p = (*image).planes[k];
        // Rows are reached through the pitch but compared only up to rowBytes, as the padding
        // belongs to the guard check. The pattern index starts again at 0 in each row.
        for (int64_t r = 0; r < extents[k].rows; ++r)
          for (int64_t i = 0; i < extents[k].rowBytes; ++i)
            ASSERT_EQ(p.data[r * p.pitch + i], expected[i % expected.size()])
                << c.format << " " << w << "x" << h << " plane " << k << " row " << r << " byte " << i;
      }
    }
  }
}

// A fill of another layout's name is done where it stays inside the image's rows, and refused, with
// nothing written, where the image's elements are narrower or its rows end before the fill's last group.
TEST(Fills, OtherLayoutsOnlyWhereTheirRowsHoldTheFill) {
  // Height is fixed at 3 in the loop; the width decides whether the last group of a row fits.
  struct Case {
    int32_t format;
    int32_t width;
    KitStatus (*fill)(qrv_istab4_Image*);
    KitStatus expected;
  };
  // The four fills differ in what they write at a time: four bytes per pixel, four bytes per two
  // pixels, three bytes per pixel, and a luma plane with two-byte chroma pairs.
  auto int32 = [](qrv_istab4_Image* i) { return qrv_istab4_ImageInt32_clear(i, -2); };
  auto pair = [](qrv_istab4_Image* i) { return qrv_istab4_ImageYuv422Interleaved_clear_sub(i, 1, 2, 3, 4); };
  auto three = [](qrv_istab4_Image* i) { return qrv_istab4_ImageRgb888_clear(i, 1, 2, 3); };
  auto semi = [](qrv_istab4_Image* i) { return qrv_istab4_ImageYuv420Semiplanar_clear(i, 1, 2, 3); };
  // Five UINT16 pixels are 10 bytes, but three groups of four need 12, so the pair fill is
  // refused; four pixels are 8 bytes and fit exactly. Three RGB888 pixels give 9 bytes, enough for
  // two groups. Row length isn't the whole rule: a YUYV row of width 1 has four bytes, yet the
  // four-byte fill is refused because its elements are narrower.
  const Case cases[] = {
      {FORMAT_UINT8, 5, int32, STATUS_BAD_ARGUMENT},
      {FORMAT_RGB888, 5, int32, STATUS_BAD_ARGUMENT},
      {FORMAT_YUV422_YUYV, 1, int32, STATUS_BAD_ARGUMENT},  // a group of two pixels, two bytes each
      {FORMAT_RGBA8888, 5, int32, STATUS_OK},
      {FORMAT_UINT8, 4, pair, STATUS_BAD_ARGUMENT},
      {FORMAT_UINT16, 5, pair, STATUS_BAD_ARGUMENT},  // the last group needs two bytes more
      {FORMAT_UINT16, 4, pair, STATUS_OK},
      {FORMAT_RGB888, 1, pair, STATUS_BAD_ARGUMENT},
      {FORMAT_RGB888, 3, pair, STATUS_OK},
      {FORMAT_UINT16, 3, three, STATUS_BAD_ARGUMENT},
      {FORMAT_YUV420_PLANAR, 3, three, STATUS_BAD_ARGUMENT},
      {FORMAT_RGBA8888, 3, three, STATUS_OK},
      {FORMAT_YUV420_PLANAR, 6, semi, STATUS_BAD_ARGUMENT},  // its chroma rows hold single samples
      {FORMAT_YUV422_PLANAR, 6, semi, STATUS_BAD_ARGUMENT},
      {FORMAT_YUV422_SEMIPLANAR, 5, semi, STATUS_OK},
  };
  for (const Case& c : cases) {
    // The twin gets the same pattern and is never filled, so it shows what a refused image must
    // still look like.
    PaddedImage image(c.format, c.width, 3), before(c.format, c.width, 3);
    test::fillPattern(*image, 4);
    test::fillPattern(*before, 4);
    EXPECT_EQ(c.fill(image.get()), c.expected) << c.format << " " << c.width;
    EXPECT_TRUE(image.guardsIntact()) << c.format << " " << c.width;
    if (c.expected != STATUS_OK) {
      EXPECT_TRUE(test::samePixels(*image, *before)) << c.format << " " << c.width;
    }
  }
}

// HSV has three bytes per pixel but no R, G, B order, so all three positions are 0. The channels
// land on the same byte and the third value, 3, is what stays; bytes 1 and 2 of a pixel are left
// as they were.
TEST(Fills, ForeignThreeByteImageTakesEveryChannelAtByteZero) {
  std::vector<uint8_t> bytes(12, 0xAA);
  qrv_istab4_Image image;
  qrv_istab4_construct_Image(&image, nullptr);
  // Uses the test's own 12 bytes, 4 pixels of 3, so the result can be read directly and no Env is
  // needed.
  ASSERT_EQ(qrv_istab4_Image_init(&image, 4, 1, bytes.data(), FORMAT_HSV), STATUS_OK);
  ASSERT_EQ(qrv_istab4_ImageRgb888_clear(&image, 1, 2, 3), STATUS_OK);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[1], 0xAA);
  // Byte 9 starts the fourth and last pixel, which shows the fill stepped by three bytes to the
  // end of the row.
  EXPECT_EQ(bytes[9], 3);
}

TEST(Fills, EmptyImagesAndMissingPlanes) {
  TestArena arena;
  ScopedImage image(arena.env());
  EXPECT_EQ(qrv_istab4_ImageUint8_clear(image.get(), 1), STATUS_OK);  // 0 x 0, nothing to fill
  // Setting the fields by hand gives a size with no planes behind it. The fill must then report a
  // bad argument, whereas 0 x 0 with the same missing planes was fine.
  image->width = 4;
  image->height = 4;
  EXPECT_EQ(qrv_istab4_ImageUint8_clear(image.get(), 1), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageYuv420Planar_clear(nullptr, 1, 2, 3), STATUS_BAD_ARGUMENT);
  // Takes the made-up size back before ScopedImage is destroyed, so the image ends as empty as it
  // began.
  image->width = 0;
  image->height = 0;
}

}  // namespace
}  // namespace praxon
