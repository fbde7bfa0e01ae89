/*
 * Runs the thread object through construct, start, join and destruct on real threads and checks
 * which call carries the started function's own status. Join hands that status back as its return
 * value, while join2 returns the outcome of joining and stores the function's status through its
 * pointer. Construction comes first in each test, and an object that has been joined can be
 * started again.
 */
#include "kit/runtime/thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace praxon {
namespace {

KitStatus returnArgument(void* argument) { return *static_cast<const KitStatus*>(argument); }

TEST(Thread, AJoinReportsWhatTheFunctionReturned) {
  qrv_istab4_Thread t{};
  ASSERT_EQ(qrv_istab4_construct_Thread(&t, nullptr), STATUS_OK);
  // The new thread reads value through its address, so the variable must outlive the join and may
  // change only once that thread has been joined.
  KitStatus value = STATUS_BAD_ARGUMENT;
  ASSERT_EQ(qrv_istab4_Thread_start(&t, &returnArgument, &value), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Thread_join(&t), STATUS_BAD_ARGUMENT);  // the join itself succeeded
  EXPECT_EQ(t.body.result, STATUS_BAD_ARGUMENT);

  value = STATUS_UNSUPPORTED;
  ASSERT_EQ(qrv_istab4_Thread_start(&t, &returnArgument, &value), STATUS_OK);
  KitStatus result = 0;
  EXPECT_EQ(qrv_istab4_Thread_join2(&t, &result), STATUS_OK);
  EXPECT_EQ(result, STATUS_UNSUPPORTED);
  // 77 is a marker: a join2 with no thread to wait for has to leave it untouched.
  result = 77;
  EXPECT_EQ(qrv_istab4_Thread_join2(&t, &result), STATUS_OK);  // nothing left to join
  EXPECT_EQ(result, 77u);
  EXPECT_EQ(qrv_istab4_destruct_Thread(&t), STATUS_OK);
}

TEST(Thread, AStartedThreadIsNotStartedTwice) {
  qrv_istab4_Thread t{};
  ASSERT_EQ(qrv_istab4_construct_Thread(&t, nullptr), STATUS_OK);
  std::atomic<int> runs{0};
  auto count = [](void* argument) -> KitStatus {
    static_cast<std::atomic<int>*>(argument)->fetch_add(1);
    return STATUS_OK;
  };
  ASSERT_EQ(qrv_istab4_Thread_start(&t, count, &runs), STATUS_OK);
  // Must hold even if the first run has already finished: until it is joined, the object counts as
  // started.
  EXPECT_EQ(qrv_istab4_Thread_start(&t, count, &runs), STATUS_BAD_STATE);
  EXPECT_EQ(qrv_istab4_Thread_join(&t), STATUS_OK);
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(qrv_istab4_Thread_start(nullptr, count, &runs), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Thread_start(&t, nullptr, &runs), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Thread_join(nullptr), STATUS_BAD_ARGUMENT);
}

TEST(Thread, NeverStartedJoinsAsSuccessAndAFailedThreadIsKeptByItsDestructor) {
  qrv_istab4_Thread t{};
  ASSERT_EQ(qrv_istab4_construct_Thread(&t, nullptr), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Thread_join(&t), STATUS_OK);
  KitStatus value = STATUS_NO_MEMORY;
  ASSERT_EQ(qrv_istab4_Thread_start(&t, &returnArgument, &value), STATUS_OK);
  EXPECT_EQ(qrv_istab4_destruct_Thread(&t), STATUS_NO_MEMORY);
  EXPECT_EQ(t.body.result, STATUS_NO_MEMORY);  // kept to be looked at
  // The first destruct waited for the thread and reported its failure, so this one finds nothing
  // to join and resets the result.
  EXPECT_EQ(qrv_istab4_destruct_Thread(&t), STATUS_OK);
  EXPECT_EQ(t.body.result, STATUS_OK);
  EXPECT_EQ(qrv_istab4_Thread_getBufferSize(), 0);
  EXPECT_EQ(qrv_istab4_Thread_getId(), pthread_self());
}

}  // namespace
}  // namespace praxon
