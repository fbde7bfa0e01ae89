#pragma once
// The replicated-border running window sum of a line, the line primitive of every box filter: each
// output costs one addition and one subtraction whatever the window.
//
// s[x] is the sum of p[clamp(x + j, 0, n - 1)] for j = -r ... r. The sum starts as the window centred
// on x = -1, (r + 1) p[0] + p[0] + ... + p[r - 1], and each step first adds the entering element, then
// subtracts the leaving one; in single precision this order is the result. Lines shorter than the
// window repeat their end elements like any other.

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace praxon {

// Calls emit(x, channel, sum) for every element of an interleaved line of `n` elements of
// `Channels` channels. Acc holds the sums (unsigned integers wrap as their width says).
template <class Acc, int Channels, class In, class Emit>
void runningSum(const In* p, int32_t n, int32_t r, Emit emit) {
  if (n <= 0) return;
  auto at = [&](int64_t i, int c) {
    return static_cast<Acc>(p[std::clamp<int64_t>(i, 0, n - 1) * Channels + c]);
  };
  Acc s[Channels];
  // Integer sums wrap as their width says, so the copies of the last element that a window longer than
  // the line repeats are added as one product; floats add them one by one, in order.
  const int32_t inside = std::is_integral_v<Acc> ? std::min(r, n) : r;
  for (int c = 0; c < Channels; ++c) {
    s[c] = static_cast<Acc>(static_cast<Acc>(r + 1) * at(0, c));
    for (int32_t i = 0; i < inside; ++i) s[c] = static_cast<Acc>(s[c] + at(i, c));
    if constexpr (std::is_integral_v<Acc>) {
      const uint64_t copies = static_cast<uint64_t>(r - inside);
      s[c] = static_cast<Acc>(s[c] + static_cast<Acc>(copies * static_cast<uint64_t>(at(n - 1, c))));
    }
  }
  for (int32_t x = 0; x < n; ++x)
    for (int c = 0; c < Channels; ++c) {
      s[c] = static_cast<Acc>(static_cast<Acc>(s[c] + at(int64_t{x} + r, c)) - at(int64_t{x} - r - 1, c));
      emit(x, c, s[c]);
    }
}

}  // namespace praxon
