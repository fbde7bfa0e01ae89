#pragma once
// An arena of the multi-frame kit over a buffer of its own, for tests: its Env, its bytes in use, and
// whether it ends clean (every block free, every header intact).

#include <cstdint>
#include <vector>

#include "common/status.h"
#include "kit/runtime/env.h"

namespace praxon::test {

class TestArena {
 public:
  explicit TestArena(int32_t bytes = 1 << 22) : buffer_(static_cast<size_t>(bytes)) {
    qrv_istab4_construct_Env(&env_, buffer_.data(), bytes);
  }
  TestArena(const TestArena&) = delete;
  TestArena& operator=(const TestArena&) = delete;

  qrv_istab4_Env* env() { return &env_; }
  int32_t bytesInUse() const { return env_.heap.bytesInUse; }
  bool clean() { return env_.heap.bytesInUse == 0 && qrv_istab4_destruct_Env(&env_) == STATUS_OK; }

 private:
  std::vector<uint8_t> buffer_;
  qrv_istab4_Env env_;
};

}  // namespace praxon::test
