/*
 * Takes the C lock and condition records through their empty, initialised and destroyed states and
 * checks the status of each call. Construction ties a record to an environment over the test's own
 * heap, init puts the platform object there, and destruction gives it back, which `whole()`
 * confirms afterwards. A condition is initialised on a lock, so the lock is set up first and
 * destroyed last. The last test drops the status checks on locking and lets four threads contend
 * instead.
 */
#include "denoiser/runtime/lock.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>
#include <vector>

#include "denoiser/runtime/condition.h"
#include "denoiser/runtime/spatial_heap.h"
#include "support/seed.h"

namespace praxon {
namespace {

TEST(SpatialLock, AnEmptyRecordDoesNothingAndAnswersZero) {
  test::SpatialHeap heap;
  qrv_nr_Lock lock{};
  ASSERT_EQ(qrv_nr_construct_Lock(&lock, heap.env()), STATUS_OK);
  EXPECT_EQ(qrv_nr_Lock_init(&lock, 2), STATUS_UNSUPPORTED);
  // 7 is a marker: an empty record answers OK but leaves the output alone, so that OK does not
  // mean the lock was taken.
  int32_t acquired = 7;
  EXPECT_EQ(qrv_nr_Lock_lock(&lock), STATUS_OK);
  EXPECT_EQ(qrv_nr_Lock_unlock(&lock), STATUS_OK);
  EXPECT_EQ(qrv_nr_Lock_tryLock(&lock, &acquired), STATUS_OK);
  EXPECT_EQ(acquired, 7);
  EXPECT_EQ(qrv_nr_Lock_lock(nullptr), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_nr_Lock_tryLock(&lock, nullptr), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_nr_Lock_getBufferSize(2), -1);
  // Kind 0 keeps a pthread mutex in the heap and kind 1 takes no room there.
  EXPECT_EQ(qrv_nr_Lock_getBufferSize(0), static_cast<int32_t>(sizeof(pthread_mutex_t)));
  EXPECT_EQ(qrv_nr_Lock_getBufferSize(1), 0);

  qrv_nr_Condition cond{};
  ASSERT_EQ(qrv_nr_construct_Condition(&cond, heap.env()), STATUS_OK);
  EXPECT_EQ(qrv_nr_Condition_await(&cond), STATUS_OK);
  EXPECT_EQ(qrv_nr_Condition_awaitMillis(&cond, 5), STATUS_OK);
  EXPECT_EQ(qrv_nr_Condition_signal(&cond), STATUS_OK);
  EXPECT_EQ(qrv_nr_Condition_signalAll(&cond), STATUS_OK);
  EXPECT_EQ(qrv_nr_Condition_signal(nullptr), STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(heap.whole());
}

TEST(SpatialLock, PlatformObjectsLieAlignedInTheHeapAndAreGivenBack) {
  test::SpatialHeap heap;
  qrv_nr_Lock lock{};
  qrv_nr_Condition cond{};
  qrv_nr_construct_Lock(&lock, heap.env());
  qrv_nr_construct_Condition(&cond, heap.env());
  ASSERT_EQ(qrv_nr_Lock_init(&lock, 0), STATUS_OK);
  ASSERT_EQ(qrv_nr_Condition_init(&cond, &lock), STATUS_OK);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(lock.impl.mutex) % alignof(pthread_mutex_t), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cond.cond) % alignof(pthread_cond_t), 0u);
  ASSERT_EQ(qrv_nr_Lock_lock(&lock), STATUS_OK);
  // The lock is held around the wait, as a pthread condition requires; a negative time ends in a
  // timeout.
  EXPECT_EQ(qrv_nr_Condition_awaitMillis(&cond, -1), STATUS_TIMEOUT);
  ASSERT_EQ(qrv_nr_Lock_unlock(&lock), STATUS_OK);
  // Initialising again replaces the objects.
  ASSERT_EQ(qrv_nr_Lock_init(&lock, 0), STATUS_OK);
  ASSERT_EQ(qrv_nr_Condition_init(&cond, &lock), STATUS_OK);
  EXPECT_EQ(qrv_nr_destruct_Condition(&cond), STATUS_OK);
  EXPECT_EQ(qrv_nr_destruct_Lock(&lock), STATUS_OK);
  EXPECT_EQ(lock.env, nullptr);
  EXPECT_TRUE(heap.whole());
}

TEST(SpatialLock, AMutexThatDoesNotFitIsOutOfMemory) {
  // 32 bytes are too few for the mutex and the heap's own bookkeeping, yet kind 1 still succeeds.
  test::SpatialHeap heap(32);
  qrv_nr_Lock lock{};
  qrv_nr_construct_Lock(&lock, heap.env());
  EXPECT_EQ(qrv_nr_Lock_init(&lock, 0), STATUS_NO_MEMORY);
  EXPECT_EQ(qrv_nr_Lock_init(&lock, 1), STATUS_OK);
}

TEST(SpatialLock, BothKindsExcludeEachOther) {
  for (int32_t kind : {0, 1}) {
    test::SpatialHeap heap;
    qrv_nr_Lock lock{};
    qrv_nr_construct_Lock(&lock, heap.env());
    ASSERT_EQ(qrv_nr_Lock_init(&lock, kind), STATUS_OK);
    // Deliberately not atomic: if two threads were ever inside together, increments would be lost.
    // With 20000 rounds the sum must be 80000.
    long counter = 0;
    const int rounds = test::testRounds(20000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i) {
          qrv_nr_Lock_lock(&lock);
          ++counter;
          qrv_nr_Lock_unlock(&lock);
        }
      });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(counter, 4L * rounds) << "kind " << kind;
    EXPECT_EQ(qrv_nr_destruct_Lock(&lock), STATUS_OK);
    EXPECT_TRUE(heap.whole());
  }
}

}  // namespace
}  // namespace praxon
