// Every element combined with one scalar. The integer pairs use the whole number c of value + epsilon,
// truncated, epsilon taking the value's sign so that whole numbers of either sign come out whole;
// results go to the element's range by clamping (sums of "UINT16" wrap).

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/saturate.h"
#include "kit/imageproc/element_map.h"

namespace praxon {
namespace {

// Each exported entry fixes one operation at compile time and hands its arguments to scalar(),
// which checks the images, derives a whole number from the float and picks the element types from
// the two formats. applyScalar() then maps a ScalarRule over the destination's area in a single
// band. The rule carries both the whole number and the float; integer elements use the first,
// float elements the second. Nothing is kept between calls.
enum class ScalarOp : uint8_t { Sub, Subr, Add, Mul, Max, Min };

template <class D>
D clampTo(int64_t v) {
  // INT32 keeps the low 32 bits, so 2147483647 + 1 comes out as -2147483648; the unsigned types
  // stop at 0 and at their maximum, so for 8 bits -5 gives 0 and 300 gives 255.
  if constexpr (std::is_same_v<D, int32_t>)
    return static_cast<int32_t>(static_cast<uint32_t>(v));  // wraps
  else
    return static_cast<D>(std::clamp<int64_t>(v, 0, std::numeric_limits<D>::max()));
}

template <ScalarOp op, class D, class S>
struct ScalarRule {
  int32_t c;
  float value;
  D operator()(S s) const {
    if constexpr (std::is_same_v<D, float>) {
      switch (op) {
        case ScalarOp::Sub:
          return s - value;
        case ScalarOp::Subr:
          return value - s;
        case ScalarOp::Add:
          return s + value;
        case ScalarOp::Mul:
          return s * value;
        case ScalarOp::Max:
          return s >= value ? s : value;  // NaN: the value
        case ScalarOp::Min:
          // A NaN element fails this comparison too and gives the value.
          return s <= value ? s : value;
      }
      return s;
    } else {
      // Both operands are at most 2^31 in size, so the 64-bit product stays within 2^62 and
      // nothing overflows before the result is narrowed.
      const int64_t a = static_cast<int32_t>(s), k = c;
      switch (op) {
        case ScalarOp::Sub:
          return clampTo<D>(a - k);
        case ScalarOp::Subr:
          return clampTo<D>(k - a);
        case ScalarOp::Add:
          // Adding -10 to 5 wraps to 65531 here, while subtracting 10 through Sub clamps to 0, so
          // the two are not interchangeable.
          if constexpr (std::is_same_v<D, uint16_t>)
            return static_cast<uint16_t>(a + k);
          else
            return clampTo<D>(a + k);
        case ScalarOp::Mul:
          return clampTo<D>(a * k);
        case ScalarOp::Max:
          // The clamp matters when the scalar lies outside the element's range: for 8-bit elements
          // Max with 300 gives 255, and Min with -1 gives 0.
          return clampTo<D>(std::max(a, k));
        case ScalarOp::Min:
          return clampTo<D>(std::min(a, k));
      }
      return D{};
    }
  }
};

template <ScalarOp op, class D, class S>
KitStatus applyScalar(qrv_istab4_Image& dst, const qrv_istab4_Image& src, int32_t c, float value) {
  return mapPlane<D, S>(nullptr, BandPlan::single(dst.height), planeAt(dst), planeAt(src), dst.width,
                        ScalarRule<op, D, S>{c, value});
}

template <ScalarOp op>
KitStatus scalar(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst, qrv_istab4_Image* src, float value) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  if (src->width < dst->width || src->height < dst->height) return STATUS_BAD_ARGUMENT;
  // 2.999995 plus 1e-05 truncates to 3. Larger fractions are cut off, so a Mul factor of 0.5
  // becomes 0 and integer pairs come out all 0, while FLOAT still multiplies by 0.5.
  const double epsilon = op == ScalarOp::Mul ? 1e-09 : 1e-05;
  const double v = static_cast<double>(value);
  const int32_t c = saturateCast<int32_t>(v + std::copysign(epsilon, v));
  switch (keyOf(*dst, *src)) {
    case key(FORMAT_UINT8, FORMAT_UINT8):
      return applyScalar<op, uint8_t, uint8_t>(*dst, *src, c, value);
    case key(FORMAT_INT32, FORMAT_UINT8):
      return applyScalar<op, int32_t, uint8_t>(*dst, *src, c, value);
    case key(FORMAT_INT32, FORMAT_INT32):
      return applyScalar<op, int32_t, int32_t>(*dst, *src, c, value);
    case key(FORMAT_UINT16, FORMAT_UINT16):
      if (op == ScalarOp::Subr) return STATUS_BAD_ARGUMENT;
      return applyScalar<op, uint16_t, uint16_t>(*dst, *src, c, value);
    case key(FORMAT_FLOAT, FORMAT_FLOAT):
      return applyScalar<op, float, float>(*dst, *src, c, value);
    default:
      return STATUS_BAD_ARGUMENT;
  }
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_ImageProc_n_sub(qrv_istab4_ImageProc* c, qrv_istab4_Image* d, qrv_istab4_Image* s,
                                     float v) {
  return scalar<ScalarOp::Sub>(c, d, s, v);
}
KitStatus qrv_istab4_ImageProc_n_subr(qrv_istab4_ImageProc* c, qrv_istab4_Image* d, qrv_istab4_Image* s,
                                      float v) {
  return scalar<ScalarOp::Subr>(c, d, s, v);
}
KitStatus qrv_istab4_ImageProc_n_add(qrv_istab4_ImageProc* c, qrv_istab4_Image* d, qrv_istab4_Image* s,
                                     float v) {
  return scalar<ScalarOp::Add>(c, d, s, v);
}
KitStatus qrv_istab4_ImageProc_n_mul(qrv_istab4_ImageProc* c, qrv_istab4_Image* d, qrv_istab4_Image* s,
                                     float v) {
  return scalar<ScalarOp::Mul>(c, d, s, v);
}
KitStatus qrv_istab4_ImageProc_n_max(qrv_istab4_ImageProc* c, qrv_istab4_Image* d, qrv_istab4_Image* s,
                                     float v) {
  return scalar<ScalarOp::Max>(c, d, s, v);
}
KitStatus qrv_istab4_ImageProc_n_min(qrv_istab4_ImageProc* c, qrv_istab4_Image* d, qrv_istab4_Image* s,
                                     float v) {
  return scalar<ScalarOp::Min>(c, d, s, v);
}

}  // extern "C"
