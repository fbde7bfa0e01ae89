/*
 * Checks the thread record's start, join and destruction, and the calls that count processors and
 * set a thread's CPU mask. A started thread takes a block from the test's heap, and a join hands
 * over its status and empties the record, so a later join finds nothing to report.
 */
#include "denoiser/runtime/thread.h"

#include <gtest/gtest.h>

#include <thread>

#include "denoiser/runtime/spatial_heap.h"
#include "denoiser/runtime/syscall.h"

namespace praxon {
namespace {

// Lets a test choose the thread's status. The pointed-to value must outlive the thread.
KitStatus returnArgument(void* argument) { return *static_cast<const KitStatus*>(argument); }

TEST(SpatialThread, ASecondJoinFindsNothingAndAnswersZero) {
  test::SpatialHeap heap;
  qrv_nr_Thread t{};
  ASSERT_EQ(qrv_nr_construct_Thread(&t, heap.env()), STATUS_OK);
  KitStatus value = 9;
  ASSERT_EQ(qrv_nr_Thread_start(&t, &returnArgument, &value), STATUS_OK);
  KitStatus result = 0;
  EXPECT_EQ(qrv_nr_Thread_join2(&t, &result), STATUS_OK);
  EXPECT_EQ(result, 9u);
  EXPECT_EQ(qrv_nr_Thread_join2(&t, &result), STATUS_OK);
  // The second join overwrites the 9 with 0 instead of leaving it.
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(qrv_nr_destruct_Thread(&t), STATUS_OK);
  EXPECT_TRUE(heap.whole());
}

TEST(SpatialThread, StartingOverAThreadThatFailedReportsItAndStartsNothing) {
  test::SpatialHeap heap;
  qrv_nr_Thread t{};
  qrv_nr_construct_Thread(&t, heap.env());
  KitStatus five = 5, zero = 0;
  ASSERT_EQ(qrv_nr_Thread_start(&t, &returnArgument, &five), STATUS_OK);
  // The new body is not run: the call returns the old thread's 5 and clears the record, so the
  // next start succeeds.
  EXPECT_EQ(qrv_nr_Thread_start(&t, &returnArgument, &zero), 5u);
  EXPECT_EQ(t.impl, nullptr);
  ASSERT_EQ(qrv_nr_Thread_start(&t, &returnArgument, &zero), STATUS_OK);
  EXPECT_EQ(qrv_nr_Thread_join(&t), STATUS_OK);
  EXPECT_EQ(qrv_nr_Thread_start(&t, nullptr, &zero), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_nr_destruct_Thread(nullptr), STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(heap.whole());
}

TEST(SpatialThread, ThreadsTakeTheirBlockFromTheHeap) {
  EXPECT_EQ(qrv_nr_Thread_getBufferSize(), static_cast<int32_t>(sizeof(rt::ThreadBody)));
  test::SpatialHeap none(0);
  qrv_nr_Thread t{};
  qrv_nr_construct_Thread(&t, none.env());
  KitStatus zero = 0;
  EXPECT_EQ(qrv_nr_Thread_start(&t, &returnArgument, &zero), STATUS_NO_MEMORY);
  EXPECT_EQ(qrv_nr_Thread_join(&t), STATUS_OK);
}

TEST(SpatialSyscall, AnEmptyMaskIsRefusedAndAllCpusAccepted) {
  EXPECT_GE(qrv_nr_Syscall_getNumberOfProcessors(nullptr), 1);
  // Affinity belongs to a thread, so a thread of its own keeps the change away from the test
  // runner.
  std::thread([] {
    const uint32_t before = test::currentMask();
    EXPECT_EQ(qrv_nr_Syscall_setThreadAffinityMask(nullptr, 0), STATUS_SYSTEM_ERROR);
    EXPECT_EQ(test::currentMask(), before);
    // The kernel ignores bits for CPUs that are not there, but refuses a mask that leaves none.
    EXPECT_EQ(qrv_nr_Syscall_setThreadAffinityMask(nullptr, 0xFFFFFFFFu), STATUS_OK);
  }).join();
}

}  // namespace
}  // namespace praxon
