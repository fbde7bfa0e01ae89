// Whole frames through the engine against the plain model of its stages, and its rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "denoiser/engine/denoise.h"
#include "filter_fixture.h"
#include "support/seed.h"

namespace praxon::test {
namespace {

// The engine's order with the per-pixel model: border spike, border luma, border chroma L times, then
// spike, luma and the chroma passes over the inner rectangle.
void modelEngine(ChromaFrame& f, int luma, int chroma, bool spike, int threshold) {
  const int m = chroma > 0 ? 20 : 5, w = f.width, h = f.height;
  LumaPlane y{w, h, f.y};
  const LumaSettings s{threshold, luma == 1 ? 1 : 2};
  const LumaFilter sigma = luma <= 2 ? LumaFilter::K3 : LumaFilter::K5;
  if (spike) modelLumaBorder(y, LumaFilter::Spike, s, m, m, w - m, h - m);
  if (luma > 0) modelLumaBorder(y, sigma, s, m, m, w - m, h - m);
  f.y = y.px;
  for (int p = 0; p < chroma; ++p) {
    modelChromaBorder(f, nullptr, asSamples(qrv_nr_chromaSampleTable0XPos).data(),
                      asSamples(qrv_nr_chromaSampleTable0YPos).data(),
                      asSamples(qrv_nr_chromaSampleTable0XNeg).data(),
                      asSamples(qrv_nr_chromaSampleTable0YNeg).data(), 12, m, m, w - m, h - m);
  }
  y.px = f.y;
  if (spike) modelLumaRect(y, LumaFilter::Spike, s, m, m, w - m, h - m);
  if (luma > 0) modelLumaRect(y, sigma, s, m, m, w - m, h - m);
  f.y = y.px;
  const qrv_nr_ChromaSample* tables[] = {qrv_nr_chromaSampleTable0, qrv_nr_chromaSampleTable1,
                                         qrv_nr_chromaSampleTable2, qrv_nr_chromaSampleTable3};
  for (int p = 0; chroma > 0 && p <= std::min(chroma, 3); ++p) {
    modelChromaRect(f, asSamples(tables[p]).data(), 12, m, m, w - m, h - m);
  }
}

class Engine {
 public:
  explicit Engine(size_t heapBytes = 1 << 16) : buffer_(heapBytes) {
    qrv_nr_construct_Environment(&env_, buffer_.data(), static_cast<uint32_t>(buffer_.size()));
    qrv_nr_construct_DeNoise(&engine_, &env_);
  }
  ~Engine() {
    qrv_nr_destruct_DeNoise(&engine_);
    EXPECT_EQ(qrv_nr_Heap_checks(&env_.heap), 1);
  }
  qrv_nr_DeNoise* get() { return &engine_; }
  qrv_nr_Environment* env() { return &env_; }

 private:
  std::vector<uint8_t> buffer_;
  qrv_nr_Environment env_;
  qrv_nr_DeNoise engine_;
};

TEST(DenoiserEngine, WholeFramesEqualThePlainModelAtEveryLevel) {
  std::mt19937 rng(testSeed());
  // Level 1 thresholds at no zoom: 8, 16, 12, 16 for luma levels 1 to 4.
  const int thresholds[5] = {0, 8, 16, 12, 16};
  for (const int format : {25, 26, 28}) {
    for (int luma = 0; luma <= 4; ++luma) {
      for (int chroma = 0; chroma <= 3; ++chroma) {
        for (const bool spike : {false, true}) {
          TestFrame f(102, 70, format);
          f.randomise(rng, 10);
          ChromaFrame model = f.toModel();
          Engine e;
          e.get()->spike = spike;
          ASSERT_EQ(qrv_nr_DeNoise_setDenoiseLevel(e.get(), luma, chroma), STATUS_OK);
          ASSERT_EQ(qrv_nr_DeNoise_reduceNoise(e.get(), f.image(), f.image()), STATUS_OK);
          modelEngine(model, luma, chroma, spike, thresholds[luma]);
          ASSERT_TRUE(f.sameAs(model))
              << "format " << format << " luma " << luma << " chroma " << chroma << " spike " << spike;
        }
      }
    }
  }
}

// Frames wide enough for several chunks of columns per row, on the engine's own pool with room for
// the row records: the passes shared out across threads give the bytes of one sweep per pass.
TEST(DenoiserEngine, PassesSharedAcrossThreadsEqualThePlainModel) {
  std::mt19937 rng(testSeed());
  const int thresholds[5] = {0, 8, 16, 12, 16};
  struct Levels {
    int luma, chroma;
    bool spike;
  };
  for (const int format : {25, 26, 28}) {
    for (const Levels l : {Levels{2, 2, true}, Levels{4, 3, true}, Levels{3, 1, false}}) {
      TestFrame f(630, 150, format);
      f.randomise(rng, 12);
      ChromaFrame model = f.toModel();
      Engine e(1 << 20);
      e.get()->spike = l.spike;
      ASSERT_EQ(qrv_nr_DeNoise_setDenoiseLevel(e.get(), l.luma, l.chroma), STATUS_OK);
      ASSERT_EQ(qrv_nr_DeNoise_reduceNoise(e.get(), f.image(), f.image()), STATUS_OK);
      modelEngine(model, l.luma, l.chroma, l.spike, thresholds[l.luma]);
      ASSERT_TRUE(f.sameAs(model)) << "format " << format << " luma " << l.luma << " chroma " << l.chroma;
    }
  }
}

// With twice as many busy threads as processors, the pool's threads lose their processors in the middle
// of rows: the rows below sleep until they come back, and threads leave the passes. The bytes stay those
// of the sweep.
TEST(DenoiserEngine, PassesOnBusyProcessorsEqualThePlainModel) {
  std::mt19937 rng(testSeed() + 9);
  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  for (int i = 0; i < 2 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); ++i) {
    busy.emplace_back([&stop] {
      volatile uint32_t x = 1;
      while (!stop.load(std::memory_order_relaxed)) x = x * 1664525u + 1013904223u;
    });
  }
  for (int round = 0; round < testRounds(3); ++round) {
    TestFrame f(1030, 300, 28);
    f.randomise(rng, 12);
    ChromaFrame model = f.toModel();
    Engine e(1 << 20);
    e.get()->spike = 1;
    ASSERT_EQ(qrv_nr_DeNoise_setDenoiseLevel(e.get(), 4, 3), STATUS_OK);
    ASSERT_EQ(qrv_nr_DeNoise_reduceNoise(e.get(), f.image(), f.image()), STATUS_OK);
    modelEngine(model, 4, 3, true, 16);
    EXPECT_TRUE(f.sameAs(model)) << "round " << round;
  }
  stop = true;
  for (std::thread& t : busy) t.join();
}

TEST(DenoiserEngine, ThresholdsFollowTheZoom) {
  EXPECT_EQ(nr::lumaThreshold(1, 1.5), 8);
  EXPECT_EQ(nr::lumaThreshold(1, 1.5001), 7);
  EXPECT_EQ(nr::lumaThreshold(3, 4.0), 7);
  EXPECT_EQ(nr::lumaThreshold(2, 2.5), 12);
  EXPECT_EQ(nr::zoomRatio({0, 0, 0, 0}, 4000), 1.0);
  EXPECT_EQ(nr::zoomRatio({100, 50, 99, 400}, 4000), 4000.0);
  EXPECT_EQ(nr::zoomRatio({1000, 0, 2999, 0}, 4000), 2.0);
  EXPECT_EQ(nr::halfBandCut({20, 20, 1900, 1060}), 540);
  EXPECT_EQ(nr::halfBandCut({20, 20, 1900, 1063}), 540);
  EXPECT_EQ(nr::halfBandCut({20, 21, 1900, 1063}), 541);
}

TEST(DenoiserEngine, ZoomLimitsTheInnerRectangle) {
  std::mt19937 rng(testSeed() + 5);
  TestFrame f(120, 80, 28), g(120, 80, 28);
  f.randomise(rng, 12);
  g.bytes() = f.bytes();
  // A zoom of (40, 30, 79, 59) on a 120-wide frame: r = 3, luma level 2 threshold 12; inside
  // (40, 30, 79, 59). The same frame with the kernels run by hand over that rectangle.
  Engine e;
  e.get()->zoom = {40, 30, 79, 59};
  qrv_nr_DeNoise_setDenoiseLevel(e.get(), 2, 0);
  ASSERT_EQ(qrv_nr_DeNoise_reduceNoise(e.get(), f.image(), f.image()), STATUS_OK);
  ChromaFrame model = g.toModel();
  LumaPlane y{120, 80, model.y};
  modelLumaBorder(y, LumaFilter::K3, {12, 2}, 5, 5, 115, 75);
  modelLumaRect(y, LumaFilter::K3, {12, 2}, 40, 30, 79, 59);
  model.y = y.px;
  EXPECT_TRUE(f.sameAs(model));
  // Inverted: nothing inside is filtered, the border still is, and the call succeeds.
  TestFrame i(120, 80, 28);
  i.randomise(rng, 12);
  ChromaFrame before = i.toModel();
  e.get()->zoom = {90, 30, 50, 59};
  ASSERT_EQ(qrv_nr_DeNoise_reduceNoise(e.get(), i.image(), i.image()), STATUS_OK);
  LumaPlane by{120, 80, before.y};
  modelLumaBorder(by, LumaFilter::K3, {10, 2}, 5, 5, 115, 75);  // d = 1: r = 120
  before.y = by.px;
  EXPECT_TRUE(i.sameAs(before));
}

TEST(DenoiserEngine, RefusesWhatItCannotFilterUntouched) {
  std::mt19937 rng(testSeed());
  struct Case {
    int w, h, format, chroma;
    KitStatus status;
  } cases[] = {{39, 60, 28, 1, STATUS_BAD_ARGUMENT}, {60, 38, 26, 2, STATUS_BAD_ARGUMENT},
               {9, 30, 28, 0, STATUS_BAD_ARGUMENT},  {12, 12, 28, 0, STATUS_OK},
               {40, 40, 25, 3, STATUS_OK},           {64, 64, 24, 1, STATUS_UNSUPPORTED}};
  for (const Case& c : cases) {
    TestFrame f(c.w, c.h, c.format == 24 ? 28 : c.format);
    f.image()->format = c.format;
    f.randomise(rng, 20);
    const auto before = f.bytes();
    Engine e;
    qrv_nr_DeNoise_setDenoiseLevel(e.get(), 4, c.chroma);
    EXPECT_EQ(qrv_nr_DeNoise_reduceNoise(e.get(), f.image(), f.image()), c.status) << c.w << "x" << c.h;
    if (c.status != STATUS_OK) {
      EXPECT_EQ(f.bytes(), before) << c.w << "x" << c.h;
    }
  }
  Engine e;
  EXPECT_EQ(qrv_nr_DeNoise_setDenoiseLevel(e.get(), 5, 0), STATUS_UNSUPPORTED);
  EXPECT_EQ(qrv_nr_DeNoise_setDenoiseLevel(e.get(), 0, 4), STATUS_OK);
  int32_t l = -1, c = -1;
  EXPECT_EQ(qrv_nr_DeNoise_getDenoiseLevel(e.get(), &l, &c), STATUS_OK);
  EXPECT_EQ(l * 10 + c, 4);
  EXPECT_EQ(qrv_nr_DeNoise_getDenoiseLevel(e.get(), &l, nullptr), STATUS_BAD_ARGUMENT);
}

TEST(DenoiserEngine, ReportsAHeapWithoutRoomForTheTables) {
  std::vector<uint8_t> small(1500);
  qrv_nr_Environment env;
  qrv_nr_construct_Environment(&env, small.data(), static_cast<uint32_t>(small.size()));
  qrv_nr_DeNoise engine;
  qrv_nr_construct_DeNoise(&engine, &env);
  std::mt19937 rng(testSeed());
  TestFrame f(64, 48, 28);
  f.randomise(rng, 10);
  const auto before = f.bytes();
  EXPECT_EQ(qrv_nr_DeNoise_reduceNoise(&engine, f.image(), f.image()), STATUS_NO_MEMORY);
  EXPECT_EQ(f.bytes(), before);
  EXPECT_EQ(qrv_nr_Heap_checks(&env.heap), 1);
}

TEST(DenoiserEngine, ReportsABorderPoolThatCannotStart) {
  // The engine's own pool starts; then the heap is filled up to room for the tables and the block
  // filter's grid, so that the border stage's pool cannot start.
  Engine e;
  std::vector<void*> taken;
  while (void* p = qrv_nr_Heap_malloc(&e.env()->heap, 256)) taken.push_back(p);
  for (int i = 0; i < 12; ++i) {
    qrv_nr_Heap_free(&e.env()->heap, taken.back());
    taken.pop_back();
  }
  std::mt19937 rng(testSeed());
  TestFrame f(96, 64, 28);
  f.randomise(rng, 10);
  const auto before = f.bytes();
  const KitStatus status = qrv_nr_DeNoise_reduceNoise(e.get(), f.image(), f.image());
  EXPECT_TRUE(failed(status)) << std::hex << status;
  EXPECT_EQ(f.bytes(), before);
  for (void* p : taken) qrv_nr_Heap_free(&e.env()->heap, p);
}

TEST(DenoiserEngine, FlatFramesStayFlat) {
  for (const int value : {0, 16, 128, 235, 255}) {
    TestFrame f(96, 64, 28);
    std::memset(f.bytes().data(), value, f.bytes().size());
    Engine e;
    e.get()->spike = 1;
    qrv_nr_DeNoise_setDenoiseLevel(e.get(), 4, 3);
    ASSERT_EQ(qrv_nr_DeNoise_reduceNoise(e.get(), f.image(), f.image()), STATUS_OK);
    for (uint8_t b : f.bytes()) ASSERT_EQ(b, value);
  }
}

}  // namespace
}  // namespace praxon::test
