#include "agegender/core/aligned_alloc.h"

#include <cstdint>

namespace praxon::agegender {
namespace {

constexpr uintptr_t kAlign = 32;
// Room in front of the block for the manager's address, and the alignment slack; larger blocks get
// one more alignment unit.
constexpr size_t kSlack = 8 + kAlign;
constexpr size_t kLargeFrom = 4096;

}  // namespace

void* alignedAlloc(size_t size, MHandle manager) {
  if (size > kAlignedAllocLimit) return nullptr;
  const size_t total = size + kSlack + (size >= kLargeFrom ? kAlign : 0);
  void* raw = MMemAlloc(manager, total);
  if (!raw) return nullptr;
  const uintptr_t block = (reinterpret_cast<uintptr_t>(raw) + kSlack) & ~(kAlign - 1);
  reinterpret_cast<void**>(block)[-1] = raw;
  return reinterpret_cast<void*>(block);
}

void alignedFree(void** cell, MHandle manager) {
  if (!cell || !*cell) return;
  const uintptr_t block = reinterpret_cast<uintptr_t>(*cell);
  if (block % kAlign != 0) return;
  *cell = nullptr;
  MMemFree(manager, reinterpret_cast<void**>(block)[-1]);
}

}  // namespace praxon::agegender
