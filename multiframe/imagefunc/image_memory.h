#pragma once
// How the image functions reach their memory: the rows of an image's planes through their pitches,
// and arena blocks that are given back when the call that took them ends.

#include <cstddef>
#include <cstdint>

#include "kit/image/image.h"
#include "kit/runtime/env.h"

namespace praxon {

inline const uint8_t* rowOf(const qrv_istab4_Image& image, int plane, int32_t y) {
  return image.planes[plane].data + y * static_cast<ptrdiff_t>(image.planes[plane].pitch);
}
inline uint8_t* rowOf(qrv_istab4_Image& image, int plane, int32_t y) {
  return image.planes[plane].data + y * static_cast<ptrdiff_t>(image.planes[plane].pitch);
}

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
