#pragma once
// Blocks aligned to 32 bytes, cut from the engine's memory manager. The manager's address of a block is
// kept in the word in front of it, so that freeing needs only the block.

#include <plinth/mmem.h>

#include <cstddef>

namespace praxon::agegender {

inline constexpr size_t kAlignedAllocLimit = 0x40000000;

// Null for a request above kAlignedAllocLimit or when the manager is out of memory.
void* alignedAlloc(size_t size, MHandle manager);
// Frees the block in *cell and clears the cell; a null or empty cell, or a block that is not aligned
// (so not one of ours), is left alone.
void alignedFree(void** cell, MHandle manager);

template <class T>
T* allocCleared(size_t size, MHandle manager) {
  void* p = alignedAlloc(size, manager);
  if (p) MMemSet(p, 0, size);
  return static_cast<T*>(p);
}

template <class T>
void freeCell(T** cell, MHandle manager) {
  void* p = *cell;
  alignedFree(&p, manager);
  *cell = static_cast<T*>(p);
}

}  // namespace praxon::agegender
