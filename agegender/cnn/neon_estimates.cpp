#include "agegender/cnn/neon_estimates.h"

#include <bit>
#include <cmath>

namespace praxon::agegender {
namespace {

constexpr uint32_t kSign = 0x80000000u;
constexpr uint32_t kInfinity = 0x7F800000u;
constexpr uint32_t kDefaultNaN = 0x7FC00000u;
constexpr uint32_t kFraction = 0x007FFFFFu;

uint32_t exponentOf(uint32_t v) { return (v >> 23) & 0xFF; }

// The tables of the unit: the estimate as s / 256 with s in 256 .. 511, from an operand scaled into
// [0.5, 1) (reciprocal) or [0.25, 1) (root).
int32_t reciprocalTable(double a) {
  const int32_t q = static_cast<int32_t>(a * 512.0);
  const double r = 1.0 / ((q + 0.5) / 512.0);
  return static_cast<int32_t>(std::floor(256.0 * r + 0.5));  // r is positive: rounds half up
}

int32_t reciprocalSqrtTable(double a) {
  double r;
  if (a < 0.5) {
    const int32_t q = static_cast<int32_t>(a * 512.0);
    r = 1.0 / std::sqrt((q + 0.5) / 512.0);
  } else {
    const int32_t q = static_cast<int32_t>(a * 256.0);
    r = 1.0 / std::sqrt((q + 0.5) / 256.0);
  }
  return static_cast<int32_t>(std::floor(256.0 * r + 0.5));  // r is positive: rounds half up
}

uint32_t compose(uint32_t sign, uint32_t exponent, int32_t s) {
  return sign | (exponent << 23) | (static_cast<uint32_t>(s - 256) << 15);
}

}  // namespace

uint32_t reciprocalEstimateBits(uint32_t x) {
  const uint32_t sign = x & kSign;
  const uint32_t e = exponentOf(x);
  if (e == 0xFF) return (x & kFraction) ? kDefaultNaN : sign;
  if (e == 0) return sign | kInfinity;  // zero, or a denormal flushed to zero
  if (e >= 253) return sign;            // |x| >= 2^126: the reciprocal would be denormal
  const double scaled = 0.5 + (x & kFraction) / 16777216.0;
  return compose(sign, 253 - e, reciprocalTable(scaled));
}

uint32_t reciprocalSqrtEstimateBits(uint32_t x) {
  const uint32_t e = exponentOf(x);
  if (e == 0xFF && (x & kFraction)) return kDefaultNaN;
  if (e == 0) return (x & kSign) | kInfinity;
  if (x & kSign) return kDefaultNaN;
  if (e == 0xFF) return 0;
  // Scaled into [0.5, 1) for an even exponent and [0.25, 0.5) for an odd one.
  const double fraction = (x & kFraction) / 16777216.0;
  const double scaled = (e & 1) ? 0.25 + fraction / 2 : 0.5 + fraction;
  return compose(0, (380 - e) / 2, reciprocalSqrtTable(scaled));
}

float reciprocalEstimate(float x) {
  return std::bit_cast<float>(reciprocalEstimateBits(std::bit_cast<uint32_t>(x)));
}
float reciprocalSqrtEstimate(float x) {
  return std::bit_cast<float>(reciprocalSqrtEstimateBits(std::bit_cast<uint32_t>(x)));
}

float flushDenormal(float x) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  return exponentOf(bits) == 0 ? std::bit_cast<float>(bits & kSign) : x;
}

}  // namespace praxon::agegender
