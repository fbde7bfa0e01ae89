// The programming interface: sizes, states, ranges and a whole call sequence.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "denoiser/engine/noise_reduction.h"
#include "denoiser/runtime/executor.h"
#include "filter_fixture.h"
#include "support/seed.h"

namespace praxon::test {
namespace {

// The fixed part of the work buffer: the engine's tables and the filters' fixed terms, the instance
// record and the two pools, all from the records' sizes.
uint64_t fixedPart() {
  // The record and pool terms follow the build's own sizes, so they move when a record grows,
  // while the literals have to be updated by hand.
  return 7936 + 32 + 6144 + 1050112 + sizeof(qrv_nr_NoiseReduction) +
         uint64_t(qrv_nr_ParallelExecutor_getBufferSize(8, 8, 208, 1024)) +
         uint64_t(qrv_nr_ParallelExecutor_getBufferSize(16, 16, 64, 16));
}

TEST(DenoiserInterface, BufferSizeFollowsTheFormula) {
  // The last figure before the fixed part is the frame itself, 1920 x 1080 x 3 / 2 = 3110400. The
  // doubled area is 1440 x 1080 here, more than half the frame's sides (960 x 540), while the
  // larger frame below uses exactly its half, 2080 x 1560.
  EXPECT_EQ(uint64_t(quorvi_NoiseReduction_getBufferSize(1920, 1080, "YVU420_SEMIPLANAR")),
            2ull * 1440 * 1080 + 3110400 + fixedPart());
  EXPECT_EQ(uint64_t(quorvi_NoiseReduction_getBufferSize(4160, 3120, "YUV420_PLANAR")),
            2ull * 2080 * 1560 + 19468800 + fixedPart());
  // A refusal is reported as a size of 0, not as a status, so a caller has to test for 0 before
  // allocating.
  EXPECT_EQ(quorvi_NoiseReduction_getBufferSize(1920, 1080, "YUV422_SEMIPLANAR"), 0);
  EXPECT_EQ(quorvi_NoiseReduction_getBufferSize(0, 1080, "YVU420_SEMIPLANAR"), 0);
  EXPECT_EQ(quorvi_NoiseReduction_getBufferSize(1920, 1080, nullptr), 0);
  EXPECT_EQ(quorvi_NoiseReduction_getBufferSize(60000, 60000, "YVU420_SEMIPLANAR"), 0);  // beyond 32 bits
  EXPECT_STREQ(quorvi_NoiseReduction_getVersion(), "Quorvi Denoiser Ver.1.2.1 2014/02/27");
  // The results are rounded to nearest, and the inexact cases prove it: truncating would give 327
  // for 1 percent, and rounding up would give 984 for 3 percent.
  EXPECT_EQ(nr::percentToQ15(100), 32768);
  EXPECT_EQ(nr::percentToQ15(50), 16384);
  EXPECT_EQ(nr::percentToQ15(1), 328);  // 327.68
  EXPECT_EQ(nr::percentToQ15(25), 8192);
  EXPECT_EQ(nr::percentToQ15(3), 983);  // 983.04
}

// Gives each test an initialized instance that has not been started, with a 128 x 96 frame of flat
// 100. The interface ties an instance to the address of its cell, so cell_ is handed over by
// address throughout and must not be replaced by a copy.
class Kit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The instance lives inside this buffer, so the buffer must not be resized until finalize has
    // run.
    buffer_.resize(static_cast<size_t>(quorvi_NoiseReduction_getBufferSize(128, 96, "YVU420_SEMIPLANAR")));
    ASSERT_EQ(quorvi_NoiseReduction_initialize(&cell_, buffer_.data(), static_cast<int32_t>(buffer_.size())),
              0u);
  }
  void TearDown() override {
    // If initialize failed, the cell is still null and there is nothing to finalize. Otherwise
    // finalize must succeed in whatever state the test left the instance, and must clear the cell.
    if (cell_) {
      EXPECT_EQ(quorvi_NoiseReduction_finalize(&cell_), 0u);
    }
    EXPECT_EQ(cell_, nullptr);
  }
  // The format has to come first, as start refuses without one. A failed assertion here leaves
  // only this helper, not the test that called it.
  void start() {
    ASSERT_EQ(quorvi_NoiseReduction_setImageFormat(&cell_, "YVU420_SEMIPLANAR"), 0u);
    ASSERT_EQ(quorvi_NoiseReduction_start(&cell_, &frame_), 0u);
  }
  std::vector<uint8_t> buffer_;
  void* cell_ = nullptr;
  std::vector<uint8_t> pixels_ = std::vector<uint8_t>(128 * 96 * 3 / 2, 100);
  // Points into pixels_, which therefore has to be declared first and keep its storage. A
  // semiplanar frame needs two planes, so the third is null.
  quorvi_ImageData frame_{128, 96, {pixels_.data(), pixels_.data() + 128 * 96, nullptr}};
};

TEST_F(Kit, StatesAreEnforced) {
  EXPECT_EQ(quorvi_NoiseReduction_start(&cell_, &frame_), 0x80000010u);  // no format yet
  // The instance exists but has not been started, which is reported as a wrong state, unlike the
  // bad argument below.
  EXPECT_EQ(quorvi_NoiseReduction_reduceNoise(&cell_, &frame_), 0x80000002u);
  // No size before start, so no rectangle fits, not even those that a size of 0 lets through.
  for (const quorvi_NoiseReductionRect r :
       {quorvi_NoiseReductionRect{0, 0, 10, 10}, {0, 0, -1, -1}, {5, 7, -3, -2}})
    EXPECT_EQ(quorvi_NoiseReduction_setZoomRect(&cell_, r), 0x80000001u);
  char text[32];
  // A format that was never set has a status of its own, different from those for a bad argument
  // or a wrong state.
  EXPECT_EQ(quorvi_NoiseReduction_getImageFormat(&cell_, text, 32), 0xC0000000u);
  start();
  // From here on a second start, a new format and a new gain are refused, because those belong to
  // the time before start; the luma level can still change between frames.
  EXPECT_EQ(quorvi_NoiseReduction_start(&cell_, &frame_), 0x80000002u);
  EXPECT_EQ(quorvi_NoiseReduction_setImageFormat(&cell_, "YUV420_PLANAR"), 0x80000002u);
  EXPECT_EQ(quorvi_NoiseReduction_setGain(&cell_, 150), 0x80000002u);
  EXPECT_EQ(quorvi_NoiseReduction_setLumaNoiseReductionLevel(&cell_, 3), 0u);  // works after start too
  // A copy of the cell holds the same instance but is not the cell it was made for.
  void* copy = cell_;
  EXPECT_EQ(quorvi_NoiseReduction_setLumaNoiseReductionLevel(&copy, 2), 0x80000002u);
  // Without an instance behind the cell, the argument is at fault, not the state. TearDown then
  // finalizes the real cell, so the refused calls must have left it usable.
  void* empty = nullptr;
  EXPECT_EQ(quorvi_NoiseReduction_finalize(&empty), 0x80000001u);
  EXPECT_EQ(quorvi_NoiseReduction_finalize(nullptr), 0x80000001u);
}

TEST_F(Kit, RangesAreCheckedAndLeaveTheValue) {
  // The limits are inclusive, and initial is the value a new instance reports before any setter is
  // called.
  struct Case {
    uint32_t (*set)(void**, int32_t);
    uint32_t (*get)(void**, int32_t*);
    int32_t low, high, initial;
  } cases[] = {
      {quorvi_NoiseReduction_setLumaNoiseReductionLevel, quorvi_NoiseReduction_getLumaNoiseReductionLevel, 0,
       4, 1},
      {quorvi_NoiseReduction_setChromaNoiseReductionLevel, quorvi_NoiseReduction_getChromaNoiseReductionLevel,
       0, 3, 1},
      {quorvi_NoiseReduction_setRemoveSpikeNoise, quorvi_NoiseReduction_getRemoveSpikeNoise, 0, 1, 0},
      {quorvi_NoiseReduction_setUnSharpMaskThreshold, quorvi_NoiseReduction_getUnSharpMaskThreshold, 0, 255,
       10},
      {quorvi_NoiseReduction_setUnSharpMaskWeight, quorvi_NoiseReduction_getUnSharpMaskWeight, 0, 1200, 100},
      {quorvi_NoiseReduction_setGain, quorvi_NoiseReduction_getGain, 1, 25500, 100},
      {quorvi_NoiseReduction_setSaturationCorrection, quorvi_NoiseReduction_getSaturationCorrection, 1, 25500,
       100},
  };
  // The instance is deliberately not started here, since setGain would be refused after start.
  for (const Case& c : cases) {
    // -7 lies outside all the ranges, so a getter that reports success without writing is caught.
    int32_t v = -7;
    ASSERT_EQ(c.get(&cell_, &v), 0u);
    EXPECT_EQ(v, c.initial);
    EXPECT_EQ(c.set(&cell_, c.high + 1), 0x80000001u);
    EXPECT_EQ(c.set(&cell_, c.low - 1), 0x80000001u);
    // For the settings that start at 1, low - 1 is 0, so this adds a negative value; for the
    // others it repeats the call above.
    EXPECT_EQ(c.set(&cell_, -1), 0x80000001u);
    c.get(&cell_, &v);
    // Three refused calls have gone by, and none may have stored its value, not even clamped to
    // the limit.
    EXPECT_EQ(v, c.initial);
    EXPECT_EQ(c.set(&cell_, c.high), 0u);
    c.get(&cell_, &v);
    EXPECT_EQ(v, c.high);
    EXPECT_EQ(c.get(&cell_, nullptr), 0x80000001u);
  }
  // The lower bound must be strictly below the upper one, so 50 and 50 are refused. The next call
  // has valid bounds and fails on 501 alone.
  EXPECT_EQ(quorvi_NoiseReduction_setGammaCorrection(&cell_, 100, 50, 50), 0x80000001u);
  EXPECT_EQ(quorvi_NoiseReduction_setGammaCorrection(&cell_, 501, 0, 100), 0x80000001u);
  EXPECT_EQ(quorvi_NoiseReduction_setGammaCorrection(&cell_, 200, 5, 95), 0u);
  int32_t g, lo, hi;
  EXPECT_EQ(quorvi_NoiseReduction_getGammaCorrection(&cell_, &g, &lo, &hi), 0u);
  // Packs the three values into one number: 200 x 10000 + 5 x 100 + 95. A swap of the bounds would
  // change it.
  EXPECT_EQ(g * 10000 + lo * 100 + hi, 2000595);
  EXPECT_EQ(quorvi_NoiseReduction_getGammaCorrection(&cell_, &g, nullptr, &hi), 0x80000001u);
  EXPECT_EQ(quorvi_NoiseReduction_setImageFormat(&cell_, nullptr), 0x80000001u);
  // An unknown name is unsupported, while a null one is a bad argument.
  EXPECT_EQ(quorvi_NoiseReduction_setImageFormat(&cell_, "RGB888"), 0x80000010u);
  EXPECT_EQ(quorvi_NoiseReduction_setImageFormat(&cell_, "YVU420_SEMIPLANAR"), 0u);
  char text[5];
  // Five bytes hold four characters and the terminator: a short buffer truncates the name and
  // still counts as success. A size of 0 has no room for the terminator and is refused below.
  EXPECT_EQ(quorvi_NoiseReduction_getImageFormat(&cell_, text, 5), 0u);
  EXPECT_STREQ(text, "YVU4");
  EXPECT_EQ(quorvi_NoiseReduction_getImageFormat(&cell_, text, 0), 0x80000001u);
}

TEST_F(Kit, ZoomAndFramesAreChecked) {
  start();
  // The corners are inclusive, so 127 and 95 are the last column and row of a 128 x 96 frame, and
  // 128 is one too many.
  EXPECT_EQ(quorvi_NoiseReduction_setZoomRect(&cell_, {0, 0, 127, 95}), 0u);
  EXPECT_EQ(quorvi_NoiseReduction_setZoomRect(&cell_, {0, 0, 128, 95}), 0x80000001u);
  EXPECT_EQ(quorvi_NoiseReduction_setZoomRect(&cell_, {-1, 0, 10, 10}), 0x80000001u);
  EXPECT_EQ(quorvi_NoiseReduction_setZoomRect(&cell_, {100, 60, 30, 20}), 0u);  // inverted: accepted
  // The chroma plane is missing although the format needs it; both operations must notice before
  // they write any luma.
  quorvi_ImageData noChroma{128, 96, {pixels_.data(), nullptr, nullptr}};
  const auto before = pixels_;
  EXPECT_EQ(quorvi_NoiseReduction_reduceNoise(&cell_, &noChroma), 0x80000001u);
  EXPECT_EQ(quorvi_NoiseReduction_reduceNoise(&cell_, nullptr), 0x80000001u);
  EXPECT_EQ(quorvi_NoiseReduction_enhanceImage(&cell_, &noChroma), 0x80000001u);
  // A frame with its planes that the work image cannot take is a failure of the operation.
  quorvi_NoiseReduction_setUnSharpMaskWeight(&cell_, 150);
  for (const auto& [w, h] : {std::pair{-5, 96}, {128, -1}}) {
    quorvi_ImageData negative{w, h, {pixels_.data(), pixels_.data() + 128 * 96, nullptr}};
    EXPECT_EQ(quorvi_NoiseReduction_reduceNoise(&cell_, &negative), 0x80000000u) << w << "x" << h;
    EXPECT_EQ(quorvi_NoiseReduction_enhanceImage(&cell_, &negative), 0x80000000u) << w << "x" << h;
  }
  // The copy was made before the first refused call, so this covers all of them together.
  EXPECT_EQ(pixels_, before);
}

// start takes a frame exactly when reduceNoise can filter it with the levels set before start: sides of
// 40 with chroma filtering, 10 without.
TEST(DenoiserInterface, StartRefusesFramesTooSmallForTheFilters) {
  struct Case {
    int32_t w, h, chroma;
    const char* format;
    uint32_t started;
  } cases[] = {
      {40, 40, 1, "YVU420_SEMIPLANAR", 0},          {39, 40, 1, "YVU420_SEMIPLANAR", 0x80000001},
      {40, 30, 1, "YVU420_SEMIPLANAR", 0x80000001}, {41, 43, 3, "YUV420_PLANAR", 0},
      {40, 39, 2, "YUV420_PLANAR", 0x80000001},     {10, 10, 0, "YUV420_SEMIPLANAR", 0},
      {10, 9, 0, "YUV420_SEMIPLANAR", 0x80000001},  {9, 200, 0, "YVU420_SEMIPLANAR", 0x80000001},
      {1, 1, 1, "YVU420_SEMIPLANAR", 0x80000001},
  };
  std::mt19937 rng(testSeed());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " chroma " << c.chroma << " " << c.format);
    // A size is available even for frames that start will refuse: the filters' minimum is checked
    // at start, once the levels are known.
    std::vector<uint8_t> buffer(static_cast<size_t>(quorvi_NoiseReduction_getBufferSize(c.w, c.h, c.format)));
    void* cell = nullptr;
    ASSERT_EQ(quorvi_NoiseReduction_initialize(&cell, buffer.data(), static_cast<int32_t>(buffer.size())),
              0u);
    ASSERT_EQ(quorvi_NoiseReduction_setImageFormat(&cell, c.format), 0u);
    ASSERT_EQ(quorvi_NoiseReduction_setChromaNoiseReductionLevel(&cell, c.chroma), 0u);
    // Luma and spike filtering are fully on in each case, so the accepted 10 x 10 frame shows that
    // only chroma filtering raises the limit to 40.
    ASSERT_EQ(quorvi_NoiseReduction_setLumaNoiseReductionLevel(&cell, 4), 0u);
    ASSERT_EQ(quorvi_NoiseReduction_setRemoveSpikeNoise(&cell, 1), 0u);
    // The sizes come from the library because sides may be odd: 41 x 43 x 3 / 2 is not a whole
    // number.
    std::vector<uint8_t> pixels(static_cast<size_t>(qrv_nr_IF_getImageSize(c.w, c.h, c.format)));
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(rng());
    const size_t luma = static_cast<size_t>(c.w) * c.h;
    const size_t u = qrv_nr_IF_getImageSizeU(c.w, c.h, c.format);
    quorvi_ImageData frame{c.w, c.h, {pixels.data(), pixels.data() + luma, pixels.data() + luma + u}};
    EXPECT_EQ(quorvi_NoiseReduction_start(&cell, &frame), c.started);
    // Filtering is tried only on accepted frames; a refusal must still leave an instance that can
    // be finalized.
    if (c.started == 0) {
      EXPECT_EQ(quorvi_NoiseReduction_reduceNoise(&cell, &frame), 0u);
    }
    EXPECT_EQ(quorvi_NoiseReduction_finalize(&cell), 0u);
  }
}

TEST_F(Kit, ReducesNoiseAsTheEngineDoesAndSkipsWhenBothLevelsAreZero) {
  std::mt19937 rng(testSeed());
  TestFrame f(128, 96, 28);
  f.randomise(rng, 15);
  // Copies into the existing storage, as frame_ points at it.
  std::memcpy(pixels_.data(), f.bytes().data(), pixels_.size());
  start();
  // Spike removal is still at its initial 0, so with both levels at 0 there is no work left and
  // the frame must come back unchanged.
  quorvi_NoiseReduction_setLumaNoiseReductionLevel(&cell_, 0);
  quorvi_NoiseReduction_setChromaNoiseReductionLevel(&cell_, 0);
  EXPECT_EQ(quorvi_NoiseReduction_reduceNoise(&cell_, &frame_), 0u);
  EXPECT_EQ(std::memcmp(pixels_.data(), f.bytes().data(), pixels_.size()), 0);
  EXPECT_EQ(quorvi_NoiseReduction_enhanceImage(&cell_, &frame_), 0u);  // weight 100: unchanged
  EXPECT_EQ(std::memcmp(pixels_.data(), f.bytes().data(), pixels_.size()), 0);

  // f still holds the noisy input, since only pixels_ has passed through the interface. The engine
  // is then run directly on f with the same levels and spike setting.
  quorvi_NoiseReduction_setLumaNoiseReductionLevel(&cell_, 2);
  quorvi_NoiseReduction_setChromaNoiseReductionLevel(&cell_, 2);
  quorvi_NoiseReduction_setRemoveSpikeNoise(&cell_, 1);
  EXPECT_EQ(quorvi_NoiseReduction_reduceNoise(&cell_, &frame_), 0u);
  std::vector<uint8_t> heap(1 << 16);
  qrv_nr_Environment env;
  qrv_nr_construct_Environment(&env, heap.data(), static_cast<uint32_t>(heap.size()));
  qrv_nr_DeNoise engine;
  ASSERT_EQ(qrv_nr_construct_DeNoise(&engine, &env), 0u);
  engine.spike = 1;
  qrv_nr_DeNoise_setDenoiseLevel(&engine, 2, 2);
  ASSERT_EQ(qrv_nr_DeNoise_reduceNoise(&engine, f.image(), f.image()), 0u);
  // The engine works from env's heap, so it has to be taken down while both still exist.
  qrv_nr_destruct_DeNoise(&engine);
  EXPECT_EQ(std::memcmp(pixels_.data(), f.bytes().data(), pixels_.size()), 0);
}

TEST(DenoiserInterface, InitializeRefusesAndLeavesTheCell) {
  // An arbitrary value that is only compared, never followed; a write to the cell by any refused
  // call would show at the end.
  void* cell = reinterpret_cast<void*>(0x1234);
  std::vector<uint8_t> small(sizeof(qrv_nr_NoiseReduction) / 2);
  EXPECT_EQ(quorvi_NoiseReduction_initialize(nullptr, small.data(), 100), 0x80000001u);
  EXPECT_EQ(quorvi_NoiseReduction_initialize(&cell, nullptr, 100), 0x80000001u);
  EXPECT_EQ(quorvi_NoiseReduction_initialize(&cell, small.data(), 0), 0x80000001u);
  // Half a record cannot hold the instance itself, which has its own status for too little memory.
  EXPECT_EQ(quorvi_NoiseReduction_initialize(&cell, small.data(), static_cast<int32_t>(small.size())),
            0x80000004u);
  // The record fits this time but the rest does not, so the failure comes later, and the cell must
  // still be left as it was.
  std::vector<uint8_t> noPool(sizeof(qrv_nr_NoiseReduction) + 200);
  EXPECT_EQ(quorvi_NoiseReduction_initialize(&cell, noPool.data(), static_cast<int32_t>(noPool.size())),
            0x80000000u);
  EXPECT_EQ(cell, reinterpret_cast<void*>(0x1234));
}

}  // namespace
}  // namespace praxon::test
