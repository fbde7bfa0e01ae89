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

// s with `copies` more copies of v added one by one, as the sums of a window longer than its line
// add them. Integer sums wrap as their width says, so the copies are one product. A float sum that v
// no longer moves (v below half its last place, an infinity, a NaN) stays as it is, so the additions
// stop there: the result is the same and the cost no longer grows with the window.
template <class Acc>
Acc addCopies(Acc s, Acc v, uint64_t copies) {
  if constexpr (std::is_integral_v<Acc>) {
    return static_cast<Acc>(s + static_cast<Acc>(copies * static_cast<uint64_t>(v)));
  } else {
    for (uint64_t i = 0; i < copies; ++i) {
      const Acc t = s + v;
      const bool settled = t == s || t != t;  // a NaN sum gives itself back from here on
      s = t;
      if (settled) break;
    }
    return s;
  }
}

// Calls emit(x, channel, sum) for every element of an interleaved line of `n` elements of
// `Channels` channels. Acc holds the sums (unsigned integers wrap as their width says).
template <class Acc, int Channels, class In, class Emit>
void runningSum(const In* p, int32_t n, int32_t r, Emit emit) {
  if (n <= 0) return;
  auto at = [&](int64_t i, int c) {
    return static_cast<Acc>(p[std::clamp<int64_t>(i, 0, n - 1) * Channels + c]);
  };
  Acc s[Channels];
  const int32_t inside = std::min(r, n);
  for (int c = 0; c < Channels; ++c) {
    s[c] = static_cast<Acc>(static_cast<Acc>(r + 1) * at(0, c));
    for (int32_t i = 0; i < inside; ++i) s[c] = static_cast<Acc>(s[c] + at(i, c));
    s[c] = addCopies(s[c], at(n - 1, c), static_cast<uint64_t>(r - inside));
  }
  for (int32_t x = 0; x < n; ++x)
    for (int c = 0; c < Channels; ++c) {
      s[c] = static_cast<Acc>(static_cast<Acc>(s[c] + at(int64_t{x} + r, c)) - at(int64_t{x} - r - 1, c));
      emit(x, c, s[c]);
    }
}

}  // namespace praxon
