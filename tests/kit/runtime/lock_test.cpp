/*
 * Takes a Lock through its life: construct with an Env, init with a kind, lock, tryLock and
 * unlock, then recycle or destruct. Kind 0 is a recursive mutex whose storage comes from the Env's
 * arena, and kind 1 is a spin lock that needs none. Misuse is expected to come back as a status.
 * Where a test ends with arena.check(), that call must follow destruct_Lock, since it tears the
 * Env down and reports whether every block was given back.
 */
#include "kit/runtime/lock.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>
#include <vector>

#include "kit/runtime/kit_arena.h"
#include "support/seed.h"

namespace praxon {
namespace {

TEST(Lock, BufferSizesAreThoseOfThePlatformObjects) {
  EXPECT_EQ(qrv_istab4_Lock_getBufferSize(0), static_cast<int32_t>(sizeof(pthread_mutex_t)));
  EXPECT_EQ(qrv_istab4_ReentrantLockImpl_getBufferSize(), static_cast<int32_t>(sizeof(pthread_mutex_t)));
  // 0 means that the kind needs no buffer, while -1 below means that there is no such kind.
  EXPECT_EQ(qrv_istab4_Lock_getBufferSize(1), 0);
  EXPECT_EQ(qrv_istab4_SpinLockImpl_getBufferSize(), 0);
  EXPECT_EQ(qrv_istab4_Lock_getBufferSize(2), -1);
}

TEST(Lock, ALockNotInitialisedIsAWrongState) {
  test::KitArena arena;
  qrv_istab4_Lock lock{};
  ASSERT_EQ(qrv_istab4_construct_Lock(&lock, arena.env()), STATUS_OK);
  // An arbitrary value that shows whether a failing tryLock writes its output; it must not.
  int32_t acquired = 5;
  EXPECT_EQ(qrv_istab4_Lock_lock(&lock), STATUS_BAD_STATE);
  EXPECT_EQ(qrv_istab4_Lock_unlock(&lock), STATUS_BAD_STATE);
  EXPECT_EQ(qrv_istab4_Lock_tryLock(&lock, &acquired), STATUS_BAD_STATE);
  EXPECT_EQ(acquired, 5);
  // The lock is still uninitialised here, so this also shows that the null output is reported
  // ahead of the wrong state.
  EXPECT_EQ(qrv_istab4_Lock_tryLock(&lock, nullptr), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Lock_lock(nullptr), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Lock_init(&lock, 2), STATUS_UNSUPPORTED);
  EXPECT_EQ(qrv_istab4_Lock_lock(&lock), STATUS_BAD_STATE);
  // An unsupported kind after a spin lock leaves no spin lock behind.
  ASSERT_EQ(qrv_istab4_Lock_init(&lock, 1), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Lock_init(&lock, 7), STATUS_UNSUPPORTED);
  EXPECT_EQ(qrv_istab4_Lock_lock(&lock), STATUS_BAD_STATE);
  EXPECT_EQ(qrv_istab4_destruct_Lock(&lock), STATUS_OK);
  EXPECT_EQ(arena.check(), STATUS_OK);
}

TEST(Lock, AReentrantLockIsRecursiveForItsOwnerOnly) {
  test::KitArena arena;
  qrv_istab4_Lock lock{};
  qrv_istab4_construct_Lock(&lock, arena.env());
  ASSERT_EQ(qrv_istab4_Lock_init(&lock, 0), STATUS_OK);
  EXPECT_GT(arena.bytesInUse(), 0);
  ASSERT_EQ(qrv_istab4_Lock_lock(&lock), STATUS_OK);
  int32_t acquired = 0;
  // The owner's second acquisition, which is why two unlocks follow before another thread can get
  // in.
  ASSERT_EQ(qrv_istab4_Lock_tryLock(&lock, &acquired), STATUS_OK);
  EXPECT_EQ(acquired, 1);
  // Needs a thread of its own, because the owner's tryLock would succeed. A busy lock is no error:
  // the status is OK and the output 0, and it starts at 1 so that the write shows.
  std::thread([&] {
    int32_t other = 1;
    EXPECT_EQ(qrv_istab4_Lock_tryLock(&lock, &other), STATUS_OK);
    EXPECT_EQ(other, 0);
  }).join();
  EXPECT_EQ(qrv_istab4_Lock_unlock(&lock), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Lock_unlock(&lock), STATUS_OK);
  std::thread([&] {
    int32_t other = 0;
    EXPECT_EQ(qrv_istab4_Lock_tryLock(&lock, &other), STATUS_OK);
    EXPECT_EQ(other, 1);
    // The thread that acquired the mutex has to release it, and it must be free before it is
    // replaced below.
    EXPECT_EQ(qrv_istab4_Lock_unlock(&lock), STATUS_OK);
  }).join();
  // Initialising again replaces the mutex rather than adding one.
  const int32_t inUse = arena.bytesInUse();
  ASSERT_EQ(qrv_istab4_Lock_init(&lock, 0), STATUS_OK);
  EXPECT_EQ(arena.bytesInUse(), inUse);
  EXPECT_EQ(qrv_istab4_Lock_recycle(&lock), STATUS_OK);
  // recycle gives up the mutex but keeps the Env, so the lock is back to constructed but not
  // initialised. destruct still succeeds after it and clears the Env too.
  EXPECT_EQ(lock.env, arena.env());
  EXPECT_EQ(qrv_istab4_Lock_lock(&lock), STATUS_BAD_STATE);
  EXPECT_EQ(qrv_istab4_destruct_Lock(&lock), STATUS_OK);
  EXPECT_EQ(lock.env, nullptr);
  EXPECT_EQ(arena.check(), STATUS_OK);
}

TEST(Lock, AMutexThatDoesNotFitIsOutOfMemory) {
  test::KitArena arena(24);  // too small for any block
  qrv_istab4_Lock lock{};
  qrv_istab4_construct_Lock(&lock, arena.env());
  EXPECT_EQ(qrv_istab4_Lock_init(&lock, 0), STATUS_NO_MEMORY);
  // Runs on the same lock, so a failed init must not prevent a later one.
  EXPECT_EQ(qrv_istab4_Lock_init(&lock, 1), STATUS_OK);  // a spin lock needs no arena
}

TEST(Lock, BothKindsExcludeEachOther) {
  for (int32_t kind : {0, 1}) {
    test::KitArena arena;
    qrv_istab4_Lock lock{};
    qrv_istab4_construct_Lock(&lock, arena.env());
    ASSERT_EQ(qrv_istab4_Lock_init(&lock, kind), STATUS_OK);
    // Deliberately a plain long: if two threads were ever inside the lock together, increments
    // could be lost and the total would fall short of 4 * rounds.
    long counter = 0;
    const int rounds = test::testRounds(20000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i) {
          qrv_istab4_Lock_lock(&lock);
          ++counter;
          qrv_istab4_Lock_unlock(&lock);
        }
      });
    // All threads must be done before the counter is read and the lock they use is destroyed.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(counter, 4L * rounds) << "kind " << kind;
    EXPECT_EQ(qrv_istab4_destruct_Lock(&lock), STATUS_OK);
    EXPECT_EQ(arena.check(), STATUS_OK);
  }
}

}  // namespace
}  // namespace praxon
