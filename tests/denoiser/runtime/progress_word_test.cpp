// The counter that the denoiser's row wavefront waits on: waits end, whether they spin or sleep, and a
// sleeper that counts itself in while an advance is under way is woken by it. A test that finds a wait
// stuck ends it itself, with wakes of its own that do not go through the code under test, and fails.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <new>
#include <thread>

#include "common/runtime/progress_word.h"

// The thread sanitizer performs each atomic operation inside its runtime, holding a lock of its own
// that every other thread's atomic operation waits for: a store held back in a fault handler would hold
// the sleeper back too.
#if defined(__SANITIZE_THREAD__)
#define PRAXON_ATOMICS_IN_RUNTIME 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PRAXON_ATOMICS_IN_RUNTIME 1
#endif
#endif

namespace praxon::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Waits until `done` is set or the deadline passes; whether it was set.
bool waitFor(const std::atomic<bool>& done, Clock::duration deadline) {
  const Clock::time_point end = Clock::now() + deadline;
  while (!done.load()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Ends every wait on the word: the counter jumps to `to` and its sleepers are woken by a wake of the
// test's own, again and again until `done` is set.
void rescue(rt::ProgressWord& w, int32_t to, const std::atomic<bool>& done) {
  for (int i = 0; i < 10000 && !done.load(); ++i) {
    std::atomic_ref<int32_t>(w.value).store(to);
    syscall(SYS_futex, &w.value, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    std::this_thread::sleep_for(1ms);
  }
}

// Two threads hand a turn back and forth through two counters, each waiting for the other's next
// value, one asleep at once (no spin) and one after a short spin: every advance is the last one before
// its reader's wait, so a lost wake-up leaves both waiting for good.
TEST(ProgressWord, EveryAdvanceWakesItsSleepers) {
  constexpr int32_t kTurns = 2000;
  rt::ProgressWord ping{}, pong{};
  std::atomic<bool> stop{false}, aDone{false}, bDone{false};
  std::atomic<int32_t> aSlept{0};
  auto play = [&](rt::ProgressWord& mine, rt::ProgressWord& theirs, int32_t first, int32_t spins,
                  std::atomic<bool>& done, std::atomic<int32_t>* slept) {
    for (int32_t v = 1; v <= kTurns && !stop.load(); ++v) {
      if (first == 1) rt::advance(mine, v);
      const bool asleep = rt::awaitProgress(theirs, v, spins);
      if (slept && asleep) slept->fetch_add(1);
      if (first == 0) rt::advance(mine, v);
    }
    done.store(true);
  };
  std::thread a(play, std::ref(ping), std::ref(pong), 1, 0, std::ref(aDone), &aSlept);
  std::thread b(play, std::ref(pong), std::ref(ping), 0, 64, std::ref(bDone), nullptr);
  const bool inTime = waitFor(aDone, 30s) && waitFor(bDone, 1s);
  if (!inTime) {
    stop.store(true);
    std::thread other([&] { rescue(pong, kTurns + 1, aDone); });
    rescue(ping, kTurns + 1, bDone);
    other.join();
  }
  a.join();
  b.join();
  EXPECT_TRUE(inTime) << "a wait missed its wake-up";
  EXPECT_GT(aSlept.load(), 0);  // it did sleep, so the wake-ups were tried
}

// What the fault handler of the next test works with.
struct Stall {
  void* page = nullptr;
  size_t pageBytes = 0;
  std::atomic<bool> stopped{false};  // the advance's store has reached the page
  std::atomic<pid_t> sleeper{0};     // the waiting thread, once it runs
  std::atomic<bool> sleeperAsleep{false};
};
Stall stall;

// Whether the thread sleeps in the kernel: its state in the task's stat line, after the name. Read
// with the plain system calls, as it is asked from a signal handler.
bool threadSleeps(pid_t tid) {
  char path[48] = "/proc/self/task/";
  char digits[12];
  int n = 0;
  for (uint32_t t = static_cast<uint32_t>(tid); n == 0 || t != 0; t /= 10)
    digits[n++] = static_cast<char>('0' + t % 10);
  size_t at = std::strlen(path);
  while (n > 0) path[at++] = digits[--n];
  std::memcpy(path + at, "/stat", 6);
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  char line[512];
  const ssize_t got = read(fd, line, sizeof line - 1);
  close(fd);
  if (got <= 0) return false;
  line[got] = '\0';
  const char* name = std::strrchr(line, ')');
  return name && name[1] == ' ' && name[2] == 'S';
}

// The advance writes to a page that is read-only at first: its store stops here. The page becomes
// writable, and the store is held back until the sleeper, started meanwhile, has counted itself in and
// gone to sleep on the old value (or 5 s have passed); then it runs again.
void holdTheStore(int, siginfo_t* info, void*) {
  auto* at = static_cast<uint8_t*>(info->si_addr);
  auto* page = static_cast<uint8_t*>(stall.page);
  if (at < page || at >= page + stall.pageBytes) {
    signal(SIGSEGV, SIG_DFL);  // not ours: the fault happens again and ends the program
    return;
  }
  mprotect(stall.page, stall.pageBytes, PROT_READ | PROT_WRITE);
  stall.stopped.store(true);
  const timespec ms{0, 1000000};
  for (int i = 0; i < 5000; ++i) {
    const pid_t tid = stall.sleeper.load();
    if (tid != 0 && threadSleeps(tid)) {
      stall.sleeperAsleep.store(true);
      break;
    }
    nanosleep(&ms, nullptr);
  }
}

// The one order that loses a wake-up, made to happen: the sleeper counts itself in and reads the old
// counter after the advance began and before its store. The advance must still wake it, which it does
// only when it looks at the sleeper count after the store.
TEST(ProgressWord, ASleeperThatCountsItselfInDuringAnAdvanceIsWoken) {
#ifdef PRAXON_ATOMICS_IN_RUNTIME
  GTEST_SKIP() << "a store cannot be held back under the thread sanitizer";
#endif
  const size_t bytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* page = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  auto* word = new (page) rt::ProgressWord{};
  stall.page = page;
  stall.pageBytes = bytes;
  struct sigaction action {
  }, previous{};
  action.sa_sigaction = holdTheStore;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGSEGV, &action, &previous), 0);
  ASSERT_EQ(mprotect(page, bytes, PROT_READ), 0);

  std::atomic<bool> advanced{false}, woken{false};
  std::thread a([&] {
    rt::advance(*word, 1);
    advanced.store(true);
  });
  const bool stopped = waitFor(stall.stopped, 10s);
  std::thread b([&] {
    stall.sleeper.store(static_cast<pid_t>(syscall(SYS_gettid)));
    rt::awaitProgress(*word, 1, 0);
    woken.store(true);
  });
  const bool inTime = waitFor(woken, 10s);
  if (!inTime) rescue(*word, 1, woken);
  if (!stopped) mprotect(page, bytes, PROT_READ | PROT_WRITE);  // lets an advance that never faulted end
  a.join();
  b.join();
  sigaction(SIGSEGV, &previous, nullptr);
  munmap(page, bytes);

  ASSERT_TRUE(stopped) << "the advance never wrote to the counter";
  EXPECT_TRUE(stall.sleeperAsleep.load()) << "the sleeper did not go to sleep during the advance";
  EXPECT_TRUE(advanced.load());
  EXPECT_TRUE(inTime) << "the advance left a sleeper asleep";
}

TEST(ProgressWord, AReachedValueReturnsAtOnce) {
  rt::ProgressWord word{};
  rt::advance(word, 5);
  EXPECT_FALSE(rt::awaitProgress(word, 5, 0));
  EXPECT_FALSE(rt::awaitProgress(word, 3, 0));
  EXPECT_EQ(word.sleepers, 0);
}

}  // namespace
}  // namespace praxon::test
