/*
 * Covers the image record: format names and codes, plane sizes, and who owns the pixel memory. The
 * size tests call pure functions with tables of expected values, among them sizes too large for 32
 * bits. The DenoiserImage fixture gives an image a small heap, and its tests drive
 * qrv_nr_Image_init through owned and caller-supplied planes. Its TearDown then requires the heap
 * to be one free block, so each test must release any further images that it lets allocate.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "denoiser/image/image.h"

namespace praxon {
namespace {

TEST(DenoiserImageFormats, NamesAndCodes) {
  EXPECT_EQ(qrv_nr_Image_getImageFormat("YVU420_SEMIPLANAR"), 28);
  // Names are matched with their case, and 255 is the answer for an unknown or null name.
  EXPECT_EQ(qrv_nr_Image_getImageFormat("yvu420_semiplanar"), 255);
  EXPECT_EQ(qrv_nr_Image_getImageFormat(nullptr), 255);
  EXPECT_STREQ(qrv_nr_Image_getImageFormatStr(0), "RGB565");
  EXPECT_STREQ(qrv_nr_Image_getImageFormatStr(62), "FLOAT");
  EXPECT_EQ(qrv_nr_Image_getImageFormatStr(63), nullptr);
  EXPECT_EQ(qrv_nr_Image_getImageFormatStr(-1), nullptr);
  for (int32_t code = 0; code < 63; ++code) {
    // The round trip also shows that the 63 names differ from one another, since two codes sharing
    // a name could not both come back.
    EXPECT_EQ(qrv_nr_Image_getImageFormat(qrv_nr_Image_getImageFormatStr(code)), code);
  }
  EXPECT_TRUE(qrv_nr_Image_isYuv420(25) && qrv_nr_Image_isYuv420(26) && !qrv_nr_Image_isYuv420(28));
  EXPECT_TRUE(qrv_nr_Image_isYvu420(28) && qrv_nr_Image_isRgb(1) && !qrv_nr_Image_isUint8888(3));
}

// The selector picks which part of the image is measured, and a part that the format lacks has
// size 0. At odd sizes the parts need not add up to selector 0: format 28 at 5x3 gives 15 for
// selector 2 and 10 for selector 11, but 27 for selector 0.
TEST(DenoiserImageFormats, SizesBySelector) {
  struct Case {
    int32_t w, h, format, selector;
    uint32_t size;
  } cases[] = {
      {5, 3, 28, 2, 15},
      {5, 3, 28, 11, 10},
      {5, 3, 28, 0, 27},
      {5, 3, 28, 12, 2},
      {5, 3, 28, 13, 5},
      {5, 3, 25, 5, 5},
      {5, 3, 25, 8, 5},
      {5, 3, 25, 7, 2},
      {5, 3, 25, 6, 2},
      {5, 3, 25, 11, 0},
      {4, 4, 3, 0, 0},
      {4, 4, 1, 0, 48},
      {4, 4, 62, 0, 64},
      {4, 4, 61, 0, 96},
      {4, 4, 56, 6, 4},
      {4, 4, 28, 14, 0},
      {1920, 1080, 28, 0, 3110400},
      // A size that does not fit in 32 bits is 0, not its wrapped remainder.
      {65536, 65536, 56, 0, 0},
      {40000, 40000, 62, 0, 0},
      // Counts whose product would pass 2^63: their remainders are no answer.
      {1431677609, 2147450883, 61, 0, 0},
      {INT32_MAX, INT32_MAX, 1, 0, 0},
      {INT32_MAX, INT32_MAX, 62, 0, 0},
      {INT32_MAX, INT32_MAX, 28, 0, 0},
      // The largest counts that fit.
      {65535, 65537, 56, 0, UINT32_MAX},
      {21845, 65537, 1, 0, UINT32_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qrv_nr_Image_getSize(c.w, c.h, c.format, c.selector), c.size)
        << c.w << "x" << c.h << " format " << c.format << " selector " << c.selector;
  }
}

TEST(DenoiserImageFormats, SizesByNameBeyondThirtyTwoBitsAreZero) {
  // At 6 bytes per pixel this product is 2^64 + 720866. Unchecked 64-bit arithmetic would keep
  // just 720866, which looks like a valid size, so a test of the final result against 32 bits is
  // not enough.
  EXPECT_EQ(qrv_nr_IF_getImageSize(1431677609, 2147450883, "RGB161616"), 0u);
  EXPECT_EQ(qrv_nr_IF_getImageSize(INT32_MAX, INT32_MAX, "RGB888"), 0u);
  EXPECT_EQ(qrv_nr_IF_getImageSize(INT32_MAX, INT32_MAX, "UINT16"), 0u);
  EXPECT_EQ(qrv_nr_IF_getImageSizeY(INT32_MAX, INT32_MAX, "YUV420_PLANAR"), 0u);
  EXPECT_EQ(qrv_nr_IF_getImageSize(4, 4, "RGB161616"), 96u);
}

class DenoiserImage : public ::testing::Test {
 protected:
  void SetUp() override {
    buffer_.resize(1 << 16);
    qrv_nr_construct_Environment(&env_, buffer_.data(), static_cast<uint32_t>(buffer_.size()));
    qrv_nr_construct_Image(&image_, &env_);
  }
  void TearDown() override {
    // An init to 0x0 with format 255 is how an image gives its owned block back. It has to come
    // before the heap is examined.
    EXPECT_EQ(qrv_nr_Image_init(&image_, 0, 0, nullptr, 255), STATUS_OK);
    EXPECT_EQ(qrv_nr_Heap_checks(&env_.heap), 1);
    // Everything went back: one block covers the heap again.
    EXPECT_NE(qrv_nr_Heap_malloc(&env_.heap, static_cast<uint32_t>(buffer_.size()) - 16), nullptr);
  }
  std::vector<uint8_t> buffer_;
  qrv_nr_Environment env_;
  qrv_nr_Image image_;
};

TEST_F(DenoiserImage, OwnedBlocksAreKeptForTheSameSizeAndReplacedOtherwise) {
  // Format 25 needs 48 bytes of luma and two chroma planes of 4 * 3 = 12 bytes, 72 in total.
  // Format 28 at 6x8 needs 48 + 24, also 72, so the next init can keep the block and just set the
  // planes anew.
  ASSERT_EQ(qrv_nr_Image_init(&image_, 8, 6, nullptr, 25), STATUS_OK);
  uint8_t* block = image_.plane0;
  EXPECT_EQ(image_.plane1, block + 48);
  EXPECT_EQ(image_.plane2, block + 48 + 12);
  ASSERT_EQ(qrv_nr_Image_init(&image_, 6, 8, nullptr, 28), STATUS_OK);  // same total, other layout
  EXPECT_EQ(image_.plane0, block);
  EXPECT_EQ(image_.plane1, block + 48);
  EXPECT_EQ(image_.plane2, nullptr);
  ASSERT_EQ(qrv_nr_Image_init(&image_, 16, 6, nullptr, 28), STATUS_OK);
  EXPECT_EQ(image_.external, 0);
  EXPECT_EQ(image_.width, 16);
  // A refused size leaves the image as it was, so the width is still 16.
  EXPECT_EQ(qrv_nr_Image_init(&image_, -1, 6, nullptr, 28), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(image_.width, 16);
  // The request needs 400 * 400 * 3 / 2 = 240000 bytes, more than the 65536 of the heap. Unlike a
  // bad argument, running out of memory leaves the image without planes.
  EXPECT_EQ(qrv_nr_Image_init(&image_, 400, 400, nullptr, 28), STATUS_NO_MEMORY);
  EXPECT_EQ(image_.plane0, nullptr);
}

TEST_F(DenoiserImage, CallerPlanesAreNeverFreedAndReplaceAnOwnedBlock) {
  ASSERT_EQ(qrv_nr_Image_init(&image_, 8, 6, nullptr, 28), STATUS_OK);
  std::vector<uint8_t> y(48), uv(24);
  // For a format with several planes, the pixel argument points to an array of plane pointers and
  // not to the pixels themselves.
  uint8_t* planes[2] = {y.data(), uv.data()};
  ASSERT_EQ(qrv_nr_Image_init(&image_, 8, 6, planes, 28), STATUS_OK);  // the owned block goes back
  EXPECT_EQ(image_.external, 1);
  EXPECT_EQ(image_.plane1, uv.data());
  // Resetting drops the pointers into y and uv, which end with this test, before TearDown uses the
  // image again.
  ASSERT_EQ(qrv_nr_Image_init(&image_, 0, 0, nullptr, 255), STATUS_OK);
  EXPECT_EQ(image_.plane0, nullptr);
}

TEST_F(DenoiserImage, CopyChecksTheDestination) {
  std::vector<uint8_t> y(48), uv(24);
  for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<uint8_t>(i);
  // Chroma counts down from 200 while luma counts up from 0, so planes copied to the wrong place
  // would not compare equal.
  for (size_t i = 0; i < uv.size(); ++i) uv[i] = static_cast<uint8_t>(200 - i);
  uint8_t* planes[2] = {y.data(), uv.data()};
  qrv_nr_Image src;
  qrv_nr_construct_Image(&src, &env_);
  ASSERT_EQ(qrv_nr_Image_init(&src, 8, 6, planes, 26), STATUS_OK);
  ASSERT_EQ(qrv_nr_Image_copy(&image_, &src), STATUS_OK);  // gets its own planes
  EXPECT_EQ(image_.external, 0);
  EXPECT_EQ(std::memcmp(image_.plane0, y.data(), 48), 0);
  EXPECT_EQ(std::memcmp(image_.plane1, uv.data(), 24), 0);
  EXPECT_EQ(qrv_nr_Image_copy(&image_, &image_), STATUS_BAD_ARGUMENT);
  qrv_nr_Image small;
  qrv_nr_construct_Image(&small, &env_);
  ASSERT_EQ(qrv_nr_Image_init(&small, 4, 6, nullptr, 26), STATUS_OK);
  // A destination that already has planes is not resized to fit: 4x6 against 8x6 is refused.
  EXPECT_EQ(qrv_nr_Image_copy(&small, &src), STATUS_BAD_ARGUMENT);  // would overrun
  qrv_nr_Image fourByte, other;
  qrv_nr_construct_Image(&fourByte, &env_);
  qrv_nr_construct_Image(&other, &env_);
  uint8_t pixels[16] = {};
  qrv_nr_Image_init(&fourByte, 2, 2, pixels, 3);
  qrv_nr_Image_init(&other, 2, 2, pixels + 8, 3);
  // Format 3 has size 0 in the selector table above, so a copy based on that size would move
  // nothing. It must report this instead of success.
  EXPECT_EQ(qrv_nr_Image_copy(&other, &fourByte), STATUS_UNSUPPORTED);  // nothing it could copy
  // small owns a block from the shared heap, which must go back before TearDown looks for a single
  // free block.
  qrv_nr_Image_init(&small, 0, 0, nullptr, 255);
  qrv_nr_Image_init(&src, 0, 0, nullptr, 255);
}

TEST_F(DenoiserImage, InterfaceAdaptersAndDisplayModes) {
  std::vector<uint8_t> y(48), u(12), v(12);
  quorvi_ImageData data{8, 6, {y.data(), u.data(), v.data()}};
  ASSERT_EQ(qrv_nr_IF_initImage(&image_, &data, 25), STATUS_OK);
  EXPECT_EQ(image_.plane2, v.data());
  quorvi_ImageData back{};
  qrv_nr_IF_initImageData(&back, &image_);
  EXPECT_EQ(back.dat[1], u.data());
  data.dat[1] = nullptr;
  // Format 28 needs its second plane, so a null entry there is refused.
  EXPECT_EQ(qrv_nr_IF_initImage(&image_, &data, 28), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_nr_IF_getImageSizeUV(5, 3, "YVU420_SEMIPLANAR"), 10u);
  EXPECT_EQ(qrv_nr_IF_getDisplayMode(1920, 1080), 8);
  EXPECT_EQ(qrv_nr_IF_getDisplayMode(7681, 4320), 24);
  // An area of 100 * 100 = 10000 pixels is below the 12288 of mode 22. It gets 23, a code whose
  // own pixel size is 0.
  EXPECT_EQ(qrv_nr_IF_getDisplayMode(100, 100), 23);
  EXPECT_EQ(qrv_nr_IF_getPixelSize(22), 12288);
  EXPECT_EQ(qrv_nr_IF_getPixelSize(23), 0);
}

}  // namespace
}  // namespace praxon
