// An early exit at each poll of the three classes that have one: the multi-frame and spatial
// denoisers and the beautification front. Each exit leaves the result the class states, hands back
// every frame at most once and only after the result is made, leaves no thread behind, and the object
// takes the next request as if nothing had happened.

#include <gtest/gtest.h>

#include <algorithm>

#include "hostile/hostile.h"
#include "praxon/QuorviSpatialNR.h"
#include "praxon/QuorviTrivane.h"
#include "praxon/TellanLustra.h"
#include "support/burst.h"

namespace praxon::test {
namespace {

// The host's side: answers true from poll `exitAt` on (never when negative), counts the polls and
// writes down the frames handed back.
struct Host {
  int exitAt = -1;
  int polls = 0;
  std::vector<unsigned> released;
  static bool earlyExit(void* h) {
    Host& host = *static_cast<Host*>(h);
    // The count rises after the comparison: with exitAt 2, polls 0 and 1 answer false and poll 2
    // answers true. Later polls answer true too, as the count keeps growing. With a negative
    // exitAt nothing is counted, so full runs go through countingExit.
    return host.exitAt >= 0 && host.polls++ >= host.exitAt;
  }
  static bool countingExit(void* h) {
    Host& host = *static_cast<Host*>(h);
    if (host.exitAt < 0) {
      ++host.polls;
      return false;
    }
    return earlyExit(h);
  }
  static void release(void* h, void*, unsigned id) { static_cast<Host*>(h)->released.push_back(id); }
};

using android::QuorviTrivane;

struct TrivaneRun {
  int init = 0, status = 0;
  std::vector<unsigned> released;
  std::vector<uint8_t> output;
};

// Runs one request on an object that lives across runs. The host is reset by assignment, because t
// was built with its address and calls back through it; a new Host per run would see none of the
// polls.
TrivaneRun trivaneRun(QuorviTrivane& t, Host& host, const Burst& burst, int exitAt) {
  TrivaneRun run;
  host = Host{};
  host.exitAt = exitAt;
  QuorviTrivane::quorvi_input_t r{};
  r.numImages = static_cast<int32_t>(burst.noisy.size());
  r.width = burst.width;
  r.height = burst.height;
  r.blurCorrectLevel = r.lumaNoiseReductionLevel = r.chromaNoiseReductionLevel = -1;
  r.gain = r.saturation = r.gamma = r.unsharpMaskWeight = -1;
  r.autoScalingEnable = 1;
  r.unsharpMaskEnable = 1;
  r.numThreads = 2;
  // Each run gets its own copy of the burst, so a change to an input plane cannot reach the next
  // run. The inputs point into these vectors, which must stay in place until processImages has
  // returned.
  std::vector<std::vector<uint8_t>> frames = burst.noisy;
  android::Vector<QuorviTrivane::ZSLBuffers_t> inputs;
  for (size_t i = 0; i < frames.size(); ++i)
    inputs.add({static_cast<uint32_t>(i + 1), burst.width, burst.height, burst.width, frames[i].data(),
                frames[i].data() + burst.lumaBytes()});
  // 0x5A marks bytes not yet written, by which the test tells an abandoned request from a finished
  // one. Input ids count from 1 and the output has 99, so a released output would show in the
  // list.
  run.output.assign(burst.lumaBytes() * 3 / 2, 0x5A);
  QuorviTrivane::ZSLBuffers_t out{99,          burst.width,       burst.height,
                                  burst.width, run.output.data(), run.output.data() + burst.lumaBytes()};
  QuorviTrivane::ZSLBuffers_t scratch{0, 0, 0, 0, nullptr, nullptr};
  // GoogleTest allows one stderr capture at a time, so no return may come between this call and
  // GetCapturedStderr below.
  testing::internal::CaptureStderr();
  run.init = t.init(r);
  if (run.init == 0) run.status = t.processImages(inputs, scratch, out);
  testing::internal::GetCapturedStderr();
  run.released = host.released;
  return run;
}

TEST(EarlyExit, MultiFrameAtEachPoll) {
  BurstPlan plan;
  plan.width = 480;
  plan.height = 320;
  plan.frames = 3;
  plan.maxShift = 4;
  plan.seed = testSeed();
  const Burst burst = makeBurst(plan);
  Host host;
  QuorviTrivane t(&host, nullptr, Host::countingExit, Host::release);
  const TrivaneRun full = trivaneRun(t, host, burst, -1);
  const int threadsBefore = settledThreads();  // after a first run: sanitizers start their own
  ASSERT_EQ(full.init, 0);
  ASSERT_EQ(full.status, 0);
  ASSERT_EQ(full.released, (std::vector<unsigned>{1, 2, 3}));
  // Read now, since the next trivaneRun clears the host.
  const int polls = host.polls;
  ASSERT_GT(polls, 5);
  const std::vector<uint8_t> untouched(full.output.size(), 0x5A);
  for (int exitAt = 0; exitAt < polls; ++exitAt) {
    SCOPED_TRACE(testing::Message() << "exit at poll " << exitAt << " of " << polls);
    const TrivaneRun run = trivaneRun(t, host, burst, exitAt);
    // One counter runs through init and processImages, so an exit can fall in either. In init it
    // is reported as 0xC0000000; in processImages the status stays 0, and only the output and the
    // released ids show how far the request came.
    if (run.init != 0) {
      // init's own polls: nothing started, nothing handed back.
      EXPECT_EQ(run.init, static_cast<int>(0xC0000000u));
      EXPECT_TRUE(run.released.empty());
      EXPECT_EQ(run.output, untouched);
    } else {
      EXPECT_EQ(run.status, 0);
      // Frames come back in order, each once, and only once the result is there.
      EXPECT_TRUE(std::equal(run.released.begin(), run.released.end(), full.released.begin()));
      // A partly written picture matches neither side. The prefix test above lets {}, {1} and {1,
      // 2} pass but not {2} or {1, 3}.
      EXPECT_TRUE(run.output == untouched || run.output == full.output);
      if (!run.released.empty()) {
        EXPECT_EQ(run.output, full.output);
      }
    }
    EXPECT_TRUE(threadsBackTo(threadsBefore)) << "a thread was left behind";
  }
  const TrivaneRun after = trivaneRun(t, host, burst, -1);
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(after.output, full.output);
  EXPECT_EQ(after.released, full.released);
}

using android::QuorviSpatialNR;

// The pixels depend on the arguments alone, so building the frame again with the same seed gives
// equal bytes. Equality covers whole planes, so a write into the row padding counts as a
// difference.
struct SpatialFrame {
  int32_t width, height, stride;
  std::vector<uint8_t> luma, chroma;
  SpatialFrame(int32_t w, int32_t h, int32_t s, uint32_t seed) : width(w), height(h), stride(s) {
    Picks p(seed);
    luma.assign(static_cast<size_t>(s) * h, kPadding);
    chroma.assign(static_cast<size_t>(s) * (h / 2), kPadding);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        luma[static_cast<size_t>(y) * s + x] = static_cast<uint8_t>(x + 2 * y + p.between(0, 30));
    for (int32_t y = 0; y < h / 2; ++y)
      for (int32_t x = 0; x < w; ++x)
        chroma[static_cast<size_t>(y) * s + x] = static_cast<uint8_t>(118 + p.between(0, 20));
  }
  QuorviSpatialNR::ZSLBuffer_t frame() { return {width, height, stride, luma.data(), chroma.data()}; }
  bool operator==(const SpatialFrame& o) const { return luma == o.luma && chroma == o.chroma; }
};

QuorviSpatialNR::quorvi_input_t spatialRequest(int32_t w, int32_t h, int32_t passes) {
  return {w, h, 0, passes, {{3, 2, 1}, {2, 1, 0}, {4, 3, 1}}};
}

// Returns the first non-zero code of init, processImage and deinit. deinit follows processImage
// whatever its code, but is not called after a failed init. The out buffer has no planes, and the
// callers look for the result in f itself.
int spatialRun(QuorviSpatialNR& nr, Host& host, SpatialFrame& f, int32_t passes, int exitAt) {
  host = Host{};
  host.exitAt = exitAt;
  QuorviSpatialNR::quorvi_input_t request = spatialRequest(f.width, f.height, passes);
  testing::internal::CaptureStderr();
  int status = nr.init(request);
  if (status == 0) {
    QuorviSpatialNR::ZSLBuffer_t in = f.frame(), out{0, 0, 0, nullptr, nullptr};
    status = nr.processImage(in, out);
    const int deinit = nr.deinit();
    if (status == 0) status = deinit;
  }
  testing::internal::GetCapturedStderr();
  return status;
}

TEST(EarlyExit, SpatialAtEachPoll) {
  const int32_t w = 96, h = 64, passes = 3;
  for (const int32_t stride : {w, w + 24}) {
    SCOPED_TRACE(testing::Message() << "stride " << stride);
    Host host;
    QuorviSpatialNR nr(&host, Host::countingExit);
    // The frame after each number of whole passes: what a frame filtered in place may be left as.
    std::vector<SpatialFrame> after;
    // after[j] is the frame after j passes and after[0] the unfiltered one, so the order of these
    // insertions matters to the checks below.
    after.emplace_back(w, h, stride, testSeed());
    for (int32_t j = 1; j <= passes; ++j) {
      SpatialFrame f(w, h, stride, testSeed());
      ASSERT_EQ(spatialRun(nr, host, f, j, -1), 0);
      after.push_back(f);
    }
    SpatialFrame counted(w, h, stride, testSeed());
    ASSERT_EQ(spatialRun(nr, host, counted, passes, -1), 0);
    const int polls = host.polls;
    ASSERT_GT(polls, passes);
    for (int exitAt = 0; exitAt < polls; ++exitAt) {
      SCOPED_TRACE(testing::Message() << "exit at poll " << exitAt << " of " << polls);
      SpatialFrame f(w, h, stride, testSeed());
      EXPECT_EQ(spatialRun(nr, host, f, passes, exitAt), static_cast<int>(0xC0000000u));
      // With stride 120 nothing may change. With stride 96, equal to the width, the frame may have
      // had 0, 1, 2 or 3 passes, while a half-finished pass matches no entry of after.
      if (stride != w) {
        EXPECT_TRUE(f == after[0]) << "a padded frame was changed by an abandoned request";
      } else {
        EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const SpatialFrame& a) { return a == f; }))
            << "a frame filtered in place holds no whole number of passes";
      }
    }
    SpatialFrame again(w, h, stride, testSeed());
    EXPECT_EQ(spatialRun(nr, host, again, passes, -1), 0);
    EXPECT_TRUE(again == after[passes]);
  }
}

TEST(EarlyExit, BeautificationAtEachPoll) {
  using android::TellanLustra;
  const int32_t w = 64, h = 48;
  Picks p(testSeed());
  GuardedFrame in(w, h, w);
  in.fill(Fill::Ramp, p);
  TellanLustra::faceData_t faces{};
  faces.faceCount = 4;  // more than three: the crowd's lowered strengths too
  for (int i = 0; i < faces.faceCount; ++i) {
    // The last face, i = 3, is {34, 4, 42, 14}, still inside the 64 by 48 frame.
    faces.rect[i] = {4 + 10 * i, 4, 12 + 10 * i, 14};
    faces.faceAngle[i] = 1;
  }
  const VQ_beauty_params_t mode{1, 3, 0};
  // Builds a new front for each call, so no state carries over from one exit to the next.
  auto run = [&](Host& host, GuardedFrame& out) {
    TellanLustra lustra(1, &host, Host::countingExit);
    EXPECT_EQ(lustra.init(), 1);
    lustra.setFaceData(&faces, false, 1, 1);
    lustra.setBeautyModeParam(&mode);
    TellanLustra::ZSLBuffers_t src{w, h, w, in.luma->data(), in.chroma->data()};
    TellanLustra::ZSLBuffers_t dst{w, h, w, out.luma->data(), out.chroma->data()};
    return lustra.processImages(src, dst);
  };
  Host host;
  GuardedFrame full(w, h, w);
  ASSERT_EQ(run(host, full), 0);
  const int polls = host.polls;
  // With 4 faces this asks for at least 7 polls, so the loop below cannot pass by having next to
  // nothing to try.
  ASSERT_GE(polls, 3 + faces.faceCount);
  for (int exitAt = 0; exitAt < polls; ++exitAt) {
    SCOPED_TRACE(testing::Message() << "exit at poll " << exitAt << " of " << polls);
    Host h2;
    h2.exitAt = exitAt;
    GuardedFrame out(w, h, w);
    EXPECT_EQ(run(h2, out), 6);
    // A GuardedFrame that was never filled holds kPadding in its pixels as well as between its
    // rows, so luma still full of it means that nothing was written there.
    EXPECT_EQ(out.luma->pixels(), std::vector<uint8_t>(static_cast<size_t>(w) * h, kPadding))
        << "the library ran after the exit";
  }
}

}  // namespace
}  // namespace praxon::test
