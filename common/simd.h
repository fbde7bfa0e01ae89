#pragma once
// Eight-lane vectors for hand-vectorised kernels, the same lanes on every processor.
//
// The types are compiler vector extensions; the few operations that plain vector arithmetic cannot
// say in one instruction (saturating narrowing, doubling multiplies that keep the high half, byte
// table look-ups) go to NEON or SSE/AVX2 here and to a portable form elsewhere. Every form gives the
// same lanes, so a kernel written over these types gives the same pixels on every build. This is the
// only file of the library that asks which processor it is compiled for.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__ARM_NEON)
#include <arm_neon.h>
#define PRAXON_SIMD_NEON 1
#elif defined(__SSSE3__)
#include <immintrin.h>
#define PRAXON_SIMD_SSE 1
#endif

namespace praxon::simd {

using u8x8 = uint8_t __attribute__((vector_size(8)));
using i8x8 = int8_t __attribute__((vector_size(8)));
using u16x8 = uint16_t __attribute__((vector_size(16)));
using i16x8 = int16_t __attribute__((vector_size(16)));
using i32x8 = int32_t __attribute__((vector_size(32)));

template <class V>
inline V load(const void* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V>
inline void store(void* p, V v) {
  std::memcpy(p, &v, sizeof v);
}
template <class V>
using Lane = std::remove_cvref_t<decltype(V{}[0])>;

template <class V, class T>
constexpr V splat(T value) {
  V v{};
  v += static_cast<Lane<V>>(value);
  return v;
}

// Lanes of `a` where `mask` is all ones, of `b` where it is zero; the mask is a comparison result.
template <class V, class M>
inline V select(M mask, V a, V b) {
  const V m = std::bit_cast<V>(mask);
  return (a & m) | (b & ~m);
}

#if PRAXON_SIMD_NEON
inline u8x8 min(u8x8 a, u8x8 b) {
  return std::bit_cast<u8x8>(vmin_u8(std::bit_cast<uint8x8_t>(a), std::bit_cast<uint8x8_t>(b)));
}
inline u8x8 max(u8x8 a, u8x8 b) {
  return std::bit_cast<u8x8>(vmax_u8(std::bit_cast<uint8x8_t>(a), std::bit_cast<uint8x8_t>(b)));
}
inline u8x8 absDiff(u8x8 a, u8x8 b) {
  return std::bit_cast<u8x8>(vabd_u8(std::bit_cast<uint8x8_t>(a), std::bit_cast<uint8x8_t>(b)));
}
inline u8x8 subSaturate(u8x8 a, u8x8 b) {
  return std::bit_cast<u8x8>(vqsub_u8(std::bit_cast<uint8x8_t>(a), std::bit_cast<uint8x8_t>(b)));
}
// Each lane shifted right by n bits, 0 <= n <= 7, n the same for every lane.
inline u8x8 shiftRight(u8x8 v, int32_t n) {
  return std::bit_cast<u8x8>(vshl_u8(std::bit_cast<uint8x8_t>(v), vdup_n_s8(static_cast<int8_t>(-n))));
}
#elif PRAXON_SIMD_SSE
// Eight bytes in the low half of an SSE register and back.
inline __m128i toSse(u8x8 v) { return _mm_cvtsi64_si128(std::bit_cast<int64_t>(v)); }
inline u8x8 fromSse(__m128i v) { return std::bit_cast<u8x8>(_mm_cvtsi128_si64(v)); }
inline u8x8 min(u8x8 a, u8x8 b) { return fromSse(_mm_min_epu8(toSse(a), toSse(b))); }
inline u8x8 max(u8x8 a, u8x8 b) { return fromSse(_mm_max_epu8(toSse(a), toSse(b))); }
inline u8x8 absDiff(u8x8 a, u8x8 b) {
  const __m128i x = toSse(a), y = toSse(b);
  return fromSse(_mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x)));
}
inline u8x8 subSaturate(u8x8 a, u8x8 b) { return fromSse(_mm_subs_epu8(toSse(a), toSse(b))); }
// SSE shifts 16-bit lanes at the least; the mask drops the bits that come over from the odd bytes.
inline u8x8 shiftRight(u8x8 v, int32_t n) {
  const __m128i shifted = _mm_srl_epi16(toSse(v), _mm_cvtsi32_si128(n));
  return fromSse(_mm_and_si128(shifted, _mm_set1_epi8(static_cast<int8_t>(0xFF >> n))));
}
#else
inline u8x8 min(u8x8 a, u8x8 b) { return select(a < b, a, b); }
inline u8x8 max(u8x8 a, u8x8 b) { return select(a > b, a, b); }
inline u8x8 absDiff(u8x8 a, u8x8 b) { return max(a, b) - min(a, b); }
inline u8x8 subSaturate(u8x8 a, u8x8 b) { return max(a, b) - b; }
inline u8x8 shiftRight(u8x8 v, int32_t n) { return v >> n; }
#endif
#if PRAXON_SIMD_SSE && defined(__SSE4_1__)
inline i16x8 min(i16x8 a, i16x8 b) {
  return std::bit_cast<i16x8>(_mm_min_epi16(std::bit_cast<__m128i>(a), std::bit_cast<__m128i>(b)));
}
inline i16x8 max(i16x8 a, i16x8 b) {
  return std::bit_cast<i16x8>(_mm_max_epi16(std::bit_cast<__m128i>(a), std::bit_cast<__m128i>(b)));
}
inline u16x8 min(u16x8 a, u16x8 b) {
  return std::bit_cast<u16x8>(_mm_min_epu16(std::bit_cast<__m128i>(a), std::bit_cast<__m128i>(b)));
}
inline u16x8 max(u16x8 a, u16x8 b) {
  return std::bit_cast<u16x8>(_mm_max_epu16(std::bit_cast<__m128i>(a), std::bit_cast<__m128i>(b)));
}
#else
inline i16x8 min(i16x8 a, i16x8 b) { return select(a < b, a, b); }
inline i16x8 max(i16x8 a, i16x8 b) { return select(a > b, a, b); }
inline u16x8 min(u16x8 a, u16x8 b) { return select(a < b, a, b); }
inline u16x8 max(u16x8 a, u16x8 b) { return select(a > b, a, b); }
#endif
inline i16x8 abs(i16x8 v) { return select(v < 0, -v, v); }

inline u16x8 widen(u8x8 v) { return __builtin_convertvector(v, u16x8); }
inline i16x8 widenSigned(u8x8 v) { return __builtin_convertvector(v, i16x8); }

// Unsigned 16-bit lanes to bytes, saturated to 255.
inline u8x8 narrowSaturate(u16x8 v) {
#if PRAXON_SIMD_NEON
  return std::bit_cast<u8x8>(vqmovn_u16(std::bit_cast<uint16x8_t>(v)));
#elif PRAXON_SIMD_SSE && defined(__SSE4_1__)
  // packus reads its lanes as signed: lanes are brought under 256 first.
  const __m128i low = _mm_min_epu16(std::bit_cast<__m128i>(v), _mm_set1_epi16(255));
  return fromSse(_mm_packus_epi16(low, _mm_setzero_si128()));
#else
  const u16x8 top = splat<u16x8>(255);
  return __builtin_convertvector(select(v > top, top, v), u8x8);
#endif
}

// Signed 16-bit lanes to bytes, saturated to 0 ... 255.
inline u8x8 narrowSaturateUnsigned(i16x8 v) {
#if PRAXON_SIMD_NEON
  return std::bit_cast<u8x8>(vqmovun_s16(std::bit_cast<int16x8_t>(v)));
#elif PRAXON_SIMD_SSE
  const __m128i packed = _mm_packus_epi16(std::bit_cast<__m128i>(v), _mm_setzero_si128());
  return load<u8x8>(&packed);
#else
  return __builtin_convertvector(max(min(v, splat<i16x8>(255)), splat<i16x8>(0)), u8x8);
#endif
}

inline i16x8 saturate16(i32x8 v) {
  const i32x8 hi = splat<i32x8>(32767), lo = splat<i32x8>(-32768);
  return __builtin_convertvector(select(v > hi, hi, select(v < lo, lo, v)), i16x8);
}

// floor((2ab + 32768) / 65536), saturated: the rounding doubling multiply that keeps the high half,
// equal to (a * b + 16384) >> 15 in Q15 arithmetic.
inline i16x8 mulHighRound(i16x8 a, i16x8 b) {
#if PRAXON_SIMD_NEON
  return std::bit_cast<i16x8>(vqrdmulhq_s16(std::bit_cast<int16x8_t>(a), std::bit_cast<int16x8_t>(b)));
#elif PRAXON_SIMD_SSE
  const i16x8 r =
      std::bit_cast<i16x8>(_mm_mulhrs_epi16(std::bit_cast<__m128i>(a), std::bit_cast<__m128i>(b)));
  // -32768 * -32768 is the one product that overflows; it saturates to 32767.
  return r ^ ((r == splat<i16x8>(-32768)) & (a == b));
#else
  const i32x8 p = __builtin_convertvector(a, i32x8) * __builtin_convertvector(b, i32x8);
  return saturate16((p * 2 + 32768) >> 16);
#endif
}

// floor(2ab / 65536), saturated: the truncating doubling multiply that keeps the high half.
inline i16x8 mulHighTrunc(i16x8 a, i16x8 b) {
#if PRAXON_SIMD_NEON
  return std::bit_cast<i16x8>(vqdmulhq_s16(std::bit_cast<int16x8_t>(a), std::bit_cast<int16x8_t>(b)));
#else
  const i32x8 p = __builtin_convertvector(a, i32x8) * __builtin_convertvector(b, i32x8);
  return saturate16(p >> 15);
#endif
}

// table[index] per lane for a table of 32 bytes; indices must be below 32.
inline u8x8 lookup32(const uint8_t* table, u8x8 index) {
#if PRAXON_SIMD_NEON
  uint8x8x4_t t;
  t.val[0] = vld1_u8(table);
  t.val[1] = vld1_u8(table + 8);
  t.val[2] = vld1_u8(table + 16);
  t.val[3] = vld1_u8(table + 24);
  return std::bit_cast<u8x8>(vtbl4_u8(t, std::bit_cast<uint8x8_t>(index)));
#elif PRAXON_SIMD_SSE
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16));
  const __m128i i = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&index));
  const __m128i fromLo = _mm_shuffle_epi8(lo, i);
  const __m128i fromHi = _mm_shuffle_epi8(hi, _mm_sub_epi8(i, _mm_set1_epi8(16)));
  const __m128i useHi = _mm_cmpgt_epi8(i, _mm_set1_epi8(15));
  const __m128i r = _mm_blendv_epi8(fromLo, fromHi, useHi);
  return load<u8x8>(&r);
#else
  u8x8 r;
  for (int k = 0; k < 8; ++k) r[k] = table[index[k]];
  return r;
#endif
}

// table[index] per lane for a table of 16 bytes; indices must be below 16.
inline u8x8 lookup16(const uint8_t* table, u8x8 index) {
#if PRAXON_SIMD_NEON
  uint8x8x2_t t;
  t.val[0] = vld1_u8(table);
  t.val[1] = vld1_u8(table + 8);
  return std::bit_cast<u8x8>(vtbl2_u8(t, std::bit_cast<uint8x8_t>(index)));
#elif PRAXON_SIMD_SSE
  const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
  const __m128i r = _mm_shuffle_epi8(t, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&index)));
  return load<u8x8>(&r);
#else
  u8x8 r;
  for (int k = 0; k < 8; ++k) r[k] = table[index[k]];
  return r;
#endif
}

// table[index] per lane for a table of 8 bytes; indices must be below 8.
inline u8x8 lookup8(const uint8_t* table, u8x8 index) {
#if PRAXON_SIMD_NEON
  return std::bit_cast<u8x8>(vtbl1_u8(vld1_u8(table), std::bit_cast<uint8x8_t>(index)));
#elif PRAXON_SIMD_SSE
  const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table));
  const __m128i r = _mm_shuffle_epi8(t, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&index)));
  return load<u8x8>(&r);
#else
  u8x8 r;
  for (int k = 0; k < 8; ++k) r[k] = table[index[k]];
  return r;
#endif
}

// Bytes N to N + 7 of the sixteen bytes lo, hi (lo first), 0 <= N <= 7: eight consecutive pixels of
// a row from two groups in registers. A kernel that has just stored the group to the left takes its
// left neighbours so, instead of loading bytes that straddle that store, which processors answer only
// once the store has reached the cache.
template <int N>
inline u8x8 bytesFrom(u8x8 lo, u8x8 hi) {
  static_assert(N >= 0 && N <= 7);
#if PRAXON_SIMD_NEON
  return std::bit_cast<u8x8>(vext_u8(std::bit_cast<uint8x8_t>(lo), std::bit_cast<uint8x8_t>(hi), N));
#elif PRAXON_SIMD_SSE
  return fromSse(_mm_srli_si128(_mm_unpacklo_epi64(toSse(lo), toSse(hi)), N));
#else
  u8x8 r;
  for (int i = 0; i < 8; ++i) r[i] = i + N < 8 ? lo[i + N] : hi[i + N - 8];
  return r;
#endif
}

// Eight float lanes. The compiler keeps plain vector arithmetic on floats off NEON, whose float unit
// flushes subnormal numbers to zero, so the operations that a kernel needs are named here; NEON holds
// the lanes in two four-lane registers. Each lane rounds as the scalar operation does: on NEON a
// subnormal operand or result is taken as zero.
#if PRAXON_SIMD_NEON
struct f32x8 {
  float32x4_t lo, hi;
};
inline f32x8 loadF32(const float* p) { return {vld1q_f32(p), vld1q_f32(p + 4)}; }
inline void store(float* p, f32x8 v) {
  vst1q_f32(p, v.lo);
  vst1q_f32(p + 4, v.hi);
}
inline f32x8 splatF32(float value) { return {vdupq_n_f32(value), vdupq_n_f32(value)}; }
inline f32x8 add(f32x8 a, f32x8 b) { return {vaddq_f32(a.lo, b.lo), vaddq_f32(a.hi, b.hi)}; }
inline f32x8 mul(f32x8 a, f32x8 b) { return {vmulq_f32(a.lo, b.lo), vmulq_f32(a.hi, b.hi)}; }
#else
using f32x8 = float __attribute__((vector_size(32)));
inline f32x8 loadF32(const float* p) { return load<f32x8>(p); }
inline f32x8 splatF32(float value) { return f32x8{value, value, value, value, value, value, value, value}; }
inline f32x8 add(f32x8 a, f32x8 b) { return a + b; }
inline f32x8 mul(f32x8 a, f32x8 b) { return a * b; }
#endif

// Even and odd bytes of sixteen consecutive ones.
struct Deinterleaved {
  u8x8 even, odd;
};
inline Deinterleaved deinterleave(const uint8_t* p) {
#if PRAXON_SIMD_NEON
  const uint8x8x2_t v = vld2_u8(p);
  return {std::bit_cast<u8x8>(v.val[0]), std::bit_cast<u8x8>(v.val[1])};
#else
  const u16x8 w = load<u16x8>(p);  // little-endian: the even byte is the low half
  return {__builtin_convertvector(w & splat<u16x8>(0xFF), u8x8), __builtin_convertvector(w >> 8, u8x8)};
#endif
}
inline void interleave(uint8_t* p, u8x8 even, u8x8 odd) {
  store(p, static_cast<u16x8>(widen(even) | (widen(odd) << 8)));
}

// Tells the processor that the thread is polling a word another thread will change, so that it spins
// gently (a hint only; nothing waits).
inline void spinPause() {
#if PRAXON_SIMD_NEON
  __asm__ __volatile__("yield");
#elif PRAXON_SIMD_SSE
  _mm_pause();
#endif
}

}  // namespace praxon::simd
