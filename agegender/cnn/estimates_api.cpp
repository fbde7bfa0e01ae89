// Square roots and quotients from the vector unit's estimates, and the table-driven integer roots.

#include "agegender/cnn/mcv.h"
#include "agegender/cnn/neon_estimates.h"

#include <cstdint>

using namespace praxon::agegender;

namespace {

// min(255, round(16 sqrt(i))).
constexpr uint8_t kFastSqrt[256] = {
    0,   16,  23,  28,  32,  36,  39,  42,  45,  48,  51,  53,  55,  58,  60,  62,  64,  66,  68,  70,
    72,  73,  75,  77,  78,  80,  82,  83,  85,  86,  88,  89,  91,  92,  93,  95,  96,  97,  99,  100,
    101, 102, 104, 105, 106, 107, 109, 110, 111, 112, 113, 114, 115, 116, 118, 119, 120, 121, 122, 123,
    124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 139, 140, 141, 142,
    143, 144, 145, 146, 147, 148, 148, 149, 150, 151, 152, 153, 153, 154, 155, 156, 157, 158, 158, 159,
    160, 161, 162, 162, 163, 164, 165, 166, 166, 167, 168, 169, 169, 170, 171, 172, 172, 173, 174, 175,
    175, 176, 177, 177, 178, 179, 180, 180, 181, 182, 182, 183, 184, 185, 185, 186, 187, 187, 188, 189,
    189, 190, 191, 191, 192, 193, 193, 194, 195, 195, 196, 197, 197, 198, 199, 199, 200, 200, 201, 202,
    202, 203, 204, 204, 205, 206, 206, 207, 207, 208, 209, 209, 210, 210, 211, 212, 212, 213, 213, 214,
    215, 215, 216, 216, 217, 218, 218, 219, 219, 220, 221, 221, 222, 222, 223, 223, 224, 225, 225, 226,
    226, 227, 227, 228, 229, 229, 230, 230, 231, 231, 232, 232, 233, 234, 234, 235, 235, 236, 236, 237,
    237, 238, 238, 239, 239, 240, 241, 241, 242, 242, 243, 243, 244, 244, 245, 245, 246, 246, 247, 247,
    248, 248, 249, 249, 250, 250, 251, 251, 252, 252, 253, 253, 254, 254, 255, 255};

// T[x >> 2k] scaled by 2^k / 16, with the even shift 2k that brings x into 64 .. 255 (or keeps it
// when it is below 256).
int32_t fastSqrt(uint64_t x) {
  int32_t k = 0;
  while ((x >> (2 * k)) >= 256) ++k;
  const int32_t t = kFastSqrt[x >> (2 * k)];
  // The entries carry a factor of 16, so the root is t * 2^k / 16, taken as one shift that drops
  // the fraction: for x = 1000, T[250] = 253 and 253 >> 3 = 31.
  return k < 4 ? t >> (4 - k) : t << (k - 4);
}

template <class F>
int32_t eachElement(const float* source, float* destination, int32_t n, F f) {
  if (!source || !destination) return -1;
  for (int32_t i = 0; i < n; ++i) destination[i] = f(source[i]);
  return 0;
}

}  // namespace

// Two table estimates are chained, so their errors combine. Zero needs no test: its reciprocal
// root is infinity, whose reciprocal is zero again.
extern "C" float mcvSqrtf32(float x) { return reciprocalEstimate(reciprocalSqrtEstimate(x)); }
extern "C" float mcvInvSqrtf32(float x) { return reciprocalSqrtEstimate(x); }
extern "C" float mcvDivf32(float a, float b) {
  // Ordinary float arithmetic can keep denormals, so a and the product are flushed here;
  // reciprocalEstimate already treats a denormal b as zero.
  return flushDenormal(flushDenormal(a) * reciprocalEstimate(b));
}

extern "C" int32_t mcvSqrtVectorf32(const float* source, float* destination, int32_t n) {
  return eachElement(source, destination, n, mcvSqrtf32);
}
extern "C" int32_t mcvInvSqrtVectorf32(const float* source, float* destination, int32_t n) {
  return eachElement(source, destination, n, mcvInvSqrtf32);
}
extern "C" int32_t mcvVectorDivf32(const float* source, float* destination, float b, int32_t n) {
  if (!source || !destination) return 0;
  // One estimate serves the whole vector; each element equals mcvDivf32(source[i], b).
  const float r = reciprocalEstimate(b);
  for (int32_t i = 0; i < n; ++i) destination[i] = flushDenormal(flushDenormal(source[i]) * r);
  return 0;
}

extern "C" int32_t mcvFastSqrts32(int32_t x) { return x < 0 ? -2 : fastSqrt(static_cast<uint64_t>(x)); }

extern "C" int32_t mcvFastSqrts64(int64_t x) {
  if (x < 0) return -2;
  // From 2^62 on, k would reach 28, and even T[64] = 128 shifted left by 24 is 2^31, too large for
  // int32_t. Just below the limit k is 27, and 255 << 23 still fits.
  if (x >= (int64_t{1} << 62)) return 0x7FFFFFFF;
  return fastSqrt(static_cast<uint64_t>(x));
}
