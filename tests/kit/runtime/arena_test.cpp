/*
 * Exercises the arena allocator through its C interface: block sizes, splitting, merging, refused
 * addresses, damage detection, threading and address-sanitizer marking. Tests that need a working
 * arena mostly build the Arena helper, which places an Env on an aligned buffer, then allocate,
 * release and read the counters straight from the heap struct. Tests that care about what lies
 * just past the buffer use a guarded buffer instead. A final destruct doubles as a leak check,
 * since it reports STATUS_BAD_STATE while a block is still handed out or a header is damaged. The
 * random tests share churn, which keeps its own record of live blocks and gives them all back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "common/asan_poison.h"
#include "kit/runtime/env.h"
#include "support/guarded_buffer.h"
#include "support/seed.h"

namespace praxon {
namespace {

// An arena over a 16-byte aligned buffer, so that its payloads begin 8 bytes in and the arena size
// is the buffer size minus 16 (8 of alignment gap in front, 8 of end header behind).
class Arena {
 public:
  // The 15 spare bytes cover the largest alignment shift, so arenaBytes + 16 bytes still remain
  // behind the aligned pointer.
  explicit Arena(int32_t arenaBytes) : bytes_(static_cast<size_t>(arenaBytes) + 16 + 15) {
    uint8_t* p = bytes_.data();
    // An address 3 past a multiple of 16 moves up by 13; the outer modulo turns the shift of 16
    // for an aligned address into 0.
    p += (16 - reinterpret_cast<uintptr_t>(p) % 16) % 16;
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions cannot be used in a
    // constructor.
    EXPECT_EQ(qrv_istab4_construct_Env(&env_, p, arenaBytes + 16), STATUS_OK);
  }
  qrv_istab4_Heap2* heap() { return &env_.heap; }
  qrv_istab4_Env* env() { return &env_; }

 private:
  // The Env works on addresses inside this storage, so the vector must keep its size once the Env
  // is constructed.
  std::vector<uint8_t> bytes_;
  qrv_istab4_Env env_;
};

// Lets a test damage what the arena tells the address sanitizer nobody may touch.
void overwrite(void* at, uint8_t value, size_t n) {
  asanUnpoison(at, n);
  std::memset(at, value, n);
}

TEST(Arena, BlockSizesIncludeTheHeaderRoundedToSixteen) {
  struct Case {
    int32_t request;
    int32_t block;
  };
  // A block is the request plus 8 bytes of header, rounded up to 16, and at least 32. So 1 + 8 = 9
  // still costs 32, 24 + 8 fills 32 exactly, and 25 + 8 = 33 moves up to 48.
  for (const Case c : {Case{1, 32}, Case{12, 32}, Case{24, 32}, Case{25, 48}, Case{40, 48}, Case{41, 64}}) {
    Arena arena(1024);
    void* p = qrv_istab4_Heap2_malloc(arena.heap(), c.request);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    // The counter adds up whole blocks, header and rounding included, not the bytes requested.
    EXPECT_EQ(arena.heap()->bytesInUse, c.block) << c.request;
    // The next block begins right behind this one.
    void* q = qrv_istab4_Heap2_malloc(arena.heap(), 1);
    EXPECT_EQ(static_cast<uint8_t*>(q) - static_cast<uint8_t*>(p), c.block) << c.request;
    EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), p), STATUS_OK);
    EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), q), STATUS_OK);
    EXPECT_EQ(qrv_istab4_destruct_Env(arena.env()), STATUS_OK);
  }
}

// Zero and negative sizes yield one shared non-null address that belongs to no arena. The size is
// judged before the heap pointer, which is why a null heap works here although it fails for a
// request of 16 bytes.
TEST(Arena, EmptyRequestsShareOneAddressThatCostsNothing) {
  Arena arena(256);
  void* a = qrv_istab4_Heap2_malloc(arena.heap(), 0);
  void* b = qrv_istab4_Heap2_malloc(arena.heap(), -5);
  void* c = qrv_istab4_Heap2_malloc(nullptr, INT_MIN);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  const qrv_istab4_Heap2 before = *arena.heap();
  EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), a), STATUS_OK);
  Arena other(256);
  // The address came from a call on the first arena, yet another arena accepts it too, because
  // releasing it is a no-op.
  EXPECT_EQ(qrv_istab4_Heap2_free(other.heap(), b), STATUS_OK);
  EXPECT_EQ(arena.heap()->bytesInUse, before.bytesInUse);
  EXPECT_EQ(arena.heap()->blockCount, before.blockCount);
  EXPECT_EQ(arena.heap()->root, before.root);
}

// The smallest block is 32 bytes, so a rest below that cannot stand alone and goes to the caller
// with the block. A request of 40 needs 48 of the 64 bytes, and the remaining 16 are counted as in
// use.
TEST(Arena, SplitsOnlyWhenTheRestCanHoldABlock) {
  {
    Arena arena(64);
    ASSERT_NE(qrv_istab4_Heap2_malloc(arena.heap(), 40), nullptr);  // needs 48 of 64: takes all
    EXPECT_EQ(arena.heap()->blockCount, 1);
    EXPECT_EQ(arena.heap()->bytesInUse, 64);
    EXPECT_EQ(qrv_istab4_Heap2_malloc(arena.heap(), 1), nullptr);
  }
  {
    Arena arena(64);
    void* a = qrv_istab4_Heap2_malloc(arena.heap(), 24);  // needs 32: 32 + 32
    EXPECT_EQ(arena.heap()->blockCount, 2);
    EXPECT_EQ(arena.heap()->bytesInUse, 32);
    void* b = qrv_istab4_Heap2_malloc(arena.heap(), 24);
    EXPECT_EQ(static_cast<uint8_t*>(b) - static_cast<uint8_t*>(a), 32);
    EXPECT_EQ(qrv_istab4_Heap2_malloc(arena.heap(), 1), nullptr);
  }
}

// Three blocks are the two allocations plus the free rest. Releasing a leaves a free block in
// front of b, and releasing b must then join it with both its neighbours to get back to one.
TEST(Arena, ReleasesMergeBackIntoOneBlock) {
  Arena arena(4096);
  void* a = qrv_istab4_Heap2_malloc(arena.heap(), 100);
  void* b = qrv_istab4_Heap2_malloc(arena.heap(), 200);
  EXPECT_EQ(arena.heap()->blockCount, 3);
  EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), a), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), b), STATUS_OK);
  EXPECT_EQ(arena.heap()->blockCount, 1);
  EXPECT_EQ(arena.heap()->bytesInUse, 0);
  EXPECT_EQ(arena.heap()->peakBlockCount, 3);
  // 100 + 8 rounds up to 112 and 200 + 8 is already 208. Peaks keep the highest value and do not
  // fall with the releases.
  EXPECT_EQ(arena.heap()->peakBytesInUse, 112 + 208);
  // The whole arena is one block again.
  EXPECT_NE(qrv_istab4_Heap2_malloc(arena.heap(), 4096 - 8), nullptr);
}

TEST(Arena, BuffersTooSmallForABlockGiveAnEmptyArena) {
  // The unreadable page follows each buffer at once: the arena must read nothing of an empty arena,
  // whose start may even lie past the buffer.
  for (const int32_t size : {0, 4, 8, 20, 31, 39}) {
    // Even 39 bytes are too few. Ending on a page boundary, the buffer starts 9 past a multiple of
    // 16, so 15 bytes go to the gap that puts payloads on a multiple of 16. The 24 left cannot
    // hold the 8-byte end header and a 32-byte block.
    test::GuardedBuffer buffer(static_cast<size_t>(size));
    qrv_istab4_Env env;
    // A null buffer is accepted with size 0, while a null buffer with a positive size is a bad
    // argument.
    ASSERT_EQ(qrv_istab4_construct_Env(&env, size ? buffer.data() : nullptr, size), STATUS_OK) << size;
    EXPECT_EQ(qrv_istab4_Heap2_malloc(&env.heap, 1), nullptr) << size;
    EXPECT_EQ(env.heap.blockCount, 0);
    EXPECT_EQ(qrv_istab4_Heap2_checks(&env.heap), 1);
    // An empty arena has no valid address range, so this must be refused without reading a header,
    // which for the small sizes would lie in the unreadable page.
    EXPECT_EQ(qrv_istab4_Heap2_free(&env.heap, buffer.data() + 16), STATUS_BAD_ARGUMENT);
    EXPECT_EQ(qrv_istab4_destruct_Env(&env), STATUS_OK) << size;
  }
}

// Bad pointers and sizes come back as a status. The two calls that return no status answer in
// their own terms: the check gives 0 for not sound, and malloc gives nullptr.
TEST(Arena, RejectsBadConstruction) {
  uint8_t bytes[64];
  qrv_istab4_Heap2 heap;
  EXPECT_EQ(qrv_istab4_construct_Heap2(nullptr, bytes, 64), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_construct_Heap2(&heap, bytes, -1), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_construct_Heap2(&heap, nullptr, 64), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_construct_Env(nullptr, bytes, 64), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_destruct_Env(nullptr), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_destruct_Heap2(nullptr), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Heap2_checks(nullptr), 0);
  EXPECT_EQ(qrv_istab4_Heap2_malloc(nullptr, 16), nullptr);
  EXPECT_EQ(qrv_istab4_Heap2_free(nullptr, bytes), STATUS_BAD_ARGUMENT);
}

TEST(Arena, HugeRequestsFailInsteadOfWrapping) {
  Arena arena(1 << 16);
  // Adding the header overflows from INT_MAX - 7 upward, and rounding up to 16 overflows for
  // INT_MAX - 8 and INT_MAX - 15. INT_MAX - 23 gives 2^31 - 16, which still fits an int32_t and is
  // merely too large. A wrapped sum would look small and succeed. The last value is one byte more
  // than this arena can hold.
  for (const int32_t n : {INT_MAX, INT_MAX - 7, INT_MAX - 8, INT_MAX - 15, INT_MAX - 23, (1 << 16) - 7}) {
    EXPECT_EQ(qrv_istab4_Heap2_malloc(arena.heap(), n), nullptr) << n;
  }
  EXPECT_EQ(arena.heap()->bytesInUse, 0);
  EXPECT_NE(qrv_istab4_Heap2_malloc(arena.heap(), (1 << 16) - 8), nullptr);
}

TEST(Arena, ReportsDamageDoubleReleaseAndLeak) {
  {
    Arena arena(1024);
    auto* a = static_cast<uint8_t*>(qrv_istab4_Heap2_malloc(arena.heap(), 40));
    // The header is the 8 bytes in front of the payload. Wiping it must make the check fail and
    // the release stop before it changes a counter.
    overwrite(a - 8, 0x00, 8);
    EXPECT_EQ(qrv_istab4_Heap2_checks(arena.heap()), 0);
    EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), a), STATUS_BAD_STATE);
    EXPECT_EQ(arena.heap()->bytesInUse, 48);  // nothing changed
    EXPECT_EQ(qrv_istab4_destruct_Env(arena.env()), STATUS_BAD_STATE);
  }
  {
    // An overrun into the next block's header is caught when the block is given back.
    Arena arena(1024);
    auto* a = static_cast<uint8_t*>(qrv_istab4_Heap2_malloc(arena.heap(), 24));
    void* b = qrv_istab4_Heap2_malloc(arena.heap(), 24);
    // A request of 24 fills its 32-byte block, so a + 24 is the first byte of b's header.
    overwrite(a + 24, 0xFF, 4);
    // Releasing a has to look at the block behind it for a merge, which is how the damage is found
    // although a's own header is intact.
    EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), a), STATUS_BAD_STATE);
    EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), b), STATUS_BAD_STATE);
    EXPECT_EQ(qrv_istab4_destruct_Env(arena.env()), STATUS_BAD_STATE);
  }
  {
    Arena arena(1024);
    void* a = qrv_istab4_Heap2_malloc(arena.heap(), 40);
    void* b = qrv_istab4_Heap2_malloc(arena.heap(), 40);
    EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), a), STATUS_OK);
    const qrv_istab4_Heap2 before = *arena.heap();
    EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), a), STATUS_BAD_STATE);
    // Compares the whole heap struct byte by byte, so a refused release may not touch a field, not
    // even a counter that is put back later.
    EXPECT_EQ(std::memcmp(&before, arena.heap(), sizeof before), 0);
    EXPECT_EQ(qrv_istab4_Heap2_checks(arena.heap()), 1);
    // A destruct that fails leaves the arena working: b can still be released afterwards, and the
    // second destruct succeeds.
    EXPECT_EQ(qrv_istab4_destruct_Env(arena.env()), STATUS_BAD_STATE);  // b leaks
    EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), b), STATUS_OK);
    EXPECT_EQ(qrv_istab4_destruct_Env(arena.env()), STATUS_OK);
  }
  {
    // b merges into the free block a below it: its old header must no longer read as allocated, or
    // a second release would count it again and insert a block that lies inside another.
    Arena arena(1024);
    void* a = qrv_istab4_Heap2_malloc(arena.heap(), 40);
    void* b = qrv_istab4_Heap2_malloc(arena.heap(), 40);
    void* c = qrv_istab4_Heap2_malloc(arena.heap(), 40);
    EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), a), STATUS_OK);
    EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), b), STATUS_OK);
    const qrv_istab4_Heap2 before = *arena.heap();
    EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), b), STATUS_BAD_STATE);
    EXPECT_EQ(std::memcmp(&before, arena.heap(), sizeof before), 0);
    EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), c), STATUS_OK);
    EXPECT_EQ(arena.heap()->bytesInUse, 0);
    EXPECT_EQ(qrv_istab4_Heap2_checks(arena.heap()), 1);
    EXPECT_EQ(qrv_istab4_destruct_Env(arena.env()), STATUS_OK);
    // The arena is one free block again: it can hand out all of it.
    EXPECT_NE(qrv_istab4_Heap2_malloc(arena.heap(), 1024 - 8), nullptr);
  }
}

// Two kinds of refusal: an address outside the payload range is a bad argument, while one inside
// it that does not belong to an allocated block is a bad state. The arena's start is out of range
// because it holds the first header; the first payload lies 8 bytes later.
TEST(Arena, RejectsAddressesThatAreNoBlock) {
  Arena arena(1024);
  auto* a = static_cast<uint8_t*>(qrv_istab4_Heap2_malloc(arena.heap(), 64));
  int32_t local = 0;
  EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), &local), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), arena.heap()->start), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), arena.heap()->start + 1024 + 8), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), a + 4), STATUS_BAD_STATE);
  // Aligned like a real payload, but in the middle of a's 64 bytes, where no header stands.
  EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), a + 32), STATUS_BAD_STATE);
  EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), a), STATUS_OK);
  EXPECT_EQ(qrv_istab4_destruct_Env(arena.env()), STATUS_OK);
}

TEST(Arena, ChecksTheRangeBeforeReadingAHeader) {
  // An arena that ends flush against an unreadable page: the header of an address just past it
  // would lie in that page.
  test::GuardedBuffer buffer(1024 + 8);
  qrv_istab4_Env env;
  ASSERT_EQ(qrv_istab4_construct_Env(&env, buffer.data(), 1024 + 8), STATUS_OK);
  // The buffer starts 8 past a multiple of 16, so there is no gap: 1024 bytes of arena and the
  // 8-byte end header fill it. The header of this address would begin at the first unreadable
  // byte.
  uint8_t* pastEnd = buffer.data() + buffer.size() + 8;
  EXPECT_EQ(qrv_istab4_Heap2_free(&env.heap, pastEnd), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_Heap2_free(&env.heap, pastEnd + 16), STATUS_BAD_ARGUMENT);
  EXPECT_EQ(qrv_istab4_destruct_Env(&env), STATUS_OK);
}

// Blocks filled with their own index, so that an overlap of two blocks shows when one is checked.
struct Live {
  uint8_t* p;
  // The size requested, not the block size, so the fill stays out of the slack.
  int32_t n;
  // A random byte, so two live blocks may carry the same one.
  uint8_t tag;
};

bool intact(const Live& b) {
  for (int32_t i = 0; i < b.n; ++i)
    if (b.p[i] != b.tag) return false;
  return true;
}

// Allocates and releases at random, checking each block's fill before giving it back. The
// generator and the list are local, so several threads can run this on one heap. All blocks are
// released at the end, which lets callers expect an empty arena.
void churn(qrv_istab4_Heap2* heap, uint32_t seed, int rounds, int32_t maxRequest) {
  std::mt19937 rng(seed);
  std::vector<Live> live;
  for (int r = 0; r < rounds; ++r) {
    // Three of five draws allocate, so the number of live blocks grows until the arena is full.
    if (live.empty() || rng() % 5 < 3) {
      const int32_t n = static_cast<int32_t>(rng() % static_cast<uint32_t>(maxRequest)) + 1;
      auto* p = static_cast<uint8_t*>(qrv_istab4_Heap2_malloc(heap, n));
      // A full arena is expected here and just uses up the round.
      if (!p) continue;
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
      const auto tag = static_cast<uint8_t>(rng());
      std::memset(p, tag, static_cast<size_t>(n));
      live.push_back({p, n, tag});
    } else {
      const size_t i = rng() % live.size();
      ASSERT_TRUE(intact(live[i]));
      ASSERT_EQ(qrv_istab4_Heap2_free(heap, live[i].p), STATUS_OK);
      // Overwrites the released entry with the last one, which removes it without shifting the
      // others.
      live[i] = live.back();
      live.pop_back();
    }
  }
  for (const Live& b : live) {
    ASSERT_TRUE(intact(b));
    ASSERT_EQ(qrv_istab4_Heap2_free(heap, b.p), STATUS_OK);
  }
}

TEST(Arena, RandomAllocationAndReleaseEndAsOneFreeBlock) {
  Arena arena(1 << 18);
  churn(arena.heap(), test::testSeed(), test::testRounds(20000), 3000);
  EXPECT_EQ(arena.heap()->blockCount, 1);
  EXPECT_EQ(arena.heap()->bytesInUse, 0);
  // Requests average about 1500 bytes, so a full arena of 262144 bytes holds some 170 of them; 50
  // shows that it really came under pressure.
  EXPECT_GT(arena.heap()->peakBlockCount, 50);
  EXPECT_EQ(qrv_istab4_Heap2_checks(arena.heap()), 1);
  EXPECT_EQ(qrv_istab4_destruct_Env(arena.env()), STATUS_OK);
  EXPECT_NE(qrv_istab4_Heap2_malloc(arena.heap(), (1 << 18) - 8), nullptr);
}

// Each thread releases what it allocated, so the final state does not depend on how the threads
// interleave. A lost update to a counter or a broken merge would show in it.
TEST(Arena, ThreadsShareOneArena) {
  Arena arena(1 << 20);
  std::vector<std::thread> threads;
  // t is captured by value, since the loop changes it while the threads start.
  for (uint32_t t = 0; t < 6; ++t)
    threads.emplace_back([&, t] { churn(arena.heap(), test::testSeed() + t, test::testRounds(5000), 2000); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(arena.heap()->blockCount, 1);
  EXPECT_EQ(arena.heap()->bytesInUse, 0);
  EXPECT_EQ(qrv_istab4_destruct_Env(arena.env()), STATUS_OK);
}

TEST(Arena, SwapExchangesWholeEnvironments) {
  Arena a(256), b(512);
  void* p = qrv_istab4_Heap2_malloc(a.heap(), 10);
  // The Envs trade places but the buffers stay where they are, so p now belongs to the heap
  // reached through b, and a's heap refuses it as out of range.
  qrv_istab4_swap_Env(a.env(), b.env());
  EXPECT_EQ(b.heap()->bytesInUse, 32);
  EXPECT_EQ(a.heap()->bytesInUse, 0);
  EXPECT_EQ(qrv_istab4_Heap2_free(b.heap(), p), STATUS_OK);
  EXPECT_EQ(qrv_istab4_Heap2_free(a.heap(), p), STATUS_BAD_ARGUMENT);
  qrv_istab4_swap_Env(a.env(), nullptr);
  EXPECT_EQ(qrv_istab4_destruct_Env(a.env()), STATUS_OK);
  EXPECT_EQ(qrv_istab4_destruct_Env(b.env()), STATUS_OK);
}

TEST(Arena, TickFollowsTheMonotonicClock) {
  const int64_t t0 = qrv_istab4_Env_getTick();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int64_t t1 = qrv_istab4_Env_getTick();
  EXPECT_GT(t0, 0);
  // Ticks are nanoseconds: 20 ms are 20,000,000, and sleep_for does not return early.
  EXPECT_GE(t1 - t0, 20'000'000);
}

TEST(Arena, AddressSanitizerSeesOnlyTheBytesAskedFor) {
#ifndef PRAXON_ASAN
  GTEST_SKIP() << "built without the address sanitizer";
#else
  Arena arena(1024);
  auto* a = static_cast<uint8_t*>(qrv_istab4_Heap2_malloc(arena.heap(), 20));
  auto* b = static_cast<uint8_t*>(qrv_istab4_Heap2_malloc(arena.heap(), 16));
  EXPECT_EQ(__asan_region_is_poisoned(a, 20), nullptr);
  // 20 + 8 rounds up to 32, which leaves 4 bytes of slack in front of b's header at a + 24.
  EXPECT_TRUE(__asan_address_is_poisoned(a + 20));  // slack behind the request
  EXPECT_TRUE(__asan_address_is_poisoned(a - 1));   // header
  EXPECT_TRUE(__asan_address_is_poisoned(b - 8));
  EXPECT_TRUE(__asan_address_is_poisoned(b + 16));  // free rest of the arena
  EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), a), STATUS_OK);
  EXPECT_TRUE(__asan_address_is_poisoned(a));  // released
  EXPECT_EQ(qrv_istab4_Heap2_free(arena.heap(), b), STATUS_OK);
  EXPECT_EQ(qrv_istab4_destruct_Env(arena.env()), STATUS_OK);
  // a - 8 is the start of the arena. Destruction has to lift the marking, or the owner's next use
  // of the buffer would be reported.
  EXPECT_EQ(__asan_region_is_poisoned(a - 8, 1024), nullptr);  // the caller's bytes again
#endif
}

}  // namespace
}  // namespace praxon
