#pragma once
// An Env over a buffer of the test's own, and the CPUs that this process may run on.

#include <sched.h>

#include <cstdint>
#include <vector>

#include "kit/runtime/env.h"

namespace praxon::test {

class KitArena {
 public:
  explicit KitArena(int32_t bytes = 1 << 20) : bytes_(static_cast<size_t>(bytes)) {
    qrv_istab4_construct_Env(&env_, bytes_.data(), bytes);
  }
  qrv_istab4_Env* env() { return &env_; }
  int32_t bytesInUse() const { return env_.heap.bytesInUse; }
  // STATUS_OK when every block is free and intact again.
  KitStatus check() { return qrv_istab4_destruct_Env(&env_); }

 private:
  std::vector<uint8_t> bytes_;
  qrv_istab4_Env env_{};
};

// The CPUs below 32 that the calling thread may use, in increasing order.
inline std::vector<int> allowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < 32; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

// The calling thread's affinity, as a 32-bit mask.
inline uint32_t currentMask() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  uint32_t mask = 0;
  for (int cpu = 0; cpu < 32; ++cpu)
    if (CPU_ISSET(cpu, &set)) mask |= 1u << cpu;
  return mask;
}

}  // namespace praxon::test
