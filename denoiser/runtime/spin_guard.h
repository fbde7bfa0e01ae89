#pragma once
// Holds a 32-bit spin word for a scope: taken by compare-and-exchange from 0 to 1, retried without
// yielding, and given back from 1 to 0; sequentially consistent exchanges give full barriers on both
// sides. The spatial kit's heap and block filter guard their lists with one.

#include <atomic>
#include <cstdint>

namespace praxon::nr {

class [[nodiscard]] SpinGuard {
 public:
  explicit SpinGuard(uint32_t& word) : word_(word) {
    for (uint32_t expected = 0; !word_.compare_exchange_weak(expected, 1); expected = 0) {
    }
  }
  ~SpinGuard() {
    uint32_t expected = 1;
    word_.compare_exchange_strong(expected, 0);
  }
  SpinGuard(const SpinGuard&) = delete;
  SpinGuard& operator=(const SpinGuard&) = delete;

 private:
  std::atomic_ref<uint32_t> word_;
};

}  // namespace praxon::nr
