#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/image/scoped_image.h"
#include "kit/image/shrink_to_luma.h"
#include "support/guarded_buffer.h"
#include "support/test_arena.h"
#include "tests/kit/image/image_test_util.h"

namespace praxon {
namespace {

using test::TestArena;

// An external image over a vector of bytes with packed rows.
struct Bytes {
  Bytes(int32_t format, int32_t w, int32_t h, std::vector<uint8_t> data) : bytes(std::move(data)) {
    qrv_istab4_construct_Image(&image, nullptr);
    EXPECT_EQ(qrv_istab4_Image_init(&image, w, h, bytes.data(), format), STATUS_OK);
  }
  std::vector<uint8_t> bytes;
  qrv_istab4_Image image;
};

std::vector<uint8_t> rowOf(const qrv_istab4_Image& image, int y) {
  const uint8_t* p = image.planes[0].data + y * image.planes[0].pitch;
  return {p, p + image.width};
}

TEST(ShrinkToLuma, FactorRulesOnUint8) {
  TestArena arena;
  {
    ScopedImage out(arena.env());
    // s = 2: the main diagonal of each cell; 20 and 30 are not read.
    Bytes cell(FORMAT_UINT8, 2, 2, {10, 20, 30, 41});
    const qrv_istab4_Rect all2 = {0, 0, 2, 2};
    ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &cell.image, &all2, 2), STATUS_OK);
    EXPECT_EQ(out->format, FORMAT_UINT8);
    EXPECT_EQ(rowOf(*out.get(), 0), std::vector<uint8_t>{25});

    // s = 4: the corners of the 3 x 3 block at the top-left, truncated (10 >> 2 = 2).
    std::vector<uint8_t> four(16, 255);
    four[0] = 1, four[2] = 2, four[8] = 3, four[10] = 4;
    Bytes block(FORMAT_UINT8, 4, 4, four);
    const qrv_istab4_Rect all4 = {0, 0, 4, 4};
    ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &block.image, &all4, 4), STATUS_OK);
    EXPECT_EQ(rowOf(*out.get(), 0), std::vector<uint8_t>{2});

    // s = 3 over 7 x 7: a 2 x 2 output; (1, 0) from columns 3 and 5 of rows 0 and 2.
    std::vector<uint8_t> seven(49);
    for (int i = 0; i < 49; ++i) seven[i] = static_cast<uint8_t>(i * 5);
    Bytes big(FORMAT_UINT8, 7, 7, seven);
    const qrv_istab4_Rect all7 = {0, 0, 7, 7};
    ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &big.image, &all7, 3), STATUS_OK);
    ASSERT_EQ(out->width, 2);
    ASSERT_EQ(out->height, 2);
    EXPECT_EQ(out->planes[0].data[1], (seven[3] + seven[5] + seven[17] + seven[19]) >> 2);
    EXPECT_EQ(out->planes[0].data[out->planes[0].pitch],
              (seven[21] + seven[23] + seven[35] + seven[37]) >> 2);

    // s = 5: the top-left sample of each cell, whatever the rest.
    std::vector<uint8_t> ten(100);
    for (int i = 0; i < 100; ++i) ten[i] = static_cast<uint8_t>(i);
    Bytes tens(FORMAT_UINT8, 10, 10, ten);
    const qrv_istab4_Rect all10 = {0, 0, 10, 10};
    ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &tens.image, &all10, 5), STATUS_OK);
    EXPECT_EQ(rowOf(*out.get(), 0), (std::vector<uint8_t>{0, 5}));
    EXPECT_EQ(rowOf(*out.get(), 1), (std::vector<uint8_t>{50, 55}));
  }
  EXPECT_TRUE(arena.clean());
}

TEST(ShrinkToLuma, CopyOfSevenColumnsWritesSevenBytes) {
  TestArena arena;
  for (int32_t format : {FORMAT_UINT8, FORMAT_YVU420_SEMIPLANAR}) {
    ScopedImage src(arena.env());
    ASSERT_EQ(src.init(12, 4, format), STATUS_OK);
    test::fillPattern(*src.get(), 3);
    // The destination is a 21-byte arena block; the address sanitizer sees a byte written beyond it.
    qrv_istab4_Image out;
    qrv_istab4_construct_Image(&out, arena.env());
    const qrv_istab4_Rect r = {2, 1, 9, 4};
    ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(&out, src.get(), &r, 1), STATUS_OK);
    ASSERT_EQ(out.width, 7);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x)
        EXPECT_EQ(out.planes[0].data[y * out.planes[0].pitch + x],
                  src->planes[0].data[(y + 1) * src->planes[0].pitch + x + 2]);
    qrv_istab4_Image_init(&out, 0, 0, nullptr, FORMAT_NONE);
  }
  EXPECT_TRUE(arena.clean());
}

TEST(ShrinkToLuma, LumaOfEachRgbAndYuvLayout) {
  TestArena arena;
  ScopedImage out(arena.env());
  const qrv_istab4_Rect one = {0, 0, 2, 1};
  // "RGB565": green 63 alone gives 252; s = 2 with black on the diagonal gives 126.
  Bytes green(FORMAT_RGB565, 2, 1, {0xE0, 0x07, 0x00, 0x00});
  ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &green.image, &one, 1), STATUS_OK);
  EXPECT_EQ(rowOf(*out.get(), 0), (std::vector<uint8_t>{252, 0}));
  Bytes diag(FORMAT_RGB565, 2, 2, {0xE0, 0x07, 0x1F, 0xF8, 0x1F, 0xF8, 0x00, 0x00});
  const qrv_istab4_Rect two = {0, 0, 2, 2};
  ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &diag.image, &two, 2), STATUS_OK);
  EXPECT_EQ(rowOf(*out.get(), 0), std::vector<uint8_t>{126});

  Bytes rgb(FORMAT_RGB888, 2, 1, {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &rgb.image, &one, 1), STATUS_OK);
  EXPECT_EQ(rowOf(*out.get(), 0), (std::vector<uint8_t>{2, 5}));

  Bytes argb(FORMAT_GRBA8888, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &argb.image, &one, 1), STATUS_OK);
  EXPECT_EQ(rowOf(*out.get(), 0), (std::vector<uint8_t>{1, 5}));

  Bytes uvy(FORMAT_YUV444_UVY, 2, 1, {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &uvy.image, &one, 1), STATUS_OK);
  EXPECT_EQ(rowOf(*out.get(), 0), (std::vector<uint8_t>{3, 6}));

  // "BGR888" has no member: nothing is touched.
  Bytes bgr(FORMAT_BGR888, 2, 1, {1, 2, 3, 4, 5, 6});
  const qrv_istab4_Image before = *out.get();
  EXPECT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &bgr.image, &one, 1), STATUS_UNSUPPORTED);
  EXPECT_EQ(std::memcmp(out.get(), &before, sizeof before), 0);
  // Called directly, the three-byte member reads its green.
  ASSERT_EQ(qrv_istab4_ImageRgb888_toYUint8Shrink(out.get(), &bgr.image, &one, 1), STATUS_OK);
  EXPECT_EQ(rowOf(*out.get(), 0), (std::vector<uint8_t>{2, 5}));
}

TEST(ShrinkToLuma, Yuv422CellsStartAtTheirPixelPair) {
  TestArena arena;
  ScopedImage out(arena.env());
  // "YUV422_UYVY": luma at bytes 1 and 3 of each group; lumas 10, 11, ... by column.
  std::vector<uint8_t> row;
  for (int c = 0; c < 10; ++c) {
    row.push_back(128);
    row.push_back(static_cast<uint8_t>(10 + c));
  }
  Bytes uyvy(FORMAT_YUV422_UYVY, 10, 1, row);
  const qrv_istab4_Rect odd = {3, 0, 9, 1};
  ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &uyvy.image, &odd, 1), STATUS_OK);
  EXPECT_EQ(rowOf(*out.get(), 0), (std::vector<uint8_t>{12, 13, 14, 15, 16, 17}));  // from column 2, 6 wide

  // "YUV422_YUYV" at widths 1 to 9: each output the Y of its own column, nothing written beyond.
  for (int32_t w = 1; w <= 9; ++w) {
    std::vector<uint8_t> bytes;
    for (int c = 0; c < (w + 1) / 2 * 2; ++c) {
      bytes.push_back(static_cast<uint8_t>(c));
      bytes.push_back(128);
    }
    Bytes yuyv(FORMAT_YUV422_YUYV, w, 1, bytes);
    const qrv_istab4_Rect all = {0, 0, w, 1};
    ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &yuyv.image, &all, 1), STATUS_OK);
    for (int x = 0; x < w; ++x) EXPECT_EQ(out->planes[0].data[x], x) << w;
  }
  // A foreign format given to the 4:2:2 member: refused once the destination is re-initialised.
  Bytes gray(FORMAT_UINT16, 8, 2, std::vector<uint8_t>(32, 7));
  const qrv_istab4_Rect r = {0, 0, 4, 2};
  EXPECT_EQ(qrv_istab4_ImageYuv422Interleaved_toYUint8Shrink(out.get(), &gray.image, &r, 1),
            STATUS_BAD_ARGUMENT);
  EXPECT_EQ(out->width, 4);
}

TEST(ShrinkToLuma, RefusedArguments) {
  TestArena arena;
  ScopedImage out(arena.env()), src(arena.env());
  ASSERT_EQ(src.init(8, 8, FORMAT_INT32), STATUS_OK);
  const qrv_istab4_Rect r = {0, 0, 8, 8};
  EXPECT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), src.get(), &r, 0), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), src.get(), &r, 1), STATUS_UNSUPPORTED);
  ASSERT_EQ(src.init(8, 8, FORMAT_UINT8), STATUS_OK);
  ASSERT_EQ(out.init(5, 5, FORMAT_UINT8), STATUS_OK);
  uint8_t* held = out->planes[0].data;
  // Reversed rectangles, factors below 1, rectangles outside the source: the destination keeps its image.
  const qrv_istab4_Rect bad[] = {{4, 0, 2, 8}, {0, 4, 8, 2}, {-1, 0, 8, 8}, {0, 0, 9, 8}, {0, 0, 8, 9}};
  for (const qrv_istab4_Rect& b : bad)
    EXPECT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), src.get(), &b, 1), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), src.get(), &r, -2), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageUint8_toYUint8Shrink(out.get(), src.get(), &r, 0), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Image_toYUint8Shrink(src.get(), src.get(), &r, 1), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), src.get(), nullptr, 1), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(out->width, 5);
  EXPECT_EQ(out->planes[0].data, held);
  // A member that reads three bytes a pixel refuses a source whose rows hold one.
  EXPECT_EQ(qrv_istab4_ImageRgb888_toYUint8Shrink(out.get(), src.get(), &r, 1), STATUS_BAD_ARGUMENT);
  // Narrower than s: an empty image without a buffer.
  const qrv_istab4_Rect small = {0, 0, 3, 3};
  EXPECT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), src.get(), &small, 4), STATUS_NO_MEMORY);
  EXPECT_EQ(out->width, 0);
  EXPECT_EQ(out->planes[0].data, nullptr);
}

// 16-bit little-endian Bayer elements.
std::vector<uint8_t> elements16(const std::vector<uint16_t>& v) {
  std::vector<uint8_t> b;
  for (uint16_t e : v) {
    b.push_back(static_cast<uint8_t>(e & 255));
    b.push_back(static_cast<uint8_t>(e >> 8));
  }
  return b;
}

TEST(BayerShrink, GreensOfEachFactor) {
  TestArena arena;
  ScopedImage out(arena.env());
  // A 4 x 4 RGGB mosaic in 10 bits: greens at odd x + y.
  std::vector<uint16_t> s(16);
  for (int i = 0; i < 16; ++i) s[i] = static_cast<uint16_t>(40 * i + 3);
  Bytes raw(FORMAT_BAYER10_UNPACKED_RGGB, 4, 4, elements16(s));
  const qrv_istab4_Rect all = {0, 0, 4, 4};
  ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &raw.image, &all, 2), STATUS_OK);
  EXPECT_EQ(out->planes[0].data[0], ((s[1] + s[4]) >> 1) >> 2);
  EXPECT_EQ(out->planes[0].data[1], ((s[3] + s[6]) >> 1) >> 2);
  EXPECT_EQ(out->planes[0].data[out->planes[0].pitch], ((s[9] + s[12]) >> 1) >> 2);

  // "BAYER8_GRBG" over (1, 0, 5, 1): pairs 1-2 and 3-4, greens at even columns of row 0.
  Bytes row8(FORMAT_BAYER8_GRBG, 8, 2, {0, 10, 20, 30, 40, 50, 60, 70, 1, 2, 3, 4, 5, 6, 7, 8});
  const qrv_istab4_Rect span = {1, 0, 5, 1};
  ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &row8.image, &span, 1), STATUS_OK);
  EXPECT_EQ(rowOf(*out.get(), 0), (std::vector<uint8_t>{20, 20, 40, 40}));

  // The packed form: upper bytes of samples 2, 2, 4, 4, and 0, 2, 2, 4 over (0, 0, 4, 1).
  Bytes packed(FORMAT_BAYER10_M8L2PACKED_GRBG, 8, 1, {0, 10, 20, 30, 0xFF, 40, 50, 60, 70, 0xFF});
  ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &packed.image, &span, 1), STATUS_OK);
  EXPECT_EQ(rowOf(*out.get(), 0), (std::vector<uint8_t>{20, 20, 40, 40}));
  const qrv_istab4_Rect head = {0, 0, 4, 1};
  ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &packed.image, &head, 1), STATUS_OK);
  EXPECT_EQ(rowOf(*out.get(), 0), (std::vector<uint8_t>{0, 20, 20, 40}));

  // s = 3: corners where the block's top-left is green, edge middles where it is not.
  std::vector<uint8_t> nine(6 * 3);
  for (int i = 0; i < 18; ++i) nine[i] = static_cast<uint8_t>(4 * i);
  Bytes b3(FORMAT_BAYER8_GBRG, 6, 3, nine);  // green at (0, 0)
  const qrv_istab4_Rect six = {0, 0, 6, 3};
  ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &b3.image, &six, 3), STATUS_OK);
  EXPECT_EQ(out->planes[0].data[0], (nine[0] + nine[2] + nine[12] + nine[14]) >> 2);
  EXPECT_EQ(out->planes[0].data[1], (nine[4] + nine[9] + nine[11] + nine[16]) >> 2);
}

TEST(BayerShrink, GeneralFactorAveragesEveryGreen) {
  TestArena arena;
  ScopedImage out(arena.env()), src(arena.env());
  ASSERT_EQ(src.init(20, 20, FORMAT_BAYER16_BGGR), STATUS_OK);
  std::vector<uint16_t> v(400);
  for (int i = 0; i < 400; ++i) v[i] = static_cast<uint16_t>((i * 7919) % 65536);
  for (int y = 0; y < 20; ++y)
    std::memcpy(src->planes[0].data + y * src->planes[0].pitch,
                elements16({v.begin() + y * 20, v.begin() + y * 20 + 20}).data(), 40);
  const qrv_istab4_Rect r = {10, 10, 20, 20};
  ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), src.get(), &r, 5), STATUS_OK);
  ASSERT_EQ(out->width, 2);
  for (int bx = 0; bx < 2; ++bx) {
    uint64_t sum = 0;
    int n = 0;
    for (int y = 10; y < 15; ++y)
      for (int x = 10 + 5 * bx; x < 15 + 5 * bx; ++x)
        if ((x + y) % 2 == 1) sum += v[y * 20 + x], ++n;  // BGGR: greens at odd x + y
    EXPECT_EQ(n, bx == 0 ? 12 : 13);
    EXPECT_EQ(out->planes[0].data[bx], (sum >> 8) / n) << bx;
  }
}

TEST(BayerShrink, PairsAtTheEndOfTheRowTakeTheGreenToTheLeft) {
  TestArena arena;
  ScopedImage out(arena.env());
  // Rows end flush against unreadable memory: a green beyond the row would fault.
  for (int32_t w : {4, 5}) {
    test::GuardedBuffer bytes(static_cast<size_t>(w * 5 / 4));
    for (int i = 0; i < w * 5 / 4; ++i) bytes.data()[i] = static_cast<uint8_t>(10 * (i + 1));
    qrv_istab4_Image packed;
    qrv_istab4_construct_Image(&packed, nullptr);
    ASSERT_EQ(qrv_istab4_Image_init(&packed, w, 1, bytes.data(), FORMAT_BAYER10_M8L2PACKED_GRBG), STATUS_OK);
    const qrv_istab4_Rect all = {0, 0, w, 1};
    ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &packed, &all, 1), STATUS_OK);
    // Samples 0..3 are bytes 0..3, sample 4 is byte 5; greens at even columns.
    if (w == 4)
      EXPECT_EQ(rowOf(*out.get(), 0), (std::vector<uint8_t>{10, 30, 30, 30}));
    else
      EXPECT_EQ(rowOf(*out.get(), 0), (std::vector<uint8_t>{10, 30, 30, 60, 60}));
  }
  // Unpacked pairs: an odd width puts the last pair's partner beyond the row.
  test::GuardedBuffer row(5 * 2);
  const std::vector<uint8_t> e = elements16({400, 404, 408, 412, 416});
  std::memcpy(row.data(), e.data(), e.size());
  qrv_istab4_Image raw;
  qrv_istab4_construct_Image(&raw, nullptr);
  ASSERT_EQ(qrv_istab4_Image_init(&raw, 5, 1, row.data(), FORMAT_BAYER10_UNPACKED_RGGB), STATUS_OK);
  const qrv_istab4_Rect all = {0, 0, 5, 1};
  ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(out.get(), &raw, &all, 1), STATUS_OK);
  EXPECT_EQ(rowOf(*out.get(), 0), (std::vector<uint8_t>{101, 101, 103, 103, 103}));
}

TEST(BayerShrink, FailureOrderOfTheMembers) {
  TestArena arena;
  ScopedImage out(arena.env()), gray(arena.env());
  ASSERT_EQ(gray.init(8, 8, FORMAT_UINT16), STATUS_OK);
  const qrv_istab4_Rect r = {0, 0, 4, 4};
  EXPECT_EQ(qrv_istab4_ImageBayer12Unpacked_toYUint8Shrink(out.get(), gray.get(), &r, 1),
            STATUS_BAD_ARGUMENT);
  EXPECT_EQ(out->format, FORMAT_NONE);  // refused before the destination was touched
  EXPECT_EQ(qrv_istab4_ImageBayer8_toYUint8Shrink(out.get(), gray.get(), &r, 1), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(out->format, FORMAT_UINT8);  // re-initialised first
  EXPECT_EQ(qrv_istab4_ImageBayer16_toYUint8Shrink(nullptr, gray.get(), &r, 1), STATUS_BAD_ARGUMENT);
}

}  // namespace
}  // namespace praxon

namespace praxon {
namespace {

// Every format that has a member, at odd and even sizes and factors 1 to 5: a padded source gives the
// luma of the packed one, and the arena ends clean.
TEST(ShrinkToLuma, PaddedSourcesShrinkLikePackedOnes) {
  for (int32_t format = 0; format < FORMAT_COUNT; ++format) {
    if (format == FORMAT_BGR888 || format > FORMAT_UINT8) continue;
    for (auto [w, h] : {std::pair{16, 12}, {13, 11}}) {
      TestArena arena;
      {
        ScopedImage packed(arena.env()), a(arena.env()), b(arena.env());
        ASSERT_EQ(packed.init(w, h, format), STATUS_OK);
        test::fillPattern(*packed.get(), static_cast<uint32_t>(format));
        test::PaddedImage padded(format, w, h);
        ASSERT_EQ(qrv_istab4_Image_copy(padded.get(), packed.get()), STATUS_OK) << format;
        for (int32_t s = 1; s <= 5; ++s) {
          const qrv_istab4_Rect r = {2, 1, w, h};
          ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(a.get(), packed.get(), &r, s), STATUS_OK)
              << format << " s " << s;
          ASSERT_EQ(qrv_istab4_Image_toYUint8Shrink(b.get(), padded.get(), &r, s), STATUS_OK)
              << format << " s " << s;
          EXPECT_EQ(a->width, (w - 2) / s);
          EXPECT_TRUE(test::samePixels(*a.get(), *b.get())) << format << " " << w << "x" << h << " s " << s;
        }
        EXPECT_TRUE(padded.guardsIntact());
      }
      EXPECT_TRUE(arena.clean()) << format;
    }
  }
}

}  // namespace
}  // namespace praxon
