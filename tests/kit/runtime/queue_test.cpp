#include "kit/runtime/queue.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "kit/runtime/kit_arena.h"
#include "support/seed.h"

namespace praxon {
namespace {

using Clock = std::chrono::steady_clock;

// These pointers are only compared, not dereferenced. Zero would become null, which put refuses
// and poll returns for an empty queue, so items are numbered from 1.
void* item(uintptr_t v) { return reinterpret_cast<void*>(v); }
uintptr_t value(void* p) { return reinterpret_cast<uintptr_t>(p); }

class QueueTest : public ::testing::Test {
 protected:
  // The ASSERTs leave only this helper when they fail, not the test that called it.
  void make(int32_t capacity) {
    ASSERT_EQ(qrv_istab4_construct_LinkedBlockingQueue(&q_, arena_.env()), STATUS_OK);
    ASSERT_EQ(qrv_istab4_LinkedBlockingQueue_init(&q_, capacity), STATUS_OK);
  }
  void TearDown() override {
    EXPECT_EQ(qrv_istab4_destruct_LinkedBlockingQueue(&q_), STATUS_OK);
    EXPECT_EQ(arena_.check(), STATUS_OK);
  }
  test::KitArena arena_;
  qrv_istab4_LinkedBlockingQueue q_{};
};

TEST_F(QueueTest, CapacityOneAlternatesPutAndTake) {
  make(1);
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_put(&q_, item(1)), 1);
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_offer(&q_, item(2)), 0);
  EXPECT_EQ(value(qrv_istab4_LinkedBlockingQueue_take(&q_)), 1u);
  for (uintptr_t v = 2; v < 10; ++v) {
    EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_offer(&q_, item(v)), 1);
    EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_size(&q_), 1);
    EXPECT_EQ(value(qrv_istab4_LinkedBlockingQueue_poll(&q_)), v);
  }
}

// With capacity 3, the first three rounds put and take 1, then 2 and 3, then 4, 5 and 6. The queue
// is emptied each round, but the position in the ring moves on, so later batches straddle its end.
TEST_F(QueueTest, ItemsLeaveInOrderWhileTheRingWraps) {
  make(3);
  uintptr_t next = 1, expected = 1;
  // Fill levels of 1, 2 and 3 in turn move the ring's cursor around it many times.
  for (int round = 0; round < 30; ++round) {
    const int fill = 1 + round % 3;
    for (int i = 0; i < fill; ++i) ASSERT_EQ(qrv_istab4_LinkedBlockingQueue_offer(&q_, item(next++)), 1);
    for (int i = 0; i < fill; ++i) ASSERT_EQ(value(qrv_istab4_LinkedBlockingQueue_poll(&q_)), expected++);
  }
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_poll(&q_), nullptr);
}

// A timed wait whose time runs out just as the other end makes its change (the signal is then lost
// to the timeout) must look at the count again rather than report an empty or full queue. The
// stand-in waits give up their end's lock while the other end works, as a real wait does.
qrv_istab4_LinkedBlockingQueue* racingQueue = nullptr;
// Runs in place of the notEmpty wait, with takeLock held by the poll that called it. It must take
// the lock again before returning, since the poll goes on to use and unlock it. The status says
// time-out although item 9 is now in the queue.
KitStatus putThenTimeOut(qrv_istab4_Condition*, uint32_t) {
  EXPECT_EQ(qrv_istab4_Lock_unlock(&racingQueue->takeLock), STATUS_OK);
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_offer(racingQueue, item(9)), 1);
  EXPECT_EQ(qrv_istab4_Lock_lock(&racingQueue->takeLock), STATUS_OK);
  return STATUS_TIMEOUT;
}
// The mirror case for a full queue: it is entered with putLock held, takes item 1 out to make
// room, and still reports a time-out.
KitStatus takeThenTimeOut(qrv_istab4_Condition*, uint32_t) {
  EXPECT_EQ(qrv_istab4_Lock_unlock(&racingQueue->putLock), STATUS_OK);
  EXPECT_EQ(value(qrv_istab4_LinkedBlockingQueue_poll(racingQueue)), 1u);
  EXPECT_EQ(qrv_istab4_Lock_lock(&racingQueue->putLock), STATUS_OK);
  return STATUS_TIMEOUT;
}

TEST_F(QueueTest, ATimedWaitThatRunsOutLooksAtTheCountOnceMore) {
  make(1);
  racingQueue = &q_;
  auto* const poll = q_.notEmpty.awaitMillis;
  q_.notEmpty.awaitMillis = &putThenTimeOut;
  EXPECT_EQ(value(qrv_istab4_LinkedBlockingQueue_pollMillis(&q_, 20)), 9u);
  q_.notEmpty.awaitMillis = poll;
  // Fills the single place, so that the offer of item 2 below has to wait.
  ASSERT_EQ(qrv_istab4_LinkedBlockingQueue_offer(&q_, item(1)), 1);
  auto* const offer = q_.notFull.awaitMillis;
  q_.notFull.awaitMillis = &takeThenTimeOut;
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_offerMillis(&q_, item(2), 20), 1);
  q_.notFull.awaitMillis = offer;
  EXPECT_EQ(value(qrv_istab4_LinkedBlockingQueue_poll(&q_)), 2u);
}

TEST_F(QueueTest, EmptyAndFullAnswerAtOnceUnlessAskedToWait) {
  make(2);
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_poll(&q_), nullptr);
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_pollMillis(&q_, -5), nullptr);
  const auto start = Clock::now();
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_pollMillis(&q_, 100), nullptr);
  // Only a lower bound is checked, with 10 ms of slack for clock rounding. An upper bound would
  // fail on a busy machine.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(90));

  ASSERT_EQ(qrv_istab4_LinkedBlockingQueue_put(&q_, item(1)), 1);
  ASSERT_EQ(qrv_istab4_LinkedBlockingQueue_put(&q_, item(2)), 1);
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_offer(&q_, item(3)), 0);
  // A wait of 0, like the negative one above, means no waiting at all.
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_offerMillis(&q_, item(3), 0), 0);
  const auto again = Clock::now();
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_offerMillis(&q_, item(3), 100), 0);
  EXPECT_GE(Clock::now() - again, std::chrono::milliseconds(90));
  EXPECT_EQ(value(qrv_istab4_LinkedBlockingQueue_take(&q_)), 1u);
  EXPECT_EQ(value(qrv_istab4_LinkedBlockingQueue_take(&q_)), 2u);
}

TEST_F(QueueTest, RefusesNullAndReportsNullQueues) {
  make(2);
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_put(&q_, nullptr), 0);
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_put(nullptr, item(1)), 0);
  // take normally blocks until there is an item, but a null queue has to return at once.
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_take(nullptr), nullptr);
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_getCapacity(nullptr), -1);
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_size(nullptr), -1);
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_getCapacity(&q_), 2);
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_init(&q_, 0), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_init(nullptr, 4), STATUS_BAD_ARGUMENT);
}

TEST_F(QueueTest, DestroyingAQueueThatHoldsAnItemIsRefusedAndLeavesItUsable) {
  make(2);
  ASSERT_EQ(qrv_istab4_LinkedBlockingQueue_put(&q_, item(7)), 1);
  // While item 7 is inside, both destruct and a new init are refused, and the item can still be
  // taken afterwards. Once the queue is empty, recycle succeeds and init may set a different
  // capacity.
  EXPECT_EQ(qrv_istab4_destruct_LinkedBlockingQueue(&q_), STATUS_BAD_STATE);
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_init(&q_, 4), STATUS_BAD_STATE);
  EXPECT_EQ(value(qrv_istab4_LinkedBlockingQueue_take(&q_)), 7u);
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_recycle(&q_), STATUS_OK);
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_init(&q_, 4), STATUS_OK);
}

TEST_F(QueueTest, BufferSizeIsWhatInitTakesFromTheArena) {
  for (int32_t capacity : {1, 16, 64}) {
    // The ring has two entries more than the capacity, each the size of two pointers. With 8-byte
    // pointers, capacity 16 gives 18 * 16 = 288 bytes on top of the mutexes and conditions.
    const int32_t expected = static_cast<int32_t>(2 * sizeof(pthread_mutex_t) + 2 * sizeof(pthread_cond_t) +
                                                  (capacity + 2) * 2 * sizeof(void*));
    EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_getBufferSize(capacity), expected);
  }
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_getBufferSize(0), -1);
  make(16);
  // Five blocks: two mutexes, two conditions and the ring, each with its 8-byte header, rounded to 16.
  EXPECT_GE(arena_.bytesInUse(), qrv_istab4_LinkedBlockingQueue_getBufferSize(16));
  // Each of the five blocks may add its header and up to 15 bytes of rounding, 115 bytes in total.
  EXPECT_LE(arena_.bytesInUse(), qrv_istab4_LinkedBlockingQueue_getBufferSize(16) + 5 * (8 + 15));
}

TEST_F(QueueTest, ATakeWaitingOnAnEmptyQueueReturnsWhenAnItemArrives) {
  make(2);
  std::atomic<uintptr_t> got{0};
  std::thread taker([&] { got = value(qrv_istab4_LinkedBlockingQueue_take(&q_)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Still 0 means that the take has not returned. Item 5 is nonzero, so its arrival can't be
  // mistaken for this starting value.
  EXPECT_EQ(got.load(), 0u);
  ASSERT_EQ(qrv_istab4_LinkedBlockingQueue_put(&q_, item(5)), 1);
  taker.join();
  EXPECT_EQ(got.load(), 5u);
}

TEST_F(QueueTest, ManyProducersAndConsumersLoseNothing) {
  make(8);
  constexpr int kProducers = 4, kConsumers = 4;
  const int perProducer = test::testRounds(5000);
  const int total = kProducers * perProducer;
  std::vector<std::atomic<int>> seen(static_cast<size_t>(total));
  std::atomic<int> taken{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p)
    threads.emplace_back([&, p] {
      // Gives every item a distinct number from 1 to total. With 5000 per producer, producer 1
      // starts at 5001, which the consumers count in seen[5000].
      for (int i = 0; i < perProducer; ++i)
        ASSERT_EQ(qrv_istab4_LinkedBlockingQueue_put(&q_, item(uintptr_t(p * perProducer + i + 1))), 1);
    });
  // Each consumer reserves a take by raising `taken` before it calls take. Exactly `total` takes
  // are made, so no consumer is left blocked on a queue that gets no more items.
  for (int c = 0; c < kConsumers; ++c)
    threads.emplace_back([&] {
      while (taken.fetch_add(1) < total) seen[value(qrv_istab4_LinkedBlockingQueue_take(&q_)) - 1]++;
    });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < total; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)].load(), 1) << "item " << i;
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_size(&q_), 0);
}

TEST(QueueArena, ARingThatDoesNotFitIsOutOfMemoryAndLeaksNothing) {
  // With 8-byte pointers, a ring for capacity 1000 needs 1002 * 16 = 16032 bytes, far more than
  // this arena has. Destruct must still succeed after the failed init.
  test::KitArena arena(4096);
  qrv_istab4_LinkedBlockingQueue q{};
  ASSERT_EQ(qrv_istab4_construct_LinkedBlockingQueue(&q, arena.env()), STATUS_OK);
  EXPECT_EQ(qrv_istab4_LinkedBlockingQueue_init(&q, 1000), STATUS_NO_MEMORY);
  EXPECT_EQ(qrv_istab4_destruct_LinkedBlockingQueue(&q), STATUS_OK);
  EXPECT_EQ(arena.check(), STATUS_OK);
}

}  // namespace
}  // namespace praxon
