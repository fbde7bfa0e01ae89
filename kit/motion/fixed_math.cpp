#include "kit/motion/fixed_math.h"

#include "common/saturate.h"
#include "kit/motion/fixed_math_tables.h"
#include "kit/runtime/kit_math.h"

using namespace praxon::fixedmath;

namespace {

constexpr int32_t kHalfPi = 51472;
constexpr int32_t kPiQ15 = 102944;
// Angles of sin in Q25.
constexpr int32_t kTwoPiQ25 = 210828714;
constexpr int32_t kPiQ25 = 105414357;
constexpr int32_t kHalfPiQ25 = 52707179;

int32_t fallback(double (*f)(double), int32_t x) {
  const double v = f(x / 32768.0) * 32768.0;
  return praxon::saturateCast<int32_t>(v >= 0 ? v + 0.5 : v - 0.5);
}

// The products below wrap at 32 bits, as the formulas are written.
using praxon::wrappingMul;

int32_t bitLength(uint32_t x) {
  int32_t n = 1;
  while (n < 32 && (x >> n) != 0) ++n;
  return n;
}

// e/2 + 3e^2/8 + 5e^3/16 + 35e^4/128 + 63e^5/128 of a Q15 error.
int32_t polyP(int32_t e) {
  int32_t t = (63 * e + 1146880) >> 7;
  t = wrappingMul(e, t) >> 11;
  t = (t + 163840) >> 4;
  t = wrappingMul(e, t) >> 12;
  t = (t + 98304) >> 3;
  t = wrappingMul(e, t) >> 14;
  t = (t + 32768) >> 1;
  return wrappingMul(e, t) >> 15;
}
// 1 + e/2 + 3e^2/8.
int32_t polyQ(int32_t e) { return (wrappingMul((3 * e + 131072) >> 3, e) >> 15) + 32768; }

}  // namespace

extern "C" {

int32_t qrv_istab4_mi_lsm_sin(int32_t x) {
  int32_t a = wrappingMul(x, 1024);
  if (a < 0) {
    for (int i = 0; i < 11; ++i) {
      a += kTwoPiQ25;
      if (a >= 0) break;
    }
  } else if (a >= kTwoPiQ25) {
    for (int i = 0; i < 11; ++i) {
      a -= kTwoPiQ25;
      if (a <= kTwoPiQ25 - 1) break;
    }
  }
  const bool neg = a > kPiQ25;
  if (neg) a = kTwoPiQ25 - a;
  if (a > kHalfPiQ25) a = kPiQ25 - a;
  if (a < 0) a = 0;  // an argument beyond the valid range
  const int32_t i = a >> 17, f = (a >> 10) & 127;
  const int32_t d = kSine[(a + kHalfPiQ25) >> 17];  // the cosine, as the slope
  int32_t r = (kSine[i] + ((d * f) >> 15) + 16) >> 5;
  if (r > 32768) r = 32768;
  return neg ? -r : r;
}

int32_t qrv_istab4_mi_lsm_sincos(int32_t* s, int32_t* c, int32_t x) {
  *s = qrv_istab4_mi_lsm_sin(x);
  *c = qrv_istab4_mi_lsm_sin(x + kHalfPi);
  return *c;
}

int32_t qrv_istab4_mi_lsm_tan(int32_t x) {
  int32_t sign = 1;
  // Odd: negative angles, also those the reduction by pi leaves, are folded onto positive ones.
  for (;;) {
    while (x < 0) {
      x = -x;
      sign = -sign;
    }
    if (x <= kHalfPi - 1) break;
    x -= kPiQ15;
  }
  if (x > 44917) return sign * fallback(qrv_istab4_RawDouble_tan, x);
  const int32_t i = x >> 7, f = x & 127;
  return sign * ((kTangent[i + 1] * f + kTangent[i] * (128 - f)) >> 7);
}

int32_t qrv_istab4_mi_lsm_tanh(int32_t x) {
  int32_t sign = 1;
  if (x < 0) {
    x = -x;
    sign = -1;
  }
  const int32_t i = x >> 9;
  if (i > 255) return sign * fallback(qrv_istab4_RawDouble_tanh, x);
  return sign * ((kTanh[i + 1] * (x - 512 * i) + kTanh[i] * (512 * i + 512 - x)) >> 9);
}

int32_t qrv_istab4_mi_lsm_asin(int32_t x) {
  int32_t sign = 1;
  if (x < 0) {
    x = -x;
    sign = -1;
  }
  int32_t r;
  if (x < 32000) {
    const int32_t i = x >> 7, f = x & 127;
    r = (kAsinCoarse[i + 1] * f + kAsinCoarse[i] * (128 - f)) >> 7;
  } else if (x < 32750) {
    const int32_t i = (x - 32000) >> 3, f = x & 7;
    r = (kAsinFine[i + 1] * f + kAsinFine[i] * (8 - f)) >> 3;
  } else if (x <= 32768) {
    r = kAsinEnd[x - 32750];
  } else {
    r = kHalfPi;
  }
  return sign * r;
}

int32_t qrv_istab4_mi_lsm_atan2(int32_t y, int32_t x) {
  if (x < 0) {
    const int32_t t = qrv_istab4_mi_lsm_atan2(y, x == INT32_MIN ? INT32_MAX : -x);
    return y < 0 ? -t - kPiQ15 : kPiQ15 - t;
  }
  int32_t ay = y < 0 ? (y == INT32_MIN ? INT32_MAX : -y) : y;
  while (ay > 32767 || x > 32767) {
    ay >>= 1;
    x >>= 1;
  }
  if (ay == 0) return 0;
  if (x == 0) return y > 0 ? kHalfPi : -kHalfPi;
  const int64_t u = int64_t{ay} * 32768;
  const int32_t d = ((x - ay) * 32768) / (x + ay);
  const int32_t delta = (d * 25736) >> 15;
  int32_t theta = 25736 - delta;  // the straight-line estimate of atan(ay / x)
  for (int step = 0; step < 3; ++step) {
    // theta += (ay / x - tan theta) cos^2 theta
    const int64_t c =
        step == 0 ? qrv_istab4_mi_lsm_sin(77208 - delta) : qrv_istab4_mi_lsm_sin(theta + kHalfPi);
    const int64_t t = qrv_istab4_mi_lsm_tan(theta);
    int64_t e = u - x * t;
    e = (c * e) >> 15;
    e = (c * e) >> 15;
    theta += static_cast<int32_t>(e / x);
  }
  return y < 0 ? -theta : theta;
}

int32_t qrv_istab4_mi_lsm_log(int32_t x) {
  if (x < 256 || (x >> 7) > 1278) return fallback(qrv_istab4_RawDouble_log, x);
  const int32_t i = x >> 7, f = x & 127;
  return (kLog[i + 1] * f + kLog[i] * (128 - f)) >> 7;
}

uint32_t qrv_istab4_mi_lsm_sqrt(uint32_t x) {
  if (x == 0) return 0;
  uint32_t g = 1, m = x;
  while (g < m) {
    g <<= 1;
    m >>= 1;
  }
  for (;;) {
    const uint32_t h = (x / g + g) >> 1;
    if (h >= g) return g;
    g = h;
  }
}

uint32_t qrv_istab4_mi_lsm_invsqrt(uint32_t x) {
  const int32_t k = bitLength(x);
  const auto y0 = static_cast<uint32_t>(kInvSqrtSeed[k]);
  auto err = [](uint32_t v) { return 32768 - static_cast<int32_t>(v); };
  if (x <= 256) {
    const int32_t e = err((y0 * ((x * (y0 >> 5)) >> 10)) >> 15);
    const uint32_t y1 = (y0 >> 10) * static_cast<uint32_t>(polyQ(e));
    const int32_t e2 = err((((y1 >> 5) * ((x * (y1 >> 10)) >> 10)) >> 15));
    return ((y1 >> 15) * static_cast<uint32_t>(polyP(e2) + 32768)) >> 5;
  }
  if (x <= 32768) {
    const int32_t e = err((y0 * ((x * y0) >> 15)) >> 15);
    const uint32_t y1 = (y0 >> 5) * static_cast<uint32_t>(polyQ(e));
    const uint32_t v = y1 >> 10;
    const int32_t e2 = err((v * ((x * v) >> 15)) >> 15);
    return ((y1 >> 15) * static_cast<uint32_t>(polyP(e2) + 32768)) >> 10;
  }
  const int32_t s = k + bitLength(y0);
  const uint32_t xs = s >= 31 ? x >> (s - 31) : x << (31 - s);
  const int32_t n = 46 - s;
  const int32_t e = err((y0 * ((y0 * xs) >> n)) >> 15);
  const uint32_t y1 = (y0 * static_cast<uint32_t>(polyQ(e))) >> 15;
  const int32_t e2 = err((y1 * ((xs * y1) >> n)) >> 15);
  return (y1 * static_cast<uint32_t>(polyP(e2) + 32768)) >> 15;
}

}  // extern "C"
