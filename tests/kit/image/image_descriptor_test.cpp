/*
 * Pins down the image descriptor: its format codes and names, the byte counts of its planes, and
 * how init obtains, keeps, adopts and releases plane memory. A format is an integer from 0 to 64,
 * with 255 for none, and the order of the name table is the numbering the other tests rely on. The
 * size tests compare getSize with an independent formula and with literal numbers; the init tests
 * then check the pitches and plane offsets. Owned planes come from a TestArena, whose counters
 * show when a block is taken or given back. An image is constructed before its first init, because
 * init acts on what the image already holds.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "kit/image/image.h"
#include "kit/image/scoped_image.h"
#include "support/test_arena.h"

namespace praxon {
namespace {

using test::TestArena;

// The names in code order, as the format list gives them.
const char* const kNames[] = {"RGB565",
                              "RGB888",
                              "BGR888",
                              "BGRA8888",
                              "BRGA8888",
                              "GBRA8888",
                              "GRBA8888",
                              "RBGA8888",
                              "RGBA8888",
                              "ABGR8888",
                              "ABRG8888",
                              "AGBR8888",
                              "AGRB8888",
                              "ARBG8888",
                              "ARGB8888",
                              "YUV422_YUYV",
                              "YUV422_YVYU",
                              "YUV422_YYUV",
                              "YUV422_YYVU",
                              "YUV422_VYUY",
                              "YUV422_UYVY",
                              "YUV422_VUYY",
                              "YUV422_UVYY",
                              "YUV422_PLANAR",
                              "YUV422_SEMIPLANAR",
                              "YUV420_PLANAR",
                              "YUV420_SEMIPLANAR",
                              "YVU422_SEMIPLANAR",
                              "YVU420_SEMIPLANAR",
                              "YUV444_YUV",
                              "YUV444_YVU",
                              "YUV444_UYV",
                              "YUV444_VYU",
                              "YUV444_UVY",
                              "YUV444_VUY",
                              "YUV444_PLANAR",
                              "BAYER8_RGGB",
                              "BAYER8_GRBG",
                              "BAYER8_GBRG",
                              "BAYER8_BGGR",
                              "BAYER10_UNPACKED_RGGB",
                              "BAYER10_UNPACKED_GRBG",
                              "BAYER10_UNPACKED_GBRG",
                              "BAYER10_UNPACKED_BGGR",
                              "BAYER10_M8L2PACKED_RGGB",
                              "BAYER10_M8L2PACKED_GRBG",
                              "BAYER10_M8L2PACKED_GBRG",
                              "BAYER10_M8L2PACKED_BGGR",
                              "BAYER12_UNPACKED_RGGB",
                              "BAYER12_UNPACKED_GRBG",
                              "BAYER12_UNPACKED_GBRG",
                              "BAYER12_UNPACKED_BGGR",
                              "BAYER16_RGGB",
                              "BAYER16_GRBG",
                              "BAYER16_GBRG",
                              "BAYER16_BGGR",
                              "UINT8",
                              "INT32",
                              "HSV",
                              "LAB",
                              "UINT16",
                              "RGB161616",
                              "FLOAT",
                              "UINT88",
                              "INT16"};

// Checks the function, the exported string table and the reverse lookup against the same list, so
// a name moved to another position fails even if no name is missing.
TEST(ImageFormat, NamesAndCodesRoundTrip) {
  // Must hold before the loop, which indexes the list up to 64.
  ASSERT_EQ(std::size(kNames), 65u);
  for (int32_t code = 0; code < 65; ++code) {
    ASSERT_STREQ(qrv_istab4_Image_getImageFormatStr(code), kNames[code]);
    ASSERT_STREQ(qrv_istab4_ImageFormatStrings[code], kNames[code]);
    EXPECT_EQ(qrv_istab4_Image_getImageFormat(kNames[code]), code);
  }
  EXPECT_EQ(qrv_istab4_Image_getImageFormat("YVU420_SEMIPLANAR"), 28);
  // The reverse lookup wants the exact name: another case, a mere prefix or a null pointer all
  // give 255.
  EXPECT_EQ(qrv_istab4_Image_getImageFormat("yvu420_semiplanar"), 255);
  EXPECT_EQ(qrv_istab4_Image_getImageFormat("YVU420"), 255);
  EXPECT_EQ(qrv_istab4_Image_getImageFormat(nullptr), 255);
  EXPECT_EQ(qrv_istab4_Image_getImageFormatStr(65), nullptr);
  // 255 is a valid "no format" code but has no name, so the round trip holds for 0 to 64 only.
  EXPECT_EQ(qrv_istab4_Image_getImageFormatStr(255), nullptr);
  EXPECT_EQ(qrv_istab4_Image_getImageFormatStr(-1), nullptr);
}

TEST(ImageFormat, PredicatesCoverTheirCodesOnly) {
  // Both ends of a range belong to it, and a predicate may need several ranges.
  struct Case {
    int32_t (*predicate)(int32_t);
    std::initializer_list<std::pair<int, int>> ranges;
  };
  // The YUV and YVU predicates exclude each other: code 28 is isYvu420 and isYvuSemiplanar, but
  // neither isYuv420 nor isYuvSemiplanar. Code that handles all 4:2:0 formats has to ask both;
  // isYuv does cover 15 to 35 as a whole. isBayerUnpacked leaves a gap at 44 to 47 for the packed
  // formats and takes in the 16-bit ones.
  const Case cases[] = {
      {qrv_istab4_Image_isRgb, {{0, 2}}},
      {qrv_istab4_Image_isUint8888, {{3, 14}}},
      {qrv_istab4_Image_isYuv, {{15, 35}}},
      {qrv_istab4_Image_isYuv422Interleaved, {{15, 22}}},
      {qrv_istab4_Image_isYuv422, {{15, 24}}},
      {qrv_istab4_Image_isYvu422, {{27, 27}}},
      {qrv_istab4_Image_isYuv420, {{25, 26}}},
      {qrv_istab4_Image_isYvu420, {{28, 28}}},
      {qrv_istab4_Image_isYuv444Interleaved, {{29, 34}}},
      {qrv_istab4_Image_isYuv444, {{29, 35}}},
      {qrv_istab4_Image_isYuvPlanar, {{23, 23}, {25, 25}, {35, 35}}},
      {qrv_istab4_Image_isYuvSemiplanar, {{24, 24}, {26, 26}}},
      {qrv_istab4_Image_isYvuSemiplanar, {{27, 28}}},
      {qrv_istab4_Image_isBayer8, {{36, 39}}},
      {qrv_istab4_Image_isBayer10Unpacked, {{40, 43}}},
      {qrv_istab4_Image_isBayer10M8L2Packed, {{44, 47}}},
      {qrv_istab4_Image_isBayer12Unpacked, {{48, 51}}},
      {qrv_istab4_Image_isBayer16, {{52, 55}}},
      {qrv_istab4_Image_isBayerUnpacked, {{40, 43}, {48, 55}}},
  };
  for (const Case& c : cases) {
    // Holds both ends of each range above and their outer neighbours, where an off-by-one would
    // show, plus codes that name no format. A new range needs its ends added here.
    for (int32_t code : {-1, 0,  1,  2,  3,  14, 15, 22, 23, 24, 25, 26, 27, 28, 29,  34,
                         35, 36, 39, 40, 43, 44, 47, 48, 51, 52, 55, 56, 64, 65, 255, INT32_MIN}) {
      bool expected = false;
      for (auto [lo, hi] : c.ranges) expected |= code >= lo && code <= hi;
      // The result must be exactly 1, not just nonzero.
      EXPECT_EQ(c.predicate(code), expected ? 1 : 0) << "code " << code;
    }
  }
}

// Rounds up to an even number: 5 becomes 6, and 6 stays 6.
int64_t even(int64_t v) { return (v + 1) & ~int64_t{1}; }

// Total bytes of a w x h image by the size table, written out per range of codes.
int64_t expectedTotal(int32_t code, int64_t w, int64_t h) {
  // 4:2:2 rounds the width but not the height: 5 x 3 gives 6 * 2 * 3 = 36 bytes. Code 27 is the
  // YVU semiplanar format, which lies outside the run 15 to 24.
  if ((code >= 15 && code <= 24) || code == 27) return even(w) * 2 * h;
  // 4:2:0 rounds both sides, and its chroma adds half the luma: 5 x 3 gives 24 + 12 = 36.
  if (code == 25 || code == 26 || code == 28) return even(h) * even(w) + even(h) * even(w) / 2;
  if (code >= 29 && code <= 35) return 3 * w * h;
  if ((code >= 36 && code <= 39) || code == 56) return w * h;
  // Four pixels take five bytes. The division comes last, over the whole image: 641 x 481 gives
  // 385401, while rows cut to 801 whole bytes would add up to 385281.
  if (code >= 44 && code <= 47) return 5 * w * h / 4;
  if (code == 0 || (code >= 40 && code <= 43) || (code >= 48 && code <= 55) || code == 60 || code == 63 ||
      code == 64)
    return 2 * w * h;
  if (code == 1 || code == 2 || code == 58) return 3 * w * h;
  if ((code >= 3 && code <= 14) || code == 57 || code == 62) return 4 * w * h;
  if (code == 61) return 6 * w * h;
  if (code == 59) return 12 * w * h;
  // Code 65 and other unknown formats have no size.
  return 0;
}

// The 64-bit arguments keep the helper's products from overflowing. Code 65 is included to see
// that the first code past the list yields 0.
TEST(ImageSize, TotalsFollowTheSizeTableAtOddAndEvenSizes) {
  for (int32_t code = 0; code <= 65; ++code)
    for (auto [w, h] : {std::pair{1, 1}, {5, 3}, {6, 4}, {641, 481}, {100, 50}})
      EXPECT_EQ(qrv_istab4_Image_getSize(w, h, code, 0), expectedTotal(code, w, h))
          << code << " " << w << "x" << h;
  EXPECT_EQ(qrv_istab4_Image_getSize(10, 10, 255, 0), 0);
}

// The last argument selects the quantity: 0 is the total, 1 and 2 are the rows and bytes of the
// luma plane, and 11, 12 and 13 are the bytes, rows and row length of an interleaved chroma plane.
TEST(ImageSize, WorkedExamples) {
  // 641 x 481 is rounded to 642 x 482, which is 309444 luma bytes; half as many for chroma,
  // 154722, make 464166.
  EXPECT_EQ(qrv_istab4_Image_getSize(641, 481, 28, 0), 464166);
  EXPECT_EQ(qrv_istab4_Image_getSize(641, 481, 28, 11), 642 * 241);
  EXPECT_EQ(qrv_istab4_Image_getSize(641, 481, 28, 13), 642);
  EXPECT_EQ(qrv_istab4_Image_getSize(641, 481, 28, 12), 241);
  EXPECT_EQ(qrv_istab4_Image_getSize(641, 481, 28, 1), 482);
  EXPECT_EQ(qrv_istab4_Image_getSize(641, 481, 28, 2), 642 * 482);
  EXPECT_EQ(qrv_istab4_Image_getSize(100, 50, 44, 0), 125 * 50);
  EXPECT_EQ(qrv_istab4_Image_getSize(100, 50, 59, 0), 100 * 50 * 12);
  // A query number outside the known ones gives 0, not an error.
  EXPECT_EQ(qrv_istab4_Image_getSize(10, 10, 0, 14), 0);
  EXPECT_EQ(qrv_istab4_Image_getSize(10, 10, 0, -1), 0);
  // Planes of the planar formats: queries 5 and 7 (U), 8 and 10 (V).
  EXPECT_EQ(qrv_istab4_Image_getSize(5, 3, 23, 5), 3 * 6 / 2);
  // Both sides are rounded before the quarter is taken: 3 x 5 becomes 4 x 6, so U has 6 bytes, in
  // 2 rows of 3.
  EXPECT_EQ(qrv_istab4_Image_getSize(5, 3, 25, 5), 4 * 6 / 4);
  EXPECT_EQ(qrv_istab4_Image_getSize(5, 3, 25, 7), 3);
  EXPECT_EQ(qrv_istab4_Image_getSize(5, 3, 35, 8), 15);
  // The row length query rounds 5 up to 6 even for 4:4:4, while the plane size stays 5 * 3 = 15.
  // Row length times rows is therefore not the plane size here.
  EXPECT_EQ(qrv_istab4_Image_getSize(5, 3, 35, 10), 6);
  EXPECT_EQ(qrv_istab4_Image_getSize(5, 3, 35, 2), 15);
  EXPECT_EQ(qrv_istab4_Image_getSize(5, 3, 24, 11), 3 * 6);
  EXPECT_EQ(qrv_istab4_Image_getSize(5, 3, 26, 5), 0);  // no U plane of its own
  EXPECT_EQ(qrv_istab4_Image_getSize(5, 3, 25, 9), 2);
  // The row count query answers with the height even for a single-plane format, so a nonzero
  // answer doesn't prove that a U plane exists.
  EXPECT_EQ(qrv_istab4_Image_getSize(5, 3, 56, 6), 3);
}

// Sizes are returned as 32-bit integers, so a count that doesn't fit becomes INT32_MAX instead of
// wrapping. Init then refuses such an image before any memory is requested.
TEST(ImageSize, CountsBeyondThirtyTwoBitsSaturate) {
  // The true count is 12 * 2^32, whose low 32 bits are all 0; plain 32-bit arithmetic would report
  // an empty image.
  EXPECT_EQ(qrv_istab4_Image_getSize(65536, 65536, 59, 0), INT32_MAX);
  // This product exceeds even 64 bits, so widening alone would not be enough.
  EXPECT_EQ(qrv_istab4_Image_getSize(INT32_MAX, INT32_MAX, 59, 0), INT32_MAX);
  EXPECT_EQ(qrv_istab4_Image_getSize(INT32_MAX, 1, 28, 1), 2);
  // Rounding the width up to even gives 2^31, one more than fits.
  EXPECT_EQ(qrv_istab4_Image_getSize(INT32_MAX, 2, 28, 13), INT32_MAX);
  EXPECT_EQ(qrv_istab4_Image_getSize(30000, 30000, 3, 0), INT32_MAX);  // 3.6e9 bytes
  TestArena arena;
  qrv_istab4_Image image;
  qrv_istab4_construct_Image(&image, arena.env());
  EXPECT_EQ(qrv_istab4_Image_init(&image, 30000, 30000, nullptr, 3), STATUS_BAD_ARGUMENT);
  // With height 0 the total is 0, but a row of 12 * 2^30 bytes can't be stored in the pitch, so
  // the size check alone isn't sufficient.
  EXPECT_EQ(qrv_istab4_Image_init(&image, 1 << 30, 0, nullptr, 59),
            STATUS_BAD_ARGUMENT);  // no room for a pitch
  EXPECT_EQ(image.format, 255);
  EXPECT_EQ(image.planes[0].data, nullptr);
  EXPECT_TRUE(arena.clean());
}

TEST(ImageInit, OwnedPlanarImageIsOneBlockWithPackedPlanes) {
  TestArena arena;
  {
    // Lives in an inner scope so that its destructor returns the block before the arena is asked
    // whether it is clean.
    ScopedImage image(arena.env());
    ASSERT_EQ(image.init(4, 2, FORMAT_YUV420_PLANAR), STATUS_OK);
    EXPECT_EQ(image->external, 0);
    EXPECT_EQ(arena.bytesInUse(), 32);  // 12 bytes in a block of 32
    uint8_t* y = image->planes[0].data;
    // Luma takes 4 * 2 = 8 bytes, and U and V take 2 each, so the planes start at 0, 8 and 10 with
    // no gaps.
    EXPECT_EQ(image->planes[1].data, y + 8);
    EXPECT_EQ(image->planes[2].data, y + 10);
    EXPECT_EQ(image->planes[0].pitch, 4);
    EXPECT_EQ(image->planes[1].pitch, 2);
    EXPECT_EQ(image->planes[2].pitch, 2);
    std::memset(y, 1, 12);  // the sanitizer sees the twelve bytes as the block's
  }
  EXPECT_TRUE(arena.clean());
}

TEST(ImageInit, PlaneLayoutsAtOddSizes) {
  // A pitch of 0 marks a plane the format doesn't have; its offset is then ignored and its address
  // must be null.
  struct Case {
    int32_t format;
    int32_t pitch[3];
    int32_t offset[3];
  };
  // A 5 x 3 image of each multi-plane format.
  const Case cases[] = {
      {FORMAT_YUV422_PLANAR, {6, 3, 3}, {0, 18, 27}},
      {FORMAT_YUV422_SEMIPLANAR, {6, 6, 0}, {0, 18, 0}},
      {FORMAT_YUV420_PLANAR, {6, 3, 3}, {0, 24, 30}},
      {FORMAT_YUV420_SEMIPLANAR, {6, 6, 0}, {0, 24, 0}},
      {FORMAT_YVU420_SEMIPLANAR, {6, 6, 0}, {0, 24, 0}},
      {FORMAT_YUV444_PLANAR, {5, 5, 5}, {0, 15, 30}},
      {FORMAT_YUV422_YUYV, {12, 0, 0}, {0, 0, 0}},
      {FORMAT_BAYER10_M8L2PACKED_GRBG, {6, 0, 0}, {0, 0, 0}},
      {FORMAT_RGB888, {15, 0, 0}, {0, 0, 0}},
  };
  TestArena arena;
  for (const Case& c : cases) {
    // Each image is gone at the end of its pass, so the final check of the shared arena covers all
    // formats.
    ScopedImage image(arena.env());
    ASSERT_EQ(image.init(5, 3, c.format), STATUS_OK);
    // 4:2:2 planar keeps the 3 rows: 6 * 3 = 18 luma bytes, then 9 of U, so V starts at 27. 4:2:0
    // rounds them to 4: 24 luma bytes, then 6 of U, so V starts at 30.
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(image->planes[k].pitch, c.pitch[k]) << c.format << " plane " << k;
      if (c.pitch[k])
        EXPECT_EQ(image->planes[k].data - image->planes[0].data, c.offset[k]) << c.format;
      else
        EXPECT_EQ(image->planes[k].data, nullptr) << c.format;
    }
  }
  EXPECT_TRUE(arena.clean());
}

// Init must use a pitch of 5 here, not the 6 that the row length query returns: three rows of 6
// need 18 bytes, and a plane has 15.
TEST(ImageInit, OddWidthPlanar444RowsFitTheirPlanes) {
  TestArena arena;
  ScopedImage image(arena.env());
  ASSERT_EQ(image.init(5, 3, FORMAT_YUV444_PLANAR), STATUS_OK);
  // Writing every row of every plane through its pitch stays inside the 45-byte block, which the
  // address sanitizer checks; the planes do not overlap.
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 3; ++y) std::memset(image->planes[k].data + y * image->planes[k].pitch, k + 1, 5);
  // Read back only after all planes are written, so an overlap would show up as the number of a
  // later plane.
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 15; ++i) EXPECT_EQ(image->planes[k].data[i], k + 1);
  EXPECT_EQ(qrv_istab4_Image_getSize(5, 3, FORMAT_YUV444_PLANAR, 4), 6);  // the query itself is unchanged
}

// Takes one image through owned, kept, external and released states in turn. The steps build on
// each other: each init is judged by what the one before it left behind, so their order matters.
TEST(ImageInit, ReleaseKeepAndAdopt) {
  TestArena arena;
  qrv_istab4_Image image;
  ASSERT_EQ(qrv_istab4_construct_Image(&image, arena.env()), STATUS_OK);
  EXPECT_EQ(image.format, 255);
  EXPECT_EQ(image.env, arena.env());

  ASSERT_EQ(qrv_istab4_Image_init(&image, 8, 8, nullptr, FORMAT_UINT8), STATUS_OK);
  uint8_t* block = image.planes[0].data;
  // Marks the block, so that keeping it can be told from freeing it and getting the same address
  // again.
  block[0] = 42;
  const int32_t inUse = arena.bytesInUse();
  // Same total size: the block stays, contents and all.
  ASSERT_EQ(qrv_istab4_Image_init(&image, 4, 16, nullptr, FORMAT_UINT8), STATUS_OK);
  EXPECT_EQ(image.planes[0].data, block);
  EXPECT_EQ(image.planes[0].data[0], 42);
  // Only the byte total decides whether the block is kept, not the shape or format: 8 x 8, 4 x 16
  // and 4 x 8 of two bytes are all 64. Old pixels therefore survive an init.
  ASSERT_EQ(qrv_istab4_Image_init(&image, 4, 8, nullptr, FORMAT_UINT16), STATUS_OK);
  EXPECT_EQ(image.planes[0].data, block);
  EXPECT_EQ(arena.bytesInUse(), inUse);

  // A negative size changes nothing.
  EXPECT_EQ(qrv_istab4_Image_init(&image, 4, -1, nullptr, FORMAT_UINT8), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.format, FORMAT_UINT16);
  EXPECT_EQ(image.planes[0].data, block);

  // Caller planes of the same total size: the owned block goes first.
  uint8_t caller[64];
  // The total is 64 once more, but the block is not kept when the caller brings planes: it goes
  // back to the arena, and external records that the new memory isn't the image's to free.
  ASSERT_EQ(qrv_istab4_Image_init(&image, 8, 8, caller, FORMAT_UINT8), STATUS_OK);
  EXPECT_EQ(image.external, 1);
  EXPECT_EQ(image.planes[0].data, caller);
  EXPECT_EQ(arena.bytesInUse(), 0);
  // Releasing an external image forgets its planes and frees nothing.
  ASSERT_EQ(qrv_istab4_Image_init(&image, 0, 0, nullptr, FORMAT_NONE), STATUS_OK);
  EXPECT_EQ(image.external, 0);
  EXPECT_EQ(image.planes[0].data, nullptr);

  // Release by format 255 after an owned allocation.
  ASSERT_EQ(qrv_istab4_Image_init(&image, 8, 8, nullptr, FORMAT_YVU420_SEMIPLANAR), STATUS_OK);
  EXPECT_GT(arena.bytesInUse(), 0);
  // The format alone asks for release here; the size of 8 x 8 is no obstacle.
  ASSERT_EQ(qrv_istab4_Image_init(&image, 8, 8, nullptr, FORMAT_NONE), STATUS_OK);
  EXPECT_EQ(image.planes[0].data, nullptr);
  EXPECT_EQ(image.planes[1].data, nullptr);
  EXPECT_TRUE(arena.clean());

  // Semiplanar caller planes come as an array of two addresses.
  uint8_t luma[16], chroma[8];
  uint8_t* planes[2] = {luma, chroma};
  // What the pointer means depends on the format: for one plane it is the pixel address itself,
  // for two it is an array of addresses. The chroma pitch is 4, as two U and V pairs fill a row.
  ASSERT_EQ(qrv_istab4_Image_init(&image, 4, 4, planes, FORMAT_YVU420_SEMIPLANAR), STATUS_OK);
  EXPECT_EQ(image.planes[0].data, luma);
  EXPECT_EQ(image.planes[1].data, chroma);
  EXPECT_EQ(image.planes[1].pitch, 4);
  EXPECT_EQ(qrv_istab4_Image_init(nullptr, 1, 1, nullptr, FORMAT_UINT8), STATUS_BAD_ARGUMENT);
}

// The old block is released before the new one is requested, so a failed init leaves the image
// without pixels rather than with its former ones. After a failure the plane address tells the
// truth, while width still says 4.
TEST(ImageInit, ExhaustedArenaLeavesNoPlanes) {
  TestArena arena(256);
  qrv_istab4_Image image;
  qrv_istab4_construct_Image(&image, arena.env());
  ASSERT_EQ(qrv_istab4_Image_init(&image, 4, 4, nullptr, FORMAT_UINT8), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Image_init(&image, 100, 100, nullptr, FORMAT_UINT8), STATUS_NO_MEMORY);
  EXPECT_EQ(image.planes[0].data, nullptr);
  EXPECT_EQ(image.width, 4);  // the size fields keep the old description
  EXPECT_TRUE(arena.clean());
  // Without an Env nothing can be allocated.
  qrv_istab4_Image orphan;
  qrv_istab4_construct_Image(&orphan, nullptr);
  EXPECT_EQ(qrv_istab4_Image_init(&orphan, 2, 2, nullptr, FORMAT_UINT8), STATUS_NO_MEMORY);
}

// Slots hold the plane addresses first and the pitches after them, so the first pitch is in slot
// 1, 2 or 3 for one, two or three planes. Null addresses ask for owned memory laid out with the
// given pitches.
TEST(ImageInitWithPitch, OwnedAndCallerPlanes) {
  TestArena arena;
  qrv_istab4_Image image;
  qrv_istab4_construct_Image(&image, arena.env());
  // Zeroed so that the address slot is null, which makes the image allocate its own plane.
  qrv_istab4_PlaneSlot slots[6] = {};
  slots[1].pitch = 16;
  ASSERT_EQ(qrv_istab4_Image_initWithPitch(&image, 10, 3, slots, FORMAT_UINT8), STATUS_OK);
  EXPECT_EQ(image.planes[0].pitch, 16);
  EXPECT_EQ(image.external, 0);
  EXPECT_EQ(arena.bytesInUse(), 64);  // 48 bytes and their header
  std::memset(image.planes[0].data, 0, 48);

  // Semiplanar 4:2:0 with its own planes: pitch 0 x luma rows, then pitch 1 x chroma rows.
  qrv_istab4_PlaneSlot semi[4] = {};
  semi[2].pitch = 8;
  semi[3].pitch = 12;
  ASSERT_EQ(qrv_istab4_Image_initWithPitch(&image, 6, 5, semi, FORMAT_YVU420_SEMIPLANAR), STATUS_OK);
  // Five rows are rounded up to 6 for 4:2:0, so chroma starts after 8 * 6 = 48 bytes and has 3
  // rows of 12.
  EXPECT_EQ(image.planes[1].data - image.planes[0].data, 8 * 6);
  EXPECT_EQ(image.planes[1].pitch, 12);
  std::memset(image.planes[0].data, 0, 8 * 6 + 12 * 3);

  // Caller planes with their pitches.
  uint8_t y[64], u[32], v[32];
  // Left uninitialized, since all six slots are assigned before use.
  qrv_istab4_PlaneSlot planar[6];
  planar[0].address = y;
  planar[1].address = u;
  planar[2].address = v;
  planar[3].pitch = 16;
  planar[4].pitch = 8;
  planar[5].pitch = 8;
  ASSERT_EQ(qrv_istab4_Image_initWithPitch(&image, 8, 4, planar, FORMAT_YUV420_PLANAR), STATUS_OK);
  EXPECT_EQ(image.external, 1);
  EXPECT_EQ(image.planes[2].data, v);
  EXPECT_EQ(image.planes[1].pitch, 8);
  // Adopting the caller's planes also gave back the block the image owned until then.
  EXPECT_EQ(arena.bytesInUse(), 0);

  EXPECT_EQ(qrv_istab4_Image_initWithPitch(&image, -1, 4, planar, FORMAT_YUV420_PLANAR), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Image_initWithPitch(&image, 8, 4, nullptr, FORMAT_YUV420_PLANAR), STATUS_BAD_ARGUMENT);
  // Differs from plain init, where a negative size leaves the image as it was.
  EXPECT_EQ(image.external, 0);  // the caller's planes are forgotten
  // Own planes with a negative pitch cannot be sized.
  slots[1].pitch = -16;
  // The rows would fit the arena; it is the pitch that is refused, and nothing stays allocated.
  EXPECT_EQ(qrv_istab4_Image_initWithPitch(&image, 10, 3, slots, FORMAT_UINT8), STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(arena.clean());
}

}  // namespace
}  // namespace praxon
