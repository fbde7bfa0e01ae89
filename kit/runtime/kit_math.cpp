// Each function is written as the exact sequence of double operations that defines it: reordering,
// fusing or "simplifying" one changes the last bits of every result that depends on it.

#include "kit/runtime/kit_math.h"

#include <bit>
#include <limits>

#include "common/saturate.h"

namespace praxon {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kLog2E = 1.4426950408889634;
constexpr double kTwoLog2E = 2.8853900817779268;
constexpr double kLn2 = 0.6931471805599453;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

constexpr uint64_t kSignBit = 0x8000000000000000ull;
constexpr uint64_t kQuietBit = 0x0008000000000000ull;
constexpr uint64_t kExponentMask = 0x7FF0000000000000ull;
constexpr uint64_t kMantissaMask = 0x000FFFFFFFFFFFFFull;
constexpr int kMantissaBits = 52;
constexpr int kBias = 1023;
constexpr double kNaN = std::bit_cast<double>(0x7FF8000000000000ull);
// rawLog2's answer for finite negative input; oneNaN turns it into kNaN in the functions that use
// it.
constexpr double kNegativeNaN = std::bit_cast<double>(0xFFF8000000000000ull);
constexpr double kSqrt2 = std::bit_cast<double>(0x3FF6A09E667F3BCDull);

uint64_t bitsOf(double x) { return std::bit_cast<uint64_t>(x); }
double fromBits(uint64_t b) { return std::bit_cast<double>(b); }
int biasedExponent(double x) { return static_cast<int>((bitsOf(x) & kExponentMask) >> kMantissaBits); }
bool isInfOrNaN(double x) { return (bitsOf(x) & kExponentMask) == kExponentMask; }
// Infinity has an empty mantissa, so comparing all bits but the sign leaves NaN out.
bool isInf(double x) { return (bitsOf(x) & ~kSignBit) == kExponentMask; }
double absolute(double x) { return fromBits(bitsOf(x) & ~kSignBit); }
bool signBit(double x) { return (bitsOf(x) & kSignBit) != 0; }

double floorExact(double x) {
  const int e = biasedExponent(x) - kBias;
  if (e >= kMantissaBits) return x;  // integral, infinite or NaN
  if (e < 0) {
    // Returns x itself so that negative zero keeps its sign.
    if (x == 0) return x;
    return signBit(x) ? -1.0 : 0.0;
  }
  // The mantissa bits worth less than one. For 2.5, e is 1 and the low 51 bits are the fraction.
  const uint64_t fraction = kMantissaMask >> e;
  uint64_t b = bitsOf(x);
  if ((b & fraction) == 0) return x;
  // For -2.5 this adds one to the magnitude, giving -3.5, and clearing the fraction leaves -3.
  if (signBit(x)) b += fraction + 1;  // away from zero; a carry into the exponent is right
  return fromBits(b & ~fraction);
}

double ceilExact(double x) {
  const int e = biasedExponent(x) - kBias;
  if (e >= kMantissaBits) return x;
  if (e < 0) {
    if (x == 0) return x;
    // Values between -1 and 0 round up to negative zero, keeping the sign.
    return signBit(x) ? -0.0 : 1.0;
  }
  const uint64_t fraction = kMantissaMask >> e;
  uint64_t b = bitsOf(x);
  if ((b & fraction) == 0) return x;
  // The mirror of floorExact: positive values step away from zero, so 2.5 becomes 3.5 and then 3,
  // while negative ones are just cut.
  if (!signBit(x)) b += fraction + 1;
  return fromBits(b & ~fraction);
}

// 2^f on [0, 1).
constexpr double kExp2Poly[] = {
    1.0000000000000002,    0.6931471805598729,    0.24022650696198009,    0.05550410862015973,
    0.00961812946262613,   0.0013333541706066724, 0.00015404004101871477, 1.5243996624121435e-5,
    1.3318412101751585e-6, 9.433920362359275e-8,  1.0006697217452461e-8,
};

// log2((1 + s) / (1 - s)) / s as a polynomial in s^2.
constexpr double kLog2Poly[] = {
    2.8853900817779268, 0.9617966939259899, 0.5770780163454408,  0.41219858585711044,
    0.3205985333399848, 0.2623344309522164, 0.22091114554609512, 0.2136777781712274,
};

// cos(a) on [0, pi/2] in a^2; the first two coefficients are 1 and -1/2.
constexpr double kCosPoly[] = {
    0.04166666666666666,  -0.001388888888888853,   2.4801587301492746e-5, -2.7557319209666754e-7,
    2.087675566742367e-9, -1.1470670199182995e-11, 4.776872981008344e-14, -1.5119893746599977e-16,
};

// atan(t) / t on [-1, 1] in t^2.
constexpr double kAtanPoly[] = {
    0.9999999999999961,    -0.3333333333327423,    0.1999999999642143,     -0.14285714170762942,
    0.11111108844676319,   -0.09090879156425137,   0.07692027114124143,    -0.0666472335167253,
    0.05872109106447547,   -0.05221133894328429,   0.04625375758514148,    -0.039914685169369954,
    0.03243006170557842,   -0.023774517687559032,  0.015008370685651312,   -0.007764818061546401,
    0.0031126159637883295, -0.0008972802727697887, 0.00016434320345232596, -1.4296106976230644e-5,
};

// c[0] + x (c[1] + x (... + x c[N-1])).
template <size_t N>
double horner(const double (&c)[N], double x) {
  double r = c[N - 1];
  // k is unsigned, so it is tested before the decrement; the last pass uses c[0].
  for (size_t k = N - 1; k-- > 0;) r = c[k] + x * r;
  return r;
}

double rawExp2(double x) {
  // Passes a NaN on with its sign and payload, made quiet.
  if (x != x) return fromBits(bitsOf(x) | kQuietBit);
  if (x >= 1024) return kInfinity;
  if (x <= -1075) return 0.0;
  if (x <= -1074) return std::numeric_limits<double>::denorm_min();
  // The checks above leave x between -1074 and 1024, so n fits and the shifts that build 2^n stay
  // in range.
  const int n = saturateCast<int32_t>(floorExact(x));
  // 2^n exactly, as a normal number or, below 2^-1022, as a subnormal with one mantissa bit.
  const double s = n + kBias >= 1 ? fromBits(static_cast<uint64_t>(n + kBias) << kMantissaBits)
                                  : fromBits(uint64_t{1} << (n + 1074));
  // Whole exponents skip the polynomial, whose first coefficient is slightly above 1, and so give
  // exact powers of two.
  if (x == n) return s;
  const double f = x - n;
  // For x = 3.5, s is 8 and f is 0.5, giving 8 * 1.41421 = 11.3137.
  return horner(kExp2Poly, f) * s;
}

double rawLog2(double x) {
  // Positive infinity and positive NaNs come back unchanged; negative infinity becomes a NaN once
  // the quiet bit is set.
  if (isInfOrNaN(x)) return signBit(x) ? fromBits(bitsOf(x) | kQuietBit) : x;
  if (x == 0) return -kInfinity;
  if (x < 0) return kNegativeNaN;
  int e = biasedExponent(x) - kBias;
  uint64_t b = bitsOf(x);
  if (biasedExponent(x) == 0) {  // subnormal: scale by 2^52 exactly first
    const double scaled = x * 4503599627370496.0;
    b = bitsOf(scaled);
    e = biasedExponent(scaled) - kBias - kMantissaBits;
  }
  double m = fromBits((b & kMantissaMask) | (static_cast<uint64_t>(kBias) << kMantissaBits));
  // Brings m into about 0.707 to 1.414, so |s| stays below 0.172, where the short polynomial is
  // used. For x = 3, m goes from 1.5 to 0.75 and e from 1 to 2.
  if (m >= kSqrt2) {
    m = m * 0.5;
    e += 1;
  }
  const double s = (m - 1) / (m + 1);
  const double z = s * s;
  // A power of two has m = 1 and s = 0, so its logarithm is exactly e.
  return e + s * horner(kLog2Poly, z);
}

// Where arithmetic makes a NaN (infinity times 0) or meets two of them, x86-64 and ARM give different
// NaN bits; the compound functions answer the one NaN of the family instead.
double oneNaN(double r) { return r != r ? kNaN : r; }

// Zero passes through as -infinity and returns as 0; a negative x gives NaN. For 4 the logarithm
// is 2, half of it is 1, and the result is exactly 2.
double rawSqrt(double x) { return rawExp2(rawLog2(x) * 0.5); }

double rawCos(double x) {
  if (isInfOrNaN(x)) return kNaN;
  double a = absolute(x);
  // Takes off whole turns until a is at most pi; rounding on a large argument can leave more,
  // hence the loop. For 10, k is 2 and a becomes 2.56637.
  while (a > kPi) {
    const double k = ceilExact((a - kPi) / kTwoPi);
    const double turns = k * kTwoPi;
    a = absolute(a - turns);
  }
  double sign = 1;
  // Folds the second quadrant onto the first, as cos(a) = -cos(pi - a). From 2.56637 this gives
  // 0.57522, and the result is -0.83907.
  if (a > kHalfPi) {
    a = kPi - a;
    sign = -1;
  }
  const double z = a * a;
  const double k = 1 + z * (-0.5 + z * horner(kCosPoly, z));
  return sign * k;
}

// An infinity or NaN survives the subtraction, so rawCos's first check answers for it.
double rawSin(double x) { return rawCos(x - kHalfPi); }

double rawAtan(double x) {
  const bool outside = absolute(x) > 1;
  // Outside [-1, 1] the polynomial gets -1/x and a quarter turn is added back. For x = 2, t is
  // -0.5 and -0.46365 + 1.57080 gives 1.10715.
  const double t = outside ? 1 / (-x) : x;
  const double p = t * horner(kAtanPoly, t * t);
  if (!outside) return p;
  return signBit(x) ? p - kHalfPi : p + kHalfPi;
}

double rawAtan2(double y, double x) {
  double angle = 0;
  // Both arguments zero would divide 0 by 0; the angle stays 0 and the signs below still place it.
  if (!(x == 0 && y == 0)) {
    const double ax = absolute(x);
    const double ay = absolute(y);
    // Equal magnitudes are answered directly, which also keeps two infinities from being divided
    // into a NaN.
    if (ax == ay)
      angle = kQuarterPi;
    else if (ax > ay)
      angle = rawAtan(ay / ax);
    else
      angle = kHalfPi - rawAtan(ax / ay);
  }
  // Tests the sign bit, not x < 0, so that negative zero also picks the left half-plane. For y = 1
  // and x = -1 the angle is pi - pi/4.
  if (signBit(x)) angle = kPi - angle;
  return signBit(y) ? -angle : angle;
}

// Uses the half angle: for x = 0.5 the root is 0.86603, the inner angle 0.26180 and the result
// 0.52360. Beyond [-1, 1] the root is NaN, and so is the result.
double rawAsin(double x) {
  const double root = rawSqrt(1 - x * x);
  return 2 * rawAtan2(x, 1 + root);
}

}  // namespace
}  // namespace praxon

namespace m = praxon;

extern "C" {

const double qrv_istab4_RawDouble_const_NEGATIVE_INFINITY = -m::kInfinity;
const double qrv_istab4_RawDouble_const_POSITIVE_INFINITY = m::kInfinity;
const double qrv_istab4_RawDouble_const_NAN = m::kNaN;

double qrv_istab4_RawDouble_floor(double x) { return m::floorExact(x); }
double qrv_istab4_RawDouble_ceil(double x) { return m::ceilExact(x); }
double qrv_istab4_RawDouble_exp2(double x) { return m::rawExp2(x); }
double qrv_istab4_RawDouble_log2(double x) { return m::rawLog2(x); }
// Exponentials and logarithms of base e go through base 2 with a constant factor, so they inherit
// the limits of rawExp2 and rawLog2.
double qrv_istab4_RawDouble_exp(double x) { return m::oneNaN(m::rawExp2(x * m::kLog2E)); }
double qrv_istab4_RawDouble_log(double x) { return m::oneNaN(m::rawLog2(x) * m::kLn2); }
double qrv_istab4_RawDouble_sqrt(double x) { return m::oneNaN(m::rawSqrt(x)); }

double qrv_istab4_RawDouble_cbrt(double x) {
  // The logarithm has no value for negative input, so the sign is taken off first: -8 gives 8,
  // then 2^(3/3), then -2.
  if (x < 0) return -qrv_istab4_RawDouble_cbrt(-x);
  return m::oneNaN(m::rawExp2(m::rawLog2(x) / 3));
}

double qrv_istab4_RawDouble_incomplete_pow(double x, double y) {
  // A negative base gives NaN even for a whole y, and so does 0 to the power 0, where -infinity is
  // multiplied by 0.
  return m::oneNaN(m::rawExp2(m::rawLog2(x) * y));
}

double qrv_istab4_RawDouble_hypot(double x, double y) {
  // Comes first, so an infinity wins even when the other argument is NaN.
  if (m::isInf(x) || m::isInf(y)) return m::kInfinity;
  if (x == 0 && y == 0) return 0.0;
  const double a = m::absolute(x);
  const double b = m::absolute(y);
  if (a < b) {
    // Dividing by the larger side keeps the square at most 1, so it cannot overflow. For 3 and 4,
    // r is 0.75 and the result about 4 * 1.25 = 5.
    const double r = x / y;
    return m::oneNaN(b * m::rawSqrt(1 + r * r));
  }
  const double r = y / x;
  return m::oneNaN(a * m::rawSqrt(1 + r * r));
}

double qrv_istab4_RawDouble_cos(double x) { return m::oneNaN(m::rawCos(x)); }
double qrv_istab4_RawDouble_sin(double x) { return m::oneNaN(m::rawSin(x)); }
double qrv_istab4_RawDouble_tan(double x) { return m::oneNaN(m::rawSin(x) / m::rawCos(x)); }
double qrv_istab4_RawDouble_atan(double x) { return m::oneNaN(m::rawAtan(x)); }
double qrv_istab4_RawDouble_atan2(double y, double x) { return m::oneNaN(m::rawAtan2(y, x)); }
double qrv_istab4_RawDouble_asin(double x) { return m::oneNaN(m::rawAsin(x)); }
double qrv_istab4_RawDouble_acos(double x) { return m::oneNaN(m::kHalfPi - m::rawAsin(x)); }

double qrv_istab4_RawDouble_sinh(double x) {
  const double u = x * m::kLog2E;
  // The halving is done in the exponent, as 2^(u - 1), so results near the top of the range
  // survive where e^x alone would already be infinite.
  return m::oneNaN(m::rawExp2(u - 1) - m::rawExp2(-u - 1));
}

double qrv_istab4_RawDouble_cosh(double x) {
  const double u = x * m::kLog2E;
  return m::oneNaN(m::rawExp2(u - 1) + m::rawExp2(-u - 1));
}

double qrv_istab4_RawDouble_tanh(double x) {
  // t is e^(2x), so one exponential is enough; at negative infinity t is 0 and the result -1.
  const double t = m::rawExp2(x * m::kTwoLog2E);
  // From x of about 355 on, t overflows and (t - 1) / (t + 1) would be NaN; the limit is 1, which the
  // formula itself reaches long before.
  if (t == m::kInfinity) return 1.0;
  return m::oneNaN((t - 1) / (t + 1));
}

int32_t qrv_istab4_isqrt(int32_t n) {
  if (n <= 0) return 0;
  int32_t g = 1;
  // Finds a power of two not below the root, at most 65536, so n / g + g cannot overflow. For n =
  // 10 it is 4.
  for (int32_t rest = n; n >= 2 && g < rest; rest >>= 1) g <<= 1;
  for (;;) {
    const int32_t next = (n / g + g) >> 1;
    // Starting from above, the estimates fall until they reach the rounded-down root: for 10 they
    // go 4, 3, and then 3 again ends the loop.
    if (next >= g) return g;
    g = next;
  }
}

}  // extern "C"
