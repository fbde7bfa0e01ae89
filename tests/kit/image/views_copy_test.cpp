/*
 * Checks views, which describe a rectangle of another image without copying it, and copies, which
 * move pixels between images. The view tests compare plane addresses with offsets worked out by
 * hand; the copy tests compare bytes, using padded rows and guarded buffers to catch writes
 * outside the rectangle. Views take x, y, width and height, while a copy's rectangle holds left,
 * top, right and bottom, so the same four numbers mean different areas. Images sit in a scope
 * inside that of their arena where the arena is checked at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "kit/image/image.h"
#include "kit/image/scoped_image.h"
#include "support/guarded_buffer.h"
#include "support/test_arena.h"
#include "tests/kit/image/image_test_util.h"

namespace praxon {
namespace {

using test::PaddedImage;
using test::TestArena;

// An external 640-pitch frame over memory that the test never reads through a view.
qrv_istab4_Image hostFrame(uint8_t* luma, uint8_t* chroma, int32_t format, int32_t w, int32_t h,
                           int32_t pitch) {
  qrv_istab4_Image image;
  qrv_istab4_construct_Image(&image, nullptr);
  // For a two-plane format the slots hold both addresses first and then both pitches, so all four
  // must be filled. The returned descriptor still points at the caller's memory, which has to
  // outlive it.
  qrv_istab4_PlaneSlot slots[4];
  slots[0].address = luma;
  slots[1].address = chroma;
  slots[2].pitch = pitch;
  slots[3].pitch = pitch;
  EXPECT_EQ(qrv_istab4_Image_initWithPitch(&image, w, h, slots, format), STATUS_OK);
  return image;
}

TEST(ImageViews, SemiplanarRectangleAndItsPlanes) {
  std::vector<uint8_t> luma(640 * 8), chroma(640 * 4);
  const qrv_istab4_Image frame = hostFrame(luma.data(), chroma.data(), FORMAT_YVU420_SEMIPLANAR, 640, 8, 640);
  qrv_istab4_Image view;
  qrv_istab4_construct_Image(&view, nullptr);
  ASSERT_EQ(qrv_istab4_Image_initSubImage(&view, &frame, 3, 2, 4, 4), STATUS_OK);
  // Luma starts at 2 * 640 + 3 = 1283. Chroma has half the rows and one two-byte pair for two
  // columns, so (3, 2) falls on row 1, pair 1: 640 + 2.
  EXPECT_EQ(view.planes[0].data, luma.data() + 1283);
  EXPECT_EQ(view.planes[1].data, chroma.data() + 640 + 2);
  EXPECT_EQ(view.planes[1].pitch, 640);
  EXPECT_EQ(view.format, FORMAT_YVU420_SEMIPLANAR);
  EXPECT_EQ(view.external, 1);

  // The chroma view counts pairs, not bytes, and rounds an odd width down: 5 x 4 becomes 2 x 2.
  // The chroma plane becomes plane 0 of the view.
  ASSERT_EQ(qrv_istab4_Image_initSubImageUV(&view, &frame, 3, 2, 5, 4), STATUS_OK);
  EXPECT_EQ(view.format, FORMAT_UINT88);
  EXPECT_EQ(view.width, 2);
  EXPECT_EQ(view.height, 2);
  EXPECT_EQ(view.planes[0].data, chroma.data() + 640 + 2);

  ASSERT_EQ(qrv_istab4_Image_initSubImageY(&view, &frame, 3, 2, 5, 4), STATUS_OK);
  EXPECT_EQ(view.format, FORMAT_UINT8);
  EXPECT_EQ(view.planes[0].data, luma.data() + 1283);
  EXPECT_EQ(view.width, 5);

  // Snapshot of the last good view; the two refused calls below must leave it the same byte for
  // byte.
  const qrv_istab4_Image before = view;
  EXPECT_EQ(qrv_istab4_Image_initSubImageU(&view, &frame, 0, 0, 2, 2), STATUS_UNSUPPORTED);
  const qrv_istab4_Image semi420 =
      hostFrame(luma.data(), chroma.data(), FORMAT_YUV420_SEMIPLANAR, 640, 8, 640);
  EXPECT_EQ(qrv_istab4_Image_initSubImageU(&view, &semi420, 0, 0, 2, 2), STATUS_UNSUPPORTED);
  EXPECT_EQ(std::memcmp(&view, &before, sizeof view), 0);  // a failed view keeps its description
}

TEST(ImageViews, PlanarAndPackedOffsets) {
  TestArena arena;
  ScopedImage planar(arena.env());
  ASSERT_EQ(planar.init(8, 6, FORMAT_YUV420_PLANAR), STATUS_OK);
  qrv_istab4_Image view;
  qrv_istab4_construct_Image(&view, arena.env());
  ASSERT_EQ(qrv_istab4_Image_initSubImage(&view, planar.get(), 3, 3, 4, 2), STATUS_OK);
  // The planes are packed, so luma has pitch 8 and chroma pitch 4. The odd origin (3, 3) halves
  // downwards to chroma (1, 1).
  EXPECT_EQ(view.planes[0].data, planar->planes[0].data + 3 * 8 + 3);
  EXPECT_EQ(view.planes[1].data, planar->planes[1].data + 1 * 4 + 1);
  EXPECT_EQ(view.planes[2].data, planar->planes[2].data + 1 * 4 + 1);
  // A single-plane view of V puts that plane in slot 0, and 5 x 3 luma samples round down to 2 x 1
  // chroma samples.
  ASSERT_EQ(qrv_istab4_Image_initSubImageV(&view, planar.get(), 3, 3, 5, 3), STATUS_OK);
  EXPECT_EQ(view.planes[0].data, planar->planes[2].data + 1 * 4 + 1);
  EXPECT_EQ(view.width, 2);
  EXPECT_EQ(view.height, 1);

  struct Case {
    int32_t format;
    int32_t offset;  // of the view at (3, 1) in an image of pitch P
  };
  ScopedImage packed(arena.env());
  // Each offset is 3 times the bytes of a pixel, such as 3 * 4 = 12 for ARGB8888. UYVY is the
  // exception: column 3 lies inside the pixel pair that starts at column 2, so the view starts at
  // 2 * 2 = 4.
  for (Case c : {Case{FORMAT_UINT8, 3}, Case{FORMAT_RGB565, 6}, Case{FORMAT_BGR888, 9},
                 Case{FORMAT_ARGB8888, 12}, Case{FORMAT_RGB161616, 18}, Case{FORMAT_YUV422_UYVY, 4},
                 Case{FORMAT_YUV444_VUY, 9}, Case{FORMAT_BAYER16_GBRG, 6}, Case{FORMAT_FLOAT, 12}}) {
    ASSERT_EQ(packed.init(8, 4, c.format), STATUS_OK);
    ASSERT_EQ(qrv_istab4_Image_initSubImage(&view, packed.get(), 3, 1, 2, 2), STATUS_OK) << c.format;
    EXPECT_EQ(view.planes[0].data - packed->planes[0].data, packed->planes[0].pitch + c.offset) << c.format;
  }
  for (int32_t format : {FORMAT_BAYER10_M8L2PACKED_RGGB, FORMAT_HSV, FORMAT_LAB}) {
    ASSERT_EQ(packed.init(8, 4, format), STATUS_OK);
    // These formats can be allocated but not viewed, and even a rectangle at the origin is
    // refused.
    EXPECT_EQ(qrv_istab4_Image_initSubImage(&view, packed.get(), 0, 0, 2, 2), STATUS_UNSUPPORTED) << format;
  }
  ASSERT_EQ(qrv_istab4_Image_init(&view, 0, 0, nullptr, FORMAT_NONE), STATUS_OK);
}

TEST(ImageViews, RectanglesOutsideTheSourceAreRefused) {
  TestArena arena;
  ScopedImage image(arena.env());
  ASSERT_EQ(image.init(16, 8, FORMAT_UINT8), STATUS_OK);
  qrv_istab4_Image view;
  qrv_istab4_construct_Image(&view, arena.env());
  struct Rect {
    int32_t x, y, w, h;
  };
  // Empty sides, negative origins and edges one past the 16 x 8 image are all refused. In the
  // INT32_MAX cases, origin plus size exceeds 32 bits; a bounds check that formed that sum in
  // int32_t could wrap to a negative number and let them through.
  for (Rect r : {Rect{0, 0, 0, 1}, Rect{0, 0, 1, 0}, Rect{-1, 0, 1, 1}, Rect{0, -1, 1, 1}, Rect{15, 0, 2, 1},
                 Rect{0, 7, 1, 2}, Rect{0, 0, 17, 1}, Rect{INT32_MAX, 0, 1, 1}, Rect{1, 0, INT32_MAX, 1},
                 Rect{0, 1, 1, INT32_MAX}})
    EXPECT_EQ(qrv_istab4_Image_initSubImage(&view, image.get(), r.x, r.y, r.w, r.h), STATUS_BAD_ARGUMENT)
        << r.x << "," << r.y << " " << r.w << "x" << r.h;
  EXPECT_EQ(qrv_istab4_Image_initSubImage(nullptr, image.get(), 0, 0, 1, 1), STATUS_BAD_ARGUMENT);
  ScopedImage empty(arena.env());
  ASSERT_EQ(qrv_istab4_Image_initWithPitch(empty.get(), 4, 4, nullptr, FORMAT_UINT8), STATUS_BAD_ARGUMENT);
  empty->width = 4;  // described, without planes
  empty->height = 4;
  EXPECT_EQ(qrv_istab4_Image_initSubImage(&view, empty.get(), 0, 0, 1, 1), STATUS_BAD_ARGUMENT);
  // The view was only constructed before this point, so a null plane shows that none of the
  // refused calls wrote an address into it.
  EXPECT_EQ(view.planes[0].data, nullptr);
}

TEST(ImageCopy, ParityRulesAndEmptyRectangles) {
  TestArena arena;
  ScopedImage a(arena.env()), b(arena.env());
  ASSERT_EQ(a.init(8, 8, FORMAT_YUV420_PLANAR), STATUS_OK);
  ASSERT_EQ(b.init(8, 8, FORMAT_YUV420_PLANAR), STATUS_OK);
  // Top edge 1 is odd, and in a 4:2:0 image it would split a chroma row.
  const qrv_istab4_Rect odd = {0, 1, 4, 5};
  EXPECT_EQ(qrv_istab4_Image_partialCopy(b.get(), a.get(), 0, 0, &odd), STATUS_BAD_ARGUMENT);
  // Top equals bottom, so there is nothing to copy. The odd top edge does not matter then: an
  // empty rectangle succeeds before parity can refuse it.
  const qrv_istab4_Rect empty = {0, 1, 4, 1};
  EXPECT_EQ(qrv_istab4_Image_partialCopy(b.get(), a.get(), 0, 0, &empty), STATUS_OK);
  const qrv_istab4_Rect fine = {2, 2, 6, 6};
  // The destination position has to be even as well, even though the source rectangle is aligned.
  EXPECT_EQ(qrv_istab4_Image_partialCopy(b.get(), a.get(), 1, 0, &fine), STATUS_BAD_ARGUMENT);
  // The rectangle is 4 x 4, so placing it at (6, 6) would reach 10 in an image of 8.
  EXPECT_EQ(qrv_istab4_Image_partialCopy(b.get(), a.get(), 6, 6, &fine), STATUS_BAD_ARGUMENT);  // beyond
  EXPECT_EQ(qrv_istab4_Image_partialCopy(b.get(), a.get(), 2, 2, &fine), STATUS_OK);
  // Right lies left of left (2 < 4): this is an error, not another form of empty rectangle.
  const qrv_istab4_Rect reversed = {4, 0, 2, 2};
  EXPECT_EQ(qrv_istab4_Image_partialCopy(b.get(), a.get(), 0, 0, &reversed), STATUS_BAD_ARGUMENT);
  ASSERT_EQ(b.init(8, 8, FORMAT_YUV420_SEMIPLANAR), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Image_partialCopy(b.get(), a.get(), 0, 0, &fine), STATUS_BAD_ARGUMENT);  // formats
  ASSERT_EQ(a.init(4, 4, FORMAT_HSV), STATUS_OK);
  ASSERT_EQ(b.init(4, 4, FORMAT_HSV), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Image_copy(b.get(), a.get()), STATUS_UNSUPPORTED);
  // Both images still have the uncopyable format, so getting STATUS_BAD_ARGUMENT here shows that
  // copying a descriptor onto itself is refused before the format is looked at.
  EXPECT_EQ(qrv_istab4_Image_copy(a.get(), a.get()), STATUS_BAD_ARGUMENT);
}

TEST(ImageCopy, OddWidth420CopiesOnlyTheRectanglesLuma) {
  TestArena arena;
  for (int32_t format : {FORMAT_YUV420_SEMIPLANAR, FORMAT_YVU420_SEMIPLANAR}) {
    ScopedImage src(arena.env()), dst(arena.env());
    ASSERT_EQ(src.init(8, 4, format), STATUS_OK);
    ASSERT_EQ(dst.init(8, 4, format), STATUS_OK);
    std::memset(src->planes[0].data, 1, 8 * 4);
    std::memset(dst->planes[0].data, 9, 8 * 4);
    // Only the left and top edges have to be even; the right edge may be odd. Three columns copied
    // to column 2 fill columns 2 to 4, although the chroma pairs they touch span four columns.
    // Column 5 would change if luma were copied in whole pairs.
    const qrv_istab4_Rect r = {0, 0, 3, 2};
    ASSERT_EQ(qrv_istab4_Image_partialCopy(dst.get(), src.get(), 2, 0, &r), STATUS_OK);
    for (int y = 0; y < 2; ++y) {
      const uint8_t* row = dst->planes[0].data + y * 8;
      EXPECT_EQ(row[1], 9);
      EXPECT_EQ(row[2], 1);
      EXPECT_EQ(row[4], 1);
      EXPECT_EQ(row[5], 9) << "the column right of the rectangle is left alone";
    }
  }
}

TEST(ImageCopy, PackedBayerGroupsStopAtTheEndOfTheRow) {
  // Width 6: a row holds one group of five bytes and two more upper bytes, seven bytes in all.
  constexpr int32_t kRowBytes = 7;
  // Source bytes are all 3 and destination bytes all 0, so each copied byte can be told apart.
  // Both buffers end against unreadable memory, which turns an overrun into a fault.
  test::GuardedBuffer srcBytes(kRowBytes * 2, 3), dstBytes(kRowBytes * 2, 0);
  qrv_istab4_Image src, dst;
  qrv_istab4_construct_Image(&src, nullptr);
  qrv_istab4_construct_Image(&dst, nullptr);
  ASSERT_EQ(qrv_istab4_Image_init(&src, 6, 2, srcBytes.data(), FORMAT_BAYER10_M8L2PACKED_BGGR), STATUS_OK);
  ASSERT_EQ(qrv_istab4_Image_init(&dst, 6, 2, dstBytes.data(), FORMAT_BAYER10_M8L2PACKED_BGGR), STATUS_OK);
  ASSERT_EQ(src.planes[0].pitch, kRowBytes);
  // Four samples take five bytes, so columns 4 and 5 are bytes 5 and 6 of each row. Copying a
  // whole group from there would need five bytes where only two remain.
  const qrv_istab4_Rect tail = {4, 0, 6, 2};
  ASSERT_EQ(qrv_istab4_Image_partialCopy(&dst, &src, 4, 0, &tail), STATUS_OK);  // faults if it runs past
  for (int i = 0; i < kRowBytes * 2; ++i) EXPECT_EQ(dstBytes.data()[i], i % kRowBytes >= 5 ? 3 : 0) << i;
  // Column 2 lies inside a group of four samples, so a copy cannot start there.
  const qrv_istab4_Rect misaligned = {2, 0, 6, 2};
  EXPECT_EQ(qrv_istab4_Image_partialCopy(&dst, &src, 2, 0, &misaligned), STATUS_BAD_ARGUMENT);
  // Row 1 is refused too: a Bayer mosaic repeats every two rows, so the start row must be even.
  const qrv_istab4_Rect oddRow = {0, 1, 4, 2};
  EXPECT_EQ(qrv_istab4_Image_partialCopy(&dst, &src, 0, 1, &oddRow), STATUS_BAD_ARGUMENT);
}

TEST(ImageCopy, WholeImagesResizeOwnedDestinationsOnly) {
  TestArena arena;
  ScopedImage src(arena.env()), dst(arena.env());
  ASSERT_EQ(src.init(640, 480, FORMAT_YVU420_SEMIPLANAR), STATUS_OK);
  test::fillPattern(*src.get(), 7);
  ASSERT_EQ(dst.init(320, 240, FORMAT_RGB888), STATUS_OK);
  // The destination owns its memory, so the copy may give it the source's size and format first.
  ASSERT_EQ(qrv_istab4_Image_copy(dst.get(), src.get()), STATUS_OK);
  EXPECT_EQ(dst->format, FORMAT_YVU420_SEMIPLANAR);
  EXPECT_TRUE(test::samePixels(*dst.get(), *src.get()));

  std::vector<uint8_t> bytes(100);
  qrv_istab4_Image external;
  qrv_istab4_construct_Image(&external, nullptr);
  ASSERT_EQ(qrv_istab4_Image_init(&external, 10, 10, bytes.data(), FORMAT_UINT8), STATUS_OK);
  // An external image of another size cannot be reallocated over the caller's 100 bytes, so the
  // copy is refused.
  EXPECT_EQ(qrv_istab4_Image_copy(&external, src.get()), STATUS_BAD_ARGUMENT);

  // Two descriptors over the same memory.
  qrv_istab4_Image alias;
  qrv_istab4_construct_Image(&alias, nullptr);
  ASSERT_EQ(qrv_istab4_Image_initSubImage(&alias, src.get(), 0, 0, 640, 480), STATUS_OK);
  // Unlike passing one descriptor twice, two descriptors of the same pixels are accepted, and the
  // pixels stay as they were.
  EXPECT_EQ(qrv_istab4_Image_copy(&alias, src.get()), STATUS_OK);
  EXPECT_TRUE(test::samePixels(alias, *src.get()));
}

// Every format that copies, at odd and even sizes: a padded image receives the pixels of a packed
// one without touching its padding, an owned image of another size takes them back, the arena ends
// clean.
TEST(ImageCopy, EveryCopyableFormatThroughPaddedRows) {
  // These formats can be initialised, but copying them must report STATUS_UNSUPPORTED. A format
  // that gains or loses copy support has to be moved in or out of this list.
  const int32_t uncopyable[] = {FORMAT_HSV, FORMAT_LAB, FORMAT_RGB161616, FORMAT_INT16};
  for (int32_t format = 0; format < FORMAT_COUNT; ++format) {
    const bool copies =
        std::find(std::begin(uncopyable), std::end(uncopyable), format) == std::end(uncopyable);
    // The odd sizes exercise rounding: at 7 x 5 a 4:2:0 chroma plane is 4 x 3, and at 1 x 1 it
    // still has one sample.
    for (auto [w, h] : {std::pair{8, 6}, {7, 5}, {1, 1}, {13, 2}}) {
      TestArena arena;
      {
        ScopedImage packed(arena.env()), back(arena.env());
        ASSERT_EQ(packed.init(w, h, format), STATUS_OK);
        // The seed varies with format and width, so pixels left from another round would not
        // match.
        test::fillPattern(*packed.get(), static_cast<uint32_t>(format * 131 + w));
        PaddedImage padded(format, w, h);
        // The padded image is external but already has the source's size and format, so the copy
        // needs no reallocation.
        const KitStatus s = qrv_istab4_Image_copy(padded.get(), packed.get());
        if (!copies) {
          EXPECT_EQ(s, STATUS_UNSUPPORTED) << format;
          continue;
        }
        ASSERT_EQ(s, STATUS_OK) << format << " " << w << "x" << h;
        EXPECT_TRUE(test::samePixels(*padded, *packed.get())) << format << " " << w << "x" << h;
        EXPECT_TRUE(padded.guardsIntact()) << format << " " << w << "x" << h;
        // Starts with the wrong size and format on purpose, so that the copy back has to
        // re-initialise it and read rows whose pitch is wider than their pixels.
        ASSERT_EQ(back.init(3, 3, FORMAT_UINT8), STATUS_OK);
        ASSERT_EQ(qrv_istab4_Image_copy(back.get(), padded.get()), STATUS_OK);
        EXPECT_TRUE(test::samePixels(*back.get(), *packed.get())) << format;
      }
      EXPECT_TRUE(arena.clean()) << format;
    }
  }
}

}  // namespace
}  // namespace praxon
