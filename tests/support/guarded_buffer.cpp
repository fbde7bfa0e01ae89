/*
 * Maps whole pages, closes the last one to all access and places the buffer so that its end meets
 * that page; the pattern in front is checked only when frontIntact is called.
 */
#include "support/guarded_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace praxon::test {
namespace {
constexpr uint8_t kSlackPattern = 0xA5;
}

GuardedBuffer::GuardedBuffer(size_t size, uint8_t fill) : size_(size) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // For 100 bytes and 4096-byte pages, body is 8192 and the mapping 12288, so data_ starts at
  // offset 8092.
  const size_t body = (size + page - 1) / page * page + page;  // at least one page of slack in front
  mapSize_ = body + page;
  void* m = mmap(nullptr, mapSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) std::abort();
  map_ = static_cast<uint8_t*>(m);
  if (mprotect(map_ + body, page, PROT_NONE) != 0) std::abort();
  data_ = map_ + body - size;
  std::memset(map_, kSlackPattern, body - size);
  std::memset(data_, fill, size);
}

GuardedBuffer::~GuardedBuffer() { munmap(map_, mapSize_); }

bool GuardedBuffer::frontIntact() const {
  for (const uint8_t* p = map_; p < data_; ++p)
    if (*p != kSlackPattern) return false;
  return true;
}

}  // namespace praxon::test
