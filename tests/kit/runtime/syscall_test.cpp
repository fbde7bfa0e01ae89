#include "kit/runtime/syscall.h"

#include <gtest/gtest.h>

#include <thread>

#include "kit/runtime/kit_arena.h"

namespace praxon {
namespace {

TEST(Syscall, ThereIsAlwaysAProcessor) { EXPECT_GE(qrv_istab4_Syscall_getNumberOfProcessors(nullptr), 1); }

TEST(Syscall, PinningChangesOnlyTheCallingThreadAndAnEmptyMaskChangesNothing) {
  std::thread([] {
    const uint32_t before = test::currentMask();
    EXPECT_EQ(qrv_istab4_Syscall_setThreadAffinityMask(nullptr, 0), STATUS_SYSTEM_ERROR);
    EXPECT_EQ(test::currentMask(), before);
    const std::vector<int> cpus = test::allowedCpus();
    ASSERT_FALSE(cpus.empty());
    const uint32_t one = 1u << cpus.back();
    EXPECT_EQ(qrv_istab4_Syscall_setThreadAffinityMask(nullptr, one), STATUS_OK);
    EXPECT_EQ(test::currentMask(), one);
    EXPECT_EQ(qrv_istab4_Syscall_setThreadAffinityMask(nullptr, 0xFFFFFFFFu), STATUS_OK);
    // Unpinned: every CPU that the system allows, which under a narrowed CPU set (taskset) is more
    // than the thread had.
    EXPECT_EQ(test::currentMask() & before, before);
  }).join();
}

}  // namespace
}  // namespace praxon
