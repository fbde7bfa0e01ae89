/*
 * Exercises a memory manager that hands out pieces of a block supplied by its caller: alignment,
 * bounds, merging of freed pieces and refusal of what cannot fit. The fixture owns the bytes and
 * sets up a new manager over them for each test, so no test sees another's allocations. A piece
 * goes back through the handle it came from, and a null handle stands for the system heap.
 */
#include <plinth/mmem.h>
#include <plinth/mmem_stats.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr size_t kBlock = 1 << 20;

struct ManagerFixture : ::testing::Test {
  // The seven spare bytes let the manager start 3 bytes in and still have kBlock bytes inside the
  // vector.
  std::vector<uint8_t> memory = std::vector<uint8_t>(kBlock + 7);
  MHandle manager = nullptr;
  void SetUp() override {
    manager = MMemMgrCreate(memory.data() + 3, kBlock);  // an unaligned block
    ASSERT_NE(manager, nullptr);
  }
  void TearDown() override { MMemMgrDestroy(manager); }
};

TEST_F(ManagerFixture, BlocksAreAlignedDisjointAndInsideTheBlock) {
  std::vector<uint8_t*> blocks;
  for (size_t n : {1, 7, 16, 33, 1000, 4096, 5}) {
    auto* p = static_cast<uint8_t*>(MMemAlloc(manager, n));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_GE(p, memory.data());
    EXPECT_LE(p + n, memory.data() + 3 + kBlock);
    // All blocks are filled before the first is checked, so an overlap shows up as a wrong byte.
    // The fill values differ: 1000 gives 232, 4096 gives 0.
    MMemSet(p, static_cast<int>(n & 0xFF), n);
    blocks.push_back(p);
  }
  size_t i = 0;
  for (size_t n : {1, 7, 16, 33, 1000, 4096, 5}) {
    for (size_t k = 0; k < n; ++k) ASSERT_EQ(blocks[i][k], n & 0xFF);
    ++i;
  }
  EXPECT_EQ(MMemMgrUsedBlocks(manager), 7u);
  for (uint8_t* p : blocks) MMemFree(manager, p);
  EXPECT_EQ(MMemMgrUsedBytes(manager), 0u);
}

TEST_F(ManagerFixture, FreedNeighboursMergeSoTheWholeBlockIsAvailableAgain) {
  // Fill the manager with small blocks, free them in an order that leaves holes on both sides of
  // each freed block for a while, then ask for nearly everything at once.
  std::vector<void*> blocks;
  while (void* p = MMemAlloc(manager, 1000)) blocks.push_back(p);
  // 1,048,576 bytes hold at most 1,048 blocks of 1,000; the lower bound leaves room for
  // bookkeeping and rounding.
  ASSERT_GT(blocks.size(), 500u);
  for (size_t i = 0; i < blocks.size(); i += 2) MMemFree(manager, blocks[i]);
  EXPECT_EQ(MMemAlloc(manager, 4000), nullptr);  // only holes of one block each
  for (size_t i = 1; i < blocks.size(); i += 2) MMemFree(manager, blocks[i]);
  void* big = MMemAlloc(manager, kBlock - 4096);
  EXPECT_NE(big, nullptr);
  MMemFree(manager, big);
}

TEST_F(ManagerFixture, RefusesWhatDoesNotFit) {
  EXPECT_EQ(MMemAlloc(manager, kBlock), nullptr);
  // A size this large would wrap around if anything were added to it before the comparison.
  EXPECT_EQ(MMemAlloc(manager, SIZE_MAX), nullptr);
  EXPECT_EQ(MMemMgrCreate(nullptr, kBlock), nullptr);
  EXPECT_EQ(MMemMgrCreate(memory.data(), 64), nullptr);
}

TEST(Plinth, NullManagerMeansTheSystemHeap) {
  auto* p = static_cast<uint8_t*>(MMemAlloc(nullptr, 100));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  uint8_t src[5] = {1, 2, 3, 4, 5};
  MMemCpy(p, src, 5);
  EXPECT_EQ(p[4], 5);
  MMemFree(nullptr, p);
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(ManagerFixture, TheSanitizerSeesTheEndOfABlockAndFreedBlocks) {
  auto* p = static_cast<volatile uint8_t*>(MMemAlloc(manager, 20));
  ASSERT_NE(p, nullptr);
  p[19] = 1;
  // Byte 20 shares a 16-byte unit with byte 19, so the poison has to follow the requested size,
  // not a rounded one.
  EXPECT_DEATH(p[20] = 1, "use-after-poison");
  MMemFree(manager, const_cast<uint8_t*>(p));
  EXPECT_DEATH((void)p[0], "use-after-poison");
}
#endif

}  // namespace
