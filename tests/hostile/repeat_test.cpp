// Many runs in a row, two instances at once and more worker threads than processors: the multi-frame
// and spatial denoisers give the same bytes every time, and the age/gender engine the same answers.
// Meant to be run under the thread sanitizer too.

#include <gtest/gtest.h>

#include <plinth/mmem.h>

#include <thread>

#include "hostile/hostile.h"
#include "praxon/quorvi_image_stabilizer4.h"
#include "praxon/quorvi_noise_reduction.h"
#include "praxon/tqae_age_gender.h"
#include "support/burst.h"
#include "support/burst_runner.h"

namespace praxon::test {
namespace {

// The most workers an instance takes, pinned to two processors: more threads than CPUs on any machine.
constexpr int32_t kManyThreads = 17;
constexpr uint32_t kTwoCpus = 0x3;

// `bursts` bursts in a row on one instance; the output of each (empty for one that failed).
std::vector<std::vector<uint8_t>> multiFrameBursts(const Burst& burst, int32_t bursts, int32_t threads,
                                                   uint32_t cpuMask = 0) {
  std::vector<std::vector<uint8_t>> outputs;
  const auto keep = [&](quorvi_ImageStabilizer4*, const std::vector<uint8_t>& output) {
    outputs.push_back(output);
  };
  const BurstRun run =
      runBurst(burst, {.threads = threads, .cpuMask = cpuMask, .bursts = bursts, .merged = keep});
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(run.finalize, 0u);
  outputs.resize(static_cast<size_t>(bursts));
  return outputs;
}

TEST(Repeat, MultiFrameSameBytesInARowAtOnceAndOnManyThreads) {
  BurstPlan plan;
  plan.width = 480;
  plan.height = 320;
  plan.frames = 3;
  plan.maxShift = 6;
  plan.movingBlock = true;
  plan.seed = testSeed();
  const Burst burst = makeBurst(plan);
  const std::vector<uint8_t> reference = multiFrameBursts(burst, 1, 1).front();
  const int rounds = testRounds(1);
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::vector<uint8_t>> a, b;
    std::thread first([&] { a = multiFrameBursts(burst, 2, kManyThreads, kTwoCpus); });
    std::thread second([&] { b = multiFrameBursts(burst, 2, 3); });
    first.join();
    second.join();
    for (const auto* outputs : {&a, &b})
      for (const auto& o : *outputs) EXPECT_EQ(o, reference) << "round " << round;
  }
}

std::vector<std::vector<uint8_t>> spatialRuns(const std::vector<uint8_t>& source, int32_t w, int32_t h,
                                              int runs) {
  std::vector<std::vector<uint8_t>> results;
  std::vector<uint8_t> buffer(
      static_cast<size_t>(quorvi_NoiseReduction_getBufferSize(w, h, "YUV420_PLANAR")));
  void* cell = nullptr;
  EXPECT_EQ(quorvi_NoiseReduction_initialize(&cell, buffer.data(), static_cast<int32_t>(buffer.size())), 0u);
  EXPECT_EQ(quorvi_NoiseReduction_setImageFormat(&cell, "YUV420_PLANAR"), 0u);
  EXPECT_EQ(quorvi_NoiseReduction_setLumaNoiseReductionLevel(&cell, 4), 0u);
  EXPECT_EQ(quorvi_NoiseReduction_setChromaNoiseReductionLevel(&cell, 3), 0u);
  EXPECT_EQ(quorvi_NoiseReduction_setRemoveSpikeNoise(&cell, 1), 0u);
  EXPECT_EQ(quorvi_NoiseReduction_setUnSharpMaskWeight(&cell, 400), 0u);
  std::vector<uint8_t> frame = source;
  const size_t luma = static_cast<size_t>(w) * h, quarter = luma / 4;
  quorvi_ImageData d{w, h, {frame.data(), frame.data() + luma, frame.data() + luma + quarter}};
  EXPECT_EQ(quorvi_NoiseReduction_start(&cell, &d), 0u);
  for (int r = 0; r < runs; ++r) {
    frame = source;
    EXPECT_EQ(quorvi_NoiseReduction_reduceNoise(&cell, &d), 0u);
    EXPECT_EQ(quorvi_NoiseReduction_enhanceImage(&cell, &d), 0u);
    results.push_back(frame);
  }
  EXPECT_EQ(quorvi_NoiseReduction_finalize(&cell), 0u);
  return results;
}

TEST(Repeat, SpatialSameBytesInARowAndAtOnce) {
  const int32_t w = 320, h = 240;
  Picks p(testSeed());
  std::vector<uint8_t> source(static_cast<size_t>(w) * h * 3 / 2);
  for (size_t i = 0; i < source.size(); ++i)
    source[i] = static_cast<uint8_t>((i % w) / 3 + (i / w) % 97 + p.between(0, 24));
  const std::vector<uint8_t> reference = spatialRuns(source, w, h, 1).front();
  ASSERT_NE(reference, source);
  const int rounds = testRounds(1);
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::vector<uint8_t>> a, b;
    std::thread first([&] { a = spatialRuns(source, w, h, 3); });
    std::thread second([&] { b = spatialRuns(source, w, h, 3); });
    first.join();
    second.join();
    for (const auto* results : {&a, &b})
      for (const auto& r : *results) EXPECT_EQ(r, reference) << "round " << round;
  }
}

// Still-image answers of one engine for a frame of skin with dark eyes, `runs` times, with preview
// calls in between.
std::vector<int32_t> ageGenderRuns(const std::vector<uint8_t>& bytes, int32_t w, int32_t h, int runs) {
  std::vector<uint8_t> block(24u << 20);
  MHandle manager = MMemMgrCreate(block.data(), block.size());
  void* engine = nullptr;
  EXPECT_EQ(TQAE_InitAgeGenderEngine(manager, &engine), 0);
  const TQVL_OFFSCREEN frame{
      0x801,
      w,
      h,
      {const_cast<uint8_t*>(bytes.data()), const_cast<uint8_t*>(bytes.data()) + w * h, nullptr, nullptr},
      {w, w, 0, 0}};
  TQAE_RECT rects[2] = {{40, 20, 139, 119}, {150, 30, 199, 79}};
  int32_t codes[2] = {1, 1};
  const TQAE_FACEINPUT faces{rects, codes, 2};
  std::vector<int32_t> answers;
  for (int r = 0; r < runs; ++r) {
    TQAE_AGEGENDERRESULT result{};
    EXPECT_EQ(TQAE_AgeGenderEstimation_Preview(manager, engine, &frame, &faces, &result), 0);
    EXPECT_EQ(TQAE_AgeGenderEstimation_StaticImage(manager, engine, &frame, &faces, &result), 0);
    for (int32_t i = 0; i < result.count; ++i)
      answers.insert(answers.end(), {result.age[i], result.gender[i]});
  }
  EXPECT_EQ(TQAE_UninitAgeGenderEngine(manager, &engine), 0);
  MMemMgrDestroy(manager);
  return answers;
}

TEST(Repeat, AgeGenderSameAnswersInARowAndAtOnce) {
  const int32_t w = 200, h = 150;
  Picks p(testSeed());
  std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 3 / 2, 128);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const bool eye = ((x - 70) * (x - 70) + (y - 55) * (y - 55) < 30) ||
                       ((x - 110) * (x - 110) + (y - 55) * (y - 55) < 30);
      bytes[static_cast<size_t>(y) * w + x] = eye ? 25 : static_cast<uint8_t>(140 + p.between(0, 30));
    }
  const std::vector<int32_t> one = ageGenderRuns(bytes, w, h, 1);
  const int rounds = testRounds(1);
  for (int round = 0; round < rounds; ++round) {
    std::vector<int32_t> a, b;
    std::thread first([&] { a = ageGenderRuns(bytes, w, h, 3); });
    std::thread second([&] { b = ageGenderRuns(bytes, w, h, 3); });
    first.join();
    second.join();
    std::vector<int32_t> want;
    for (int r = 0; r < 3; ++r) want.insert(want.end(), one.begin(), one.end());
    EXPECT_EQ(a, want) << "round " << round;
    EXPECT_EQ(b, want) << "round " << round;
  }
}

}  // namespace
}  // namespace praxon::test
