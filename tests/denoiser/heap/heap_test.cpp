/*
 * Exercises a heap that keeps its block headers inside a buffer supplied by the caller. TestHeap
 * lays an environment over such a buffer, and the tests allocate and free through it, then compare
 * the returned addresses with the expected layout: a 16-byte header followed by the request
 * rounded up to a multiple of 4. qrv_nr_Heap_checks gives 1 for a consistent heap and 0 for a
 * damaged one. Once all blocks are freed, a request for the whole buffer less one header succeeds
 * only if they have merged into one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "common/asan_poison.h"
#include "denoiser/runtime/environment.h"
#include "support/seed.h"

namespace praxon {
namespace {

// A heap over a buffer that starts `skew` bytes past a 16-byte boundary.
class TestHeap {
 public:
  // Aligning moves the start by at most 15 bytes, so the 32 spare bytes leave room for a skew of
  // up to 17. The environment keeps pointers into bytes_, which must therefore not be resized
  // afterwards.
  explicit TestHeap(uint32_t size, uint32_t skew = 0) : bytes_(size + 32) {
    uint8_t* p = bytes_.data();
    p += (16 - reinterpret_cast<uintptr_t>(p) % 16) % 16 + skew;
    base_ = p;
    qrv_nr_construct_Environment(&env_, p, size);
  }
  qrv_nr_Heap* heap() { return &env_.heap; }
  qrv_nr_Environment* env() { return &env_; }
  uint8_t* base() const { return base_; }

 private:
  std::vector<uint8_t> bytes_;
  uint8_t* base_;
  qrv_nr_Environment env_;
};

// Counts the bytes from a up to b. The result is unsigned, so b must not lie below a, and both
// must point into the same buffer.
uint32_t distance(const void* a, const void* b) {
  return static_cast<uint32_t>(static_cast<const uint8_t*>(b) - static_cast<const uint8_t*>(a));
}

TEST(DenoiserHeap, NullBufferFailsEveryAllocation) {
  qrv_nr_Heap heap;
  EXPECT_EQ(qrv_nr_construct_Heap(&heap, nullptr, 0), STATUS_OK);
  EXPECT_EQ(qrv_nr_Heap_malloc(&heap, 4), nullptr);
  EXPECT_EQ(qrv_nr_Heap_free(&heap, nullptr), STATUS_OK);
  EXPECT_EQ(qrv_nr_Heap_checks(&heap), 1);
  // A buffer too small for one header is an empty heap, not one whose header runs past its end.
  alignas(16) uint8_t tiny[12];
  EXPECT_EQ(qrv_nr_construct_Heap(&heap, tiny, sizeof tiny), STATUS_OK);
  EXPECT_EQ(heap.freeHead, nullptr);
  EXPECT_EQ(qrv_nr_Heap_malloc(&heap, 1), nullptr);
  EXPECT_EQ(qrv_nr_Heap_checks(&heap), 1);
}

TEST(DenoiserHeap, BlockSizesAreHeaderPlusRoundedRequest) {
  struct Case {
    uint32_t request, blockBytes;
  } cases[] = {{1, 20}, {4, 20}, {5, 24}, {8, 24}, {100, 116}};
  for (const Case& c : cases) {
    TestHeap h(1024);
    auto* a = static_cast<uint8_t*>(qrv_nr_Heap_malloc(h.heap(), c.request));
    auto* b = static_cast<uint8_t*>(qrv_nr_Heap_malloc(h.heap(), 1));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(distance(h.base(), a), 16u) << c.request;
    // Both pointers lie one header past the start of their blocks, so their distance is the full
    // size of the first block. A request of 5 rounds up to 8, and 8 + 16 gives 24.
    EXPECT_EQ(distance(a, b), c.blockBytes) << c.request;
  }
  TestHeap h(64);
  EXPECT_EQ(qrv_nr_Heap_malloc(h.heap(), 0), nullptr);
  // Rounding this request up to a word and adding the header passes 2^32 and would wrap to 8, a
  // size that seems to fit. The heap has to refuse it rather than hand out a tiny block.
  EXPECT_EQ(qrv_nr_Heap_malloc(h.heap(), UINT32_MAX - 10), nullptr);
}

TEST(DenoiserHeap, SplitsOnlyWhenAHeaderAndAWordRemain) {
  // 100 bytes: a request of 64 takes an 80-byte block and leaves 20, which splits off.
  TestHeap splits(100);
  void* a = qrv_nr_Heap_malloc(splits.heap(), 64);
  void* b = qrv_nr_Heap_malloc(splits.heap(), 4);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(distance(a, b), 80u);
  // The 80-byte and 20-byte blocks use up all 100 bytes, so not even one byte is left to give.
  EXPECT_EQ(qrv_nr_Heap_malloc(splits.heap(), 1), nullptr);
  // 99 bytes end at 96: the 16 bytes left behind an 80-byte block stay inside it.
  TestHeap keeps(99);
  void* c = qrv_nr_Heap_malloc(keeps.heap(), 64);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qrv_nr_Heap_malloc(keeps.heap(), 1), nullptr);
  // The mark counts the whole block, 80 + 16 = 96, and not just the 64 bytes requested with their
  // header.
  EXPECT_EQ(qrv_nr_Heap_getMaxUsedSize(keeps.heap()), 96u);
  EXPECT_EQ(qrv_nr_Heap_free(keeps.heap(), c), STATUS_OK);
  EXPECT_EQ(qrv_nr_Heap_checks(keeps.heap()), 1);
}

TEST(DenoiserHeap, UnalignedBufferIsTrimmedToWholeWords) {
  // With a skew of 1 the buffer runs from 1 to 104 relative to a 16-byte boundary. The start moves
  // up to 4 and the end is already a multiple of 4, which leaves 100 bytes.
  TestHeap h(103, 1);  // [base, base + 103): start rounds up by 3, end down by 0 to a word
  EXPECT_EQ(distance(h.base(), h.heap()->start), 3u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(h.heap()->end) % 4, 0u);
  EXPECT_EQ(distance(h.heap()->start, h.heap()->end), 100u);
}

TEST(DenoiserHeap, FreeMergesNeighboursAndKeepsTheListInAddressOrder) {
  TestHeap h(4096);
  void* p[5];
  for (void*& q : p) q = qrv_nr_Heap_malloc(h.heap(), 100);
  EXPECT_EQ(qrv_nr_Heap_free(h.heap(), p[1]), STATUS_OK);
  EXPECT_EQ(qrv_nr_Heap_free(h.heap(), p[3]), STATUS_OK);
  EXPECT_EQ(qrv_nr_Heap_free(h.heap(), p[2]), STATUS_OK);  // between two free blocks
  EXPECT_EQ(qrv_nr_Heap_checks(h.heap()), 1);
  // One free block spans p[1] to p[3]: a request of three blocks' worth lands at p[1].
  void* big = qrv_nr_Heap_malloc(h.heap(), 3 * 116 - 16);
  EXPECT_EQ(big, p[1]);
  // The head of the free list is the lowest free block.
  EXPECT_EQ(qrv_nr_Heap_free(h.heap(), p[0]), STATUS_OK);
  EXPECT_EQ(h.heap()->freeHead, h.heap()->start);
}

TEST(DenoiserHeap, RefusesForeignAndDoubleFrees) {
  TestHeap h(512);
  void* a = qrv_nr_Heap_malloc(h.heap(), 32);
  int outside = 0;
  EXPECT_EQ(qrv_nr_Heap_free(h.heap(), &outside), STATUS_FAILED);
  // This address lies inside the heap but is not the start of a payload, so a range check alone
  // would not catch it.
  EXPECT_EQ(qrv_nr_Heap_free(h.heap(), static_cast<uint8_t*>(a) + 4), STATUS_FAILED);
  EXPECT_EQ(qrv_nr_Heap_free(h.heap(), a), STATUS_OK);
  // The heap record and all its bytes are saved after the valid free, to show that the refused
  // second free changes neither of them.
  const qrv_nr_Heap before = *h.heap();
  // The test reads what the heap keeps from the address sanitizer.
  asanUnpoison(h.heap()->start, distance(h.heap()->start, h.heap()->end));
  std::vector<uint8_t> bytes(h.heap()->start, h.heap()->end);
  EXPECT_EQ(qrv_nr_Heap_free(h.heap(), a), STATUS_FAILED);
  EXPECT_EQ(std::memcmp(&before, h.heap(), sizeof before), 0);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), h.heap()->start));
}

TEST(DenoiserHeap, ChecksFindADamagedHeader) {
  TestHeap h(512);
  auto* a = static_cast<uint32_t*>(qrv_nr_Heap_malloc(h.heap(), 32));
  qrv_nr_Heap_malloc(h.heap(), 32);
  EXPECT_EQ(qrv_nr_Heap_checks(h.heap()), 1);
  // The header is the four words in front of the payload. It is poisoned in sanitizer builds, so
  // it must be opened before the test may overwrite it.
  asanUnpoison(a - 4, 16);
  a[-4] = 12345;  // the first link of the block's header
  EXPECT_EQ(qrv_nr_Heap_checks(h.heap()), 0);
}

TEST(DenoiserHeap, AddressSanitizerSeesOnlyTheBytesAskedFor) {
#ifndef PRAXON_ASAN
  GTEST_SKIP() << "built without the address sanitizer";
#else
  TestHeap h(512);
  auto* a = static_cast<uint8_t*>(qrv_nr_Heap_malloc(h.heap(), 20));
  auto* b = static_cast<uint8_t*>(qrv_nr_Heap_malloc(h.heap(), 16));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(__asan_region_is_poisoned(a, 20), nullptr);
  EXPECT_EQ(__asan_region_is_poisoned(b, 16), nullptr);
  EXPECT_TRUE(__asan_address_is_poisoned(a + 20));  // slack behind the request
  EXPECT_TRUE(__asan_address_is_poisoned(a - 1));   // header
  EXPECT_TRUE(__asan_address_is_poisoned(b - 16));
  EXPECT_TRUE(__asan_address_is_poisoned(b + 16));  // free rest of the heap
  EXPECT_EQ(qrv_nr_Heap_free(h.heap(), a), STATUS_OK);
  EXPECT_TRUE(__asan_address_is_poisoned(a));  // released
  EXPECT_EQ(qrv_nr_destruct_Environment(h.env()), STATUS_OK);
  // Destruction has to lift the poison from headers and free blocks as well, since the buffer goes
  // back to ordinary use by its owner.
  EXPECT_EQ(__asan_region_is_poisoned(h.heap()->start, 512), nullptr);  // the caller's bytes again
#endif
}

TEST(DenoiserHeap, RandomUseReturnsToOneBlockAndKeepsTheHighWater) {
  std::mt19937 rng(test::testSeed());
  TestHeap h(1 << 16);
  std::vector<std::pair<uint8_t*, uint32_t>> live;
  uint32_t high = 0;
  for (int round = 0; round < test::testRounds(2000); ++round) {
    // Two rounds in three allocate on average, so the heap tends to fill up. A null result is then
    // expected and the round is skipped.
    if (live.empty() || rng() % 3 != 0) {
      const uint32_t n = 1 + rng() % 700;
      auto* p = static_cast<uint8_t*>(qrv_nr_Heap_malloc(h.heap(), n));
      if (!p) continue;
      std::memset(p, static_cast<int>(live.size() & 0xFF), n);
      live.emplace_back(p, n);
      // Tracks the highest payload end, with the request rounded up to a word: n = 5 counts as 8.
      high = std::max(high, distance(h.heap()->start, p + ((n + 3) & ~3u)));
    } else {
      const size_t i = rng() % live.size();
      const auto [p, n] = live[i];
      // The block was filled with a single value, so a byte that differs from the first means that
      // something else wrote into it.
      for (uint32_t k = 0; k < n; ++k) ASSERT_EQ(p[k], p[0]);
      ASSERT_EQ(qrv_nr_Heap_free(h.heap(), p), STATUS_OK);
      live.erase(live.begin() + static_cast<ptrdiff_t>(i));
    }
    ASSERT_EQ(qrv_nr_Heap_checks(h.heap()), 1);
  }
  for (auto [p, n] : live) ASSERT_EQ(qrv_nr_Heap_free(h.heap(), p), STATUS_OK);
  // The heap's mark may be higher than the tracked one, because a remainder too small to split off
  // stays inside its block and counts as used.
  EXPECT_GE(qrv_nr_Heap_getMaxUsedSize(h.heap()), high);
  // Everything free: one block covering the heap again.
  EXPECT_NE(qrv_nr_Heap_malloc(h.heap(), (1 << 16) - 16), nullptr);
}

TEST(DenoiserHeap, ThreadsAllocateAndFreeConcurrently) {
  TestHeap h(1 << 18);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&h, t] {
      for (int i = 0; i < 2000; ++i) {
        auto* p = static_cast<uint8_t*>(qrv_nr_Heap_malloc(h.heap(), 64));
        if (!p) continue;
        std::memset(p, t, 64);
        // Each thread writes its own number, so a block given to two threads at once can show up
        // as a foreign value. A failed assertion ends only the thread it occurs in, and the joins
        // below still run.
        for (int k = 0; k < 64; ++k) ASSERT_EQ(p[k], t);
        ASSERT_EQ(qrv_nr_Heap_free(h.heap(), p), STATUS_OK);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(qrv_nr_Heap_checks(h.heap()), 1);
}

TEST(DenoiserEnvironment, AlignedBlocksRoundTheAlignmentUpToAPowerOfTwo) {
  TestHeap h(4096);
  struct Case {
    uint32_t asked, used;
  } cases[] = {{0, 4}, {4, 4}, {5, 8}, {8, 8}, {24, 32}, {64, 64}};
  for (const Case& c : cases) {
    void* p = qrv_nr_Env_mallocAlignment(h.env(), 40, c.asked);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.used, 0u) << c.asked;
    // Fills the whole request, so that a block placed too close to its neighbour would damage a
    // header and fail the heap check below.
    std::memset(p, 0xEE, 40);
    EXPECT_EQ(qrv_nr_Env_freeAlignment(h.env(), p), STATUS_OK);
  }
  EXPECT_EQ(qrv_nr_Env_freeAlignment(h.env(), nullptr), STATUS_OK);
  EXPECT_EQ(qrv_nr_Heap_checks(h.heap()), 1);
  EXPECT_NE(qrv_nr_Heap_malloc(h.heap(), 4096 - 16), nullptr);  // all merged back
}

TEST(DenoiserEnvironment, SwapMovesTheWholeHeap) {
  TestHeap h(256);
  qrv_nr_Environment other;
  qrv_nr_construct_Environment(&other, nullptr, 0);
  qrv_nr_swap_Environment(h.env(), &other);
  EXPECT_EQ(qrv_nr_Heap_malloc(h.heap(), 4), nullptr);
  // After the swap, other allocates from the bytes owned by h, so it must not be used once h is
  // gone.
  EXPECT_NE(qrv_nr_Heap_malloc(&other.heap, 4), nullptr);
}

}  // namespace
}  // namespace praxon
