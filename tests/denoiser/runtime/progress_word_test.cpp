// The counter that the denoiser's row wavefront waits on: waits end, whether they spin or sleep.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "common/runtime/progress_word.h"

namespace praxon::test {
namespace {

using namespace std::chrono_literals;

// Two threads hand a turn back and forth through two counters, each waiting for the other's next
// value, one asleep at once (no spin) and one after a short spin: every advance is the last one before
// its reader's wait, so a lost wake-up leaves both waiting for good. They are given a deadline, after
// which both counters jump past the end so that they come back and the failure is told.
TEST(ProgressWord, EveryAdvanceWakesItsSleepers) {
  constexpr int32_t kTurns = 2000;
  rt::ProgressWord ping{}, pong{};
  auto play = [](rt::ProgressWord& mine, rt::ProgressWord& theirs, int32_t first, int32_t spins) {
    int32_t slept = 0;
    for (int32_t v = 1; v <= kTurns; ++v) {
      if (first == 1) rt::advance(mine, v);
      slept += rt::awaitProgress(theirs, v, spins) ? 1 : 0;
      if (first == 0) rt::advance(mine, v);
    }
    return slept;
  };
  auto a = std::async(std::launch::async, play, std::ref(ping), std::ref(pong), 1, 0);
  auto b = std::async(std::launch::async, play, std::ref(pong), std::ref(ping), 0, 64);
  const bool inTime =
      a.wait_for(20s) == std::future_status::ready && b.wait_for(20s) == std::future_status::ready;
  if (!inTime) {
    rt::advance(ping, kTurns + 1);
    rt::advance(pong, kTurns + 1);
  }
  EXPECT_TRUE(inTime) << "a wait missed its wake-up";
  EXPECT_GT(a.get(), 0);  // it did sleep, so the wake-ups were tried
  b.get();
}

TEST(ProgressWord, AReachedValueReturnsAtOnce) {
  rt::ProgressWord word{};
  rt::advance(word, 5);
  EXPECT_FALSE(rt::awaitProgress(word, 5, 0));
  EXPECT_FALSE(rt::awaitProgress(word, 3, 0));
  EXPECT_EQ(word.sleepers, 0);
}

}  // namespace
}  // namespace praxon::test
