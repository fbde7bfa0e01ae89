// Aligned blocks from the system allocator.

#include <fastcv/fastcv.h>

#include <cstdlib>

extern "C" void* fcvMemAlloc(uint32_t size, uint32_t alignment) {
  if (size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
  // posix_memalign asks for at least the alignment of a pointer.
  const size_t align = alignment < sizeof(void*) ? sizeof(void*) : alignment;
  void* block = nullptr;
  return posix_memalign(&block, align, size) == 0 ? block : nullptr;
}

extern "C" void fcvMemFree(void* block) { std::free(block); }
