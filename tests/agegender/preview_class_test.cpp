// The host class over whole preview sequences. Its runs start through the thread wrappers below, which
// take the place of the engine's own in this program: a run waits at a gate before it begins and its
// end is counted, so that a test can hold a run in progress and see when one has finished.

#include <praxon/TellanAgeGenderPreview.h>
#include <praxon/tqae_age_gender.h>

#include "agegender/engine/engine_context.h"

#include "agegender/managed_memory.h"
#include "agegender/test_frames.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

class Runs {
 public:
  void hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void enter() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++started_;
    changed_.wait(lock, [this] { return open_; });
  }
  void leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++finished_;
    changed_.notify_all();
  }
  void waitUntilFinished(int runs) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return finished_ >= runs; });
  }
  int started() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }
  int finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  int started_ = 0, finished_ = 0;
};

Runs runs;

struct Start {
  vkq_ThreadRoutine routine;
  void* argument;
};

void* gatedRun(void* start) {
  const std::unique_ptr<Start> s(static_cast<Start*>(start));
  runs.enter();
  s->routine(s->argument);
  runs.leave();
  return nullptr;
}

}  // namespace

extern "C" uintptr_t vkq_MThreadCreate(vkq_ThreadRoutine routine, void* argument) {
  if (!routine) return 0;
  pthread_t thread;
  if (pthread_create(&thread, nullptr, gatedRun, new Start{routine, argument}) != 0) return 0;
  return static_cast<uintptr_t>(thread);
}

// Whoever joins a run lets it go first, so that a call which waits for a run shows up as a finished
// run rather than as a hang.
extern "C" int32_t vkq_MThreadExit(uintptr_t thread) {
  if (!thread) return 0;
  runs.release();
  return pthread_join(static_cast<pthread_t>(thread), nullptr) == 0 ? 0 : 1;
}

extern "C" int32_t vkq_MThreadDestory(uintptr_t thread) { return vkq_MThreadExit(thread); }

namespace {

using namespace praxon::test;
using android::TellanAgeGenderPreview;

uint8_t skin(int32_t x, int32_t y) { return static_cast<uint8_t>(90 + (x * 7 + y * 3) % 60); }
uint8_t mid(int32_t, int32_t) { return 128; }

class PreviewClass : public ::testing::Test {
 protected:
  void SetUp() override {
    runs.release();
    runsBefore_ = runs.finished();
  }
  void TearDown() override { EXPECT_EQ(runs.started(), runs.finished()) << "a run outlived its object"; }
  // Waits until `n` runs of this test have finished.
  void waitForRuns(int n) { runs.waitUntilFinished(runsBefore_ + n); }
  int finishedRuns() { return runs.finished() - runsBefore_; }
  int32_t detect(TellanAgeGenderPreview& p, TQAE_FACEINPUT* faces) {
    return p.detectAGender(const_cast<TQVL_OFFSCREEN*>(frame.get()), faces, &result);
  }

  const TestFrame frame = yuvFrame(0x802, 320, 240, skin, mid, mid);
  TQAE_RECT rects[2] = {{100, 60, 199, 179}, {220, 20, 300, 110}};
  int32_t codes[2] = {1, 2};
  TQAE_FACEINPUT faces{rects, codes, 2};
  TQAE_FACEINPUT none{rects, codes, 0};
  TQAE_AGEGENDERRESULT result{};

 private:
  int runsBefore_ = 0;
};

TEST_F(PreviewClass, SixCallsToADecisionAndAnEmptyCallResets) {
  // Every run sees the same frame, so the five votes on a face are five equal estimates and the
  // decision is that estimate, which an engine of its own gives directly.
  int32_t want[2][2];
  {
    ManagedMemory memory{TellanAgeGenderPreview::kMemoryBytes};
    void* engine = nullptr;
    ASSERT_EQ(TQAE_InitAgeGenderEngine(memory.get(), &engine), 0);
    for (int i = 0; i < 2; ++i) {
      float p0, p1;
      const TQAE_RECT& r = rects[i];
      ASSERT_EQ(vkagDetectAgeGender_Single(memory.get(), static_cast<TQAE_ENGINE*>(engine), frame.get(),
                                           r.left, r.top, r.right, r.bottom, codes[i], &want[i][0],
                                           &want[i][1], &p0, &p1, 0),
                0);
      ASSERT_TRUE(want[i][0] == 0 || want[i][0] == 1);
      ASSERT_GE(want[i][1], 1);
    }
    ASSERT_EQ(TQAE_UninitAgeGenderEngine(memory.get(), &engine), 0);
  }
  TellanAgeGenderPreview p;
  ASSERT_EQ(p.init(), 0);
  // Six calls, each finding the run that the one before started finished: five give unknown faces,
  // the sixth the decisions.
  const auto sixCalls = [&](int runsBefore) {
    for (int call = 1; call <= 6; ++call) {
      ASSERT_EQ(detect(p, &faces), 0);
      ASSERT_EQ(result.count, 2);
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(result.gender[i], call < 6 ? -1 : want[i][0]) << call;
        EXPECT_EQ(result.age[i], call < 6 ? 0 : want[i][1]) << call;
      }
      waitForRuns(runsBefore + call);
    }
  };
  sixCalls(0);
  ASSERT_EQ(detect(p, &none), 0);
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(finishedRuns(), 6);  // the empty call started nothing
  sixCalls(6);                   // the tracking started afresh
}

TEST_F(PreviewClass, PreviewCallsNeverWaitForARun) {
  TellanAgeGenderPreview p;
  ASSERT_EQ(p.init(), 0);
  runs.hold();
  ASSERT_EQ(detect(p, &faces), 0);  // starts a run, which cannot begin until released
  // Calls with faces and without them come back while that run is still held: they neither wait
  // for it nor start another.
  for (TQAE_FACEINPUT* call : {&faces, &faces, &none, &faces}) {
    ASSERT_EQ(detect(p, call), 0);
    EXPECT_EQ(result.count, call->count);
    for (int32_t i = 0; i < call->count; ++i) EXPECT_EQ(result.gender[i], -1);
  }
  EXPECT_EQ(finishedRuns(), 0);
  runs.release();
  waitForRuns(1);
  ASSERT_EQ(detect(p, &faces), 0);  // publishes the held run, discarded by the empty call, and starts one
  EXPECT_EQ(result.gender[0], -1);
  waitForRuns(2);
}

TEST_F(PreviewClass, DestructionWaitsForTheRunInProgress) {
  {
    TellanAgeGenderPreview p;
    ASSERT_EQ(p.init(), 0);
    runs.hold();
    ASSERT_EQ(detect(p, &faces), 0);
    ASSERT_EQ(finishedRuns(), 0);
    // The destructor joins the held run, which lets it go, and returns only once it has finished.
  }
  EXPECT_EQ(finishedRuns(), 1);
  EXPECT_EQ(runs.started(), runs.finished());
}

}  // namespace
