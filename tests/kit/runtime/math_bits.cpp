// Prints the bits of every kit math function over a fixed set of arguments, one line each, so that two
// builds can be compared byte for byte: `math_bits > a.txt` on one, then `diff` with the other's.

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <random>

#include "kit/runtime/kit_math.h"

namespace {

using Unary = double (*)(double);
using Binary = double (*)(double, double);

// Printing the raw bit patterns as 16 hex digits keeps apart results that decimal output could
// merge, such as 0.0 and -0.0 or two NaNs with different payloads.
void print(const char* name, double x, double y, double r) {
  std::printf("%s %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", name, std::bit_cast<uint64_t>(x),
              std::bit_cast<uint64_t>(y), std::bit_cast<uint64_t>(r));
}

}  // namespace

int main() {
  const struct {
    const char* name;
    Unary f;
  } unary[] = {{"floor", qrv_istab4_RawDouble_floor}, {"ceil", qrv_istab4_RawDouble_ceil},
               {"exp2", qrv_istab4_RawDouble_exp2},   {"log2", qrv_istab4_RawDouble_log2},
               {"exp", qrv_istab4_RawDouble_exp},     {"log", qrv_istab4_RawDouble_log},
               {"sqrt", qrv_istab4_RawDouble_sqrt},   {"cbrt", qrv_istab4_RawDouble_cbrt},
               {"cos", qrv_istab4_RawDouble_cos},     {"sin", qrv_istab4_RawDouble_sin},
               {"tan", qrv_istab4_RawDouble_tan},     {"atan", qrv_istab4_RawDouble_atan},
               {"asin", qrv_istab4_RawDouble_asin},   {"acos", qrv_istab4_RawDouble_acos},
               {"sinh", qrv_istab4_RawDouble_sinh},   {"cosh", qrv_istab4_RawDouble_cosh},
               {"tanh", qrv_istab4_RawDouble_tanh}};
  const struct {
    const char* name;
    Binary f;
  } binary[] = {{"pow", qrv_istab4_RawDouble_incomplete_pow},
                {"hypot", qrv_istab4_RawDouble_hypot},
                {"atan2", qrv_istab4_RawDouble_atan2}};

  // Arguments of every magnitude and sign, the special values, and subnormals.
  std::mt19937_64 rng(20261229);
  // The order matters to the two-argument functions, which take neighbours as x and y: (0.0,
  // -0.0), (1.0, -1.0), and so on to (-infinity, NaN). The count of 14 is even, so the random
  // values after it pair only with each other.
  std::vector<double> args = {0.0,
                              -0.0,
                              1.0,
                              -1.0,
                              0x1p-1074,
                              -0x1p-1060,
                              1e308,
                              -1e308,
                              355.0,
                              1023.9,
                              -1074.5,
                              std::bit_cast<double>(0x7FF0000000000000ull),
                              std::bit_cast<double>(0xFFF0000000000000ull),
                              std::bit_cast<double>(0x7FF8000000000001ull)};
  for (int i = 0; i < 20000; ++i) {
    // The seed fixes the engine's sequence, but how the distribution maps it to doubles is up to
    // the standard library, so equal arguments need equal libraries.
    const double m = std::uniform_real_distribution<double>(-1, 1)(rng);
    // Every fourth value gets an exponent from -1075 to 1024, which reaches subnormals and huge
    // numbers. The rest get -8 to 15, so they stay within 32768 in magnitude, where the functions
    // have more varied results.
    args.push_back(i % 4 == 0 ? std::ldexp(m, static_cast<int>(rng() % 2100) - 1075)
                              : std::ldexp(m, static_cast<int>(rng() % 24) - 8));
  }
  // A unary function has no second argument, so 0 fills that column and the lines keep one layout.
  for (const auto& u : unary)
    for (const double x : args) print(u.name, x, 0, u.f(x));
  for (const auto& b : binary)
    for (size_t i = 0; i + 1 < args.size(); i += 2)
      print(b.name, args[i], args[i + 1], b.f(args[i], args[i + 1]));
  for (int32_t n = 0; n < 2000000; n += 7) std::printf("isqrt %d %d\n", n, qrv_istab4_isqrt(n));
  // The loop above ends at 1999998, so the largest input is added by hand.
  std::printf("isqrt %d %d\n", INT32_MAX, qrv_istab4_isqrt(INT32_MAX));
  return 0;
}
