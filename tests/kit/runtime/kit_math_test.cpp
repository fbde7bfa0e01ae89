/*
 * Checks the kit's double arithmetic and its integer square root, first at arguments whose result
 * is known exactly and then on random arguments. Results are compared as bits where the sign of a
 * zero or the pattern of a NaN matters, and with == or a tolerance elsewhere. For the accuracy
 * tests, relativeError samples a range and returns the worst deviation from the C library, which
 * each test holds against a bound. Random streams start from test::testSeed(), and
 * test::testRounds() sets the number of samples.
 */
#include "kit/runtime/kit_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <random>

#include "support/seed.h"

namespace praxon {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.7853981633974483;

// Makes visible what == hides: 0.0 == -0.0 although their bits differ (0 against
// 0x8000000000000000), and a NaN is unequal even to itself.
uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

TEST(KitMath, PublishedConstants) {
  EXPECT_EQ(qrv_istab4_RawDouble_const_NEGATIVE_INFINITY, -kInf);
  EXPECT_EQ(qrv_istab4_RawDouble_const_POSITIVE_INFINITY, kInf);
  EXPECT_EQ(bits(qrv_istab4_RawDouble_const_NAN), 0x7FF8000000000000ull);
}

TEST(KitMath, FloorAndCeilAreExact) {
  std::mt19937_64 rng(test::testSeed());
  // The values near 2^52 matter because doubles have no fraction from there on. 2^52 - 0.5 is the
  // largest double with one, while 0x1p53 - 0.5 is a tie that already rounds to 2^53 as it is
  // computed.
  std::vector<double> xs = {0.0,
                            -0.0,
                            0.5,
                            -0.5,
                            1.0,
                            -1.0,
                            2.5,
                            -2.5,
                            0x1p52,
                            -0x1p52,
                            0x1p52 + 1,
                            0x1p53 - 0.5,
                            -(0x1p52 - 0.5),
                            1e300,
                            -1e-300,
                            4.9e-324,
                            -4.9e-324,
                            kInf,
                            -kInf};
  for (int i = 0; i < test::testRounds(100000); ++i) {
    // The exponent runs from -5 to 54, so the samples go from small fractions to magnitudes beyond
    // 2^52, where floor and ceil must return the argument unchanged.
    const int e = static_cast<int>(rng() % 60) - 5;
    xs.push_back(std::ldexp(std::uniform_real_distribution<double>(-1, 1)(rng), e));
  }
  for (const double x : xs) {
    // Compared as bits because the sign of a zero result counts: ceil(-0.5) is -0.0, and
    // floor(-0.0) stays -0.0.
    EXPECT_EQ(bits(qrv_istab4_RawDouble_floor(x)), bits(std::floor(x))) << x;
    EXPECT_EQ(bits(qrv_istab4_RawDouble_ceil(x)), bits(std::ceil(x))) << x;
  }
  EXPECT_TRUE(std::isnan(qrv_istab4_RawDouble_floor(NAN)));
}

TEST(KitMath, ExactCasesOfTheKernels) {
  EXPECT_EQ(qrv_istab4_RawDouble_exp2(3.0), 8.0);
  EXPECT_EQ(qrv_istab4_RawDouble_exp2(-3.0), 0.125);
  EXPECT_EQ(qrv_istab4_RawDouble_exp2(-1074.0), 0x1p-1074);
  EXPECT_EQ(qrv_istab4_RawDouble_exp2(-1030.0), 0x1p-1030);
  // 2^-1074.5 is about 0.71 times the smallest subnormal, so the nearest double is 2^-1074 and not
  // zero.
  EXPECT_EQ(qrv_istab4_RawDouble_exp2(-1074.5), 0x1p-1074);
  EXPECT_EQ(bits(qrv_istab4_RawDouble_exp2(-2000.0)), bits(0.0));
  // The largest finite double lies just below 2^1024, so this is the first whole exponent that
  // overflows.
  EXPECT_EQ(qrv_istab4_RawDouble_exp2(1024.0), kInf);
  EXPECT_EQ(qrv_istab4_RawDouble_exp2(-kInf), 0.0);
  EXPECT_TRUE(std::isnan(qrv_istab4_RawDouble_exp2(NAN)));

  EXPECT_EQ(qrv_istab4_RawDouble_log2(8.0), 3.0);
  EXPECT_EQ(qrv_istab4_RawDouble_log2(0x1p-1074), -1074.0);  // a subnormal, normalised exactly
  EXPECT_EQ(qrv_istab4_RawDouble_log2(0x1p-1060), -1060.0);
  EXPECT_EQ(qrv_istab4_RawDouble_log2(0.0), -kInf);
  EXPECT_EQ(qrv_istab4_RawDouble_log2(-0.0), -kInf);
  EXPECT_EQ(qrv_istab4_RawDouble_log2(kInf), kInf);
  // For a negative argument log2 is expected to give a NaN with the sign bit set, whereas
  // NaNResultsHaveOnePattern expects log(-2.0) to give the one without it.
  EXPECT_EQ(bits(qrv_istab4_RawDouble_log2(-1.0)), 0xFFF8000000000000ull);
  EXPECT_EQ(bits(qrv_istab4_RawDouble_log2(-kInf)), 0xFFF8000000000000ull);

  EXPECT_EQ(qrv_istab4_RawDouble_sqrt(4.0), 2.0);
  EXPECT_EQ(qrv_istab4_RawDouble_sqrt(0.0), 0.0);
  EXPECT_EQ(qrv_istab4_RawDouble_sqrt(kInf), kInf);
  EXPECT_TRUE(std::isnan(qrv_istab4_RawDouble_sqrt(-1.0)));
  // The odd symmetry must hold exactly, while the magnitude need only be within 1e-15 of 2.
  EXPECT_EQ(qrv_istab4_RawDouble_cbrt(-8.0), -qrv_istab4_RawDouble_cbrt(8.0));
  EXPECT_NEAR(qrv_istab4_RawDouble_cbrt(-8.0), -2.0, 1e-15);
  EXPECT_EQ(qrv_istab4_RawDouble_incomplete_pow(0.0, 2.5), 0.0);
  EXPECT_EQ(qrv_istab4_RawDouble_incomplete_pow(2.0, 10.0), 1024.0);
  // A negative base gives NaN even for a whole exponent, where std::pow(-8, 2) would give 64.
  EXPECT_TRUE(std::isnan(qrv_istab4_RawDouble_incomplete_pow(-8.0, 2.0)));

  // Pins the formula, larger * sqrt(1 + (smaller / larger)^2): here 4 * sqrt(1.5625) = 4 * 1.25.
  // The expected value goes through the kit's own sqrt, so both sides carry the same rounding and
  // can be compared exactly.
  EXPECT_EQ(qrv_istab4_RawDouble_hypot(3.0, 4.0), 4.0 * qrv_istab4_RawDouble_sqrt(1 + 0.75 * 0.75));
  EXPECT_NEAR(qrv_istab4_RawDouble_hypot(3.0, 4.0), 5.0, 1e-15);
  // An infinite side wins over a NaN, whichever argument it is.
  EXPECT_EQ(qrv_istab4_RawDouble_hypot(kInf, NAN), kInf);
  EXPECT_EQ(qrv_istab4_RawDouble_hypot(NAN, -kInf), kInf);
  EXPECT_EQ(bits(qrv_istab4_RawDouble_hypot(-0.0, 0.0)), bits(0.0));
  // Squaring 1e300 would overflow. Scaled by the larger side the ratio is 1, so the result stays
  // finite at 1e300 * sqrt(2).
  EXPECT_EQ(qrv_istab4_RawDouble_hypot(-1e300, 1e300), 1e300 * qrv_istab4_RawDouble_sqrt(2.0));
}

TEST(KitMath, ExactCasesOfTheAngles) {
  EXPECT_EQ(qrv_istab4_RawDouble_cos(0.0), 1.0);
  EXPECT_EQ(qrv_istab4_RawDouble_cos(kPi), -1.0);
  EXPECT_EQ(qrv_istab4_RawDouble_cos(-kPi), -1.0);
  EXPECT_EQ(qrv_istab4_RawDouble_cos(2 * kPi), 1.0);
  EXPECT_TRUE(std::isnan(qrv_istab4_RawDouble_cos(kInf)));
  EXPECT_TRUE(std::isnan(qrv_istab4_RawDouble_sin(NAN)));
  EXPECT_EQ(qrv_istab4_RawDouble_sin(kHalfPi), 1.0);

  EXPECT_NEAR(qrv_istab4_RawDouble_atan(1.0), kQuarterPi, 2e-16);
  // Beyond 1 in magnitude the result must equal the arctangent of the negated reciprocal, shifted
  // by pi/2 towards the sign of the argument: atan(2) = atan(-0.5) + pi/2.
  EXPECT_EQ(qrv_istab4_RawDouble_atan(2.0), qrv_istab4_RawDouble_atan(-0.5) + kHalfPi);
  EXPECT_EQ(qrv_istab4_RawDouble_atan(-2.0), qrv_istab4_RawDouble_atan(0.5) - kHalfPi);
  EXPECT_EQ(qrv_istab4_RawDouble_atan(kInf), kHalfPi);
  EXPECT_EQ(qrv_istab4_RawDouble_atan(-kInf), -kHalfPi);

  struct Angle {
    double y, x, angle;
  };
  // Signed zeros choose the side of the cut: y = 0.0 with x = -0.0 gives pi, y = -0.0 with x =
  // -0.0 gives -pi, and y = -0.0 with x = 0.0 gives -0.0. Hence the comparison by bits.
  for (const Angle a :
       {Angle{1.0, -1.0, kPi - kQuarterPi}, Angle{-3.0, 3.0, -kQuarterPi}, Angle{0.0, 0.0, 0.0},
        Angle{-0.0, 0.0, -0.0}, Angle{0.0, -0.0, kPi}, Angle{-0.0, -0.0, -kPi}, Angle{0.0, -5.0, kPi},
        Angle{2.0, 0.0, kHalfPi}, Angle{-2.0, -0.0, -kHalfPi}}) {
    EXPECT_EQ(bits(qrv_istab4_RawDouble_atan2(a.y, a.x)), bits(a.angle)) << a.y << ", " << a.x;
  }
  EXPECT_TRUE(std::isnan(qrv_istab4_RawDouble_atan2(NAN, 1.0)));
  EXPECT_TRUE(std::isnan(qrv_istab4_RawDouble_asin(1.5)));
  EXPECT_EQ(qrv_istab4_RawDouble_asin(0.0), 0.0);
  EXPECT_NEAR(qrv_istab4_RawDouble_asin(1.0), kHalfPi, 1e-15);
  // The expected value is the difference and not 0, because asin(1.0) only has to be within 1e-15
  // of pi/2, and acos passes that remainder on.
  EXPECT_EQ(qrv_istab4_RawDouble_acos(1.0), kHalfPi - qrv_istab4_RawDouble_asin(1.0));
}

// Arithmetic that makes a NaN, or meets two, gives other bits on x86-64 than on ARM; the family gives
// its one NaN on both.
TEST(KitMath, NaNResultsHaveOnePattern) {
  // Has the sign bit and a payload bit set, so a function that merely hands its argument's NaN
  // through fails the comparison below.
  const double negativeNaN = std::bit_cast<double>(0xFFF8000000000001ull);
  // The cases mix NaN arguments with invalid operations. A zero exponent on base 0 or infinity is
  // among them: incomplete_pow gives NaN there, where std::pow gives 1.
  for (const double r :
       {qrv_istab4_RawDouble_cosh(NAN), qrv_istab4_RawDouble_sinh(negativeNaN),
        qrv_istab4_RawDouble_incomplete_pow(0.0, -0.0), qrv_istab4_RawDouble_incomplete_pow(kInf, 0.0),
        qrv_istab4_RawDouble_hypot(NAN, negativeNaN), qrv_istab4_RawDouble_atan2(negativeNaN, NAN),
        qrv_istab4_RawDouble_asin(negativeNaN), qrv_istab4_RawDouble_sqrt(-1.0),
        qrv_istab4_RawDouble_tan(kInf), qrv_istab4_RawDouble_log(-2.0)}) {
    EXPECT_EQ(bits(r), 0x7FF8000000000000ull);
  }
}

TEST(KitMath, HyperbolicFunctionsAtTheirLimits) {
  // tanh saturates long before its exponential overflows; past that it stays 1, not NaN.
  for (const double x : {20.0, 354.0, 355.0, 356.0, 710.0, 1e300, kInf}) {
    // The arguments straddle two overflow points: e^(2x) overflows from about x = 354.9, and e^x
    // from about 709.8. A quotient of two infinities would be NaN, so saturation has to be handled
    // before that.
    EXPECT_EQ(qrv_istab4_RawDouble_tanh(x), 1.0) << x;
    EXPECT_EQ(qrv_istab4_RawDouble_tanh(-x), -1.0) << x;
  }
  EXPECT_TRUE(std::isnan(qrv_istab4_RawDouble_tanh(NAN)));
  EXPECT_EQ(qrv_istab4_RawDouble_tanh(0.0), 0.0);
  EXPECT_EQ(qrv_istab4_RawDouble_cosh(0.0), 1.0);
  EXPECT_EQ(qrv_istab4_RawDouble_sinh(0.0), 0.0);
  // e^800 is beyond the largest double, so the result is infinite. sinh keeps the sign of its
  // argument and cosh drops it.
  EXPECT_EQ(qrv_istab4_RawDouble_sinh(800.0), kInf);
  EXPECT_EQ(qrv_istab4_RawDouble_sinh(-800.0), -kInf);
  EXPECT_EQ(qrv_istab4_RawDouble_cosh(-800.0), kInf);
}

TEST(KitMath, IntegerSquareRoot) {
  struct Case {
    int32_t n, root;
  };
  // 46340 is the largest root an int32_t can have: 46340^2 = 2147395600 fits, while 46341^2 =
  // 2147488281 exceeds INT_MAX. The neighbours of perfect squares catch a root that is one off.
  for (const Case c :
       {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{15, 3}, Case{16, 4}, Case{17, 4},
        Case{46340 * 46340, 46340}, Case{46340 * 46340 - 1, 46339}, Case{INT_MAX, 46340}}) {
    EXPECT_EQ(qrv_istab4_isqrt(c.n), c.root) << c.n;
  }
  std::mt19937 rng(test::testSeed());
  for (int i = 0; i < test::testRounds(200000); ++i) {
    // A shift of 1 to 31 clears the sign bit and varies the bit length, so small numbers are
    // tested as often as large ones.
    const auto n = static_cast<int32_t>(rng() >> (1 + rng() % 31));
    // 64 bits wide because (r + 1)^2 below exceeds int32_t when r is 46340.
    const int64_t r = qrv_istab4_isqrt(n);
    ASSERT_LE(r * r, n);
    ASSERT_GT((r + 1) * (r + 1), n);
  }
}

// The largest relative error against the C library over `count` arguments spread over [lo, hi]
// (logarithmically when both are positive and far apart), with the argument where it occurs.
struct Worst {
  double error = 0, at = 0;
};

// The seed fixes the sequence of arguments. The error is divided by the library's value, so a
// range should stay clear of the function's zeros unless the kit is accurate relative to the
// result there too.
template <class F, class G>
Worst relativeError(F kit, G libc, double lo, double hi, uint32_t seed) {
  std::mt19937_64 rng(seed);
  // Uniform sampling of [1e-300, 1e300] would almost never pick a small number. For that range hi
  // / lo overflows to infinity, which still compares greater than 1e6.
  const bool logarithmic = lo > 0 && hi / lo > 1e6;
  Worst w;
  for (int i = 0; i < test::testRounds(100000); ++i) {
    const double u = std::uniform_real_distribution<double>(0, 1)(rng);
    const double x =
        logarithmic ? std::exp(std::log(lo) + u * (std::log(hi) - std::log(lo))) : lo + u * (hi - lo);
    const double want = libc(x);
    const double e = std::fabs((kit(x) - want) / want);
    if (!(e <= w.error)) w = {e, x};
  }
  return w;
}

TEST(KitMath, WithinOneInAQuadrillionOfTheCLibraryOnOrdinaryArguments) {
  using Fn = double (*)(double);
  struct Range {
    const char* name;
    Fn kit;
    Fn libc;
    double lo, hi;
  };
  // The ranges for cos and sin leave out the surroundings of their zeros at pi/2, 0 and pi, which
  // the next test measures by absolute error. log and log2 get [0.5, 2] as well, where results
  // approach 0 around x = 1. Lambdas that fix one argument turn the two-argument functions into an
  // Fn.
  const Range ranges[] = {
      {"exp2", qrv_istab4_RawDouble_exp2, [](double x) { return std::exp2(x); }, -1020, 1020},
      {"exp", qrv_istab4_RawDouble_exp, [](double x) { return std::exp(x); }, -4, 4},
      {"log2", qrv_istab4_RawDouble_log2, [](double x) { return std::log2(x); }, 1e-300, 1e300},
      {"log2", qrv_istab4_RawDouble_log2, [](double x) { return std::log2(x); }, 0.5, 2},
      {"log", qrv_istab4_RawDouble_log, [](double x) { return std::log(x); }, 1e-300, 1e300},
      {"log", qrv_istab4_RawDouble_log, [](double x) { return std::log(x); }, 0.5, 2},
      {"sqrt", qrv_istab4_RawDouble_sqrt, [](double x) { return std::sqrt(x); }, 1e-4, 1e4},
      {"cbrt", qrv_istab4_RawDouble_cbrt, [](double x) { return std::cbrt(x); }, -100, 100},
      {"pow(x, 0.45)", [](double x) { return qrv_istab4_RawDouble_incomplete_pow(x, 0.45); },
       [](double x) { return std::pow(x, 0.45); }, 0.01, 100},
      {"pow(1.7, y)", [](double y) { return qrv_istab4_RawDouble_incomplete_pow(1.7, y); },
       [](double y) { return std::pow(1.7, y); }, -5, 5},
      {"hypot(x, 1e-3)", [](double x) { return qrv_istab4_RawDouble_hypot(x, 1e-3); },
       [](double x) { return std::hypot(x, 1e-3); }, -1e5, 1e5},
      {"hypot(2, y)", [](double y) { return qrv_istab4_RawDouble_hypot(2, y); },
       [](double y) { return std::hypot(2, y); }, -1e3, 1e3},
      {"cos", qrv_istab4_RawDouble_cos, [](double x) { return std::cos(x); }, -1.2, 1.2},
      {"cos", qrv_istab4_RawDouble_cos, [](double x) { return std::cos(x); }, 2, kPi},
      {"sin", qrv_istab4_RawDouble_sin, [](double x) { return std::sin(x); }, 0.3, 2.8},
      {"sin", qrv_istab4_RawDouble_sin, [](double x) { return std::sin(x); }, -1.5,
       -0.3},  // below, x - pi/2 needs a reduction
      {"tan", qrv_istab4_RawDouble_tan, [](double x) { return std::tan(x); }, 0.5, 1},
      {"atan", qrv_istab4_RawDouble_atan, [](double x) { return std::atan(x); }, 0.1, 1e6},
      {"atan", qrv_istab4_RawDouble_atan, [](double x) { return std::atan(x); }, -1e3, -0.1},
      {"atan2(y, 1.3)", [](double y) { return qrv_istab4_RawDouble_atan2(y, 1.3); },
       [](double y) { return std::atan2(y, 1.3); }, 0.13, 100},
      {"atan2(y, -1.3)", [](double y) { return qrv_istab4_RawDouble_atan2(y, -1.3); },
       [](double y) { return std::atan2(y, -1.3); }, -100, 100},
      {"asin", qrv_istab4_RawDouble_asin, [](double x) { return std::asin(x); }, 0.3, 0.9},
      {"asin", qrv_istab4_RawDouble_asin, [](double x) { return std::asin(x); }, -0.9, -0.3},
      {"acos", qrv_istab4_RawDouble_acos, [](double x) { return std::acos(x); }, -0.9, 0.9},
      {"cosh", qrv_istab4_RawDouble_cosh, [](double x) { return std::cosh(x); }, -4, 4},
      {"tanh", qrv_istab4_RawDouble_tanh, [](double x) { return std::tanh(x); }, 0.3, 400},
  };
  uint32_t seed = test::testSeed();
  for (const Range& r : ranges) {
    // Each row takes the next seed, so rows for the same function draw different sequences.
    const Worst w = relativeError(r.kit, r.libc, r.lo, r.hi, seed++);
    EXPECT_LE(w.error, 1e-15) << r.name << " on [" << r.lo << ", " << r.hi << "] at " << w.at;
  }
}

// Where the formulas themselves lose accuracy, the loss is the one that they imply, and no more.
TEST(KitMath, ErrorsOutsideTheOrdinaryRangeAreThoseOfTheFormulas) {
  // 100 is more than the number of rows in the table above, so from the same base seed no stream
  // repeats one used there.
  uint32_t seed = test::testSeed() + 100;
  // exp2 of a product: the rounding of x * log2(e), about |x log2 e| 2^-53, becomes a relative error
  // of ln 2 times that.
  for (const double hi : {20.0, 700.0}) {
    const Worst w = relativeError(
        qrv_istab4_RawDouble_exp, [](double x) { return std::exp(x); }, -hi, hi, seed++);
    // The two long constants are log2(e) and ln 2, whose product is 1, so the bound is 1e-15 + 2 *
    // hi * 2^-53: about 5.4e-15 for 20 and 1.6e-13 for 700. The factor 2 is headroom over the
    // estimate.
    EXPECT_LE(w.error, 1e-15 + 2 * hi * 1.4426950408889634 * 0x1p-53 * 0.6931471805599453)
        << hi << " at " << w.at;
  }
  // Likewise sqrt, whose exponent log2(x) / 2 reaches 537 for the smallest numbers.
  {
    const Worst w = relativeError(
        qrv_istab4_RawDouble_sqrt, [](double x) { return std::sqrt(x); }, 1e-320, 1e300, seed++);
    // Comes to about 8.4e-14. 537 is half of 1074, the exponent of the smallest subnormal.
    EXPECT_LE(w.error, 1e-15 + 2 * 537 * 0x1p-53 * 0.6931471805599453) << " at " << w.at;
  }
  // The first arctangent coefficient is 1 - 3.9e-15, which is the relative error near 0.
  {
    const Worst w = relativeError(
        qrv_istab4_RawDouble_atan, [](double x) { return std::atan(x); }, 1e-12, 0.1, seed++);
    EXPECT_LE(w.error, 4.5e-15) << " at " << w.at;
    // The lower bound pins the coefficient itself: an arctangent more accurate near 0 would fail
    // here.
    EXPECT_GT(w.error, 3e-15);
  }
  // sin, cos and tan near their zeros: the subtraction of the rounded pi/2 costs an absolute error of
  // an ulp of the argument, so there they are good absolutely, not relatively.
  std::mt19937_64 rng(seed);
  double worst = 0;
  for (int i = 0; i < test::testRounds(100000); ++i) {
    const double x = std::uniform_real_distribution<double>(-2 * kPi, 2 * kPi)(rng);
    worst = std::max({worst, std::fabs(qrv_istab4_RawDouble_sin(x) - std::sin(x)),
                      std::fabs(qrv_istab4_RawDouble_cos(x) - std::cos(x))});
  }
  // Doubles between 4 and 8 are 8.9e-16 apart, so the bound is a little over two ulps of the
  // largest arguments, near 2 pi.
  EXPECT_LE(worst, 2e-15);
}

}  // namespace
}  // namespace praxon
