#pragma once
// The tables of the fixed-point functions, generated at compile time. Each entry is the value of its
// rule rounded to the nearest integer; the series below are accurate far beyond that rounding.

#include <array>
#include <cstdint>

namespace praxon::fixedmath {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kLn2 = 0.6931471805599453;
inline constexpr double kSqrt2 = 1.4142135623730951;

// Taylor series around 0, for |x| up to pi / 2.
constexpr double sinSeries(double x) {
  double term = x, sum = x;
  for (int n = 1; n < 14; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}
constexpr double cosSeries(double x) {
  double term = 1, sum = 1;
  for (int n = 1; n < 14; ++n) {
    term *= -x * x / ((2 * n - 1) * (2 * n));
    sum += term;
  }
  return sum;
}
constexpr double sine(double x) { return x > kPi / 2 ? sinSeries(kPi - x) : sinSeries(x); }
constexpr double cosine(double x) { return x > kPi / 2 ? -cosSeries(kPi - x) : cosSeries(x); }
// exp(x / 8)^8, the series for arguments up to 1.
constexpr double expSeries(double x) {
  const double y = x / 8;
  double term = 1, sum = 1;
  for (int n = 1; n < 22; ++n) {
    term *= y / n;
    sum += term;
  }
  for (int i = 0; i < 3; ++i) sum *= sum;
  return sum;
}
constexpr double hyperbolicTangent(double x) {
  const double e = expSeries(2 * x);
  return (e - 1) / (e + 1);
}
constexpr double squareRoot(double x) {
  if (x <= 0) return 0;
  double g = x < 1 ? 1 : x;
  for (int i = 0; i < 60; ++i) g = 0.5 * (g + x / g);
  return g;
}
// The series up to 1/2; above, asin x = pi/2 - 2 asin(sqrt((1 - x) / 2)).
constexpr double arcSineSeries(double x) {
  double term = x, sum = x;
  const double x2 = x * x;
  for (int n = 1; n < 30; ++n) {
    term *= x2 * (2 * n - 1) * (2 * n - 1) / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}
constexpr double arcSine(double x) {
  if (x >= 1) return kPi / 2;
  return x <= 0.5 ? arcSineSeries(x) : kPi / 2 - 2 * arcSineSeries(squareRoot((1 - x) / 2));
}
// ln x = m ln 2 + 2 atanh((y - 1) / (y + 1)) with y = x / 2^m in [0.75, 1.5).
constexpr double logarithm(double x) {
  int m = 0;
  while (x >= 1.5) x /= 2, ++m;
  while (x < 0.75) x *= 2, --m;
  const double z = (x - 1) / (x + 1), z2 = z * z;
  double term = z, sum = 0;
  for (int n = 0; n < 16; ++n) {
    sum += term / (2 * n + 1);
    term *= z2;
  }
  return m * kLn2 + 2 * sum;
}
constexpr int32_t nearest(double v) { return static_cast<int32_t>(v >= 0 ? v + 0.5 : v - 0.5); }

template <size_t N, class F>
constexpr std::array<int32_t, N> tabulate(F f) {
  std::array<int32_t, N> t{};
  for (size_t k = 0; k < N; ++k) t[k] = f(static_cast<int32_t>(k));
  return t;
}

// sin(k / 256), 20 fraction bits.
inline constexpr auto kSine = tabulate<805>([](int32_t k) { return nearest(sine(k / 256.0) * 1048576.0); });
// tan(k / 256).
inline constexpr auto kTangent =
    tabulate<403>([](int32_t k) { return nearest(sine(k / 256.0) / cosine(k / 256.0) * 32768.0); });
// tanh(k / 64).
inline constexpr auto kTanh =
    tabulate<257>([](int32_t k) { return nearest(hyperbolicTangent(k / 64.0) * 32768.0); });
// asin(k / 256), then finer near 1: from 32000 / 32768 in steps of 8, and the last 19 values one by one.
inline constexpr auto kAsinCoarse =
    tabulate<257>([](int32_t k) { return nearest(arcSine(k / 256.0) * 32768.0); });
inline constexpr auto kAsinFine =
    tabulate<98>([](int32_t k) { return nearest(arcSine((32000 + 8.0 * k) / 32768.0) * 32768.0); });
inline constexpr auto kAsinEnd =
    tabulate<19>([](int32_t k) { return nearest(arcSine((32750.0 + k) / 32768.0) * 32768.0); });
// ln(k / 256); entry 0 stands for ln of a value below 1/256.
inline constexpr auto kLog =
    tabulate<1280>([](int32_t k) { return k == 0 ? -1207218 : nearest(logarithm(k / 256.0) * 32768.0); });
// The Q15 reciprocal square root at the bottom of each octave: 2^(23 - k / 2) for k = 1 .. 31.
inline constexpr auto kInvSqrtSeed = tabulate<34>([](int32_t k) {
  if (k == 0) k = 1;
  if (k > 31) return 0;
  const double half = (k % 2) ? kSqrt2 : 1.0;  // 2^(1/2) for odd k, before the whole powers
  double v = 1;
  const int whole = 23 - (k + 1) / 2;
  for (int i = 0; i < whole; ++i) v *= 2;
  return nearest(v * half);
});

}  // namespace praxon::fixedmath
