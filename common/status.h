#pragma once
// The 32-bit status of every kit operation that can fail.
//
// Errors carry bit 31 and one category bit, so that statuses of sub-steps and parallel tasks can be
// combined with bitwise OR without losing a category. The two positive values report outcomes, not
// errors. Both kits speak this vocabulary.

#include <cstdint>

namespace praxon {

using KitStatus = uint32_t;

inline constexpr KitStatus STATUS_OK = 0;
inline constexpr KitStatus STATUS_FAILED = 0x80000000u;
inline constexpr KitStatus STATUS_BAD_ARGUMENT = 0x80000001u;
inline constexpr KitStatus STATUS_BAD_STATE = 0x80000002u;
inline constexpr KitStatus STATUS_NO_MEMORY = 0x80000004u;
inline constexpr KitStatus STATUS_UNSUPPORTED = 0x80000010u;
inline constexpr KitStatus STATUS_SYSTEM_ERROR = 0xC0000000u;
inline constexpr KitStatus STATUS_TIMEOUT = 4;
inline constexpr KitStatus STATUS_CANCELLED = 2;

// Any bit but the time-out bit makes a failure. A time-out is tested by equality, never by mask:
// STATUS_NO_MEMORY carries bit 2 as well.
constexpr bool failed(KitStatus s) { return (s & ~STATUS_TIMEOUT) != 0; }
constexpr bool timedOut(KitStatus s) { return s == STATUS_TIMEOUT; }

}  // namespace praxon

// Returns from the enclosing function with the status of `expr` when it is a failure.
#define PRAXON_TRY(expr)                                             \
  do {                                                               \
    const ::praxon::KitStatus praxonTryStatus_ = (expr);             \
    if (::praxon::failed(praxonTryStatus_)) return praxonTryStatus_; \
  } while (0)
