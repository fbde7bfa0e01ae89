/*
 * Checks a bounded blocking queue of pointers: what its waiting and non-waiting calls answer when
 * full or empty, how its linked nodes behave, and that threads lose or repeat nothing. Each test
 * calls `make` with its own capacity before using the queue. The fixture then destroys the queue
 * and checks that the heap is one free block again, so a test must take out every item it put in.
 */
#include "denoiser/runtime/queue.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "denoiser/runtime/spatial_heap.h"
#include "support/seed.h"

namespace praxon {
namespace {

// Items are plain numbers dressed as pointers and are not dereferenced. They start at 1, since 0
// would be the null that means "nothing there".
void* item(uintptr_t v) { return reinterpret_cast<void*>(v); }
uintptr_t value(void* p) { return reinterpret_cast<uintptr_t>(p); }

class SpatialQueueTest : public ::testing::Test {
 protected:
  void make(int32_t capacity) {
    ASSERT_EQ(qrv_nr_construct_LinkedBlockingQueue(&q_, heap_.env()), STATUS_OK);
    ASSERT_EQ(qrv_nr_LinkedBlockingQueue_init(&q_, capacity), STATUS_OK);
  }
  void TearDown() override {
    EXPECT_EQ(qrv_nr_destruct_LinkedBlockingQueue(&q_), STATUS_OK);
    EXPECT_TRUE(heap_.whole());
  }
  test::SpatialHeap heap_;
  qrv_nr_LinkedBlockingQueue q_{};
};

TEST_F(SpatialQueueTest, FullAndEmptyAnswerAtOnceAndNegativeTimesDoNotWait) {
  make(1);
  EXPECT_EQ(qrv_nr_LinkedBlockingQueue_poll(&q_), nullptr);
  EXPECT_EQ(qrv_nr_LinkedBlockingQueue_pollMillis(&q_, -5), nullptr);
  EXPECT_EQ(qrv_nr_LinkedBlockingQueue_dequeue(&q_, 0), nullptr);
  ASSERT_EQ(qrv_nr_LinkedBlockingQueue_enqueue(&q_, item(1), -1), 1);
  EXPECT_EQ(qrv_nr_LinkedBlockingQueue_offer(&q_, item(2)), 0);
  EXPECT_EQ(qrv_nr_LinkedBlockingQueue_offerMillis(&q_, item(2), -3), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(qrv_nr_LinkedBlockingQueue_offerMillis(&q_, item(2), 60), 0);
  // The bound is 10 ms below the 60 asked for, to leave slack between clocks.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_EQ(value(qrv_nr_LinkedBlockingQueue_take(&q_)), 1u);
}

TEST_F(SpatialQueueTest, CapacityOneAlternatesWithoutReusingALinkedNode) {
  make(1);
  for (uintptr_t v = 1; v <= 12; ++v) {
    ASSERT_EQ(qrv_nr_LinkedBlockingQueue_put(&q_, item(v)), 1);
    // The head is a node without an item, and the stored item hangs behind it. So the two ends
    // differ while one item is held, and after a take the new head must have its item cleared.
    EXPECT_NE(q_.head, q_.tail);
    ASSERT_EQ(value(qrv_nr_LinkedBlockingQueue_take(&q_)), v);
    EXPECT_EQ(q_.head->item, nullptr);
  }
}

TEST_F(SpatialQueueTest, DestroyingAQueueThatHoldsAnItemIsRefusedAndLeavesItUsable) {
  make(3);
  ASSERT_EQ(qrv_nr_LinkedBlockingQueue_put(&q_, item(4)), 1);
  // The refusal must change nothing: the item is still counted and can still be taken, and the
  // queue can be initialised again.
  EXPECT_EQ(qrv_nr_destruct_LinkedBlockingQueue(&q_), STATUS_BAD_STATE);
  EXPECT_EQ(qrv_nr_LinkedBlockingQueue_size(&q_), 1);
  EXPECT_EQ(value(qrv_nr_LinkedBlockingQueue_poll(&q_)), 4u);
  EXPECT_EQ(qrv_nr_LinkedBlockingQueue_init(&q_, 5), STATUS_OK);  // empty: may change its capacity
  EXPECT_EQ(qrv_nr_LinkedBlockingQueue_getCapacity(&q_), 5);
  EXPECT_EQ(qrv_nr_LinkedBlockingQueue_getCapacity(nullptr), -1);
  EXPECT_EQ(qrv_nr_LinkedBlockingQueue_size(nullptr), -1);
}

TEST_F(SpatialQueueTest, BufferSizeFollowsThePlatformObjects) {
  make(2);
  // There are two more nodes than the capacity, each of two pointers: capacity 1 gives 3 nodes, 48
  // bytes with 8-byte pointers.
  for (int32_t capacity : {1, 16})
    EXPECT_EQ(qrv_nr_LinkedBlockingQueue_getBufferSize(capacity),
              static_cast<int32_t>(2 * sizeof(pthread_mutex_t) + 2 * sizeof(pthread_cond_t) +
                                   (capacity + 2) * 2 * sizeof(void*)));
}

TEST_F(SpatialQueueTest, ManyProducersAndConsumersLoseNothing) {
  make(4);
  constexpr int kThreads = 3;
  const int per = test::testRounds(4000);
  // One counter per item, with item v counted at v - 1; each must end at exactly 1.
  std::vector<std::atomic<int>> seen(static_cast<size_t>(kThreads * per));
  std::atomic<int> claims{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < kThreads; ++p)
    threads.emplace_back([&, p] {
      // Producers put disjoint ranges: with 4000 each, producer 1 puts 4001 to 8000.
      for (int i = 0; i < per; ++i)
        ASSERT_EQ(qrv_nr_LinkedBlockingQueue_put(&q_, item(uintptr_t(p * per + i + 1))), 1);
    });
  // A consumer claims a take before making it, so there are exactly as many takes as puts and none
  // is left blocked on an empty queue.
  for (int c = 0; c < kThreads; ++c)
    threads.emplace_back([&] {
      while (claims.fetch_add(1) < kThreads * per) seen[value(qrv_nr_LinkedBlockingQueue_take(&q_)) - 1]++;
    });
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i].load(), 1) << i;
}

}  // namespace
}  // namespace praxon
