// The environment and aligned allocation from its heap.

#include "denoiser/runtime/environment.h"

#include <cstring>
#include <utility>

using praxon::KitStatus;

extern "C" {

KitStatus qrv_nr_construct_Environment(qrv_nr_Environment* env, void* buffer, uint32_t size) {
  *env = qrv_nr_Environment{};
  return qrv_nr_construct_Heap(&env->heap, buffer, size);
}

KitStatus qrv_nr_destruct_Environment(qrv_nr_Environment* env) { return qrv_nr_destruct_Heap(&env->heap); }

void qrv_nr_swap_Environment(qrv_nr_Environment* a, qrv_nr_Environment* b) { std::swap(*a, *b); }

void* qrv_nr_Env_mallocAlignment(qrv_nr_Environment* env, uint32_t size, uint32_t alignment) {
  // Doubling gives 4 for alignments up to 4, 8 for 5 and 16 for 12. Without the bound, an
  // alignment above 0x80000000 would wrap a to 0 and loop for ever.
  uint32_t a = 4;
  while (a < alignment && a < 0x40000000u) a *= 2;
  const uint64_t total = uint64_t{size} + a + 4;
  if (total > UINT32_MAX) return nullptr;
  auto* block = static_cast<uint8_t*>(qrv_nr_Heap_malloc(&env->heap, static_cast<uint32_t>(total)));
  if (!block) return nullptr;
  // Adding a whole a before rounding down puts the result 4 to a bytes past the 4-aligned block,
  // so the distance word always fits in front. With a = 16, a block at 0x1004 gives 0x1010 and
  // distance 12.
  const auto at = (reinterpret_cast<uintptr_t>(block) + a) & ~uintptr_t{a - 1};
  auto* aligned = reinterpret_cast<uint8_t*>(at);
  const auto distance = static_cast<uint32_t>(aligned - block);
  std::memcpy(aligned - 4, &distance, 4);
  return aligned;
}

KitStatus qrv_nr_Env_freeAlignment(qrv_nr_Environment* env, void* aligned) {
  if (!aligned) return praxon::STATUS_OK;
  uint32_t distance;
  std::memcpy(&distance, static_cast<uint8_t*>(aligned) - 4, 4);
  return qrv_nr_Heap_free(&env->heap, static_cast<uint8_t*>(aligned) - distance);
}

}  // extern "C"
