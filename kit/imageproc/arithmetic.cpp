// Element-wise arithmetic of two images (and the magnitude of one). One dispatch on the key, one rule
// per operation and element type, one element-wise map; pairs differ only in where their rows run.
//
// Integer rules work in 32-bit two's complement and wrap on purpose (in unsigned arithmetic); "UINT8"
// sums and products wrap modulo 256, differences stop at 0. "INT32" division by zero gives the
// saturated quotient (0 for 0 / 0) and INT_MIN / -1 gives INT_MIN, without trapping.

#include <bit>
#include <limits>

#include "kit/imageproc/element_map.h"

namespace praxon {
namespace {

// The enumerator's value is also the column read from PairRow::run, so this order and the seven
// entries of each kPairs row must change together.
enum class Op : uint8_t { Add, Sub, Mul, Div, Max, Min, Mla };

// Computes one element from sources a and b and the old destination value d, which only Mla needs.
// arithmetic instantiates all five type combinations whatever op is, so each rule must compile
// even for pairs that kPairs refuses.
template <Op op, class D, class S>
struct Rule {
  D operator()(S a, S b, D d) const {
    if constexpr (std::is_same_v<D, float>) {
      switch (op) {
        case Op::Add:
          return a + b;
        case Op::Sub:
          return a - b;
        case Op::Mul:
          return a * b;
        case Op::Div:
          return a / b;
        case Op::Max:
          return a >= b ? a : b;  // NaN: the second source
        case Op::Min:
          return a <= b ? a : b;
        case Op::Mla:
          return d + a * b;
      }
    } else {
      // Going to uint32_t makes sums and products modular. Left as uint16_t, the operands would be
      // promoted to int, and 65535 * 65535 would overflow it, which is undefined.
      const uint32_t ua = static_cast<uint32_t>(static_cast<int32_t>(a));
      const uint32_t ub = static_cast<uint32_t>(static_cast<int32_t>(b));
      const int32_t sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);
      switch (op) {
        case Op::Add:
          return static_cast<D>(ua + ub);
        case Op::Sub:
          // Only INT32 from INT32 can go negative. UINT8 sources stop at 0 even with an INT32
          // destination, so 10 - 20 gives 0 there, not -10.
          if constexpr (std::is_same_v<D, int32_t> && std::is_same_v<S, int32_t>)
            return static_cast<D>(ua - ub);
          else
            return static_cast<D>(sa > sb ? sa - sb : 0);
        case Op::Mul:
          // UINT16 is the one type whose product saturates: 300 * 300 is 90000 and becomes 65535.
          // A UINT8 destination keeps the low byte, so 20 * 20 = 400 becomes 144.
          if constexpr (std::is_same_v<D, uint16_t>)
            return static_cast<D>(std::min<uint32_t>(ua * ub, 65535u));  // exact for 16-bit operands
          else
            return static_cast<D>(ua * ub);
        case Op::Div:
          // Both guards must come before the plain division, since a zero divisor and INT_MIN / -1
          // are undefined for int32_t. What remains truncates toward zero: -7 / 2 is -3.
          if (sb == 0)
            return static_cast<D>(sa > 0   ? std::numeric_limits<int32_t>::max()
                                  : sa < 0 ? std::numeric_limits<int32_t>::min()
                                           : 0);
          if (sb == -1) return static_cast<D>(0u - ua);
          return static_cast<D>(sa / sb);
        case Op::Max:
          return static_cast<D>(sa > sb ? sa : sb);
        case Op::Min:
          return static_cast<D>(sa < sb ? sa : sb);
        // No integer pair has an Mla run in kPairs; this case hands back the old destination value
        // and only completes the switch.
        case Op::Mla:
          return d;
      }
    }
    return d;
  }
};

// Where an accepted pair runs.
enum class Run : uint8_t { No, Thread, Fixed, Capacity };

struct PairRow {
  int32_t key;
  Run run[7];  // add, sub, mul, div, max, min, mla
};
constexpr Run N = Run::No, T = Run::Thread, F = Run::Fixed, C = Run::Capacity;
// Keys are the destination format, then the first source's; the second source's format takes no
// part. N refuses the operation for that pair, for example UINT16 add or max.
constexpr PairRow kPairs[] = {
    {key(FORMAT_UINT8, FORMAT_UINT8), {T, T, T, N, T, C, N}},
    {key(FORMAT_UINT8, FORMAT_YUV420_SEMIPLANAR), {T, T, N, N, N, N, N}},
    {key(FORMAT_UINT8, FORMAT_YVU420_SEMIPLANAR), {T, T, N, N, N, N, N}},
    {key(FORMAT_YUV420_SEMIPLANAR, FORMAT_YUV420_SEMIPLANAR), {T, T, N, N, N, N, N}},
    {key(FORMAT_YVU420_SEMIPLANAR, FORMAT_YVU420_SEMIPLANAR), {T, T, N, N, N, N, N}},
    {key(FORMAT_INT32, FORMAT_UINT8), {T, T, T, N, T, T, N}},
    {key(FORMAT_INT32, FORMAT_INT32), {T, T, T, T, T, C, N}},
    {key(FORMAT_UINT16, FORMAT_UINT16), {N, T, T, N, N, C, N}},
    {key(FORMAT_FLOAT, FORMAT_FLOAT), {F, F, F, F, T, C, F}},
};

// Fixed splits by height alone: 100 rows give a step of 16 and 7 bands, the last holding rows 96
// to 99. Capacity takes its band count from the executor's queue, so it varies with the context.
// No would also land in default, but arithmetic returns before that.
BandPlan planFor(Run run, const qrv_istab4_ImageProc& ctx, int32_t rows) {
  switch (run) {
    case Run::Fixed:
      return BandPlan::fixed(rows);
    case Run::Capacity:
      return BandPlan::capacity(ctx, rows, BandPlan::Edges::Round4);
    default:
      return BandPlan::single(rows);
  }
}

// The destination's width and height set the range for all three images. There is one map per
// call, with no separate half-size pass for semiplanar chroma.
template <Op op, class D, class S>
KitStatus apply(const qrv_istab4_ImageProc& ctx, Run run, qrv_istab4_Image& dst, const qrv_istab4_Image& a,
                const qrv_istab4_Image& b) {
  return mapPlanes<D, S, S>(ctx.executor, planFor(run, ctx, dst.height), planeAt(dst), planeAt(a), planeAt(b),
                            dst.width, Rule<op, D, S>{});
}

template <Op op>
KitStatus arithmetic(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst, qrv_istab4_Image* a,
                     qrv_istab4_Image* b) {
  if (!validArguments(ctx, dst, a, b)) return STATUS_BAD_ARGUMENT;
  const int32_t k = keyOf(*dst, *a);
  Run run = Run::No;
  for (const PairRow& row : kPairs)
    if (row.key == k) run = row.run[static_cast<int>(op)];
  if (run == Run::No) return STATUS_BAD_ARGUMENT;
  // Both sources are read as the element type chosen from a's format. b's format is never compared
  // with a's, so b goes through covers with a's element size too.
  const int32_t bytes = elementBytes(a->format);
  if (!covers(*a, *dst, bytes) || !covers(*b, *dst, bytes)) return STATUS_BAD_ARGUMENT;
  switch (dst->format) {
    case FORMAT_INT32:
      return a->format == FORMAT_UINT8 ? apply<op, int32_t, uint8_t>(*ctx, run, *dst, *a, *b)
                                       : apply<op, int32_t, int32_t>(*ctx, run, *dst, *a, *b);
    case FORMAT_UINT16:
      return apply<op, uint16_t, uint16_t>(*ctx, run, *dst, *a, *b);
    case FORMAT_FLOAT:
      return apply<op, float, float>(*ctx, run, *dst, *a, *b);
    default:
      return apply<op, uint8_t, uint8_t>(*ctx, run, *dst, *a, *b);
  }
}

// The magnitude in two's complement: INT_MIN stays INT_MIN.
struct Magnitude {
  template <class S>
  uint32_t operator()(S s) const {
    const int32_t v = static_cast<int32_t>(s);
    // Negating the unsigned value avoids the signed overflow that -v would have for INT_MIN. For
    // -5 the cast gives 4294967291, and 0 minus that wraps to 5.
    return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  }
};
// Clearing the sign bit also turns -0.0 into +0.0 and needs no comparison, so NaN takes the same
// path.
struct FloatMagnitude {
  float operator()(float s) const { return std::bit_cast<float>(std::bit_cast<uint32_t>(s) & 0x7FFFFFFFu); }
};

// Runs the one rectangle given in the job, without kPairs or a BandPlan. T comes from the entry
// point that was called, not from the images' formats, and serves for the destination and both
// sources.
template <Op op, class T>
KitStatus callerBand(void* payload) {
  const auto* j = static_cast<const qrv_istab4_ImageProcBandJob2*>(payload);
  if (!j) return STATUS_BAD_ARGUMENT;
  return callerMap2<T, T, T>(j->dst, j->src1, j->src2, j->x0, j->y0, j->x1, j->y1, Rule<op, T, T>{});
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_ImageProc_add(qrv_istab4_ImageProc* c, qrv_istab4_Image* d, qrv_istab4_Image* a,
                                   qrv_istab4_Image* b) {
  return arithmetic<Op::Add>(c, d, a, b);
}
KitStatus qrv_istab4_ImageProc_sub(qrv_istab4_ImageProc* c, qrv_istab4_Image* d, qrv_istab4_Image* a,
                                   qrv_istab4_Image* b) {
  return arithmetic<Op::Sub>(c, d, a, b);
}
KitStatus qrv_istab4_ImageProc_mul(qrv_istab4_ImageProc* c, qrv_istab4_Image* d, qrv_istab4_Image* a,
                                   qrv_istab4_Image* b) {
  return arithmetic<Op::Mul>(c, d, a, b);
}
KitStatus qrv_istab4_ImageProc_div(qrv_istab4_ImageProc* c, qrv_istab4_Image* d, qrv_istab4_Image* a,
                                   qrv_istab4_Image* b) {
  return arithmetic<Op::Div>(c, d, a, b);
}
KitStatus qrv_istab4_ImageProc_max(qrv_istab4_ImageProc* c, qrv_istab4_Image* d, qrv_istab4_Image* a,
                                   qrv_istab4_Image* b) {
  return arithmetic<Op::Max>(c, d, a, b);
}
KitStatus qrv_istab4_ImageProc_min(qrv_istab4_ImageProc* c, qrv_istab4_Image* d, qrv_istab4_Image* a,
                                   qrv_istab4_Image* b) {
  return arithmetic<Op::Min>(c, d, a, b);
}
// dst is input as well as output: each element becomes dst + a * b, so it must hold meaningful
// values beforehand. Only the FLOAT pair is accepted.
KitStatus qrv_istab4_ImageProc_mla(qrv_istab4_ImageProc* c, qrv_istab4_Image* d, qrv_istab4_Image* a,
                                   qrv_istab4_Image* b) {
  return arithmetic<Op::Mla>(c, d, a, b);
}

// These have the same void* to KitStatus shape as the trampoline that runBands forks. They cover
// exactly the same-format pairs that kPairs marks F or C.
KitStatus qrv_istab4_ImageProc_addWorkerFloat(void* j) { return callerBand<Op::Add, float>(j); }
KitStatus qrv_istab4_ImageProc_subWorkerFloat(void* j) { return callerBand<Op::Sub, float>(j); }
KitStatus qrv_istab4_ImageProc_mulWorkerFloat(void* j) { return callerBand<Op::Mul, float>(j); }
KitStatus qrv_istab4_ImageProc_divWorkerFloat(void* j) { return callerBand<Op::Div, float>(j); }
KitStatus qrv_istab4_ImageProc_mlaWorkerFloat(void* j) { return callerBand<Op::Mla, float>(j); }
KitStatus qrv_istab4_ImageProc_minWorkerUint8(void* j) { return callerBand<Op::Min, uint8_t>(j); }
KitStatus qrv_istab4_ImageProc_minWorkerInt32(void* j) { return callerBand<Op::Min, int32_t>(j); }
KitStatus qrv_istab4_ImageProc_minWorkerUint16(void* j) { return callerBand<Op::Min, uint16_t>(j); }
KitStatus qrv_istab4_ImageProc_minWorkerFloat(void* j) { return callerBand<Op::Min, float>(j); }

KitStatus qrv_istab4_ImageProc_abs(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst, qrv_istab4_Image* src) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  if (src->width < dst->width || src->height < dst->height) return STATUS_BAD_ARGUMENT;
  const BandPlan one = BandPlan::single(dst->height);
  const PlaneAt d = planeAt(*dst), s = planeAt(*src);
  switch (keyOf(*dst, *src)) {
    case key(FORMAT_INT32, FORMAT_UINT8):
      return mapPlane<int32_t, uint8_t>(nullptr, one, d, s, dst->width, Magnitude{});
    case key(FORMAT_INT32, FORMAT_INT32):
      return mapPlane<int32_t, int32_t>(nullptr, one, d, s, dst->width, Magnitude{});
    case key(FORMAT_UINT8, FORMAT_INT32):
      return mapPlane<uint8_t, int32_t>(nullptr, one, d, s, dst->width, Magnitude{});
    case key(FORMAT_FLOAT, FORMAT_FLOAT):
      return mapPlane<float, float>(nullptr, one, d, s, dst->width, FloatMagnitude{});
    default:
      return STATUS_BAD_ARGUMENT;
  }
}

}  // extern "C"
