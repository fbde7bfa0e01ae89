// The kernel protocol every scheduler kernel of the multi-frame engine follows: claims, pinning, statuses.

#include "kit/runtime/kernel_protocol.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <vector>

#include "support/test_arena.h"

namespace praxon {
namespace {

struct Record {
  std::vector<int32_t> items;
  KitStatus status = STATUS_OK;
};

KitStatus note(Record* r, int32_t item, const qrv_istab4_PelContext&) {
  r->items.push_back(item);
  return item == 2 ? r->status : STATUS_OK;
}

KitStatus kernel(PRAXON_PEL_KERNEL_PARAMETERS) {
  return runKernel<Record, note>(PRAXON_PEL_KERNEL_ARGUMENTS);
}

uint32_t allowedMask() {
  cpu_set_t set;
  CPU_ZERO(&set);
  uint32_t mask = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    for (int cpu = 0; cpu < 32; ++cpu)
      if (CPU_ISSET(cpu, &set)) mask |= 1u << cpu;
  return mask;
}

TEST(KernelProtocol, ClaimsEveryItemOncePinsOnceAndOrsTheStatuses) {
  test::TestArena arena;
  const qrv_istab4_PelContext context{arena.env(), nullptr, 0, 5, 0};
  const uint32_t mask = allowedMask();
  ASSERT_NE(mask, 0u);

  Record r;
  r.status = STATUS_BAD_STATE;
  int32_t cursor = 1, pinned = 0;
  EXPECT_EQ(kernel(&context, &r, &cursor, 4, mask, &pinned), STATUS_BAD_STATE);
  EXPECT_EQ(r.items, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(cursor, 5);  // the unsuccessful last claim counts too
  EXPECT_EQ(pinned, 1);

  // Nothing left to claim: no pinning, status 0, the flag handed back as it came.
  Record none;
  pinned = 0;
  EXPECT_EQ(kernel(&context, &none, &cursor, 4, mask, &pinned), STATUS_OK);
  EXPECT_TRUE(none.items.empty());
  EXPECT_EQ(pinned, 0);

  // A mask the system refuses leaves the thread unpinned and the work done; no mask needs no call.
  if (sysconf(_SC_NPROCESSORS_CONF) < 32) {  // CPU 31 does not exist
    Record refused;
    cursor = 0;
    pinned = 0;
    EXPECT_EQ(kernel(&context, &refused, &cursor, 3, 1u << 31, &pinned), STATUS_OK);
    EXPECT_EQ(refused.items.size(), 3u);
    EXPECT_EQ(pinned, 0);
  }
  Record free;
  cursor = 0;
  pinned = 0;
  EXPECT_EQ(kernel(&context, &free, &cursor, 1, 0, &pinned), STATUS_OK);
  EXPECT_EQ(pinned, 1);
}

}  // namespace
}  // namespace praxon
