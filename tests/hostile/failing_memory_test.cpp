// Failing memory: the multi-frame and spatial engines over work buffers, and the age/gender engine
// over memory managers, of shrinking size or refusing one request after another. Each run either gives
// the bytes of a run with ample memory or reports the failure; none reports success with other pixels
// or answers, each gives every block back, even from a failed initialisation, and none leaves a thread
// behind.

#include <gtest/gtest.h>

#include <plinth/mmem.h>
#include <plinth/mmem_stats.h>

#include "hostile/hostile.h"
#include "praxon/quorvi_image_stabilizer4.h"
#include "praxon/quorvi_noise_reduction.h"
#include "praxon/tqae_age_gender.h"
#include "support/burst.h"
#include "support/burst_runner.h"

namespace praxon::test {
namespace {

// A share of the ample size: mostly just short of it, where a run fails late, sometimes far below.
double shrink(Picks& p) {
  // In 60 of 100 draws the share lies between 0.96 and 0.9999, otherwise between 0.01 and 0.99. It
  // never reaches 1, so a caller that multiplies and truncates gets less than the ample size.
  return p.chance(60) ? 1.0 - p.between(1, 400) / 10000.0 : p.between(1, 99) / 100.0;
}

TEST(FailingMemory, MultiFrameGivesTheFullResultOrAFailure) {
  Picks p(testSeed() + 10);
  BurstPlan plan;
  plan.width = 480;
  plan.height = 320;
  plan.frames = 3;
  plan.maxShift = 6;
  plan.seed = testSeed();
  const Burst burst = makeBurst(plan);
  const auto ample =
      static_cast<int32_t>(quorvi_ImageStabilizer4_getBufferSize(480, 320, 3, "YVU420_SEMIPLANAR"));
  // The reference runs on 2 threads while the rounds below take 1 to 4. Comparing their output
  // with this one therefore also requires the picture to be the same for each thread count.
  const BurstRun reference = runBurst(burst, {.threads = 2, .bufferBytes = ample});
  ASSERT_EQ(reference.status, 0u);
  EXPECT_EQ(reference.finalize, 0u) << "the arena was not left clean";
  const int threadsBefore = settledThreads();  // after a first run: sanitizers start their own
  const int rounds = testRounds(6);
  int failures = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto bytes = static_cast<int32_t>(ample * shrink(p));
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << bytes << " of " << ample << " bytes");
    const BurstRun run = runBurst(burst, {.threads = p.between(1, 4), .bufferBytes = bytes});
    // Checked before the status is looked at: a run that failed for want of memory must finalize
    // as cleanly as one that succeeded.
    EXPECT_EQ(run.finalize, 0u) << "the arena was not left clean";
    if (run.status == 0) {
      EXPECT_EQ(run.output, reference.output) << "success with other pixels";
    } else {
      ++failures;
      EXPECT_TRUE(run.status == 0x80000004u || run.status == 0xC0000000u) << std::hex << run.status;
    }
    EXPECT_TRUE(threadsBackTo(threadsBefore)) << "a thread was left behind";
  }
  // Recorded, not asserted: how many rounds fail depends on the seed, and a buffer just short of
  // the ample size may still be enough.
  RecordProperty("failures", failures);
}

struct SpatialRun {
  uint32_t status = 0;
  std::vector<uint8_t> frame;
};

SpatialRun spatialRun(const std::vector<uint8_t>& source, int32_t w, int32_t h, int32_t bufferBytes) {
  SpatialRun run;
  run.frame = source;
  std::vector<uint8_t> buffer(static_cast<size_t>(bufferBytes));
  void* cell = nullptr;
  run.status = quorvi_NoiseReduction_initialize(&cell, buffer.data(), bufferBytes);
  // A failed initialisation must leave the cell empty, so there is nothing to finalize on this
  // path.
  if (run.status != 0) {
    EXPECT_EQ(cell, nullptr);
    return run;
  }
  // Both planes lie in one vector, chroma straight after luma: for 160 by 120 it starts at byte
  // 19200 of 28800. The engine works on run.frame in place, hence the copy of source above.
  quorvi_ImageData d{w, h, {run.frame.data(), run.frame.data() + static_cast<size_t>(w) * h, nullptr}};
  // Keeps the first failure only. The call handed to step is an argument and so is made before
  // step looks at the status: after a failed start, reduceNoise and enhanceImage are still called,
  // and must cope with that, but their codes are dropped.
  auto step = [&](uint32_t s) {
    if (run.status == 0) run.status = s;
  };
  step(quorvi_NoiseReduction_setImageFormat(&cell, "YVU420_SEMIPLANAR"));
  step(quorvi_NoiseReduction_setLumaNoiseReductionLevel(&cell, 4));
  step(quorvi_NoiseReduction_setChromaNoiseReductionLevel(&cell, 3));
  step(quorvi_NoiseReduction_setRemoveSpikeNoise(&cell, 1));
  step(quorvi_NoiseReduction_setUnSharpMaskWeight(&cell, 300));
  step(quorvi_NoiseReduction_start(&cell, &d));
  step(quorvi_NoiseReduction_reduceNoise(&cell, &d));
  step(quorvi_NoiseReduction_enhanceImage(&cell, &d));
  // Kept out of step, because it must give 0 even when an earlier call failed.
  EXPECT_EQ(quorvi_NoiseReduction_finalize(&cell), 0u);
  return run;
}

TEST(FailingMemory, SpatialGivesTheFullResultOrAFailure) {
  Picks p(testSeed() + 11);
  const int32_t w = 160, h = 120;
  GuardedFrame source(w, h, w);
  source.fill(Fill::Ramp, p);
  std::vector<uint8_t> frame = source.luma->pixels();
  // Noise of 0 to 20 on top of the ramp gives the filter something to change; the sum may wrap
  // past 255.
  for (uint8_t& v : frame) v = static_cast<uint8_t>(v + p.between(0, 20));
  const std::vector<uint8_t> chroma = source.chroma->pixels();
  frame.insert(frame.end(), chroma.begin(), chroma.end());
  const int32_t ample = quorvi_NoiseReduction_getBufferSize(w, h, "YVU420_SEMIPLANAR");
  const SpatialRun reference = spatialRun(frame, w, h, ample);
  ASSERT_EQ(reference.status, 0u);
  const int threadsBefore = settledThreads();
  // If the filter left the frame as it was, a run that did nothing and reported success would
  // match the reference too.
  ASSERT_NE(reference.frame, frame);
  const int rounds = testRounds(30);
  for (int round = 0; round < rounds; ++round) {
    // A small share can truncate to 0 bytes; the floor of 1 keeps the buffer from being empty.
    const auto bytes = std::max(1, static_cast<int32_t>(ample * shrink(p)));
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << bytes << " of " << ample << " bytes");
    const SpatialRun run = spatialRun(frame, w, h, bytes);
    if (run.status == 0)
      EXPECT_EQ(run.frame, reference.frame) << "success with other pixels";
    else
      EXPECT_TRUE(run.status == 0x80000004u || run.status == 0x80000000u || run.status == 0xC0000000u)
          << std::hex << run.status;
    EXPECT_TRUE(threadsBackTo(threadsBefore)) << "a thread was left behind";
  }
}

// A face-like blob on skin in an NV21 frame.
std::vector<uint8_t> faceFrame(int32_t w, int32_t h) {
  std::vector<uint8_t> f(static_cast<size_t>(w) * h * 3 / 2, 128);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int dx = x - w / 2, dy = y - h / 2;
      uint8_t v = static_cast<uint8_t>(150 + (x * 7 + y * 3) % 40);
      // Two dark discs for eyes. At 200 by 160 the centre is (100, 80) and the offsets are 25
      // across and 16 up, so they sit at (75, 64) and (125, 64), each reaching less than 6 pixels
      // out, on skin of 150 to 189.
      for (int eye : {-1, 1})
        if ((dx - eye * w / 8) * (dx - eye * w / 8) + (dy + h / 10) * (dy + h / 10) < 36) v = 30;
      f[static_cast<size_t>(y) * w + x] = v;
    }
  return f;
}

struct AgeGenderRun {
  int32_t status = 0;
  std::vector<int32_t> answers;
};

AgeGenderRun ageGenderRun(size_t managerBytes, const TQVL_OFFSCREEN& frame, const TQAE_FACEINPUT& faces,
                          int previewCalls) {
  AgeGenderRun run;
  std::vector<uint8_t> block(managerBytes);
  MHandle manager = MMemMgrCreate(block.data(), block.size());
  // A block too small for the manager itself counts as a failure with 4, the code the shrinking
  // test accepts from the engine.
  if (!manager) {
    run.status = 4;
    return run;
  }
  void* engine = nullptr;
  run.status = TQAE_InitAgeGenderEngine(manager, &engine);
  if (run.status == 0) {
    TQAE_AGEGENDERRESULT result{};
    run.status = TQAE_AgeGenderEstimation_StaticImage(manager, engine, &frame, &faces, &result);
    if (run.status == 0)
      for (int32_t i = 0; i < result.count; ++i)
        run.answers.insert(run.answers.end(), {result.age[i], result.gender[i]});
    // Preview answers depend on when the engine's runs finish; only their codes are compared.
    for (int call = 0; call < previewCalls && run.status == 0; ++call)
      run.status = TQAE_AgeGenderEstimation_Preview(manager, engine, &frame, &faces, &result);
    // Reached after a failed estimation as well, so the block count below holds for each way
    // through.
    EXPECT_EQ(TQAE_UninitAgeGenderEngine(manager, &engine), 0);
  } else {
    EXPECT_EQ(engine, nullptr);
  }
  EXPECT_EQ(MMemMgrUsedBlocks(manager), 0u) << "blocks left in the manager";
  // The manager was made over block, so it is destroyed while that vector still exists.
  MMemMgrDestroy(manager);
  return run;
}

TEST(FailingMemory, AgeGenderGivesTheFullAnswersOrAFailure) {
  Picks p(testSeed() + 12);
  const int32_t w = 200, h = 160;
  std::vector<uint8_t> bytes = faceFrame(w, h);
  TQVL_OFFSCREEN frame{0x802, w, h, {bytes.data(), bytes.data() + w * h, nullptr, nullptr}, {w, w, 0, 0}};
  // The first face spans 50 to 149 across and 30 to 129 down, around both eyes; the second is a
  // corner without eyes.
  TQAE_RECT rects[2] = {{50, 30, 149, 129}, {0, 0, 59, 59}};
  int32_t codes[2] = {1, 2};
  const TQAE_FACEINPUT faces{rects, codes, 2};
  const size_t ample = 24u << 20;
  const AgeGenderRun reference = ageGenderRun(ample, frame, faces, 3);
  ASSERT_EQ(reference.status, 0);
  const int threadsBefore = settledThreads();
  const int rounds = testRounds(12);
  for (int round = 0; round < rounds; ++round) {
    // The size is a number of thousandths of the ample one: 1 gives 25165 bytes, and 1000 gives
    // the ample size itself, so a round may also succeed in full.
    const auto managerBytes = static_cast<size_t>(static_cast<double>(ample) * p.between(1, 1000) / 1000.0);
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << managerBytes << " bytes");
    const AgeGenderRun run = ageGenderRun(managerBytes, frame, faces, 3);
    if (run.status == 0)
      EXPECT_EQ(run.answers, reference.answers) << "success with other answers";
    else
      EXPECT_EQ(run.status, 4);
    EXPECT_TRUE(threadsBackTo(threadsBefore)) << "a thread was left behind";
  }
}

// The manager refuses the first, the second, ... block that initialisation asks for, until it gets all
// of them. Each failure gives every block back and leaves the cell empty; the manager then holds an
// engine that gives the answers of one made in a fresh manager.
TEST(FailingMemory, AgeGenderInitGivesBackEveryBlockAtEachRefusal) {
  const int32_t w = 200, h = 160;
  std::vector<uint8_t> bytes = faceFrame(w, h);
  TQVL_OFFSCREEN frame{0x802, w, h, {bytes.data(), bytes.data() + w * h, nullptr, nullptr}, {w, w, 0, 0}};
  TQAE_RECT rects[2] = {{50, 30, 149, 129}, {20, 10, 119, 109}};
  int32_t codes[2] = {1, 3};
  const TQAE_FACEINPUT faces{rects, codes, 2};
  const AgeGenderRun reference = ageGenderRun(24u << 20, frame, faces, 0);
  ASSERT_EQ(reference.status, 0);
  std::vector<uint8_t> block(24u << 20);
  MHandle manager = MMemMgrCreate(block.data(), block.size());
  ASSERT_NE(manager, nullptr);
  // The number of blocks granted before the refusal. If initialisation asked for 30 blocks, grants
  // 0 to 29 would fail and 30 would succeed, so the value left after the loop is the engine's
  // block count.
  size_t grants = 0;
  for (;; ++grants) {
    ASSERT_LT(grants, 100000u) << "initialisation never succeeds";
    MMemMgrRefuseAfter(manager, grants);
    void* engine = nullptr;
    const int32_t code = TQAE_InitAgeGenderEngine(manager, &engine);
    // Lifts the refusal before anything else happens. Otherwise it would still be in force for the
    // second initialisation and the estimation below, which must succeed.
    MMemMgrRefuseAfter(manager, SIZE_MAX);
    if (code == 0) {
      EXPECT_EQ(TQAE_UninitAgeGenderEngine(manager, &engine), 0);
      break;
    }
    SCOPED_TRACE(testing::Message() << "refused after " << grants << " blocks");
    EXPECT_TRUE(code == 4 || code == 2) << code;
    EXPECT_EQ(engine, nullptr);
    // An assertion, not an expectation: the same manager serves each round, so blocks left by one
    // would blur the counts of those after it.
    ASSERT_EQ(MMemMgrUsedBlocks(manager), 0u) << "blocks left in the manager";
    // The full check with an estimation runs at grants 0, 16, 32 and so on; the rounds between
    // check only the code, the cell and the block count.
    if (grants % 16 == 0) {
      ASSERT_EQ(TQAE_InitAgeGenderEngine(manager, &engine), 0);
      TQAE_AGEGENDERRESULT result{};
      ASSERT_EQ(TQAE_AgeGenderEstimation_StaticImage(manager, engine, &frame, &faces, &result), 0);
      std::vector<int32_t> answers;
      for (int32_t i = 0; i < result.count; ++i)
        answers.insert(answers.end(), {result.age[i], result.gender[i]});
      EXPECT_EQ(answers, reference.answers);
      EXPECT_EQ(TQAE_UninitAgeGenderEngine(manager, &engine), 0);
    }
  }
  RecordProperty("blocks", static_cast<int>(grants));
  // Guards the sweep itself: an engine that took only a few blocks would leave hardly any refusals
  // to try.
  EXPECT_GT(grants, 20u) << "too few blocks for the engine's parts";
  MMemMgrDestroy(manager);
}

}  // namespace
}  // namespace praxon::test
