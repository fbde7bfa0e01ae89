// Fills and size helpers.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "kit/image/image_test_util.h"
#include "proc_fixture.h"

namespace praxon {
namespace {

using PaddedImage = test::TestImage;
using test::ProcContext;

// Each pass of the loop builds its own context and images, so no runner starts from another one's
// output. Both images get a pattern first, which makes a byte the clear skipped visible.
TEST(Clear, NeutralFrameAndOtherTriples) {
  for (const auto& runner : test::kRunners) {
    ProcContext pc(runner);
    // Chroma sizes round up: 6 x 4 has 3 x 2 pairs, and so does 5 x 3, because (5 + 1) / 2 = 3 and
    // (3 + 1) / 2 = 2. Both are therefore read as 6 bytes by 2 rows below.
    PaddedImage even(FORMAT_YUV420_SEMIPLANAR, 6, 4), odd(FORMAT_YUV420_SEMIPLANAR, 5, 3);
    test::fillPattern(*even, 1);
    test::fillPattern(*odd, 2);
    EXPECT_EQ(qrv_istab4_ImageProc_clear(pc.ctx(), even.get(), 0, 128, 128), 0u);
    EXPECT_EQ(test::pixels<uint8_t>(*even, 0), std::vector<uint8_t>(24, 0)) << runner.name;
    EXPECT_EQ(test::pixels<uint8_t>(*even, 1, 6, 2), std::vector<uint8_t>(12, 0x80));
    EXPECT_EQ(qrv_istab4_ImageProc_clear(pc.ctx(), odd.get(), 0, 128, 128), 0u);
    EXPECT_EQ(test::pixels<uint8_t>(*odd, 0), std::vector<uint8_t>(15, 0));
    EXPECT_EQ(test::pixels<uint8_t>(*odd, 1, 6, 2), std::vector<uint8_t>(12, 0x80));
    // With unequal chroma values a fill that repeats one byte over the plane no longer passes; the
    // first value must land on the even bytes and the second on the odd ones.
    EXPECT_EQ(qrv_istab4_ImageProc_clear(pc.ctx(), even.get(), 0, 128, 129), 0u);
    EXPECT_EQ(test::pixels<uint8_t>(*even, 1, 6, 2),
              (std::vector<uint8_t>{128, 129, 128, 129, 128, 129, 128, 129, 128, 129, 128, 129}));
    EXPECT_TRUE(even.guardsIntact());
    EXPECT_TRUE(odd.guardsIntact());

    // In the planar layout each chroma plane is separate and also rounds up, so 5 x 5 luma has two
    // planes of 3 x 3, nine bytes each.
    PaddedImage planar(FORMAT_YUV420_PLANAR, 5, 5);
    test::fillPattern(*planar, 3);
    EXPECT_EQ(qrv_istab4_ImageProc_clear(pc.ctx(), planar.get(), 0, 128, 128), 0u);
    EXPECT_EQ(test::pixels<uint8_t>(*planar, 1, 3, 3), std::vector<uint8_t>(9, 0x80));
    EXPECT_EQ(test::pixels<uint8_t>(*planar, 2, 3, 3), std::vector<uint8_t>(9, 0x80));
    EXPECT_TRUE(planar.guardsIntact());
  }
}

TEST(Clear, ScalarFormatsAndRefusals) {
  ProcContext pc(2, 64);
  PaddedImage f(FORMAT_FLOAT, 3, 2), u16(FORMAT_UINT16, 3, 2), i32(FORMAT_INT32, 3, 2);
  EXPECT_EQ(qrv_istab4_ImageProc_clear(pc.ctx(), f.get(), 3, 0, 0), 0u);
  EXPECT_EQ(test::pixels<float>(*f), std::vector<float>(6, 3.0f));
  // The value is cut to the element's low 16 bits, not saturated: 0x12345 becomes 0x2345.
  EXPECT_EQ(qrv_istab4_ImageProc_clear(pc.ctx(), u16.get(), 0x12345, 0, 0), 0u);
  EXPECT_EQ(test::pixels<uint16_t>(*u16), std::vector<uint16_t>(6, 0x2345));
  // 16777217 is 2^24 + 1, the first integer a float cannot hold; the conversion rounds it to the
  // even neighbour 16777216.
  EXPECT_EQ(qrv_istab4_ImageProc_clearY(pc.ctx(), f.get(), 16777217), 0u);
  EXPECT_EQ(test::pixels<float>(*f), std::vector<float>(6, 16777216.0f));
  // Into an integer image of 32 bits the float clear stores the bit pattern, not the converted
  // number: 1.0f arrives as 0x3F800000 and not as 1.
  EXPECT_EQ(qrv_istab4_ImageProc_ImageFloat_clearY(pc.ctx(), i32.get(), 1.0f), 0u);
  EXPECT_EQ(test::pixels<int32_t>(*i32), std::vector<int32_t>(6, 0x3F800000));
  // -0.0f compares equal to 0.0f, so the sign is checked on the bits.
  EXPECT_EQ(qrv_istab4_ImageProc_ImageFloat_clearY(pc.ctx(), f.get(), -0.0f), 0u);
  EXPECT_EQ(std::bit_cast<uint32_t>(test::pixels<float>(*f)[5]), 0x80000000u);
  // Refused formats must also leave the pixels alone. Both images are filled from seed 4, so the
  // untouched copy shows what the other one has to look like after two refusals.
  for (int32_t format : {27, 0, 63}) {
    PaddedImage other(format, 4, 2);
    test::fillPattern(*other, 4);
    PaddedImage copy(format, 4, 2);
    test::fillPattern(*copy, 4);
    EXPECT_EQ(qrv_istab4_ImageProc_clear(pc.ctx(), other.get(), 1, 2, 3), STATUS_BAD_ARGUMENT) << format;
    EXPECT_EQ(qrv_istab4_ImageProc_clearY(pc.ctx(), other.get(), 1), STATUS_BAD_ARGUMENT) << format;
    EXPECT_TRUE(test::samePixels(*other, *copy));
  }
}

TEST(ClearY, EveryRowOnceWithManyBandsAndOneBandWithoutCapacity) {
  ProcContext pc(3, 64, true);
  PaddedImage y(FORMAT_UINT8, 7, 10), yuv(FORMAT_YVU420_SEMIPLANAR, 4, 4);
  // An 8-bit plane keeps the low byte of the value: 300 - 256 = 44, in all 7 x 10 = 70 pixels.
  EXPECT_EQ(qrv_istab4_ImageProc_clearY(pc.ctx(), y.get(), 300), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*y), std::vector<uint8_t>(70, 44));
  EXPECT_EQ(qrv_istab4_ImageProc_clearY(pc.ctx(), yuv.get(), 9), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*yuv), std::vector<uint8_t>(16, 9));
  // On a frame the luma clear sets the chroma as well, to the neutral 128: 4 x 4 luma has 2 x 2
  // pairs, 8 bytes.
  EXPECT_EQ(test::pixels<uint8_t>(*yuv, 1, 4, 2), std::vector<uint8_t>(8, 128));
  EXPECT_TRUE(y.guardsIntact() && yuv.guardsIntact());
  // A pool whose queue takes nothing still fills, on the calling thread.
  qrv_istab4_ParallelExecutor idle{};
  qrv_istab4_ImageProc ctx{pc.env(), &idle};
  EXPECT_EQ(qrv_istab4_ImageProc_clearY(&ctx, y.get(), 5), 0u);
  EXPECT_EQ(test::pixels<uint8_t>(*y), std::vector<uint8_t>(70, 5));
}

TEST(Sizes, FitMaxAndArea) {
  int32_t w = -1, h = -1;
  // Fit takes the smaller of the two ratios and max the larger: 1920 / 4000 = 0.48 and 1080 / 3000
  // = 0.36, so fit gives 1440 x 1080 inside the box and max 1920 x 1440 covering it.
  EXPECT_EQ(qrv_istab4_ImageProc_getSizeFit(&w, &h, 4000, 3000, 1920, 1080), 0u);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(1440, 1080));
  EXPECT_EQ(qrv_istab4_ImageProc_getSizeMax(&w, &h, 4000, 3000, 1920, 1080), 0u);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(1920, 1440));
  qrv_istab4_ImageProc_getSizeFit(&w, &h, 3000, 4000, 1920, 1080);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(810, 1080));
  qrv_istab4_ImageProc_getSizeMax(&w, &h, 3000, 4000, 1920, 1080);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(1920, 2560));
  // A smaller source is enlarged, not left alone: both ratios are 1.2.
  qrv_istab4_ImageProc_getSizeFit(&w, &h, 1600, 900, 1920, 1080);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(1920, 1080));

  // The area is a target, not an upper bound: 1155 x 866 is 1000230 pixels for 1000000 asked, and
  // one pixel more than 76800 moves both sides up by one. Enlarging 1 x 1 stops at 32 x 32, well
  // short of 5000, and no side falls below 1.
  const struct {
    int32_t w, h, area, ow, oh;
  } cases[] = {{4000, 3000, 1000000, 1155, 866},
               {640, 480, 76800, 320, 240},
               {640, 480, 76801, 321, 241},
               {1, 1, 5000, 32, 32},
               {1920, 1080, 1, 1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(qrv_istab4_ImageProc_getSizeArea(&w, &h, c.w, c.h, c.area), 0u);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.ow, c.oh)) << c.w << "x" << c.h << " " << c.area;
  }
  // The sevens are sentinels: a zero side in the source or in the target fails and leaves both
  // outputs as they were.
  w = h = 7;
  EXPECT_EQ(qrv_istab4_ImageProc_getSizeArea(&w, &h, 0, 5, 10), STATUS_FAILED);
  EXPECT_EQ(qrv_istab4_ImageProc_getSizeFit(&w, &h, 5, 5, 0, 10), STATUS_FAILED);
  EXPECT_EQ(qrv_istab4_ImageProc_getSizeMax(&w, &h, 5, 0, 10, 10), STATUS_FAILED);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(7, 7));
}

}  // namespace
}  // namespace praxon
