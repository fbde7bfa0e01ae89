#pragma once
// A memory manager over a block of its own, for the age/gender tests, that checks on destruction that
// everything allocated from it was given back.

#include <plinth/mmem.h>
#include <plinth/mmem_stats.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace praxon::test {

class ManagedMemory {
 public:
  explicit ManagedMemory(size_t bytes = size_t{8} << 20)
      : block_(bytes), manager_(MMemMgrCreate(block_.data(), bytes)) {}
  ManagedMemory(const ManagedMemory&) = delete;
  ManagedMemory& operator=(const ManagedMemory&) = delete;
  ~ManagedMemory() {
    if (checkEmpty_) {
      EXPECT_EQ(MMemMgrUsedBlocks(manager_), 0u) << "blocks left in the manager";
    }
    MMemMgrDestroy(manager_);
  }
  MHandle get() const { return manager_; }
  size_t usedBytes() const { return MMemMgrUsedBytes(manager_); }
  void skipLeakCheck() { checkEmpty_ = false; }

 private:
  std::vector<uint8_t> block_;
  MHandle manager_;
  bool checkEmpty_ = true;
};

}  // namespace praxon::test
