#pragma once
// A block of an Env's arena, given back when its scope ends, so that an early return leaks nothing.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "kit/runtime/env.h"

namespace praxon {

// `bytes` from the arena, or none (false) without an Env, for more than 2^31 - 1 bytes or when the
// arena is full. A size below 1 gets the arena's zero-size block, as the arena gives it.
class ArenaBlock {
 public:
  ArenaBlock(qrv_istab4_Env* env, int64_t bytes) : env_(env) {
    if (env && bytes <= std::numeric_limits<int32_t>::max())
      data_ = qrv_istab4_Heap2_malloc(&env->heap, static_cast<int32_t>(std::max<int64_t>(bytes, 0)));
  }
  ArenaBlock(const ArenaBlock&) = delete;
  ArenaBlock& operator=(const ArenaBlock&) = delete;
  ~ArenaBlock() {
    if (data_) qrv_istab4_Heap2_free(&env_->heap, data_);
  }
  explicit operator bool() const { return data_ != nullptr; }
  template <class T>
  T* as() const {
    return static_cast<T*>(data_);
  }

 private:
  qrv_istab4_Env* env_;
  void* data_ = nullptr;
};

}  // namespace praxon
