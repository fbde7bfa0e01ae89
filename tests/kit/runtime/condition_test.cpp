/*
 * Checks the condition variable wrapper together with the lock it waits on, and the deadline
 * arithmetic for timed waits. The fixture constructs both objects but leaves them uninitialised,
 * so a test can probe that state or call make() for a usable pair. Waiting expects the lock to be
 * held, releases it during the wait and holds it again on return.
 */
#include "kit/runtime/condition.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/runtime/system.h"
#include "kit/runtime/kit_arena.h"
#include "kit/runtime/lock.h"

namespace praxon {
namespace {

class ConditionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qrv_istab4_construct_Lock(&lock_, arena_.env());
    qrv_istab4_construct_Condition(&cond_, arena_.env());
  }
  void TearDown() override {
    // The condition goes before the lock it refers to. Both destructs must also succeed for
    // objects that were constructed but not initialised.
    EXPECT_EQ(qrv_istab4_destruct_Condition(&cond_), STATUS_OK);
    EXPECT_EQ(qrv_istab4_destruct_Lock(&lock_), STATUS_OK);
    EXPECT_EQ(arena_.check(), STATUS_OK);
  }
  void make() {
    // The 0 asks for an ordinary lock; 1 gives a spin lock, which a condition cannot wait on.
    ASSERT_EQ(qrv_istab4_Lock_init(&lock_, 0), STATUS_OK);
    ASSERT_EQ(qrv_istab4_Condition_init(&cond_, &lock_), STATUS_OK);
  }
  test::KitArena arena_;
  qrv_istab4_Lock lock_{};
  qrv_istab4_Condition cond_{};
};

TEST_F(ConditionTest, AConditionNotInitialisedIsAWrongStateButSignallingAllIsHarmless) {
  EXPECT_EQ(qrv_istab4_Condition_await(&cond_), STATUS_BAD_STATE);
  EXPECT_EQ(qrv_istab4_Condition_awaitMillis(&cond_, 10), STATUS_BAD_STATE);
  EXPECT_EQ(qrv_istab4_Condition_signal(&cond_), STATUS_BAD_STATE);
  EXPECT_EQ(qrv_istab4_Condition_signalAll(&cond_), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Condition_signalAll(nullptr), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Condition_init(&cond_, nullptr), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Condition_getBufferSize(), static_cast<int32_t>(sizeof(pthread_cond_t)));
}

TEST_F(ConditionTest, ANegativeTimeWaitsAsZeroAndTimesOut) {
  make();
  ASSERT_EQ(qrv_istab4_Lock_lock(&lock_), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Condition_awaitMillis(&cond_, -5), STATUS_TIMEOUT);
  EXPECT_EQ(qrv_istab4_Condition_awaitMillis(&cond_, 20), STATUS_TIMEOUT);
  // The unlock succeeds because a wait that times out still returns with the lock held.
  EXPECT_EQ(qrv_istab4_Lock_unlock(&lock_), STATUS_OK);
}

TEST_F(ConditionTest, WaitingOnASpinLockIsRefused) {
  ASSERT_EQ(qrv_istab4_Lock_init(&lock_, 1), STATUS_OK);
  // Initialising with a spin lock is accepted; the refusal comes with the wait.
  ASSERT_EQ(qrv_istab4_Condition_init(&cond_, &lock_), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Condition_awaitMillis(&cond_, 1), STATUS_BAD_STATE);
}

TEST_F(ConditionTest, SignallingAllWakesEveryWaiter) {
  make();
  constexpr int kWaiters = 6;
  bool go = false;
  std::atomic<int> waiting{0}, woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; ++i)
    waiters.emplace_back([&] {
      qrv_istab4_Lock_lock(&lock_);
      // Counted under the lock, which is given up only inside await. Once the main thread sees six
      // and gets the lock, all the waiters are waiting.
      waiting.fetch_add(1);
      while (!go) ASSERT_EQ(qrv_istab4_Condition_await(&cond_), STATUS_OK);
      woken.fetch_add(1);
      qrv_istab4_Lock_unlock(&lock_);
    });
  while (waiting.load() < kWaiters) std::this_thread::yield();
  qrv_istab4_Lock_lock(&lock_);
  // A plain bool suffices because it is read and written under the lock. The waiters test it in a
  // loop, since a condition may wake without a signal.
  go = true;
  EXPECT_EQ(qrv_istab4_Condition_signalAll(&cond_), STATUS_OK);
  qrv_istab4_Lock_unlock(&lock_);
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(woken.load(), kWaiters);
}

TEST(Deadline, NanosecondsCarryIntoTheSeconds) {
  struct Case {
    timespec now;
    uint32_t ms;
    timespec expected;
  };
  // 1500 ms after 0.9 s is 1 s plus 1,400,000,000 ns, which carries to 2 s and 400,000,000 ns.
  // POSIX timed waits reject a nanosecond field of a full second or more.
  for (const Case& c : {Case{{0, 900000000}, 1500, {2, 400000000}}, Case{{5, 0}, 0, {5, 0}},
                        Case{{7, 999999999}, 1, {8, 999999}}, Case{{1, 1}, 3000, {4, 1}}}) {
    const timespec d = rt::deadlineAfter(c.now, c.ms);
    EXPECT_EQ(d.tv_sec, c.expected.tv_sec);
    EXPECT_EQ(d.tv_nsec, c.expected.tv_nsec);
  }
}

}  // namespace
}  // namespace praxon
