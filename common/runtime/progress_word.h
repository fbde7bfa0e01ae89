#pragma once
// A counter that threads wait on until it reaches a value: the waits spin for a moment, then sleep in
// the kernel until the counter moves, so that a waiting thread leaves its processor to others (on a
// busy phone, to the very thread it waits for). The counter only grows while anyone waits on it.
//
// The advance tells sleepers only when there are any: a sleeper counts itself in before it looks at
// the counter a last time, and the advance looks at that count after it has stored the counter, both
// in one total order, so either the sleeper sees the new value or the advance sees the sleeper.

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>

namespace praxon::rt {

struct ProgressWord {
  int32_t value;     // the counter, read and written atomically
  int32_t sleepers;  // threads asleep on it, or about to be
};

// Sets the counter (to a value not below its current one) and wakes its sleepers.
inline void advance(ProgressWord& w, int32_t to) {
  std::atomic_ref<int32_t>(w.value).store(to, std::memory_order_seq_cst);
  if (std::atomic_ref<int32_t>(w.sleepers).load(std::memory_order_seq_cst) != 0)
    syscall(SYS_futex, &w.value, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// The counter now, with acquire order: what was written before it reached the value is visible.
inline int32_t progressOf(ProgressWord& w) {
  return std::atomic_ref<int32_t>(w.value).load(std::memory_order_acquire);
}

// Returns once the counter has reached `target`, after `spins` polls at most and then asleep; true when
// it had to sleep.
inline bool awaitProgress(ProgressWord& w, int32_t target, int32_t spins) {
  std::atomic_ref<int32_t> value(w.value);
  for (int32_t i = 0; i < spins; ++i) {
    if (value.load(std::memory_order_acquire) >= target) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__arm__) || defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
  }
  std::atomic_ref<int32_t> sleepers(w.sleepers);
  bool slept = false;
  for (;;) {
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    const int32_t seen = value.load(std::memory_order_seq_cst);
    if (seen >= target) {
      sleepers.fetch_sub(1, std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      return slept;
    }
    // The kernel sleeps only while the counter still holds `seen`; a wake or a change ends it.
    syscall(SYS_futex, &w.value, FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
    sleepers.fetch_sub(1, std::memory_order_relaxed);
    slept = true;
  }
}

}  // namespace praxon::rt
