#pragma once
// The replicated-border running window sum of a line, the line primitive of every box filter: each
// output costs one addition and one subtraction whatever the window.
//
// s[x] is the sum of p[clamp(x + j, 0, n - 1)] for j = -r ... r. The sum starts as the window centred
// on x = -1, (r + 1) p[0] + p[0] + ... + p[r - 1], and each step first adds the entering element, then
// subtracts the leaving one; in single precision this order is the result. Lines shorter than the
// window repeat their end elements like any other.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace praxon {

// The stretch of values around a finite float s on which floats are spaced evenly: [lo, hi] with
// spacing `ulp`, in multiples of ulp (lo and hi are floats, hi at most the largest one).
struct FloatGrid {
  double ulp;
  int64_t lo, hi;
};
inline FloatGrid floatGridAround(float s) {
  const double a = std::fabs(static_cast<double>(s));
  constexpr double kTiny = 0x1p-125;  // below it floats are spaced 2^-149 apart, through zero
  if (a < kTiny) return {0x1p-149, -(int64_t{1} << 24), int64_t{1} << 24};
  int e = 0;
  std::frexp(a, &e);  // a in [2^(e-1), 2^e)
  const double ulp = std::ldexp(1.0, e - 1 - 23);
  const int64_t low = int64_t{1} << 23, high = e == 128 ? (int64_t{1} << 24) - 1 : int64_t{1} << 24;
  return s > 0 ? FloatGrid{ulp, low, high} : FloatGrid{ulp, -high, -low};
}

// s with `copies` more copies of v added one by one in single precision, found without adding them
// all. On a stretch of evenly spaced floats, s + v rounds to the spacing the same way from every sum,
// except that a tie goes to the even neighbour; every sum after a step there is even, so from then on
// the steps repeat. Whole pairs of steps are taken at once as long as every sum they form stays on the
// stretch. A sum that v no longer moves (v below half its last place, an infinity, a NaN) stays as it
// is. The cost is a few steps a stretch, whatever the count.
inline float addFloatCopies(float s, float v, uint64_t copies) {
  while (copies > 0) {
    const float t = s + v;
    --copies;
    const bool settled = t == s || t != t;  // a NaN sum gives itself back from here on
    if (settled || copies < 4 || std::isinf(t)) {
      s = t;
      if (settled) break;
      continue;
    }
    // t was formed from s on the grid of s when both sums lie inside it; then from t on the steps
    // repeat.
    const FloatGrid g = floatGridAround(s);
    const double x = static_cast<double>(v) / g.ulp;  // v in grid steps, exact
    const double n0 = static_cast<double>(s) / g.ulp, n1 = static_cast<double>(t) / g.ulp;
    const auto inside = [&](double n) {
      return n + x >= static_cast<double>(g.lo) + 1 && n + x <= static_cast<double>(g.hi) - 1;
    };
    s = t;
    if (!inside(n0) || !inside(n1) || floatGridAround(t).ulp != g.ulp) continue;
    const float t2 = t + v, t3 = t2 + v;
    const double period = (static_cast<double>(t3) - static_cast<double>(t)) / g.ulp;  // grid steps
    if (period == 0) continue;
    // Pairs whose sums stay inside: every sum of the k pairs is within n1 + k period + x, and the last
    // pair is kept back, so that rounding on a neighbouring grid never enters.
    const double room = period > 0 ? (static_cast<double>(g.hi) - 1 - x - n1) / period
                                   : (n1 + x - static_cast<double>(g.lo) - 1) / -period;
    // Whole pairs of the copies left: the division truncates on purpose.
    // NOLINTNEXTLINE(bugprone-integer-division)
    const double pairs = std::min(std::floor(room) - 1, static_cast<double>(copies / 2));
    if (!(pairs >= 1)) continue;
    const auto k = static_cast<uint64_t>(pairs);
    s = static_cast<float>((n1 + static_cast<double>(k) * period) * g.ulp);
    copies -= 2 * k;
  }
  return s;
}

// s with `copies` more copies of v added one by one, as the sums of a window longer than its line
// add them. Integer sums wrap as their width says, so the copies are one product; float sums are
// found per stretch of evenly spaced floats.
template <class Acc>
Acc addCopies(Acc s, Acc v, uint64_t copies) {
  if constexpr (std::is_integral_v<Acc>) {
    return static_cast<Acc>(s + static_cast<Acc>(copies * static_cast<uint64_t>(v)));
  } else {
    static_assert(std::is_same_v<Acc, float>, "float sums");
    return addFloatCopies(s, v, copies);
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
    s[c] = static_cast<Acc>(static_cast<Acc>(int64_t{r} + 1) * at(0, c));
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
