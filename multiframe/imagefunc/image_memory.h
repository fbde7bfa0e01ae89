#pragma once
// How the image functions reach their memory: arena blocks that are given back when the call that
// took them ends (rows through the pitches come with the image descriptor).

#include <cstddef>
#include <cstdint>

#include "kit/image/image.h"
#include "kit/runtime/env.h"

namespace praxon {

// A block of `bytes` from the Env's arena, NULL for more than 2^31 - 1 bytes (or when the arena is
// full); as the arena does, a size below 1 gets its zero-size block.
struct ArenaBlock {
  qrv_istab4_Env* env;
  void* p;
  ArenaBlock(qrv_istab4_Env* e, int64_t bytes)
      : env(e),
        p(bytes <= INT32_MAX ? qrv_istab4_Heap2_malloc(&e->heap, static_cast<int32_t>(bytes)) : nullptr) {}
  ArenaBlock(const ArenaBlock&) = delete;
  ArenaBlock& operator=(const ArenaBlock&) = delete;
  ~ArenaBlock() { qrv_istab4_Heap2_free(&env->heap, p); }
};

}  // namespace praxon
