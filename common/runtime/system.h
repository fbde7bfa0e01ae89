#pragma once
// The system calls that both kits' runtimes make: the processor count, pinning of the calling thread
// and the deadline of a timed wait.

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

#include "common/status.h"

namespace praxon::rt {

// A CPU mask that allows every CPU the 32-bit interface can name.
inline constexpr uint32_t kAllCpus = 0xFFFFFFFFu;

// Online processors, at least 1.
inline int32_t onlineProcessors() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  if (n < 1) return 1;
  return n > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                 : static_cast<int32_t>(n);
}

// Restricts the calling thread to the CPUs of `mask` (bit i = CPU i). The kernel receives a set of
// exactly the mask's four bytes, as on the 32-bit target; it refuses an empty mask and one that names
// no CPU this thread may use, which happens in containers and is never more than a lost preference.
inline KitStatus pinCallingThread(uint32_t mask) {
  const uint32_t set = mask;
  return syscall(SYS_sched_setaffinity, 0, sizeof set, &set) == 0 ? STATUS_OK : STATUS_SYSTEM_ERROR;
}

// The absolute time `ms` milliseconds after `now`, nanoseconds carried into the seconds.
constexpr timespec deadlineAfter(timespec now, uint32_t ms) {
  constexpr long kNanosPerSecond = 1000000000L;
  // Below 2 * 10^9 before the carry, so the sum fits a 32-bit long.
  const long nanos = now.tv_nsec + static_cast<long>(ms % 1000u) * 1000000L;
  now.tv_sec += static_cast<time_t>(ms / 1000u) + nanos / kNanosPerSecond;
  now.tv_nsec = nanos % kNanosPerSecond;
  return now;
}

}  // namespace praxon::rt
