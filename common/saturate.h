#pragma once
// Conversions and products that give the same answer on every processor.
//
// Floating point goes to integer the way ARM's VCVT does it: toward zero, saturated to the target's
// range, NaN to 0. A plain cast is undefined out of range and differs between x86-64 and ARM.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace praxon {

template <class I, class F>
requires std::is_integral_v<I> && std::is_floating_point_v<F>
constexpr I saturateCast(F v) {
  // NaN, the one value unequal to itself: std::isnan is not constexpr before C++23.
  if (v != v) return 0;  // NOLINT(misc-redundant-expression)
  constexpr F lo = static_cast<F>(std::numeric_limits<I>::min());
  // The largest value of I may not be representable in F; compare against the power of two above it,
  // twice max / 2 + 1, which the integer halving gives exactly.
  // NOLINTNEXTLINE(bugprone-integer-division)
  constexpr F hi = static_cast<F>(std::numeric_limits<I>::max() / 2 + 1) * F(2);
  if (v <= lo) return std::numeric_limits<I>::min();
  if (v >= hi) return std::numeric_limits<I>::max();
  return static_cast<I>(v);
}

// Integer to a narrower integer, clamped to its range.
template <class To, class From>
requires std::is_integral_v<To> && std::is_integral_v<From>
constexpr To saturateCast(From v) {
  using Wide = std::conditional_t<std::is_signed_v<From> || std::is_signed_v<To>, int64_t, uint64_t>;
  const Wide w = static_cast<Wide>(v);
  if constexpr (std::is_signed_v<From> && !std::is_signed_v<To>) {
    if (v < 0) return 0;
  }
  if (w > static_cast<Wide>(std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
  if constexpr (std::is_signed_v<To>) {
    if (w < static_cast<Wide>(std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
  }
  return static_cast<To>(v);
}

// The 32-bit product modulo 2^32, where formulas are written to wrap; a signed product would be undefined.
constexpr int32_t wrappingMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The 32-bit difference modulo 2^32, likewise.
constexpr int32_t wrappingSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The next position of a loop that steps by `step` while below `end`: `end` itself once the step would
// reach it or beyond, so that the loop ends as it would and no sum passes INT32_MAX.
constexpr int32_t stepBelow(int32_t at, int32_t step, int32_t end) {
  return int64_t{end} - at > step ? at + step : end;
}

}  // namespace praxon
