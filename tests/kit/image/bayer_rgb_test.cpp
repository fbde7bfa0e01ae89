/*
 * Checks the demosaicing of 8-, 10- and 16-bit colour mosaics into "RGB888" and the sampling of
 * pictures back into mosaics. Flat pictures give results that can be worked out by hand; smooth
 * ones from paint bound the interpolation error. fill16 writes raw samples, a conversion runs, and
 * pixels reads the result back as triples. Library images draw on a TestArena through ScopedImage,
 * and where a test ends by asking whether the arena is clean, those images sit in an inner block
 * so that they are destroyed first. No state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "kit/image/bayer_rgb.h"
#include "kit/image/fill.h"
#include "kit/image/scoped_image.h"
#include "support/test_arena.h"
#include "tests/kit/image/image_test_util.h"

namespace praxon {
namespace {

using test::PaddedImage;
using test::TestArena;

// Every pixel of an "RGB888" image, as {r, g, b}.
std::vector<std::vector<int>> pixels(const qrv_istab4_Image& image) {
  // The result is in row order, so pixel (x, y) is entry y * width + x: entry 7 of a picture 6
  // wide is (1, 1). Rows are stepped by the pitch, which may be more than 3 * width.
  std::vector<std::vector<int>> out;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.planes[0].data + y * image.planes[0].pitch + 3 * x;
      out.push_back({p[0], p[1], p[2]});
    }
  return out;
}

// Stores v in each 16-bit sample, low byte first. The loop stops at the width, so bytes between
// the end of a row and the pitch keep their values.
void fill16(const qrv_istab4_Image& image, uint16_t v) {
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      uint8_t* p = image.planes[0].data + y * image.planes[0].pitch + 2 * x;
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
    }
}

// A flat mosaic interpolates to itself, so each expected colour follows from black level, gain and
// matrix alone. The parameters are initialised again before each new kind of correction, so that
// one setting cannot carry over into the next.
TEST(Demosaic, FlatTenBitImageAndBlackLevels) {
  TestArena arena;
  {
    // rgb gets no init here: the first conversion must give it both its size and its format.
    ScopedImage raw(arena.env()), rgb(arena.env());
    ASSERT_EQ(raw.init(6, 4, FORMAT_BAYER10_UNPACKED_RGGB), STATUS_OK);
    fill16(*raw.get(), 512);
    ASSERT_EQ(qrv_istab4_ImageBayer16_toRgb888(rgb.get(), raw.get()), STATUS_OK);
    EXPECT_EQ(rgb->format, FORMAT_RGB888);
    // Ten bits to eight drops two bits: 512 / 4 = 128.
    for (const auto& p : pixels(*rgb.get())) EXPECT_EQ(p, (std::vector<int>{128, 128, 128}));

    qrv_istab4_ImageBayer16ConvParam params;
    ASSERT_EQ(qrv_istab4_ImageBayer16ConvParam_init(&params), STATUS_OK);
    // Black levels carry 15 fractional bits, so a level of 64 is written as 64 * 32768.
    for (int c = 0; c < 3; ++c) params.black[c] = 64 * 32768;
    // One sample exactly at the black level and one below it: 20 - 64 is negative and must clamp
    // to 0 instead of wrapping to a bright value.
    for (uint16_t v : {uint16_t{64}, uint16_t{20}}) {
      fill16(*raw.get(), v);
      ASSERT_EQ(qrv_istab4_ImageBayer16_toRgb888WithParam(rgb.get(), raw.get(), &params), STATUS_OK);
      for (const auto& p : pixels(*rgb.get())) EXPECT_EQ(p, (std::vector<int>{0, 0, 0})) << v;
    }
    fill16(*raw.get(), 128);  // 64 above black: 64 on the 10-bit scale, 16 in 8 bits
    ASSERT_EQ(qrv_istab4_ImageBayer16_toRgb888WithParam(rgb.get(), raw.get(), &params), STATUS_OK);
    EXPECT_EQ(pixels(*rgb.get())[0], (std::vector<int>{16, 16, 16}));

    // A gain near 65536: a 32-bit product would wrap negative and black out the image.
    ASSERT_EQ(qrv_istab4_ImageBayer16ConvParam_init(&params), STATUS_OK);
    // Gains have 15 fractional bits too: INT32_MAX / 32768 is just under 65536. Only green is
    // raised, so it saturates at 255 while red and blue stay at 128.
    params.gain[1] = INT32_MAX;
    fill16(*raw.get(), 512);
    ASSERT_EQ(qrv_istab4_ImageBayer16_toRgb888WithParam(rgb.get(), raw.get(), &params), STATUS_OK);
    EXPECT_EQ(pixels(*rgb.get())[7], (std::vector<int>{128, 255, 128}));
    // A matrix that puts green into red and drops the rest.
    ASSERT_EQ(qrv_istab4_ImageBayer16ConvParam_init(&params), STATUS_OK);
    // The matrix is stored row by row, one row for each output channel, with 32768 as one. Red
    // becomes half of green, 128 / 2 = 64; green keeps its initial row and stays 128; blue loses
    // its diagonal entry and becomes 0.
    params.matrix[0] = 0;
    params.matrix[1] = 16384;
    params.matrix[8] = 0;
    ASSERT_EQ(qrv_istab4_ImageBayer16_toRgb888WithParam(rgb.get(), raw.get(), &params), STATUS_OK);
    EXPECT_EQ(pixels(*rgb.get())[0], (std::vector<int>{64, 128, 0}));

    // Stray bits above the tenth read as the largest sample, not past the table.
    fill16(*raw.get(), 0xFC00 | 512);
    // The sample is 0xFE00. Masking it to ten bits would give 512 and a gray of 128, so the 255
    // expected below tells clamping from masking.
    ASSERT_EQ(qrv_istab4_ImageBayer16_toRgb888(rgb.get(), raw.get()), STATUS_OK);
    for (const auto& p : pixels(*rgb.get())) EXPECT_EQ(p, (std::vector<int>{255, 255, 255}));
  }
  EXPECT_TRUE(arena.clean());
}

// A mosaic needs at least one whole 2 x 2 cell, and each entry point takes just its own group of
// sample formats.
TEST(Demosaic, RefusedSourcesAndDestinations) {
  TestArena arena;
  ScopedImage raw(arena.env()), rgb(arena.env());
  // One column wide: no cell is complete, however many rows there are.
  ASSERT_EQ(raw.init(1, 4, FORMAT_BAYER16_GBRG), STATUS_OK);
  EXPECT_EQ(qrv_istab4_ImageBayer16_toRgb888(rgb.get(), raw.get()), STATUS_BAD_ARGUMENT);
  ASSERT_EQ(raw.init(4, 4, FORMAT_BAYER8_GBRG), STATUS_OK);
  EXPECT_EQ(qrv_istab4_ImageBayer16_toRgb888(rgb.get(), raw.get()), STATUS_BAD_ARGUMENT);  // another group
  // A destination of the source's size is used as it is: it must be "RGB888".
  ASSERT_EQ(rgb.init(4, 4, FORMAT_UINT8), STATUS_OK);
  EXPECT_EQ(qrv_istab4_ImageBayer8_toRgb888(rgb.get(), raw.get()), STATUS_BAD_ARGUMENT);
  // The same limit for rows: a single row holds half of a cell.
  ASSERT_EQ(raw.init(2, 1, FORMAT_BAYER8_GBRG), STATUS_OK);
  EXPECT_EQ(qrv_istab4_ImageBayer8_toRgb888(rgb.get(), raw.get()), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_ImageBayer8_toRgb888(nullptr, raw.get()), STATUS_BAD_ARGUMENT);
}

TEST(Demosaic, ExhaustedArenaReportsNoMemory) {
  // Room for the picture, not for three tables of 65536 entries.
  TestArena arena(64 * 1024);
  {
    ScopedImage raw(arena.env()), rgb(arena.env());
    // The mosaic takes 16 * 16 * 2 = 512 bytes of the 65536. Three tables of 65536 entries need at
    // least 196608 bytes, so the conversion can fail only after the source exists.
    ASSERT_EQ(raw.init(16, 16, FORMAT_BAYER16_RGGB), STATUS_OK);
    fill16(*raw.get(), 1000);
    EXPECT_EQ(qrv_istab4_ImageBayer16_toRgb888(rgb.get(), raw.get()), STATUS_NO_MEMORY);
    ScopedImage big(arena.env());
    // 300 * 300 = 90000 bytes exceed the whole arena. The failed init must leave the object fit
    // for the smaller init that follows.
    ASSERT_EQ(big.init(300, 300, FORMAT_BAYER8_RGGB), STATUS_NO_MEMORY);
    ASSERT_EQ(big.init(100, 100, FORMAT_BAYER8_RGGB), STATUS_OK);
    // The failed demosaic has already made rgb a 16 x 16 picture, which serves as the source here
    // although its pixels were not computed.
    EXPECT_EQ(qrv_istab4_ImageRgb888_toBayer8(big.get(), rgb.get()), STATUS_OK);  // 16 x 16 fits
  }
  EXPECT_TRUE(arena.clean());
}

// A smooth picture: each channel a gentle ramp.
void paint(const qrv_istab4_Image& rgb) {
  for (int y = 0; y < rgb.height; ++y)
    for (int x = 0; x < rgb.width; ++x) {
      uint8_t* p = rgb.planes[0].data + y * rgb.planes[0].pitch + 3 * x;
      // At the sizes used, up to 12 x 8, the channels stay within 145..200, 60..110 and 30..84, so
      // no value wraps and the ramps have no jump.
      p[0] = static_cast<uint8_t>(200 - 5 * x);
      p[1] = static_cast<uint8_t>(60 + 4 * y + 2 * x);
      p[2] = static_cast<uint8_t>(30 + 3 * x + 3 * y);
    }
}

// Every phase of the 8-bit and 16-bit groups: a picture sampled into a mosaic and demosaiced comes back
// within the interpolation error of a smooth picture, a flat one exactly; padded images keep their
// padding.
TEST(Mosaic, SampleAndDemosaicEveryPhase) {
  TestArena arena;
  // Adding the phase to the RGGB code relies on the four orders of a group having consecutive
  // codes.
  for (int phase = 0; phase < 4; ++phase) {
    for (auto [w, h] : {std::pair{12, 8}, {9, 7}}) {
      PaddedImage picture(FORMAT_RGB888, w, h);
      paint(*picture);
      // Sampling drops an odd last column and row, since a mosaic is made of whole 2 x 2 cells: 9
      // x 7 becomes 8 x 6.
      const int ew = w & ~1, eh = h & ~1;
      {
        ScopedImage mosaic8(arena.env()), mosaic16(arena.env()), back(arena.env());
        // The 1 x 1 size is a placeholder. The destination's format picks the phase, and the
        // conversion resizes the image to ew x eh.
        ASSERT_EQ(mosaic8.init(1, 1, FORMAT_BAYER8_RGGB + phase), STATUS_OK);
        ASSERT_EQ(qrv_istab4_ImageRgb888_toBayer8(mosaic8.get(), picture.get()), STATUS_OK);
        EXPECT_EQ(mosaic8->width, ew);
        EXPECT_EQ(mosaic8->height, eh);
        ASSERT_EQ(qrv_istab4_ImageBayer8_toRgb888(back.get(), mosaic8.get()), STATUS_OK);
        int worst = 0;
        for (int y = 0; y < eh; ++y)
          for (int i = 0; i < 3 * ew; ++i)
            worst = std::max(worst, std::abs(back->planes[0].data[y * back->planes[0].pitch + i] -
                                             (*picture).planes[0].data[y * (*picture).planes[0].pitch + i]));
        EXPECT_LE(worst, 8) << "phase " << phase << " " << w << "x" << h;

        ASSERT_EQ(mosaic16.init(1, 1, FORMAT_BAYER16_RGGB + phase), STATUS_OK);
        // This conversion spreads eight bits over the 16-bit range, which the way back needs
        // because it scales down again. ImageRgb888_toBayer16, tested below, stores the values
        // unscaled.
        ASSERT_EQ(qrv_istab4_Image_conv_Rgb888ToBayer16(mosaic16.get(), picture.get()), STATUS_OK);
        ScopedImage back16(arena.env());
        ASSERT_EQ(qrv_istab4_ImageBayer16_toRgb888(back16.get(), mosaic16.get()), STATUS_OK);
        for (int y = 0; y < eh; ++y)
          for (int i = 0; i < 3 * ew; ++i)
            ASSERT_LE(std::abs(back16->planes[0].data[y * back16->planes[0].pitch + i] -
                               (*picture).planes[0].data[y * (*picture).planes[0].pitch + i]),
                      8)
                << "16-bit phase " << phase;

        // Flat colour: exact, borders included.
        qrv_istab4_ImageRgb888_clear(picture.get(), 200, 100, 50);
        // The mosaics and results of the smooth picture are reused, so a sample or border pixel
        // that is not rewritten would show its old value.
        ASSERT_EQ(qrv_istab4_ImageRgb888_toBayer8(mosaic8.get(), picture.get()), STATUS_OK);
        ASSERT_EQ(qrv_istab4_ImageBayer8_toRgb888(back.get(), mosaic8.get()), STATUS_OK);
        for (const auto& p : pixels(*back.get())) ASSERT_EQ(p, (std::vector<int>{200, 100, 50}));
        ASSERT_EQ(qrv_istab4_Image_conv_Rgb888ToBayer16(mosaic16.get(), picture.get()), STATUS_OK);
        ASSERT_EQ(qrv_istab4_ImageBayer16_toRgb888(back16.get(), mosaic16.get()), STATUS_OK);
        for (const auto& p : pixels(*back16.get())) ASSERT_EQ(p, (std::vector<int>{200, 100, 50}));
        EXPECT_TRUE(picture.guardsIntact());
      }
    }
  }
  EXPECT_TRUE(arena.clean());
}

TEST(Mosaic, ChannelsByPhaseAndAcceptedDestinations) {
  TestArena arena;
  ScopedImage rgb(arena.env()), out(arena.env());
  ASSERT_EQ(rgb.init(5, 3, FORMAT_BGR888), STATUS_OK);
  // Arguments are red, green, blue, although the image stores its bytes as BGR. The sampler has to
  // follow the same order for red to arrive as 10 below.
  qrv_istab4_ImageRgb888_clear(rgb.get(), 10, 20, 30);
  ASSERT_EQ(out.init(1, 1, FORMAT_BAYER8_GRBG), STATUS_OK);
  ASSERT_EQ(qrv_istab4_ImageRgb888_toBayer8(out.get(), rgb.get()), STATUS_OK);
  EXPECT_EQ(out->width, 4);
  EXPECT_EQ(out->height, 2);
  const uint8_t* top = out->planes[0].data;
  const uint8_t* bottom = top + out->planes[0].pitch;
  EXPECT_EQ(std::vector<int>(top, top + 4), (std::vector<int>{20, 10, 20, 10}));  // G R G R
  EXPECT_EQ(std::vector<int>(bottom, bottom + 4), (std::vector<int>{30, 20, 30, 20}));

  ASSERT_EQ(out.init(1, 1, FORMAT_BAYER16_GRBG), STATUS_OK);
  ASSERT_EQ(qrv_istab4_ImageRgb888_toBayer16(out.get(), rgb.get()), STATUS_OK);
  // Bytes 2 and 3 are the second sample of the top row, which is red in GRBG.
  EXPECT_EQ(out->planes[0].data[2] | (out->planes[0].data[3] << 8), 10);  // unscaled
  ASSERT_EQ(out.init(1, 1, FORMAT_BAYER8_GRBG), STATUS_OK);
  EXPECT_EQ(qrv_istab4_ImageRgb888_toBayer16(out.get(), rgb.get()), STATUS_BAD_ARGUMENT);
  // The refusal must come before the destination is resized, or the width would already be 4.
  EXPECT_EQ(out->width, 1);  // nothing touched

  // A 4:4:4 source through the colour transform: neutral chroma keeps the luma in every channel.
  ScopedImage yuv(arena.env());
  ASSERT_EQ(yuv.init(4, 2, FORMAT_YUV444_VUY), STATUS_OK);
  // The values go in the byte order of the format, here V, U, Y, so the luma is the last one, 77.
  qrv_istab4_ImageYuv444Interleaved_clear_sub(yuv.get(), 128, 128, 77);
  ASSERT_EQ(qrv_istab4_ImageYuv444Interleaved_toBayer8(out.get(), yuv.get()), STATUS_OK);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out->planes[0].data[i], 77);
}

}  // namespace
}  // namespace praxon
