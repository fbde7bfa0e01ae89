/*
 * Checks how sizes are found from a format name, how a resolution maps to a display mode, and how
 * plain image structures become descriptors and back. The conversion test reuses one image
 * throughout, so each step starts from the descriptor the previous one left. Its arena is checked
 * only after that image has gone out of scope.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kit/image/interface_image.h"
#include "kit/image/scoped_image.h"
#include "support/test_arena.h"

namespace praxon {
namespace {

using test::TestArena;

TEST(InterfaceImage, SizesByName) {
  EXPECT_EQ(qrv_istab4_IF_getImageSize(640, 480, "YVU420_SEMIPLANAR"), 640 * 480 * 3 / 2);
  EXPECT_EQ(qrv_istab4_IF_getImageSize(640, 480, "NV21"), 0);
  EXPECT_EQ(qrv_istab4_IF_getImageSize(640, 480, nullptr), 0);
  // Odd sizes round up to even: 641 x 481 counts as 642 x 482 luma bytes and 642 x 241 interleaved
  // chroma bytes. A semiplanar format has no separate U plane, hence the 0 below.
  EXPECT_EQ(qrv_istab4_IF_getImageSizeY(641, 481, "YVU420_SEMIPLANAR"), 642 * 482);
  EXPECT_EQ(qrv_istab4_IF_getImageSizeUV(641, 481, "YVU420_SEMIPLANAR"), 642 * 241);
  EXPECT_EQ(qrv_istab4_IF_getImageSizeU(641, 481, "YVU420_SEMIPLANAR"), 0);
  EXPECT_EQ(qrv_istab4_IF_getImageSizeU(640, 480, "YUV420_PLANAR"), 320 * 240);
  EXPECT_EQ(qrv_istab4_IF_getImageSizeV(640, 480, "YUV422_PLANAR"), 320 * 480);
}

TEST(InterfaceImage, ResolutionClasses) {
  struct Case {
    int32_t w, h, mode;
  };
  // 7680 x 4320 is 33177600 pixels, mode 0; one pixel more gives 24. 100 x 100 falls below the
  // 12288 of mode 22 and gives 23, as do zero and negative sides. The product of 70000 x 70000
  // does not fit in 32 bits.
  for (Case c : {Case{1920, 1080, 8}, Case{1920, 1088, 8}, Case{7680, 4320, 0}, Case{33177601, 1, 24},
                 Case{100, 100, 23}, Case{4000, 3000, 1}, Case{128, 96, 22}, Case{640, 480, 18},
                 Case{0, 0, 23}, Case{-640, 480, 23}, Case{70000, 70000, 24}})
    EXPECT_EQ(qrv_istab4_IF_getDisplayMode(c.w, c.h), c.mode) << c.w << "x" << c.h;
  EXPECT_EQ(qrv_istab4_IF_getPixelSize(0), 33177600);
  EXPECT_EQ(qrv_istab4_IF_getPixelSize(22), 12288);
  EXPECT_EQ(qrv_istab4_IF_getPixelSize(23), 0);
  EXPECT_EQ(qrv_istab4_IF_getPixelSize(-1), 0);
}

TEST(InterfaceImage, StructuresToDescriptorsAndBack) {
  TestArena arena;
  uint8_t y[64], u[16], v[16];
  {
    ScopedImage image(arena.env());
    const quorvi_ImageData planar = {8, 8, {y, u, v}};
    ASSERT_EQ(qrv_istab4_IF_initImage(image.get(), &planar, FORMAT_YUV420_PLANAR), STATUS_OK);
    EXPECT_EQ(image->planes[2].data, v);
    EXPECT_EQ(image->planes[1].pitch, 4);
    const quorvi_ImageData single = {8, 8, {y, nullptr, nullptr}};
    ASSERT_EQ(qrv_istab4_IF_initImage(image.get(), &single, FORMAT_UINT8), STATUS_OK);
    EXPECT_EQ(image->planes[0].data, y);

    quorvi_ImageData out = {0, 0, {nullptr, nullptr, u}};
    ASSERT_EQ(qrv_istab4_IF_initImageData(&out, image.get()), STATUS_OK);
    EXPECT_EQ(out.width, 8);
    EXPECT_EQ(out.dat[0], y);
    EXPECT_EQ(out.dat[2], u);  // not a plane of the format: untouched

    const quorvi_ImageDataEx ex = {8, 4, {y, u, nullptr}, {16, 12, 0}};
    ASSERT_EQ(qrv_istab4_IF_initImageEx(image.get(), &ex, FORMAT_YVU420_SEMIPLANAR), STATUS_OK);
    EXPECT_EQ(image->external, 1);
    EXPECT_EQ(image->planes[1].data, u);
    EXPECT_EQ(image->planes[1].pitch, 12);

    // Without a luma address the image allocates pitch 0 x rows + pitch 1 x chroma rows.
    const quorvi_ImageDataEx own = {8, 5, {nullptr, nullptr, nullptr}, {16, 12, 0}};
    // Five rows round up to 6 of luma and 3 of chroma, so plane 1 starts at byte 96 and the write
    // below covers 96 + 36 = 132 bytes.
    ASSERT_EQ(qrv_istab4_IF_initImageEx(image.get(), &own, FORMAT_YVU420_SEMIPLANAR), STATUS_OK);
    EXPECT_EQ(image->external, 0);
    EXPECT_EQ(image->planes[1].data - image->planes[0].data, 16 * 6);
    std::memset(image->planes[0].data, 0, 16 * 6 + 12 * 3);
    EXPECT_EQ(qrv_istab4_IF_initImageEx(image.get(), nullptr, FORMAT_UINT8), STATUS_BAD_ARGUMENT);
  }
  EXPECT_TRUE(arena.clean());
}

}  // namespace
}  // namespace praxon
