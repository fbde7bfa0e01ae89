#pragma once
// Tells the address sanitizer which arena bytes a caller may touch: only the bytes asked for of an
// allocated block. Block headers, the slack behind a request and free blocks are poisoned, so that an
// overrun into a neighbour, a use after release or a read of a header is reported where it happens.
// Without the sanitizer these compile to nothing.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define PRAXON_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRAXON_ASAN 1
#endif
#endif

#ifdef PRAXON_ASAN
#include <sanitizer/asan_interface.h>
// The allocator itself reads and writes headers and free-block links, all of them poisoned.
#define PRAXON_NO_SANITIZE_ADDRESS __attribute__((no_sanitize_address))
#else
#define PRAXON_NO_SANITIZE_ADDRESS
#endif

namespace praxon {

inline void asanPoison(const void* p, size_t n) {
#ifdef PRAXON_ASAN
  ASAN_POISON_MEMORY_REGION(p, n);
#else
  (void)p;
  (void)n;
#endif
}

inline void asanUnpoison(const void* p, size_t n) {
#ifdef PRAXON_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
  (void)p;
  (void)n;
#endif
}

}  // namespace praxon
