#pragma once
// A work buffer and the Env over it, checked for leaks and damage at the end of each test.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/runtime/env.h"

namespace praxon::test {

class Arena {
 public:
  explicit Arena(int32_t bytes = 8 << 20) : buffer_(static_cast<size_t>(bytes)) {
    qrv_istab4_construct_Env(&env_, buffer_.data(), bytes);
  }
  ~Arena() { EXPECT_EQ(qrv_istab4_destruct_Env(&env_), 0u) << "arena leaked or damaged"; }
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  qrv_istab4_Env* env() { return &env_; }
  int32_t blocks() const { return env_.heap.blockCount; }
  int32_t bytesInUse() const { return env_.heap.bytesInUse; }

 private:
  std::vector<uint8_t> buffer_;
  qrv_istab4_Env env_{};
};

}  // namespace praxon::test
