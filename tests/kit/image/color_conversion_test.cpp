/*
 * Exercises conversions among RGB, YUV and repacked formats, first on pixels worked out by hand,
 * then by sweeping formats and sizes and comparing two routes to the same result. Bytes lays an
 * image over a plain vector, so expected bytes can be written out; PaddedImage has guards that
 * reveal stray writes; ScopedImage draws on an arena. The sweeps paint smooth gradients, because
 * chroma shared between neighbours then costs little. Four-byte paths are measured against
 * three-byte ones, whose luma is in turn checked against the transform's coefficients.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "kit/image/channel_map.h"
#include "kit/image/fill.h"
#include "kit/image/repack.h"
#include "kit/image/rgb_to_yuv.h"
#include "kit/image/scoped_image.h"
#include "kit/image/yuv_to_rgb.h"
#include "support/guarded_buffer.h"
#include "support/test_arena.h"
#include "tests/kit/image/image_test_util.h"

namespace praxon {
namespace {

using test::PaddedImage;
using test::TestArena;

// An external image over a vector of bytes: packed rows, planes back to back.
struct Bytes {
  // Takes over the data, then points the image into it. The vector must not be resized afterwards,
  // and a copied Bytes would hold an image that still points into the first one's vector.
  Bytes(int32_t format, int32_t w, int32_t h, std::vector<uint8_t> data) : bytes(std::move(data)) {
    qrv_istab4_construct_Image(&image, nullptr);
    uint8_t* planes[3] = {bytes.data()};
    // Selector 2 of getSize gives the size of the first plane and selector 5 that of the second;
    // selector 0, used by the other constructor, gives the whole image.
    planes[1] = planes[0] + qrv_istab4_Image_getSize(w, h, format, 2);
    planes[2] = planes[1] + qrv_istab4_Image_getSize(w, h, format, 5);
    // A format without separate planes reports 0 for selector 2. Image_init then expects the
    // address of the pixels themselves, and otherwise the address of an array of plane pointers.
    void* arg = qrv_istab4_Image_getSize(w, h, format, 2) ? static_cast<void*>(planes) : bytes.data();
    EXPECT_EQ(qrv_istab4_Image_init(&image, w, h, arg, format), STATUS_OK);
  }
  // Allocates exactly what the format needs, filled with zeros. Tests rely on the zeros to
  // recognise bytes that a conversion left alone.
  Bytes(int32_t format, int32_t w, int32_t h)
      : Bytes(format, w, h,
              std::vector<uint8_t>(static_cast<size_t>(qrv_istab4_Image_getSize(w, h, format, 0)))) {}
  std::vector<uint8_t> bytes;
  qrv_istab4_Image image;
};

// The one-pixel YUV 4:4:4 of an RGB888 pixel, through the planar target.
std::vector<uint8_t> yuvOf(uint8_t r, uint8_t g, uint8_t b) {
  // With a single pixel no chroma is shared with a neighbour, and the planar target lays the
  // result out as Y, U, V.
  Bytes src(FORMAT_RGB888, 1, 1, {r, g, b});
  Bytes dst(FORMAT_YUV444_PLANAR, 1, 1);
  EXPECT_EQ(qrv_istab4_ImageRgb888_toYuv444Planar(&dst.image, &src.image), STATUS_OK);
  return dst.bytes;
}

// The inverse for one pixel. The YUV order of the source matches the arguments, so the expected
// values of yuvOf can be passed straight in.
std::vector<uint8_t> rgbOf(uint8_t y, uint8_t u, uint8_t v) {
  Bytes src(FORMAT_YUV444_YUV, 1, 1, {y, u, v});
  Bytes dst(FORMAT_RGB888, 1, 1);
  EXPECT_EQ(qrv_istab4_ImageYuv444Interleaved_toRgb888(&dst.image, &src.image), STATUS_OK);
  return dst.bytes;
}

TEST(RgbToYuv, WorkedExamples) {
  EXPECT_EQ(yuvOf(255, 255, 255), (std::vector<uint8_t>{255, 128, 128}));
  EXPECT_EQ(yuvOf(0, 0, 0), (std::vector<uint8_t>{0, 128, 128}));
  // Red by the coefficients: 9798 * 255 / 32768 gives 76. Chroma is floored before 128 is added:
  // -5538 * 255 / 32768 is -43.1, which floors to -44 and gives 84, while truncation toward zero
  // would give 85. 16384 * 255 / 32768 is 127.5, giving 127 + 128 = 255.
  EXPECT_EQ(yuvOf(255, 0, 0), (std::vector<uint8_t>{76, 84, 255}));
  EXPECT_EQ(yuvOf(0, 0, 255), (std::vector<uint8_t>{29, 255, 107}));

  // A red and a black pixel share floor(-5538 x 255 / 65536) + 128 and floor(16384 x 255 / 65536) + 128.
  Bytes pair(FORMAT_RGB888, 2, 1, {255, 0, 0, 0, 0, 0});
  Bytes semi(FORMAT_YUV422_SEMIPLANAR, 2, 1);
  ASSERT_EQ(qrv_istab4_ImageRgb888_toYuv422Semiplanar(&semi.image, &pair.image), STATUS_OK);
  // Two lumas, then one U, V pair. The sum over both pixels is divided by 65536 instead of 32768:
  // -21.5 floors to -22 and gives 106, and 63.75 floors to 63 and gives 191.
  EXPECT_EQ(semi.bytes, (std::vector<uint8_t>{76, 0, 106, 191}));

  // 3 x 2 to "YUV420_SEMIPLANAR": chroma of pixels 0 and 1 of row 0, then of pixel 2 alone.
  Bytes small(FORMAT_RGB888, 3, 2, {255, 0, 0, 0, 0, 0, 0, 0, 255, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  Bytes out(FORMAT_YUV420_SEMIPLANAR, 3, 2);
  // Three pixels need two chroma pairs, so a chroma row takes 4 bytes, more than the width.
  ASSERT_EQ(out.image.planes[1].pitch, 4);
  ASSERT_EQ(qrv_istab4_ImageRgb888_toYuv420Semiplanar(&out.image, &small.image), STATUS_OK);
  const uint8_t* luma = out.image.planes[0].data;
  EXPECT_EQ(luma[0], 76);
  EXPECT_EQ(luma[2], 29);
  EXPECT_EQ(luma[out.image.planes[0].pitch], 9);
  const uint8_t* chroma = out.image.planes[1].data;
  // Row 1 takes no part in the chroma. Averaging its grays in would halve red's share once more
  // and give 117 instead of 106.
  EXPECT_EQ(chroma[0], 106);
  EXPECT_EQ(chroma[1], 191);
  // The unpaired pixel counts as its own neighbour, so it has the full chroma of a single blue
  // pixel, 255 and 107, the same as yuvOf(0, 0, 255).
  EXPECT_EQ(chroma[2], 255);  // blue alone
  EXPECT_EQ(chroma[3], 107);

  // 4:4:4 keeps every pixel's own chroma, also beside a neighbour: red, blue, white.
  Bytes three(FORMAT_RGB888, 3, 1, {255, 0, 0, 0, 0, 255, 255, 255, 255});
  Bytes planar(FORMAT_YUV444_PLANAR, 3, 1), vyu(FORMAT_YUV444_VYU, 3, 1);
  ASSERT_EQ(qrv_istab4_ImageRgb888_toYuv444Planar(&planar.image, &three.image), STATUS_OK);
  ASSERT_EQ(qrv_istab4_ImageRgb888_toYuv444Interleaved(&vyu.image, &three.image), STATUS_OK);
  // The planar bytes are three lumas, three U, three V. The VYU bytes below hold the same nine
  // values, grouped by pixel.
  EXPECT_EQ(planar.bytes, (std::vector<uint8_t>{76, 29, 255, 84, 255, 128, 255, 107, 128}));
  EXPECT_EQ(vyu.bytes, (std::vector<uint8_t>{255, 76, 84, 107, 29, 255, 128, 255, 128}));
}

// Where pixels share chroma, a rectangle can only cover whole pairs. The function moves its edges
// to even columns and reports the area really converted through the caller's rectangle.
TEST(RgbToYuv, RoundedRectangleIsWrittenBack) {
  Bytes src(FORMAT_RGB888, 10, 2, std::vector<uint8_t>(60, 200));
  Bytes dst(FORMAT_YUV422_PLANAR, 10, 2);
  // Fields are x0, y0, x1, y1, with x1 and y1 exclusive. Both edges round down: 3 to 2 and 7 to 6,
  // so column 6 is left out although it was asked for.
  qrv_istab4_Rect r = {3, 0, 7, 2};
  ASSERT_EQ(qrv_istab4_ImageRgb888_toYuv422Planar_withRect(&dst.image, &src.image, &r), STATUS_OK);
  EXPECT_EQ(r.x0, 2);
  EXPECT_EQ(r.x1, 6);
  // Columns 2 to 5 carry the gray; the zeros around them show that nothing outside the rounded
  // rectangle was written.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(dst.image.planes[0].data[x], x >= 2 && x < 6 ? 200 : 0) << x;
  // Luma columns 2 to 5 are chroma columns 1 and 2 of the five.
  for (int c = 0; c < 5; ++c) EXPECT_EQ(dst.image.planes[1].data[c], c == 1 || c == 2 ? 128 : 0) << c;
  // The destination's width keeps an odd x1.
  Bytes odd(FORMAT_RGB888, 5, 1, std::vector<uint8_t>(15, 100));
  Bytes oddOut(FORMAT_YUV420_PLANAR, 5, 1);
  qrv_istab4_Rect all = {0, 0, 5, 1};
  ASSERT_EQ(qrv_istab4_ImageRgb888_toYuv420Planar_withRect(&oddOut.image, &odd.image, &all), STATUS_OK);
  // Rounding 5 down to 4 would lose the last column for good, so an edge equal to the width stays.
  // Pixel 4 then fills chroma column 2 by itself.
  EXPECT_EQ(all.x1, 5);
  EXPECT_EQ(oddOut.image.planes[0].data[4], 100);
  EXPECT_EQ(oddOut.image.planes[1].data[2], 128);
}

// The byte order of a three-byte source matters for some targets and not for others. Both
// behaviours are pinned here, so a change that unifies them will fail.
TEST(RgbToYuv, ThreeByteOrders) {
  const std::vector<uint8_t> px = {10, 120, 240, 200, 30, 60};
  Bytes rgb(FORMAT_RGB888, 2, 1, px), bgr(FORMAT_BGR888, 2, 1, px);
  // Planar targets read bytes 0, 1, 2: "BGR888" reads as "RGB888".
  Bytes a(FORMAT_YUV420_PLANAR, 2, 1), b(FORMAT_YUV420_PLANAR, 2, 1);
  ASSERT_EQ(qrv_istab4_ImageRgb888_toYuv420Planar(&a.image, &rgb.image), STATUS_OK);
  ASSERT_EQ(qrv_istab4_ImageRgb888_toYuv420Planar(&b.image, &bgr.image), STATUS_OK);
  // Both sources hold the same bytes under different format names, so equal output means that the
  // name was ignored.
  EXPECT_EQ(a.bytes, b.bytes);
  // Interleaved targets follow the map: "BGR888" equals "RGB888" with the channels swapped.
  const std::vector<uint8_t> swapped = {240, 120, 10, 60, 30, 200};
  Bytes rgbSwapped(FORMAT_RGB888, 2, 1, swapped);
  Bytes c(FORMAT_YUV422_YVYU, 2, 1), d(FORMAT_YUV422_YVYU, 2, 1);
  ASSERT_EQ(qrv_istab4_ImageRgb888_toYuv422Interleaved(&c.image, &bgr.image), STATUS_OK);
  ASSERT_EQ(qrv_istab4_ImageRgb888_toYuv422Interleaved(&d.image, &rgbSwapped.image), STATUS_OK);
  // The same comparison the other way round: reading the BGR bytes by name must equal reading
  // swapped bytes as RGB.
  EXPECT_EQ(c.bytes, d.bytes);
  Bytes gray(FORMAT_UINT8, 2, 1);
  // These functions take their layout from the destination's format, so one that is not a YUV
  // layout of the right kind has no conversion.
  EXPECT_EQ(qrv_istab4_ImageRgb888_toYuv422Interleaved(&gray.image, &rgb.image), STATUS_UNSUPPORTED);
  EXPECT_EQ(qrv_istab4_ImageRgb888_toYuv444Interleaved(&gray.image, &rgb.image), STATUS_UNSUPPORTED);
  EXPECT_EQ(qrv_istab4_ImageRgb888_toYuv420Planar(&gray.image, &rgb.image), STATUS_UNSUPPORTED);
}

TEST(RgbToYuv, CropsArePackedAndStayInsideTheirRows) {
  // "RGB565" of an odd width: the whole image repeats each row's last group, an explicit rectangle
  // does not; the destination of the crop ends flush against unreadable memory.
  std::vector<uint8_t> px;
  // Little-endian "RGB565" pixels that all differ, so a group taken from the wrong column would
  // change the result.
  for (int i = 0; i < 5 * 2; ++i) {
    px.push_back(static_cast<uint8_t>(i * 20));
    px.push_back(static_cast<uint8_t>(i * 8));
  }
  Bytes src(FORMAT_RGB565, 5, 2, px);
  Bytes whole(FORMAT_YUV422_YUYV, 5, 2);
  ASSERT_EQ(qrv_istab4_ImageRgb565_toYuv422Interleaved(&whole.image, &src.image, nullptr), STATUS_OK);
  // Width 5 makes three groups of 4 bytes, 12 bytes a row. The group at byte 8 must equal the one
  // at byte 4, which covers pixels 2 and 3.
  for (int y = 0; y < 2; ++y)
    EXPECT_EQ(std::memcmp(whole.bytes.data() + y * 12 + 8, whole.bytes.data() + y * 12 + 4, 4), 0) << y;

  // Three pixels round up to two groups of 4 bytes, over two rows: 16 bytes, with no slack for a
  // write past the last group.
  test::GuardedBuffer crop(2 * 2 * 4);
  qrv_istab4_Image cropImage;
  qrv_istab4_construct_Image(&cropImage, nullptr);
  ASSERT_EQ(qrv_istab4_Image_init(&cropImage, 3, 2, crop.data(), FORMAT_YUV422_UYVY), STATUS_OK);
  // The rectangle selects source pixels; the result starts at the destination's own origin, so
  // source column 2 lands in column 0.
  const qrv_istab4_Rect r = {2, 0, 5, 2};
  ASSERT_EQ(qrv_istab4_ImageRgb565_toYuv422Interleaved(&cropImage, &src.image, &r), STATUS_OK);
  // Two groups a row: the pair (2, 3) and pixel 4 alone, both lumas of the latter its own.
  EXPECT_EQ(crop.data()[5], crop.data()[7]);
  // The same crop with four-byte and three-byte sources.
  Bytes argb(FORMAT_ARGB8888, 5, 2, std::vector<uint8_t>(40, 50));
  ASSERT_EQ(qrv_istab4_ImageUint8888_toYuv422Interleaved(&cropImage, &argb.image, &r), STATUS_OK);
  // All four bytes of the source are 50, so the result is gray 50 whichever byte holds alpha; byte
  // 1 is the first luma.
  EXPECT_EQ(crop.data()[1], 50);
  // A crop larger than the destination describes is refused.
  const qrv_istab4_Rect big = {0, 0, 5, 2};
  // Five columns need three groups a row, and the destination has room for two.
  EXPECT_EQ(qrv_istab4_ImageUint8888_toYuv422Interleaved(&cropImage, &argb.image, &big), STATUS_BAD_ARGUMENT);
}

TEST(YuvToRgb, WorkedExamples) {
  EXPECT_EQ(rgbOf(128, 128, 128), (std::vector<uint8_t>{128, 128, 128}));
  EXPECT_EQ(rgbOf(255, 128, 128), (std::vector<uint8_t>{255, 255, 255}));
  EXPECT_EQ(rgbOf(0, 128, 128), (std::vector<uint8_t>{0, 0, 0}));
  // These are the values that yuvOf gives for pure red. The way back yields {254, 1, 0}, not {255,
  // 0, 0}: rounding in both directions can cost a step, which is why the round trips further down
  // allow a tolerance.
  EXPECT_EQ(rgbOf(76, 84, 255), (std::vector<uint8_t>{254, 1, 0}));
  EXPECT_EQ(rgbOf(149, 43, 21), (std::vector<uint8_t>{0, 255, 0}));
}

// Chroma is taken from the sample at (x / 2, y / 2) without blending between samples, so each 2 x
// 2 block has one tint and the last odd column and row have a sample of their own.
TEST(YuvToRgb, ChromaSitingOf420) {
  // 3 x 3 "YUV420_SEMIPLANAR": rows 0 and 1 on chroma row 0, row 2 on row 1; column 2 on the second pair.
  Bytes src(FORMAT_YUV420_SEMIPLANAR, 3, 3);
  std::memset(src.image.planes[0].data, 128, 4 * 4);
  // Constant luma and U leave V as the only difference: 255 for the right pair of chroma row 0, 0
  // for the left pair of row 1.
  const uint8_t chroma[8] = {128, 128, 128, 255, 128, 0, 128, 128};  // pairs (U, V) by row
  std::memcpy(src.image.planes[1].data, chroma, 8);
  Bytes dst(FORMAT_RGB888, 3, 3);
  ASSERT_EQ(qrv_istab4_ImageYuv420Semiplanar_toRgb888(&dst.image, &src.image), STATUS_OK);
  const std::vector<uint8_t> gray = {128, 128, 128};
  const std::vector<uint8_t> reddish = rgbOf(128, 128, 255);
  const std::vector<uint8_t> greenish = rgbOf(128, 128, 0);
  auto px = [&](int x, int y) {
    // The destination is packed, three pixels of 3 bytes, so a row is 9 bytes.
    return std::vector<uint8_t>(dst.bytes.begin() + 9 * y + 3 * x, dst.bytes.begin() + 9 * y + 3 * x + 3);
  };
  EXPECT_EQ(px(0, 0), gray);
  EXPECT_EQ(px(1, 1), gray);
  EXPECT_EQ(px(2, 0), reddish);
  EXPECT_EQ(px(2, 1), reddish);
  EXPECT_EQ(px(0, 2), greenish);
  EXPECT_EQ(px(2, 2), gray);

  TestArena arena;
  ScopedImage planar(arena.env()), rgb(arena.env());
  ASSERT_EQ(planar.init(8, 8, FORMAT_YUV420_PLANAR), STATUS_OK);
  qrv_istab4_ImageYuv420Planar_clear(planar.get(), 200, 128, 128);
  ASSERT_EQ(rgb.init(8, 8, FORMAT_RGB888), STATUS_OK);
  qrv_istab4_ImageRgb888_clear(rgb.get(), 0, 0, 0);
  // Both axes are subsampled, so all four edges round down to even: 1 to 0 and 5 to 4. The
  // converted area moves to the origin and stays 4 x 4.
  qrv_istab4_Rect r = {1, 1, 5, 5};
  ASSERT_EQ(qrv_istab4_ImageYuv420Planar_toRgb888_withRect(rgb.get(), planar.get(), &r), STATUS_OK);
  EXPECT_EQ(r.x0, 0);
  EXPECT_EQ(r.y0, 0);
  EXPECT_EQ(r.x1, 4);
  EXPECT_EQ(r.y1, 4);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(rgb->planes[0].data[y * 24 + 3 * x], x < 4 && y < 4 ? 200 : 0);
  EXPECT_EQ(qrv_istab4_ImageYuv420Semiplanar_toUint8888(rgb.get(), planar.get()), STATUS_UNSUPPORTED);
}

// A source one pixel wide under a wider destination rounds its last column down to 0: nothing is
// converted and nothing is read, not even the addresses of chroma rows that are not there.
TEST(YuvToRgb, ARectangleRoundedToNoColumnTouchesNoPlane) {
  Bytes src(FORMAT_YUV420_PLANAR, 1, 4);
  // Null chroma planes make any access to them fail at once, so success below means that they were
  // not used.
  for (int k = 1; k < 3; ++k) src.image.planes[k] = {nullptr, 1};
  Bytes dst(FORMAT_RGB888, 2, 4);
  std::fill(dst.bytes.begin(), dst.bytes.end(), uint8_t{7});
  // The area is 1 column wide, limited by the source. Its edge is not the destination's width of
  // 2, so it rounds down to 0 and the call succeeds without work. With a destination also 1 wide
  // the column is kept, as the 1 x 1 size in EveryTargetThroughPaddedImages shows.
  EXPECT_EQ(qrv_istab4_ImageYuv420Planar_toRgb888(&dst.image, &src.image), STATUS_OK);
  EXPECT_TRUE(std::all_of(dst.bytes.begin(), dst.bytes.end(), [](uint8_t b) { return b == 7; }));
  qrv_istab4_Rect r = {0, 0, 1, 4};
  EXPECT_EQ(qrv_istab4_ImageYuv420Planar_toRgb888_withRect(&dst.image, &src.image, &r), STATUS_OK);
  EXPECT_EQ(r.x1, 0);
}

// This conversion scales to the destination's size by picking the nearest source pixel. Neutral
// chroma makes every output channel equal to the luma, so checking the red byte is enough.
TEST(YuvToRgb, Interleaved444Resamples) {
  std::vector<uint8_t> px;
  for (int i = 0; i < 16; ++i) {
    px.push_back(static_cast<uint8_t>(10 * i));
    px.push_back(128);
    px.push_back(128);
  }
  Bytes src(FORMAT_YUV444_YUV, 4, 4, px);
  Bytes dst(FORMAT_RGB888, 8, 8);
  ASSERT_EQ(qrv_istab4_ImageYuv444Interleaved_toRgb888(&dst.image, &src.image), STATUS_OK);
  // Each source pixel covers a 2 x 2 block. At (5, 3) the source pixel is (2, 1), number 6, so the
  // value is 60.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(dst.bytes[24 * y + 3 * x], 10 * ((y / 2) * 4 + x / 2)) << x << "," << y;
  Bytes none(FORMAT_RGB888, 0, 0);
  // x0 equals x1, so there is nothing to scale. Unlike the 4:2:0 conversions, which accept an area
  // rounded to nothing, this one reports a failure.
  const qrv_istab4_Rect empty = {2, 2, 2, 3};
  EXPECT_EQ(qrv_istab4_ImageYuv444Interleaved_toRgb888_withRect(&none.image, &src.image, &empty),
            STATUS_FAILED);
  Bytes notYuv(FORMAT_RGB888, 4, 4);
  EXPECT_EQ(qrv_istab4_ImageYuv444Interleaved_toRgb888(&dst.image, &notYuv.image), STATUS_UNSUPPORTED);
  // Column 9 lies outside both images, which is a bad argument and not an unsupported format.
  const qrv_istab4_Rect beyond = {0, 0, 9, 8};
  EXPECT_EQ(qrv_istab4_ImageYuv444Interleaved_toRgb888_withRect(&dst.image, &src.image, &beyond),
            STATUS_BAD_ARGUMENT);
}

TEST(Repack, WorkedExamples) {
  Bytes white(FORMAT_RGB888, 2, 1, {255, 255, 255, 8, 4, 8});
  Bytes w565(FORMAT_RGB565, 2, 1);
  ASSERT_EQ(qrv_istab4_ImageRgb888_toRgb565(&w565.image, &white.image), STATUS_OK);
  // {8, 4, 8} has just the lowest kept bit of each channel: 1 << 11 | 1 << 5 | 1 = 0x0821, stored
  // low byte first.
  EXPECT_EQ(w565.bytes, (std::vector<uint8_t>{0xFF, 0xFF, 0x21, 0x08}));
  Bytes back(FORMAT_RGB888, 2, 1);
  ASSERT_EQ(qrv_istab4_ImageRgb565_toRgb888(&back.image, &w565.image), STATUS_OK);
  // The lost low bits come back as zeros, not as copies of the high bits, so white returns as
  // {248, 252, 248}.
  EXPECT_EQ(back.bytes, (std::vector<uint8_t>{248, 252, 248, 8, 4, 8}));

  // The samples are 0x1234 and 0x12FF. Narrowing keeps the high byte, 0x12 = 18, without rounding,
  // or the second would become 19.
  Bytes wide(FORMAT_UINT16, 2, 1, {0x34, 18, 0xFF, 18});
  Bytes narrow(FORMAT_UINT8, 2, 1);
  ASSERT_EQ(qrv_istab4_ImageUint16_toUint8(&narrow.image, &wide.image), STATUS_OK);
  EXPECT_EQ(narrow.bytes, (std::vector<uint8_t>{18, 18}));
  Bytes full(FORMAT_UINT8, 1, 1, {255});
  Bytes full16(FORMAT_UINT16, 1, 1);
  ASSERT_EQ(qrv_istab4_ImageUint8_toUint16(&full16.image, &full.image), STATUS_OK);
  // Widening multiplies by 256, so 255 becomes 65280 and not 65535; narrowing then returns the
  // value unchanged.
  EXPECT_EQ(full16.bytes[0] | (full16.bytes[1] << 8), 65280);
  Bytes deep(FORMAT_RGB161616, 2, 1);
  ASSERT_EQ(qrv_istab4_ImageRgb888_toRgb161616(&deep.image, &white.image), STATUS_OK);
  EXPECT_EQ(deep.bytes, (std::vector<uint8_t>{0, 255, 0, 255, 0, 255, 0, 8, 0, 4, 0, 8}));

  Bytes argb(FORMAT_ARGB8888, 2, 1);
  ASSERT_EQ(qrv_istab4_ImageRgb888_toUint8888(&argb.image, &white.image), STATUS_OK);
  EXPECT_EQ(argb.bytes, (std::vector<uint8_t>{255, 255, 255, 255, 255, 8, 4, 8}));
  const qrv_istab4_Rect second = {1, 0, 2, 1};
  Bytes bgra(FORMAT_BGRA8888, 2, 1);
  ASSERT_EQ(qrv_istab4_ImageRgb888_toUint8888_withRect(&bgra.image, &white.image, &second), STATUS_OK);
  // The rectangle applies to source and destination alike: pixel 1 stays at pixel 1 and pixel 0 is
  // not written. The crops to interleaved 4:2:2 above move to the origin instead. Alpha is written
  // as 255.
  EXPECT_EQ(bgra.bytes, (std::vector<uint8_t>{0, 0, 0, 0, 8, 4, 8, 255}));
  Bytes rgb(FORMAT_RGB888, 2, 1);
  ASSERT_EQ(qrv_istab4_ImageUint8888_toRgb888(&rgb.image, &argb.image), STATUS_OK);
  EXPECT_EQ(rgb.bytes, white.bytes);
  EXPECT_EQ(qrv_istab4_ImageRgb888_toUint8888(&rgb.image, &white.image), STATUS_UNSUPPORTED);
}

// Conversions read and write their pixels only through formats whose elements hold them, whatever the
// format's name: a narrower one is refused with nothing written, even where its padded rows are long
// enough; a wider one is read or written in place.
TEST(ColorConversions, ElementsNarrowerThanThePixelsAreRefused) {
  using Convert = KitStatus (*)(qrv_istab4_Image*, const qrv_istab4_Image*);
  // One call with the formats of both images and the status it must return.
  struct Case {
    Convert convert;
    int32_t dstFormat, srcFormat;
    KitStatus expected;
  };
  const Case cases[] = {
      {qrv_istab4_ImageRgb565_toRgb888, FORMAT_RGB888, FORMAT_UINT8, STATUS_BAD_ARGUMENT},
      {qrv_istab4_ImageRgb565_toRgb888, FORMAT_UINT16, FORMAT_RGB565, STATUS_BAD_ARGUMENT},
      {qrv_istab4_ImageRgb565_toRgb888, FORMAT_RGBA8888, FORMAT_UINT16, STATUS_OK},
      {qrv_istab4_ImageRgb888_toRgb565, FORMAT_RGB565, FORMAT_YUV420_PLANAR, STATUS_BAD_ARGUMENT},
      {qrv_istab4_ImageUint8888_toRgb888, FORMAT_RGB888, FORMAT_BGR888, STATUS_BAD_ARGUMENT},
      {qrv_istab4_ImageUint8_toUint16, FORMAT_UINT8, FORMAT_UINT8, STATUS_BAD_ARGUMENT},
      {qrv_istab4_ImageUint16_toUint8, FORMAT_UINT8, FORMAT_YUV420_SEMIPLANAR, STATUS_BAD_ARGUMENT},
      {qrv_istab4_ImageRgb888_toRgb161616, FORMAT_RGBA8888, FORMAT_RGB888, STATUS_BAD_ARGUMENT},
      {qrv_istab4_ImageRgb888_toYuv420Planar, FORMAT_YUV420_PLANAR, FORMAT_UINT16, STATUS_BAD_ARGUMENT},
      {qrv_istab4_ImageUint8888_toYuv444Interleaved, FORMAT_YUV444_YUV, FORMAT_RGB888, STATUS_BAD_ARGUMENT},
      {qrv_istab4_ImageYuv420Planar_toRgb888, FORMAT_YUV420_PLANAR, FORMAT_YUV420_PLANAR,
       STATUS_BAD_ARGUMENT},
      {qrv_istab4_ImageYuv422Interleaved_toRgb888, FORMAT_RGB565, FORMAT_YUV422_YUYV, STATUS_BAD_ARGUMENT},
      {qrv_istab4_ImageYuv444Interleaved_toRgb888, FORMAT_ARGB8888, FORMAT_YUV444_YUV, STATUS_OK},
  };
  for (const Case& c : cases) {
    for (const int32_t w : {1, 4, 5}) {
      SCOPED_TRACE(testing::Message() << c.dstFormat << " from " << c.srcFormat << ", width " << w);
      // Rows padded by 8 bytes: long enough for six-byte pixels in the pitch of every format here.
      PaddedImage dst(c.dstFormat, w, 3, 8), src(c.srcFormat, w, 3, 8), before(c.dstFormat, w, 3, 8);
      test::fillPattern(*dst, 1);
      test::fillPattern(*src, 2);
      test::fillPattern(*before, 1);
      EXPECT_EQ(c.convert(dst.get(), src.get()), c.expected);
      EXPECT_TRUE(dst.guardsIntact());
      // A refusal must leave the pixels untouched. For accepted cases only the status and the
      // guards are checked, as they show that a wider element is allowed.
      if (c.expected != STATUS_OK) {
        EXPECT_TRUE(test::samePixels(*dst, *before));
      }
    }
  }
}

// A smooth colour picture: gradients of each channel across the image.
void paintSmooth(const qrv_istab4_Image& rgb888, int32_t w, int32_t h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // At the largest size used, 16 x 8, the channels stay within 30..90, 40..61 and 156..200, so
      // nothing wraps.
      uint8_t* p = rgb888.planes[0].data + y * rgb888.planes[0].pitch + 3 * x;
      p[0] = static_cast<uint8_t>(30 + 4 * x);
      p[1] = static_cast<uint8_t>(40 + 3 * y);
      p[2] = static_cast<uint8_t>(200 - 2 * (x + y));
    }
}

// A YUV format with its conversion from "RGB888" and, if it has one in this test, the conversion
// back. An empty toRgb888 limits the check to luma and guards.
struct Target {
  int32_t format;
  std::function<KitStatus(qrv_istab4_Image*, const qrv_istab4_Image*)> fromRgb888;
  std::function<KitStatus(qrv_istab4_Image*, const qrv_istab4_Image*)> toRgb888;  // empty: none
};

// Every YUV target from a padded "RGB888" picture into a padded destination, at odd and even sizes:
// guards stay intact, the luma is the transform's, and where an inverse exists the picture comes back
// within the rounding and the chroma subsampling of a smooth picture.
TEST(ColorConversions, EveryTargetThroughPaddedImages) {
  std::vector<Target> targets = {
      {FORMAT_YUV422_PLANAR, qrv_istab4_ImageRgb888_toYuv422Planar, {}},
      {FORMAT_YUV422_SEMIPLANAR, qrv_istab4_ImageRgb888_toYuv422Semiplanar, {}},
      {FORMAT_YVU422_SEMIPLANAR, qrv_istab4_ImageRgb888_toYvu422Semiplanar, {}},
      {FORMAT_YUV420_PLANAR, qrv_istab4_ImageRgb888_toYuv420Planar, qrv_istab4_ImageYuv420Planar_toRgb888},
      {FORMAT_YUV420_SEMIPLANAR, qrv_istab4_ImageRgb888_toYuv420Semiplanar,
       qrv_istab4_ImageYuv420Semiplanar_toRgb888},
      {FORMAT_YVU420_SEMIPLANAR, qrv_istab4_ImageRgb888_toYvu420Semiplanar, {}},
      {FORMAT_YUV444_PLANAR, qrv_istab4_ImageRgb888_toYuv444Planar, {}},
  };
  // Walks the interleaved formats by code, which relies on each family having consecutive codes
  // between the two names. A format added in between joins the sweep by itself.
  for (int32_t f = FORMAT_YUV422_YUYV; f <= FORMAT_YUV422_UVYY; ++f)
    targets.push_back(
        {f, qrv_istab4_ImageRgb888_toYuv422Interleaved, qrv_istab4_ImageYuv422Interleaved_toRgb888});
  for (int32_t f = FORMAT_YUV444_YUV; f <= FORMAT_YUV444_VUY; ++f)
    targets.push_back(
        {f, qrv_istab4_ImageRgb888_toYuv444Interleaved, qrv_istab4_ImageYuv444Interleaved_toRgb888});

  // An even size, an odd one, a single pixel, and an even width with an odd height, so pairs and
  // rows without a partner occur on either axis.
  for (auto [w, h] : {std::pair{16, 8}, {9, 5}, {1, 1}, {2, 3}}) {
    PaddedImage rgb(FORMAT_RGB888, w, h);
    paintSmooth(*rgb, w, h);
    for (const Target& t : targets) {
      PaddedImage yuv(t.format, w, h);
      ASSERT_EQ(t.fromRgb888(yuv.get(), rgb.get()), STATUS_OK) << t.format;
      EXPECT_TRUE(yuv.guardsIntact()) << t.format << " " << w << "x" << h;
      // Luma of every pixel, from the transform's coefficients.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint8_t* p = (*rgb).planes[0].data + y * (*rgb).planes[0].pitch + 3 * x;
          // The coefficients add up to 32768, so gray maps to itself and white stays at 255
          // without clamping.
          const int expected = (9798 * p[0] + 19235 * p[1] + 3735 * p[2]) >> 15;
          int32_t y0 = 0, y1 = 1, u = 2, v = 3, ly = 0;
          int actual;
          const uint8_t* row = (*yuv).planes[0].data + y * (*yuv).planes[0].pitch;
          // The index functions double as format tests: each succeeds for its own family, and what
          // is left has a plain luma plane. In 4:2:2, pixel 5 lies in group 2, and being odd it
          // takes the second luma, at byte 8 + y1.
          if (qrv_istab4_ImageYuv422Interleaved_getYuvIndex(&y0, &y1, &u, &v, t.format) == STATUS_OK)
            actual = row[(x / 2) * 4 + (x % 2 ? y1 : y0)];
          else if (qrv_istab4_ImageYuv444Interleaved_getYuvIndex(&ly, &u, &v, t.format) == STATUS_OK)
            actual = row[3 * x + ly];
          else
            actual = row[x];
          ASSERT_EQ(actual, expected) << t.format << " at " << x << "," << y;
        }
      if (!t.toRgb888) continue;
      PaddedImage back(FORMAT_RGB888, w, h);
      ASSERT_EQ(t.toRgb888(back.get(), yuv.get()), STATUS_OK) << t.format;
      EXPECT_TRUE(back.guardsIntact()) << t.format;
      int worst = 0;
      for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i)
          worst = std::max(worst, std::abs((*back).planes[0].data[y * (*back).planes[0].pitch + i] -
                                           (*rgb).planes[0].data[y * (*rgb).planes[0].pitch + i]));
      // The 12 levels cover rounding in both directions and chroma shared by up to four pixels of
      // the gradient; a swapped U and V or a shifted row of pixels is meant to exceed it.
      EXPECT_LE(worst, 12) << t.format << " " << w << "x" << h;
    }
  }
}

// Every four-byte order and "RGB565" to "RGB888" and back, through padded images.
TEST(ColorConversions, RepacksRoundTrip) {
  for (auto [w, h] : {std::pair{7, 3}, {8, 2}}) {
    PaddedImage rgb(FORMAT_RGB888, w, h);
    paintSmooth(*rgb, w, h);
    // Covers the four-byte orders by code, again relying on consecutive values. No bits are lost,
    // so the colours must come back exactly.
    for (int32_t f = FORMAT_BGRA8888; f <= FORMAT_ARGB8888; ++f) {
      PaddedImage four(f, w, h), back(FORMAT_RGB888, w, h);
      ASSERT_EQ(qrv_istab4_ImageRgb888_toUint8888(four.get(), rgb.get()), STATUS_OK);
      ASSERT_EQ(qrv_istab4_ImageUint8888_toRgb888(back.get(), four.get()), STATUS_OK);
      EXPECT_TRUE(test::samePixels(*back, *rgb)) << f;
      EXPECT_TRUE(four.guardsIntact() && back.guardsIntact()) << f;
      // Four-byte to YUV and back, against the three-byte path.
      PaddedImage viaFour(FORMAT_YUV420_SEMIPLANAR, w, h), viaThree(FORMAT_YUV420_SEMIPLANAR, w, h);
      ASSERT_EQ(qrv_istab4_ImageUint8888_toYuv420Semiplanar(viaFour.get(), four.get()), STATUS_OK);
      ASSERT_EQ(qrv_istab4_ImageRgb888_toYuv420Semiplanar(viaThree.get(), rgb.get()), STATUS_OK);
      // Both routes start from the same colours, so any difference comes from how the four-byte
      // order is read.
      EXPECT_TRUE(test::samePixels(*viaFour, *viaThree)) << f;
    }
    PaddedImage p565(FORMAT_RGB565, w, h), back(FORMAT_RGB888, w, h), again(FORMAT_RGB565, w, h);
    ASSERT_EQ(qrv_istab4_ImageRgb888_toRgb565(p565.get(), rgb.get()), STATUS_OK);
    ASSERT_EQ(qrv_istab4_ImageRgb565_toRgb888(back.get(), p565.get()), STATUS_OK);
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < 3 * w; ++i) {
        const int a = (*back).planes[0].data[y * (*back).planes[0].pitch + i];
        const int b = (*rgb).planes[0].data[y * (*rgb).planes[0].pitch + i];
        // i % 3 == 1 is green, which loses two bits and so less than 4; red and blue lose three
        // and so less than 8. Bits are dropped and never rounded up, hence a <= b.
        EXPECT_TRUE(a <= b && b - a < (i % 3 == 1 ? 4 : 8)) << i;  // the dropped low bits only
      }
    // The low bits are already zero after the first pass, so a second pass must lose nothing more.
    ASSERT_EQ(qrv_istab4_ImageRgb888_toRgb565(again.get(), back.get()), STATUS_OK);
    EXPECT_TRUE(test::samePixels(*again, *p565));
    EXPECT_TRUE(p565.guardsIntact() && back.guardsIntact() && again.guardsIntact());
  }
}

// The four-byte entry points of every target give what the three-byte ones give for the same colours,
// through padded images of odd and even sizes.
TEST(ColorConversions, FourByteSourcesMatchThreeByteOnes) {
  using Convert = KitStatus (*)(qrv_istab4_Image*, const qrv_istab4_Image*);
  // The two entry points that must agree for one destination format.
  struct Pair {
    int32_t format;
    Convert fromFour, fromThree;
  };
  const Pair pairs[] = {
      {FORMAT_YUV422_PLANAR, qrv_istab4_ImageUint8888_toYuv422Planar, qrv_istab4_ImageRgb888_toYuv422Planar},
      {FORMAT_YUV422_SEMIPLANAR, qrv_istab4_ImageUint8888_toYuv422Semiplanar,
       qrv_istab4_ImageRgb888_toYuv422Semiplanar},
      {FORMAT_YVU422_SEMIPLANAR, qrv_istab4_ImageUint8888_toYvu422Semiplanar,
       qrv_istab4_ImageRgb888_toYvu422Semiplanar},
      {FORMAT_YUV420_PLANAR, qrv_istab4_ImageUint8888_toYuv420Planar, qrv_istab4_ImageRgb888_toYuv420Planar},
      {FORMAT_YUV420_SEMIPLANAR, qrv_istab4_ImageUint8888_toYuv420Semiplanar,
       qrv_istab4_ImageRgb888_toYuv420Semiplanar},
      {FORMAT_YVU420_SEMIPLANAR, qrv_istab4_ImageUint8888_toYvu420Semiplanar,
       qrv_istab4_ImageRgb888_toYvu420Semiplanar},
      {FORMAT_YUV444_UYV, qrv_istab4_ImageUint8888_toYuv444Interleaved,
       qrv_istab4_ImageRgb888_toYuv444Interleaved},
      {FORMAT_YUV444_PLANAR, qrv_istab4_ImageUint8888_toYuv444Planar, qrv_istab4_ImageRgb888_toYuv444Planar},
  };
  // An even size, and one odd on both axes, where the lone last column and row must be treated
  // alike by the two entry points.
  for (auto [w, h] : {std::pair{10, 6}, {7, 5}}) {
    PaddedImage rgb(FORMAT_RGB888, w, h), four(FORMAT_RGBA8888, w, h);
    paintSmooth(*rgb, w, h);
    ASSERT_EQ(qrv_istab4_ImageRgb888_toUint8888(four.get(), rgb.get()), STATUS_OK);
    for (const Pair& p : pairs) {
      PaddedImage a(p.format, w, h), b(p.format, w, h);
      ASSERT_EQ(p.fromFour(a.get(), four.get()), STATUS_OK) << p.format;
      ASSERT_EQ(p.fromThree(b.get(), rgb.get()), STATUS_OK) << p.format;
      EXPECT_TRUE(test::samePixels(*a, *b)) << p.format << " " << w << "x" << h;
      EXPECT_TRUE(a.guardsIntact()) << p.format;
    }
    // The interleaved 4:2:2 entry point for four-byte sources takes a rectangle as a third
    // argument, so it does not fit the table. A null rectangle means the whole image.
    PaddedImage a(FORMAT_YUV422_VYUY, w, h), b(FORMAT_YUV422_VYUY, w, h);
    ASSERT_EQ(qrv_istab4_ImageUint8888_toYuv422Interleaved(a.get(), four.get(), nullptr), STATUS_OK);
    ASSERT_EQ(qrv_istab4_ImageRgb888_toYuv422Interleaved(b.get(), rgb.get()), STATUS_OK);
    EXPECT_TRUE(test::samePixels(*a, *b));
    EXPECT_TRUE(a.guardsIntact());
    // And back to four bytes from 4:2:0 and 4:2:2, against the three-byte results.
    PaddedImage yuv(FORMAT_YUV420_PLANAR, w, h), rgbBack(FORMAT_RGB888, w, h),
        fourBack(FORMAT_ARGB8888, w, h), check(FORMAT_RGB888, w, h);
    ASSERT_EQ(qrv_istab4_ImageRgb888_toYuv420Planar(yuv.get(), rgb.get()), STATUS_OK);
    ASSERT_EQ(qrv_istab4_ImageYuv420Planar_toRgb888(rgbBack.get(), yuv.get()), STATUS_OK);
    ASSERT_EQ(qrv_istab4_ImageYuv420Planar_toUint8888(fourBack.get(), yuv.get()), STATUS_OK);
    // Repacking to three bytes drops alpha and the channel order, which leaves the colours to be
    // compared with rgbBack.
    ASSERT_EQ(qrv_istab4_ImageUint8888_toRgb888(check.get(), fourBack.get()), STATUS_OK);
    EXPECT_TRUE(test::samePixels(*check, *rgbBack));
    // b still holds the interleaved 4:2:2 picture from above and is the source of both
    // conversions. fourBack, rgbBack and check are overwritten with the new results.
    ASSERT_EQ(qrv_istab4_ImageYuv422Interleaved_toUint8888(fourBack.get(), b.get()), STATUS_OK);
    ASSERT_EQ(qrv_istab4_ImageYuv422Interleaved_toRgb888(rgbBack.get(), b.get()), STATUS_OK);
    ASSERT_EQ(qrv_istab4_ImageUint8888_toRgb888(check.get(), fourBack.get()), STATUS_OK);
    EXPECT_TRUE(test::samePixels(*check, *rgbBack));
    EXPECT_TRUE(fourBack.guardsIntact() && rgbBack.guardsIntact());
  }
}

}  // namespace
}  // namespace praxon
