// The engine object: parameter defaults, the work-memory estimate, map sizes, limits and the initial
// crop rectangle.

#include <gtest/gtest.h>

#include <cmath>

#include "multiframe/engine/image_stab4.h"
#include "support/test_arena.h"

namespace {

using namespace praxon;

using praxon::test::TestArena;

// The fixture only constructs the engine; each test calls init itself, because the arguments and
// the status of init are what is tested.
class EngineObject : public ::testing::Test {
 protected:
  void SetUp() override { qrv_istab4_construct_ImageStab4(&engine, arena.env()); }
  void TearDown() override {
    // Must come before the check, since the engine's maps live in the arena.
    qrv_istab4_destruct_ImageStab4(&engine);
    EXPECT_TRUE(arena.clean());
  }
  TestArena arena{1 << 24};
  qrv_istab4_ImageStab4 engine;
};

TEST(EngineParams, DefaultsRestoredOverChanges) {
  qrv_istab4_ImageStab4Params p;
  ASSERT_EQ(qrv_istab4_ImageStab4Params_setDefault(&p), 0u);
  p.lumaSteps[1] = 9;
  p.zoomRatio = 3;
  ASSERT_EQ(qrv_istab4_ImageStab4Params_setDefault(&p), 0u);
  EXPECT_EQ(p.saturation, 1024);
  EXPECT_EQ(p.objBlurStrength, 1.6);
  EXPECT_EQ(p.lumaStrength, 6.0);
  EXPECT_EQ(p.chromaStrength, 14.0);
  EXPECT_EQ(p.lumaSteps[0], 3);
  EXPECT_EQ(p.lumaSteps[1], 2);
  EXPECT_EQ(p.lumaSteps[2], 1);
  EXPECT_EQ(p.sharpness, 700);
  EXPECT_EQ(p.gammaGain, -3.9);
  // -0.0 compares equal to 0.0, so only the sign bit can tell them apart.
  EXPECT_TRUE(std::signbit(p.gammaOffset));
  EXPECT_EQ(p.mapDivisor, 8);
  EXPECT_EQ(p.coveragePercent, 95);
  EXPECT_EQ(p.zoomRatio, 1.0);
  EXPECT_EQ(qrv_istab4_ImageStab4Params_setDefault(nullptr), 0x80000000u);
}

// The larger figure counts: the sum is 13488048, below 4000 x 3640 = 14560000, and adding 4194304
// gives 18754304.
TEST(EngineParams, BufferSizeOfTwelveMegapixels) {
  // 6 (18e6 >> 4) + 2 ((12e6 >> 4) + 1024) + 4 (500 x 374) + 3 (4000 x 374) is below 4000 (3000 + 640).
  EXPECT_EQ(qrv_istab4_ImageStab4_getBufferSize(4000, 3000, 6, FORMAT_YVU420_SEMIPLANAR, nullptr),
            4000 * 3640 + 4194304);
  // Sizes that give no frame, or a figure beyond 32 bits, give 0.
  EXPECT_EQ(qrv_istab4_ImageStab4_getBufferSize(0, 3000, 6, FORMAT_YVU420_SEMIPLANAR, nullptr), 0);
  // The pixel count alone, 3600000000, already exceeds INT32_MAX.
  EXPECT_EQ(qrv_istab4_ImageStab4_getBufferSize(60000, 60000, 10, FORMAT_YVU420_SEMIPLANAR, nullptr), 0);
}

// Three inits run on one engine with no destruct between them, so the arena check in TearDown also
// covers what repeated inits allocate.
TEST_F(EngineObject, MapSizeLimitsAndCrop) {
  ASSERT_EQ(qrv_istab4_ImageStab4_init(&engine, 4000, 3000, 6, nullptr), 0u);
  EXPECT_EQ(engine.mapWidth, 500);  // getSizeArea gives 500 x 375, low two bits cleared
  // 375 is 4 x 93 + 3, which leaves 372.
  EXPECT_EQ(engine.mapHeight, 372);
  EXPECT_EQ(engine.weightSums.format, FORMAT_UINT16);
  EXPECT_EQ(engine.diffMap.width, 500);
  EXPECT_EQ(engine.diffLimits[0], 16383);
  EXPECT_EQ(engine.diffLimits[1], 32767);
  EXPECT_EQ(engine.diffLimits[2], 16383);
  EXPECT_EQ(engine.cropLeft, 0);
  EXPECT_EQ(engine.cropRight, 4000);
  EXPECT_EQ(engine.cropBottom, 3000);
  // The pointer refers into the engine itself, so a plain copy of the struct would still point at
  // the original's context.
  EXPECT_EQ(engine.imageProc, &engine.imageProcContext);

  // The block of one init shapes the crop from the next init on; the other set of limits.
  qrv_istab4_ImageStab4Params p = engine.params;
  p.zoomRatio = 1.25;
  p.autoScaling = 0;
  p.diffLimitSet = 1;
  ASSERT_EQ(qrv_istab4_ImageStab4_init(&engine, 4000, 3000, 6, &p), 0u);
  // The crop still follows the previous block's ratio of 1.0, while the limits below already
  // follow the new one.
  EXPECT_EQ(engine.cropLeft, 0);
  EXPECT_EQ(engine.diffLimits[0], 32767);
  EXPECT_EQ(engine.diffLimits[1], 29490);
  EXPECT_EQ(engine.diffLimits[2], 4095);
  ASSERT_EQ(qrv_istab4_ImageStab4_init(&engine, 4000, 3000, 6, nullptr), 0u);  // keeps the block
  // 4000 / 1.25 = 3200 leaves 400 on each side; 3000 / 1.25 = 2400 leaves 300 above and below.
  EXPECT_EQ(engine.cropLeft, 400);
  EXPECT_EQ(engine.cropRight, 3600);
  EXPECT_EQ(engine.cropTop, 300);
  EXPECT_EQ(engine.cropBottom, 2700);
  // The block passed in had 0, so init itself has set this back to 1.
  EXPECT_EQ(engine.params.autoScaling, 1);
}

TEST_F(EngineObject, InitRefusesMoreFramesThanTheArrays) {
  EXPECT_EQ(qrv_istab4_ImageStab4_init(&engine, 640, 480, 33, nullptr), 0x80000001u);
  EXPECT_EQ(qrv_istab4_ImageStab4_init(&engine, 640, 480, -1, nullptr), 0x80000001u);
}

TEST(EngineArena, ExhaustedArenaFailsTheMaps) {
  TestArena small(4096);
  qrv_istab4_ImageStab4 engine;
  qrv_istab4_construct_ImageStab4(&engine, small.env());
  // Even at one byte per pixel a 500 x 372 map takes 186000 bytes, far more than 4096.
  EXPECT_EQ(qrv_istab4_ImageStab4_init(&engine, 4000, 3000, 6, nullptr), 0x80000004u);
  // Destruct is still needed after a failed init, and must give back whatever was allocated before
  // the failure.
  qrv_istab4_destruct_ImageStab4(&engine);
  EXPECT_TRUE(small.clean());
}

}  // namespace
