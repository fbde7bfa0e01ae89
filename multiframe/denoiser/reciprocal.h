#pragma once
// The reciprocal table of every denoising step: byte n holds the high byte and byte 64 + n the low
// byte of floor(32768 / n) for n from 1 to 63 (bytes 0 and 64 are 0). A sum S of n samples is divided
// as ((S + (n >> 1)) R(n)) >> 15.

#include <array>
#include <cstdint>

namespace praxon {

inline constexpr std::array<uint8_t, 128> kReciprocalBytes = [] {
  std::array<uint8_t, 128> t{};
  for (int n = 1; n < 64; ++n) {
    t[static_cast<size_t>(n)] = static_cast<uint8_t>((32768 / n) >> 8);
    t[64 + static_cast<size_t>(n)] = static_cast<uint8_t>((32768 / n) & 255);
  }
  return t;
}();

constexpr int32_t reciprocal(int32_t n) {
  return 256 * kReciprocalBytes[static_cast<size_t>(n)] + kReciprocalBytes[64 + static_cast<size_t>(n)];
}

// ((S + (n >> 1)) R(n)) >> 15: the rounded mean of n samples summing to S.
constexpr int32_t divideBy(int32_t sum, int32_t n) { return ((sum + (n >> 1)) * reciprocal(n)) >> 15; }

static_assert(reciprocal(3) == 10922 && reciprocal(15) == 2184 && reciprocal(19) == 1724);
static_assert(reciprocal(27) == 1213 && reciprocal(26) == 1260);

}  // namespace praxon
