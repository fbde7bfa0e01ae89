// The eight-lane operations of common/simd.h that the denoiser's kernels use, lane by lane against
// plain arithmetic on random lanes, so that every build's intrinsics give the portable answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "common/simd.h"
#include "support/seed.h"

namespace praxon::test {
namespace {

using namespace praxon::simd;

template <class V>
V randomLanes(std::mt19937& rng) {
  V v;
  for (int i = 0; i < 8; ++i) v[i] = static_cast<Lane<V>>(rng());
  return v;
}

TEST(SimdLanes, ByteOperationsEqualPlainArithmetic) {
  std::mt19937 rng(testSeed());
  for (int round = 0; round < 2000; ++round) {
    const u8x8 a = randomLanes<u8x8>(rng), b = randomLanes<u8x8>(rng);
    const int n = static_cast<int>(rng() % 8);
    const u8x8 lo = min(a, b), hi = max(a, b), d = absDiff(a, b), s = subSaturate(a, b), r = shiftRight(a, n);
    for (int i = 0; i < 8; ++i) {
      ASSERT_EQ(lo[i], std::min(a[i], b[i]));
      ASSERT_EQ(hi[i], std::max(a[i], b[i]));
      ASSERT_EQ(d[i], std::abs(a[i] - b[i]));
      ASSERT_EQ(s[i], std::max(a[i] - b[i], 0));
      ASSERT_EQ(r[i], a[i] >> n) << "shift " << n;
    }
    const u8x8 from5 = bytesFrom<5>(a, b), from7 = bytesFrom<7>(a, b);
    for (int i = 0; i < 8; ++i) {
      ASSERT_EQ(from5[i], i < 3 ? a[i + 5] : b[i - 3]);
      ASSERT_EQ(from7[i], i < 1 ? a[i + 7] : b[i - 1]);
    }
  }
}

TEST(SimdLanes, SixteenBitOperationsEqualPlainArithmetic) {
  std::mt19937 rng(testSeed());
  for (int round = 0; round < 2000; ++round) {
    const u16x8 a = randomLanes<u16x8>(rng), b = randomLanes<u16x8>(rng);
    const i16x8 c = randomLanes<i16x8>(rng), e = randomLanes<i16x8>(rng);
    // Small lanes as often as large ones, so that both sides of the saturation are met.
    const u16x8 small = a >> static_cast<uint16_t>(rng() % 16);
    const u16x8 ulo = min(a, b), uhi = max(a, b);
    const i16x8 slo = min(c, e), shi = max(c, e);
    const u8x8 narrow = narrowSaturate(small), narrowSigned = narrowSaturateUnsigned(c >> 6);
    for (int i = 0; i < 8; ++i) {
      ASSERT_EQ(ulo[i], std::min(a[i], b[i]));
      ASSERT_EQ(uhi[i], std::max(a[i], b[i]));
      ASSERT_EQ(slo[i], std::min(c[i], e[i]));
      ASSERT_EQ(shi[i], std::max(c[i], e[i]));
      ASSERT_EQ(narrow[i], std::min<int>(small[i], 255));
      ASSERT_EQ(narrowSigned[i], std::clamp(c[i] >> 6, 0, 255));
    }
  }
}

}  // namespace
}  // namespace praxon::test
