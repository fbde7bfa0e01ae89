#pragma once
// Memory that ends flush against an unreadable page, so that a read or write one byte past the end
// faults at once, in every build and not only under the address sanitizer. The bytes in front of the
// buffer inside its page are filled with a known pattern and can be checked for stray writes.

#include <cstddef>
#include <cstdint>

namespace praxon::test {

class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t size, uint8_t fill = 0);
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  ~GuardedBuffer();

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  // True when the slack in front of the buffer still holds its pattern.
  bool frontIntact() const;

 private:
  uint8_t* map_ = nullptr;
  size_t mapSize_ = 0;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace praxon::test
