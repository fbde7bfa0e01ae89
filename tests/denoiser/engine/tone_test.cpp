// The tone enhancement: tables, the automatic curve, its passes and the odd last chroma row.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "denoiser/engine/tone_enhancement.h"
#include "denoiser/filters/tone_bands.h"
#include "filter_fixture.h"
#include "support/seed.h"

namespace praxon::test {
namespace {

class Tone : public ::testing::Test {
 protected:
  void SetUp() override {
    heap_.resize(1 << 21);
    qrv_nr_construct_Environment(&env_, heap_.data(), static_cast<uint32_t>(heap_.size()));
    ASSERT_EQ(qrv_nr_construct_DeNoise(&engine_, &env_), STATUS_OK);
  }
  void TearDown() override {
    qrv_nr_destruct_DeNoise(&engine_);
    EXPECT_EQ(qrv_nr_Heap_checks(&env_.heap), 1);
  }
  std::vector<uint8_t> heap_;
  qrv_nr_Environment env_;
  qrv_nr_DeNoise engine_;
};

TEST_F(Tone, LinearTables) {
  uint8_t t[256];
  nr::fillLinearTable(t, 0, 32768);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i);
  nr::fillLinearTable(t, 128, 16384);  // half the saturation, about 128
  EXPECT_EQ(t[128], 128);
  EXPECT_EQ(t[0], 64);
  EXPECT_EQ(t[255], 128 + ((16384 + 127 * 16384) >> 15));
  nr::fillLinearTable(t, 0, 65536);  // twice the gain, clamped
  EXPECT_EQ(t[100], 200);
  EXPECT_EQ(t[200], 255);
  uint8_t* lut = qrv_nr_Denoise_makeLinearLut(&engine_, 0, 32768);
  ASSERT_NE(lut, nullptr);
  EXPECT_EQ(lut[77], 77);
  qrv_nr_Heap_free(&env_.heap, lut);
}

TEST_F(Tone, AutomaticCurveStretchesTheLevelsPresent) {
  uint32_t hist[256] = {};
  hist[10] = 50;
  hist[200] = 50;
  uint8_t t[256];
  ASSERT_TRUE(nr::fillAutomaticCurve(t, hist, 100, 100, 0, 100));  // [0, 200] onto [0, 255]
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[100], static_cast<int>(255.0 * 100 / 200 + 0.5));
  EXPECT_EQ(t[200], 255);
  EXPECT_EQ(t[201], 255);
  ASSERT_TRUE(nr::fillAutomaticCurve(t, hist, 100, 200, 0, 100));  // exponent 0.5 brightens
  EXPECT_EQ(t[50], static_cast<int>(255.0 * std::sqrt(0.25) + 0.5));
  ASSERT_TRUE(nr::fillAutomaticCurve(t, hist, 100, 50, 0, 100));  // exponent 2 darkens
  EXPECT_EQ(t[100], static_cast<int>(255.0 * 0.25 + 0.5));
  hist[200] = 0;
  hist[110] = 50;
  t[5] = 99;
  EXPECT_FALSE(nr::fillAutomaticCurve(t, hist, 100, 100, 0, 100));  // [0, 110]: too narrow
  EXPECT_EQ(t[5], 99);
  // 10 percent clipped below: the low point is the last level under 10 samples, 9.
  hist[110] = 0;
  hist[200] = 50;
  ASSERT_TRUE(nr::fillAutomaticCurve(t, hist, 100, 100, 10, 100));
  EXPECT_EQ(t[9], 0);
  EXPECT_EQ(t[10], static_cast<int>(255.0 / 191 + 0.5));
}

// A 4:2:0 frame for the enhancement, of format 28 unless told.
struct Frame {
  TestFrame f;
  Frame(int w, int h, uint32_t seed, int format = 28) : f(w, h, format) {
    std::mt19937 rng(seed);
    f.randomise(rng, 20);
  }
};

TEST_F(Tone, NeutralSettingsWithoutSharpeningCopy) {
  Frame src(64, 41, 1), dst(64, 41, 2);
  engine_.gamma = 0;
  engine_.unsharpWeight = 256;
  ASSERT_EQ(qrv_nr_Denoise_enhanceImage(&engine_, dst.f.image(), src.f.image()), STATUS_OK);
  // Every byte, the chroma row that the odd height leaves over included.
  EXPECT_EQ(dst.f.bytes(), src.f.bytes());
}

TEST_F(Tone, GainAndSaturationTablesReachEveryRow) {
  for (const int format : {25, 28}) {
    Frame src(64, 41, 3, format), dst(64, 41, 4, format);
    engine_.gamma = 0;
    engine_.unsharpWeight = 256;
    engine_.gain = 150;
    engine_.gainFactor = 49152;
    engine_.saturationFactor = 16384;
    ASSERT_EQ(qrv_nr_Denoise_enhanceImage(&engine_, dst.f.image(), src.f.image()), STATUS_OK);
    uint8_t lumaTable[256], chromaTable[256];
    nr::fillLinearTable(lumaTable, 0, 49152);
    nr::fillLinearTable(chromaTable, 128, 16384);
    const auto& in = src.f.bytes();
    const auto& out = dst.f.bytes();
    for (size_t i = 0; i < 64 * 41; ++i) ASSERT_EQ(out[i], lumaTable[in[i]]) << i;
    for (size_t i = 64 * 41; i < in.size(); ++i) ASSERT_EQ(out[i], chromaTable[in[i]]) << format << " " << i;
  }
}

TEST_F(Tone, DefaultsStretchTheLumaAndSharpenWithoutTouchingFlatAreas) {
  TestFrame flat(48, 40, 28), out(48, 40, 28);
  std::memset(flat.bytes().data(), 90, flat.bytes().size());
  std::memset(flat.bytes().data(), 200, 48 * 20);  // two levels, 110 apart or more: a curve
  engine_.unsharpWeight = 600;
  ASSERT_EQ(qrv_nr_Denoise_enhanceImage(&engine_, out.image(), flat.image()), STATUS_OK);
  // The curve maps 200 (the brightest) to 255 and 90 to 255 x 90 / 200; the source's luma was
  // replaced by it. Away from the step the sharpening leaves the flat values.
  const int dark = static_cast<int>(255.0 * 90 / 200 + 0.5);
  EXPECT_EQ(flat.image()->plane0[5], 255);
  EXPECT_EQ(out.image()->plane0[5 * 48 + 10], 255);
  EXPECT_EQ(out.image()->plane0[35 * 48 + 10], dark);
  EXPECT_EQ(out.image()->plane1[3], 90);  // chroma copied through the identity saturation
  // Sharpening in place would read rows it has written: refused before anything changes.
  const auto before = flat.bytes();
  EXPECT_EQ(qrv_nr_Denoise_enhanceImage(&engine_, flat.image(), flat.image()), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(flat.bytes(), before);
  TestFrame tiny(4, 4, 28);
  EXPECT_EQ(qrv_nr_Denoise_enhanceImage(&engine_, tiny.image(), tiny.image()), STATUS_BAD_ARGUMENT);
  tiny.image()->format = 1;
  EXPECT_EQ(qrv_nr_Denoise_enhanceImage(&engine_, tiny.image(), tiny.image()), STATUS_UNSUPPORTED);
}

TEST_F(Tone, SmallDetailIsSmoothedAndLargeDetailAmplified) {
  TestFrame src(32, 32, 28), out(32, 32, 28);
  std::memset(src.bytes().data(), 100, src.bytes().size());
  src.image()->plane0[16 * 32 + 16] = 103;  // a detail of 3
  src.image()->plane0[8 * 32 + 8] = 160;    // a detail of 60
  engine_.gamma = 0;
  engine_.unsharpWeight = 512;
  engine_.unsharpThreshold = 4;
  ASSERT_EQ(qrv_nr_Denoise_enhanceImage(&engine_, out.image(), src.image()), STATUS_OK);
  const uint8_t* y = out.image()->plane0;
  // Smooth value of the small detail: 100 + 3 x 667544 / 1078948 rounded down by the normaliser.
  EXPECT_EQ(y[16 * 32 + 16], ((1078948LL * 100 + 3 * 667544) * 1019059) >> 40);
  // The large one: its smooth value plus twice (weight 512) its difference from the sharp value.
  const int64_t g = ((1078948LL * 100 + 60 * 667544) * 1019059) >> 40, sharp = (16 * 100 + 12 * 60 + 8) >> 4;
  EXPECT_EQ(y[8 * 32 + 8], (512 * (sharp - g) + 256 * g + 128) >> 8);
  EXPECT_EQ(y[24 * 32 + 24], 100);
}

// The band workers over a frame of no columns and rows up to INT32_MAX, described over a few bytes:
// no row holds a pixel, so every mode returns at once and leaves the bytes alone (sharpening once
// stepped through every row writing its border columns before the row, and the chroma row count of
// the last band overflowed).
TEST(ToneBands, AFrameWithoutColumnsReturnsAtOnceWhateverItsHeight) {
  uint8_t in[4] = {1, 2, 3, 4}, out[4] = {7, 7, 7, 7};
  uint8_t table[256] = {};
  for (const int32_t h : {INT32_MAX, INT32_MAX - 1}) {
    qrv_nr_Image src{0, h, 26, 1, in + 2, in + 2, in + 2, nullptr};
    qrv_nr_Image dst{0, h, 26, 1, out + 2, out + 2, out + 2, nullptr};
    const int32_t rect[4] = {0, 0, 0, h};
    for (const int32_t mode : {qrv_nr_ToneSharpen, qrv_nr_ToneTables, qrv_nr_ToneCopy}) {
      SCOPED_TRACE(testing::Message() << h << " mode " << mode);
      EXPECT_EQ(qrv_nr_Denoise_enhaceImage_Yuv420SP(&dst, &src, table, table, 4, 64, rect, mode), 0);
      EXPECT_EQ(qrv_nr_Denoise_enhaceImage_Yuv420P(&dst, &src, table, table, 4, 64, rect, mode), 0);
      EXPECT_EQ(std::memcmp(out, "\7\7\7\7", 4), 0);
    }
  }
}

}  // namespace
}  // namespace praxon::test
