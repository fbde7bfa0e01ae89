#pragma once
// What every fuzz target shares: the input as a stream of choices, a check that stops the run with a
// message, and planes of exactly their own size filled with a blocky texture that a tracker can follow.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace praxon::fuzz {

// A broken promise: the message names the call and the code, and the run stops as a crash.
#define FUZZ_CHECK(condition, ...)                                   \
  do {                                                               \
    if (!(condition)) {                                              \
      std::fprintf(stderr, "fuzz check failed: %s\n  ", #condition); \
      std::fprintf(stderr, __VA_ARGS__);                             \
      std::fprintf(stderr, "\n");                                    \
      std::abort();                                                  \
    }                                                                \
  } while (0)

// With PRAXON_FUZZ_TRACE set, the calls of a run on standard error, for reading a reproducer.
inline bool tracing() {
  static const bool on = std::getenv("PRAXON_FUZZ_TRACE") != nullptr;
  return on;
}
#define FUZZ_TRACE(...)                  \
  do {                                   \
    if (::praxon::fuzz::tracing()) {     \
      std::fprintf(stderr, "call: ");    \
      std::fprintf(stderr, __VA_ARGS__); \
      std::fprintf(stderr, "\n");        \
    }                                    \
  } while (0)

// The codes of both noise-reduction interfaces: success, a failure inside, a bad argument, the wrong
// state, no memory, unsupported, a failure of the system.
inline bool interfaceCode(uint32_t code) {
  switch (code) {
    case 0u:
    case 0x80000000u:
    case 0x80000001u:
    case 0x80000002u:
    case 0x80000004u:
    case 0x80000010u:
    case 0xC0000000u:
      return true;
    default:
      return false;
  }
}

// The code of an interface call, stopping the run when the header does not list it.
#define CHECK_CODE(call)                                                                                \
  [&]() {                                                                                               \
    const uint32_t code_ = (call);                                                                      \
    FUZZ_CHECK(::praxon::fuzz::interfaceCode(code_), "%s gave 0x%08x, not a code of the header", #call, \
               code_);                                                                                  \
    return code_;                                                                                       \
  }()

// One of a list of values; the list's first entry when the input is spent.
template <class T>
T pick(FuzzedDataProvider& in, std::initializer_list<T> values) {
  return *(values.begin() + in.ConsumeIntegralInRange<size_t>(0, values.size() - 1));
}

// Mostly a value from the list of edges, sometimes any value of the type.
inline int32_t edgy(FuzzedDataProvider& in, std::initializer_list<int32_t> edges) {
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return in.ConsumeIntegral<int32_t>();
  return pick(in, edges);
}

inline uint32_t mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// Pixel patterns: flat grey, a ramp, noise, and blocks of 8 x 8 shifted by (dx, dy), which a tracker
// matches from frame to frame.
enum class Pattern { Flat, Ramp, Noise, Blocks };

inline uint8_t patternAt(Pattern p, uint32_t seed, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  switch (p) {
    case Pattern::Flat:
      return 128;
    case Pattern::Ramp:
      return static_cast<uint8_t>(x + 2 * y);
    case Pattern::Noise:
      return static_cast<uint8_t>(
          mix(seed ^ mix(static_cast<uint32_t>(x) * 65599u + static_cast<uint32_t>(y))));
    case Pattern::Blocks:
    default:
      return static_cast<uint8_t>(
          mix(seed ^ (static_cast<uint32_t>((x + dx) >> 3) * 4099u + static_cast<uint32_t>((y + dy) >> 3))) |
          0x20);
  }
}

inline Pattern anyPattern(FuzzedDataProvider& in) {
  return pick(in, {Pattern::Blocks, Pattern::Flat, Pattern::Ramp, Pattern::Noise});
}

// `rows` rows of `pitch` bytes in a vector of exactly that size, so that the sanitizer sees a read past
// the last row; `width` bytes of each row carry the pattern, the rest a guard value. A flush plane
// ends with the last row's pixels, without its padding.
struct Plane {
  std::vector<uint8_t> bytes;
  int32_t pitch = 0;
  int32_t rows = 0;

  Plane() = default;
  Plane(int32_t width, int32_t pitchBytes, int32_t rowCount, Pattern p, uint32_t seed, int32_t dx, int32_t dy,
        bool flush = false)
      : bytes(flush && rowCount > 0 && pitchBytes >= width
                  ? static_cast<size_t>(pitchBytes) * static_cast<size_t>(rowCount - 1) +
                        static_cast<size_t>(width)
                  : static_cast<size_t>(pitchBytes) * static_cast<size_t>(rowCount),
              0xA5),
        pitch(pitchBytes),
        rows(rowCount) {
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < width && x < pitch; ++x)
        if (static_cast<size_t>(y) * pitch + x < bytes.size())
          bytes[static_cast<size_t>(y) * pitch + x] = patternAt(p, seed, x, y, dx, dy);
  }
  uint8_t* data() { return bytes.empty() ? nullptr : bytes.data(); }
};

}  // namespace praxon::fuzz
