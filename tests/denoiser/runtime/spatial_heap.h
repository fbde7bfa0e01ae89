#pragma once
// A spatial-kit environment over a buffer of the test's own, and the CPUs this process may use.

#include <sched.h>

#include <cstdint>
#include <vector>

#include "denoiser/runtime/environment.h"
#include "denoiser/runtime/heap.h"

namespace praxon::test {

class SpatialHeap {
 public:
  explicit SpatialHeap(uint32_t bytes = 1u << 20) : bytes_(bytes) {
    qrv_nr_construct_Environment(&env_, bytes_.data(), bytes);
  }
  qrv_nr_Environment* env() { return &env_; }
  // True when the heap is one free block again: then, and only then, one block of all of it fits.
  bool whole() {
    const auto extent = static_cast<uint32_t>(env_.heap.end - env_.heap.start);
    void* all = qrv_nr_Heap_malloc(&env_.heap, extent - 16);
    if (!all) return false;
    qrv_nr_Heap_free(&env_.heap, all);
    return qrv_nr_Heap_checks(&env_.heap) == 1;
  }

 private:
  std::vector<uint8_t> bytes_;
  qrv_nr_Environment env_{};
};

inline std::vector<int> allowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < 32; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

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
