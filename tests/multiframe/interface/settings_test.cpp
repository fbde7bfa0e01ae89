// The interface's settings: defaults, ranges, the states in which they can be changed, and how start
// and startEx move them into the engine's parameters through the level tables.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "tests/multiframe/interface/instance_fixture.h"

namespace {

using praxon::test::InstanceFixture;

// Sets values through the public setters, reads them back through the getters, and checks which
// engine parameters they turn into once the instance is started. The setters are open only until
// start, so each test that reaches the parameters sets first, then calls startEx or start, and
// only then reads params(), which looks into the instance behind the fixture's cell. Return codes
// are compared as raw numbers: 0x80000001 for a refused argument, 0x80000002 for a call in the
// wrong state and 0x80000010 for a refused format name.
class Settings : public InstanceFixture {
 protected:
  const qrv_istab4_ImageStab4Params& params() { return instance().params; }
  // Asks for 3 frames. A failed ASSERT in here ends only this helper, so the calling test goes on
  // to its own checks.
  void startEx() { ASSERT_EQ(quorvi_ImageStabilizer4_startEx(&cell, &output, 3, 2, 0), 0u); }
};

TEST_F(Settings, DefaultsAfterInitialize) {
  struct {
    uint32_t (*get)(quorvi_ImageStabilizer4*, int32_t*);
    int32_t expected;
  } const ints[] = {
      {quorvi_ImageStabilizer4_getGain, -390},
      {quorvi_ImageStabilizer4_getGamma, -130},
      {quorvi_ImageStabilizer4_getSaturationLevel, 1024},
      {quorvi_ImageStabilizer4_getSharpnessEnhanceLevel, 700},
      {quorvi_ImageStabilizer4_getLumaNoiseReductionTimes_internal, 2},
      {quorvi_ImageStabilizer4_getChromaNoiseReductionTimes_internal, 3},
      {quorvi_ImageStabilizer4_getRemoveSpikeNoiseLevel_internal, 8},
      {quorvi_ImageStabilizer4_getObjBlurCorrectionLevel, -1},
      {quorvi_ImageStabilizer4_getLumaNoiseReductionLevel, -1},
      {quorvi_ImageStabilizer4_getChromaNoiseReductionLevel, -1},
      {quorvi_ImageStabilizer4_getAutoScaling, 1},
      {quorvi_ImageStabilizer4_getAutoSorting, 1},
      {quorvi_ImageStabilizer4_getNumberOfMergeImages, 11},
  };
  for (const auto& c : ints) {
    // 12345 matches no expected default, so a getter that reports success without writing is
    // caught.
    int32_t v = 12345;
    EXPECT_EQ(c.get(&cell, &v), 0u);
    EXPECT_EQ(v, c.expected);
    EXPECT_EQ(c.get(&cell, nullptr), 0x80000001u);
  }
  struct {
    uint32_t (*get)(quorvi_ImageStabilizer4*, double*);
    double expected;
  } const reals[] = {
      {quorvi_ImageStabilizer4_getLumaNoiseReductionLevel_internal, 6.0},
      {quorvi_ImageStabilizer4_getChromaNoiseReductionLevel_internal, 14.0},
      {quorvi_ImageStabilizer4_getObjBlurCorrectionLevel_internal, 1.6},
  };
  for (const auto& c : reals) {
    double v = 0;
    EXPECT_EQ(c.get(&cell, &v), 0u);
    // Exact comparison holds because each default should be the very double its literal gives,
    // with no arithmetic in between.
    EXPECT_EQ(v, c.expected);
  }
  double fine = 0, coarse = 0;
  EXPECT_EQ(quorvi_ImageStabilizer4_getSharpnessEnhanceSigma_internal(&cell, &fine, &coarse), 0u);
  EXPECT_EQ(fine, 0.3);
  EXPECT_EQ(coarse, 1.2);
  // Both outputs are required: one null pointer is enough for a refusal, even with the other
  // valid.
  EXPECT_EQ(quorvi_ImageStabilizer4_getSharpnessEnhanceSigma_internal(&cell, &fine, nullptr), 0x80000001u);
}

// Taken as unsigned, -1 becomes 4294967295 and lies above each upper limit, so negative values are
// refused like ones that are too high. The negative defaults, such as -1 for the levels or -390
// for the gain, can therefore not be put back through these setters.
TEST_F(Settings, RangesAreUnsigned) {
  struct {
    uint32_t (*set)(quorvi_ImageStabilizer4*, int32_t);
    uint32_t (*get)(quorvi_ImageStabilizer4*, int32_t*);
    int32_t highest;
  } const cases[] = {
      {quorvi_ImageStabilizer4_setObjBlurCorrectionLevel, quorvi_ImageStabilizer4_getObjBlurCorrectionLevel,
       7},
      {quorvi_ImageStabilizer4_setLumaNoiseReductionLevel, quorvi_ImageStabilizer4_getLumaNoiseReductionLevel,
       7},
      {quorvi_ImageStabilizer4_setChromaNoiseReductionLevel,
       quorvi_ImageStabilizer4_getChromaNoiseReductionLevel, 7},
      {quorvi_ImageStabilizer4_setSaturationLevel, quorvi_ImageStabilizer4_getSaturationLevel, 4096},
      {quorvi_ImageStabilizer4_setGain, quorvi_ImageStabilizer4_getGain, 1000},
      {quorvi_ImageStabilizer4_setGamma, quorvi_ImageStabilizer4_getGamma, 1000},
      {quorvi_ImageStabilizer4_setSharpnessEnhanceLevel, quorvi_ImageStabilizer4_getSharpnessEnhanceLevel,
       10000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.set(&cell, c.highest), 0u);
    EXPECT_EQ(c.set(&cell, c.highest + 1), 0x80000001u);
    EXPECT_EQ(c.set(&cell, -1), 0x80000001u);
    int32_t v = 0;
    EXPECT_EQ(c.get(&cell, &v), 0u);
    EXPECT_EQ(v, c.highest);  // a refused value leaves the setting
    EXPECT_EQ(c.set(nullptr, 0), 0x80000001u);
  }
  // A switch has no range to break: 5 is accepted and reads back as 1.
  EXPECT_EQ(quorvi_ImageStabilizer4_setAutoScaling(&cell, 5), 0u);
  int32_t on = 0;
  EXPECT_EQ(quorvi_ImageStabilizer4_getAutoScaling(&cell, &on), 0u);
  EXPECT_EQ(on, 1);
}

TEST_F(Settings, FormatNames) {
  EXPECT_EQ(quorvi_ImageStabilizer4_setImageFormat(&cell, "YUV422_PLANAR"), 0x80000010u);
  EXPECT_EQ(quorvi_ImageStabilizer4_setImageFormat(&cell, "RGB888"), 0x80000010u);
  EXPECT_EQ(quorvi_ImageStabilizer4_setImageFormat(&cell, nullptr), 0x80000010u);
  EXPECT_EQ(quorvi_ImageStabilizer4_setImageFormat(&cell, "BAYER10_UNPACKED_BGGR"), 0u);
  // The later accepted name replaces the Bayer one, and it is the one read back after the start.
  EXPECT_EQ(quorvi_ImageStabilizer4_setImageFormat(&cell, "YVU420_SEMIPLANAR"), 0u);
  char name[32];
  EXPECT_EQ(quorvi_ImageStabilizer4_getImageFormat(&cell, name, sizeof name), 0xC0000000u);  // before start
  startEx();
  EXPECT_EQ(quorvi_ImageStabilizer4_getImageFormat(&cell, name, sizeof name), 0u);
  EXPECT_STREQ(name, "YVU420_SEMIPLANAR");
  // The size counts the terminator: 5 bytes hold four characters and the zero, and 1 byte holds
  // the zero alone.
  EXPECT_EQ(quorvi_ImageStabilizer4_getImageFormat(&cell, name, 5), 0u);
  EXPECT_STREQ(name, "YVU4");
  EXPECT_EQ(quorvi_ImageStabilizer4_getImageFormat(&cell, name, 1), 0u);
  EXPECT_STREQ(name, "");
  // The call before left an empty string, so known text is put in to show that a size of 0 writes
  // nothing, not even a terminator.
  std::strcpy(name, "kept");
  EXPECT_EQ(quorvi_ImageStabilizer4_getImageFormat(&cell, name, 0), 0u);
  EXPECT_STREQ(name, "kept");
}

TEST_F(Settings, OnlyBetweenInitializeAndStart) {
  startEx();
  EXPECT_EQ(quorvi_ImageStabilizer4_setGain(&cell, 100), 0x80000002u);
  EXPECT_EQ(quorvi_ImageStabilizer4_setImageFormat(&cell, "YVU420_SEMIPLANAR"), 0x80000002u);
  ASSERT_EQ(quorvi_ImageStabilizer4_reset(&cell), 0u);
  // Reset after a start does not open the settings again, while getters go on working in this
  // state.
  EXPECT_EQ(quorvi_ImageStabilizer4_setLumaNoiseReductionLevel(&cell, 1), 0x80000002u);
  int32_t merge = 0;
  EXPECT_EQ(quorvi_ImageStabilizer4_getNumberOfMergeImages(&cell, &merge), 0u);
  EXPECT_EQ(merge, 3);  // limited to the frame count by start
}

TEST_F(Settings, ToneCurve) {
  // gain and gamma 100 together mean no curve.
  ASSERT_EQ(quorvi_ImageStabilizer4_setGain(&cell, 100), 0u);
  ASSERT_EQ(quorvi_ImageStabilizer4_setGamma(&cell, 100), 0u);
  startEx();
  // A value of -1 in both fields stands for no curve; it is not computed from the 100s, which
  // would give 1.0 as in ToneCurveOn.
  EXPECT_EQ(params().gammaGain, -1.0);
  EXPECT_EQ(params().gammaExponent, -1.0);
}

TEST_F(Settings, ToneCurveOn) {
  ASSERT_EQ(quorvi_ImageStabilizer4_setGain(&cell, 120), 0u);
  ASSERT_EQ(quorvi_ImageStabilizer4_setGamma(&cell, 100), 0u);
  startEx();
  // Percent becomes a factor: 120 / 100 = 1.2 and 100 / 100 = 1.0, compared exactly.
  EXPECT_EQ(params().gammaGain, 1.2);
  EXPECT_EQ(params().gammaExponent, 1.0);
  EXPECT_EQ(params().gammaOffset, 0.0);
  // -0.0 == 0.0 holds, so the comparison above would accept a negative zero; only the sign bit
  // tells them apart.
  EXPECT_FALSE(std::signbit(params().gammaOffset));
}

TEST_F(Settings, GainAloneKeepsALinearCurve) {
  // Without setGamma the default exponent -1.3 would invert and whiten the frames.
  ASSERT_EQ(quorvi_ImageStabilizer4_setGain(&cell, 150), 0u);
  startEx();
  EXPECT_EQ(params().gammaGain, 1.5);
  EXPECT_EQ(params().gammaExponent, 1.0);
  // The linear exponent is put in only on the way to the parameters; the stored setting keeps its
  // default.
  int32_t gamma = 0;
  EXPECT_EQ(quorvi_ImageStabilizer4_getGamma(&cell, &gamma), 0u);
  EXPECT_EQ(gamma, -130);
}

TEST_F(Settings, DefaultsReachTheEngine) {
  startEx();
  EXPECT_LT(params().gammaGain, 0.0);  // no tone curve on the caller's frames
  EXPECT_EQ(params().lumaStrength, 6.0);
  // With no luma level chosen the steps fall 3, 2, 1; a chosen level 2 gives 3 throughout, as
  // LumaLevelThroughStartEx checks.
  EXPECT_EQ(params().lumaSteps[0], 3);
  EXPECT_EQ(params().lumaSteps[1], 2);
  EXPECT_EQ(params().lumaSteps[2], 1);
  // Start derives this value: the internal getter reports 1.6 for the same setting in
  // DefaultsAfterInitialize.
  EXPECT_EQ(params().objBlurStrength, 1.2);
  EXPECT_EQ(params().strengthMapBase, 2.0);
  EXPECT_EQ(instance().engine.params.sharpness, 700);  // the engine got the block
}

TEST_F(Settings, LumaLevelThroughStartEx) {
  ASSERT_EQ(quorvi_ImageStabilizer4_setLumaNoiseReductionLevel(&cell, 2), 0u);
  ASSERT_EQ(quorvi_ImageStabilizer4_setChromaNoiseReductionLevel(&cell, 0), 0u);
  ASSERT_EQ(quorvi_ImageStabilizer4_setObjBlurCorrectionLevel(&cell, 7), 0u);
  startEx();
  EXPECT_EQ(params().lumaStrength, 4.0);
  EXPECT_EQ(params().lumaPasses, 2);
  for (int32_t step : params().lumaSteps) EXPECT_EQ(step, 3);
  // Level 0 turns chroma reduction off, with zero strength and zero passes, unlike the default of
  // -1, which means that no level was chosen.
  EXPECT_EQ(params().chromaStrength, 0.0);
  EXPECT_EQ(params().chromaPasses, 0);
  EXPECT_EQ(params().objBlurStrength, 5.0);
}

TEST_F(Settings, LumaLevelThroughStart) {
  ASSERT_EQ(quorvi_ImageStabilizer4_setLumaNoiseReductionLevel(&cell, 2), 0u);
  ASSERT_EQ(quorvi_ImageStabilizer4_setChromaNoiseReductionLevel(&cell, 7), 0u);
  // The same output planes as in startEx, but described by size and pointers only, as start takes
  // them.
  quorvi_ImageData packed{kWidth, kHeight, {output.dat[0], output.dat[1], nullptr}};
  ASSERT_EQ(quorvi_ImageStabilizer4_start(&cell, &packed, 3, 2, 0), 0u);
  // Level 2 gives 4.0 through startEx but 4.0 * 1.3 = 5.2 here, so the two entry points do not
  // share one strength for a level.
  EXPECT_EQ(params().lumaStrength, 4.0 * 1.3);
  EXPECT_EQ(params().chromaStrength, 4.0 * 4.5);
}

TEST_F(Settings, SingleFrameMerge) {
  ASSERT_EQ(quorvi_ImageStabilizer4_setNumberOfMergeImages(&cell, 1), 0u);
  startEx();
  // With several frames to merge this base is 2.0, as DefaultsReachTheEngine checks; a single
  // frame brings it down to 1.0.
  EXPECT_EQ(params().strengthMapBase, 1.0);
  EXPECT_EQ(params().sharpMapFloor, 1.0);
}

// A merge of no frame could never give a result: counts below 1 are refused and the count kept.
TEST_F(Settings, MergeCountBelowOneIsRefused) {
  for (int32_t count : {0, -1, INT32_MIN})
    EXPECT_EQ(quorvi_ImageStabilizer4_setNumberOfMergeImages(&cell, count), 0x80000001u) << count;
  int32_t merge = -1;
  EXPECT_EQ(quorvi_ImageStabilizer4_getNumberOfMergeImages(&cell, &merge), 0u);
  EXPECT_EQ(merge, 11);
  // 2 is below the 3 frames of startEx, so start leaves it alone, whereas the default of 11 would
  // be cut to 3.
  ASSERT_EQ(quorvi_ImageStabilizer4_setNumberOfMergeImages(&cell, 2), 0u);
  startEx();
  EXPECT_EQ(quorvi_ImageStabilizer4_getNumberOfMergeImages(&cell, &merge), 0u);
  EXPECT_EQ(merge, 2);
}

TEST_F(Settings, AutoScalingRatio) {
  double ratio = 0;
  EXPECT_EQ(quorvi_ImageStabilizer4_getAutoScalingRatio(&cell, &ratio), 0x80000002u);
  // The state is still the wrong one here, so this code shows that the null pointer is checked
  // before the state.
  EXPECT_EQ(quorvi_ImageStabilizer4_getAutoScalingRatio(&cell, nullptr), 0x80000001u);
  // As a result of a 2000 x 1500 request would leave it.
  qrv_istab4_ImageStabilizer4& s = instance();
  s.state |= qrv_istab4_ImageStabilizer4_DONE;
  s.width = 2000;
  s.height = 1500;
  s.engine.params.autoScaling = 1;
  // The crop is 1900 - 100 = 1800 wide and 1426 - 76 = 1350 high, so 2000 / 1800 and 1500 / 1350
  // both give 10 / 9. Change the edges together, or the axes no longer agree on one ratio.
  s.engine.cropLeft = 100;
  s.engine.cropTop = 76;
  s.engine.cropRight = 1900;
  s.engine.cropBottom = 1426;
  EXPECT_EQ(quorvi_ImageStabilizer4_getAutoScalingRatio(&cell, &ratio), 0u);
  EXPECT_DOUBLE_EQ(ratio, 10.0 / 9.0);
  // The finished state and the crop stay as they were, so the refusal comes from the engine's
  // switch alone.
  s.engine.params.autoScaling = 0;
  EXPECT_EQ(quorvi_ImageStabilizer4_getAutoScalingRatio(&cell, &ratio), 0x80000010u);
  // No merge ran, so the flag set by hand is taken back before the fixture gets the instance
  // again.
  s.state &= ~uint32_t{qrv_istab4_ImageStabilizer4_DONE};
}

}  // namespace
