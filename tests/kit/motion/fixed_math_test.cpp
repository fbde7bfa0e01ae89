/*
 * Pins the fixed-point functions and the lookup tables behind them to known numbers. Angles and
 * most results are in Q15, where 32768 stands for 1.0 and 51472 for a quarter turn; the square
 * root alone works on plain integers. The tables are checked first, against the C library and then
 * by digest, so a failure there explains failures in the functions that follow. The functions are
 * tried at exact values, at the ends of their tables, and beyond them, where they fall back on the
 * double versions. The cases share no state.
 */
#include "kit/motion/fixed_math.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kit/motion/fixed_math_tables.h"

namespace {

using namespace praxon::fixedmath;

// Sine entry k is sin(k / 256) scaled by 2^20, finer than the Q15 of the tangent. Entry 402 is
// next to a quarter turn and entry 804 next to a half turn, hence the small 1015.
TEST(FixedMathTables, SampleRows) {
  EXPECT_EQ(kSine[1], 4096);
  EXPECT_EQ(kSine[100], 399263);
  EXPECT_EQ(kSine[402], 1048576);
  EXPECT_EQ(kSine[804], 1015);
  EXPECT_EQ(kTangent[1], 128);
  EXPECT_EQ(kTangent[5], 640);
  EXPECT_EQ(kTanh[64], 24956);
  EXPECT_EQ(kTanh[256], 32746);
  EXPECT_EQ(kAsinCoarse[128], 17157);
  EXPECT_EQ(kAsinCoarse[256], 51472);
  EXPECT_EQ(kAsinEnd[0], 50386);
  EXPECT_EQ(kAsinEnd[18], 51472);
  EXPECT_EQ(kLog[1], -181704);
  EXPECT_EQ(kLog[2], -158991);
  EXPECT_EQ(kLog[256], 0);
  EXPECT_EQ(kInvSqrtSeed[1], 5931642);
  EXPECT_EQ(kInvSqrtSeed[16], 32768);
  EXPECT_EQ(kInvSqrtSeed[31], 181);
  // Every entry against the C library, to the rounding of the entry.
  for (int k = 0; k < 805; ++k) EXPECT_NEAR(kSine[k], std::sin(k / 256.0) * 1048576.0, 0.5 + 1e-6) << k;
  for (int k = 0; k < 352; ++k) EXPECT_NEAR(kTangent[k], std::tan(k / 256.0) * 32768.0, 0.5 + 1e-6) << k;
  // Starts at 1 because the logarithm of 0 has no finite value.
  for (int k = 1; k < 1280; ++k) EXPECT_NEAR(kLog[k], std::log(k / 256.0) * 32768.0, 0.5 + 1e-6) << k;
  // The last entry, k = 97, stands for 32776, past 1.0, where asin would give NaN; fmin holds it
  // at 1.0.
  for (int k = 0; k < 98; ++k)
    EXPECT_NEAR(kAsinFine[k], std::asin(std::fmin(1.0, (32000 + 8.0 * k) / 32768)) * 32768.0, 0.5 + 1e-6)
        << k;
}

// Every entry exactly as first generated, whatever the compiler that evaluates the generators: an entry
// one off (a rounding that moved) changes its table's digest.
TEST(FixedMathTables, EveryEntryAsFirstGenerated) {
  // FNV-1a taken over whole 32-bit entries instead of bytes. The order of the entries counts, so
  // two swapped values change the digest too.
  auto digest = [](const auto& table) {
    uint64_t h = 14695981039346656037ull;
    for (int32_t v : table) {
      // The cast to 32 bits keeps a negative entry, such as -181704 in kLog, from spreading its
      // sign over the upper half of h.
      h ^= static_cast<uint32_t>(v);
      h *= 1099511628211ull;
    }
    return h;
  };
  EXPECT_EQ(digest(kSine), 0x2ec87d4c4f61a69eull);
  EXPECT_EQ(digest(kTangent), 0x40f5b90f52abc961ull);
  EXPECT_EQ(digest(kTanh), 0x94fe99fb04b61acbull);
  EXPECT_EQ(digest(kAsinCoarse), 0x4e98280d372fe16bull);
  EXPECT_EQ(digest(kAsinFine), 0xd0584b29353cfc6aull);
  EXPECT_EQ(digest(kAsinEnd), 0xc0faf765acb65ed1ull);
  EXPECT_EQ(digest(kLog), 0xc22df7f982be0b39ull);
  EXPECT_EQ(digest(kInvSqrtSeed), 0x38b4755d16efdfe3ull);
}

TEST(FixedMath, WorkedValues) {
  struct {
    int32_t got, want;
  } cases[] = {
      {qrv_istab4_mi_lsm_sin(0), 0},
      {qrv_istab4_mi_lsm_sin(51472), 32768},
      {qrv_istab4_mi_lsm_sin(-51472), -32768},
      {qrv_istab4_mi_lsm_sin(102944), 0},
      {qrv_istab4_mi_lsm_sin(25736), 23171},
      {qrv_istab4_mi_lsm_tan(25736), 32768},
      {qrv_istab4_mi_lsm_tan(1000), 1000},
      {qrv_istab4_mi_lsm_tan(-25736), -32768},
      {qrv_istab4_mi_lsm_tanh(32768), 24956},
      {qrv_istab4_mi_lsm_tanh(-32768), -24956},
      {qrv_istab4_mi_lsm_asin(16384), 17157},
      {qrv_istab4_mi_lsm_asin(32768), 51472},
      {qrv_istab4_mi_lsm_asin(32769), 51472},
      {qrv_istab4_mi_lsm_asin(-16384), -17157},
      {qrv_istab4_mi_lsm_atan2(1, 1), 25736},
      {qrv_istab4_mi_lsm_atan2(1, -1), 77208},
      {qrv_istab4_mi_lsm_atan2(-1, -1), -77208},
      {qrv_istab4_mi_lsm_atan2(0, -5), 102944},
      {qrv_istab4_mi_lsm_atan2(5, 0), 51472},
      {qrv_istab4_mi_lsm_atan2(-5, 0), -51472},
      {qrv_istab4_mi_lsm_atan2(0, 0), 0},
      {qrv_istab4_mi_lsm_atan2(100000, 100000), 25736},
      {qrv_istab4_mi_lsm_log(32768), 0},
      {qrv_istab4_mi_lsm_log(256), -158991},
      {qrv_istab4_mi_lsm_log(65536), 22713},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << i;
  int32_t s, c;
  EXPECT_EQ(qrv_istab4_mi_lsm_sincos(&s, &c, 0), 32768);
  EXPECT_EQ(s, 0);
  // The fallbacks: the double functions, rounded.
  EXPECT_EQ(qrv_istab4_mi_lsm_tan(44918), static_cast<int32_t>(std::tan(44918 / 32768.0) * 32768 + 0.5));
  EXPECT_NEAR(qrv_istab4_mi_lsm_tanh(131072), std::tanh(4.0) * 32768, 1);
  // 255 is one below the smallest argument looked up in the table, so it takes the double
  // function.
  EXPECT_NEAR(qrv_istab4_mi_lsm_log(255), std::log(255 / 32768.0) * 32768, 1);
  EXPECT_EQ(qrv_istab4_mi_lsm_sqrt(0), 0u);
  // The root is rounded down: 15 gives 3.
  EXPECT_EQ(qrv_istab4_mi_lsm_sqrt(15), 3u);
  EXPECT_EQ(qrv_istab4_mi_lsm_sqrt(16), 4u);
  EXPECT_EQ(qrv_istab4_mi_lsm_sqrt(4294967295u), 65535u);
  EXPECT_EQ(qrv_istab4_mi_lsm_invsqrt(32768), 32768u);
  // Argument and result are both Q15: 8192 is 0.25, whose inverse root 2.0 is 65536.
  EXPECT_EQ(qrv_istab4_mi_lsm_invsqrt(8192), 65536u);
  EXPECT_EQ(qrv_istab4_mi_lsm_invsqrt(131072), 16384u);
  EXPECT_EQ(qrv_istab4_mi_lsm_invsqrt(2), 4194304u);
  // An approximation, about 1.8 percent under the true 32768.5; the test fixes the exact result,
  // so a change of method shows here.
  EXPECT_EQ(qrv_istab4_mi_lsm_invsqrt(32767), 32187u);
}

TEST(FixedMath, SineFollowsTheCircle) {
  // The range is almost two full turns either way, which exercises the reduction of large and
  // negative angles.
  for (int32_t x = -400000; x <= 400000; x += 997)
    EXPECT_NEAR(qrv_istab4_mi_lsm_sin(x), std::sin(x / 32768.0) * 32768, 2.0) << x;
}

}  // namespace
