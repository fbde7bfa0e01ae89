// Shifts of every element by a signed count into the same or another integer element type, keeping the
// low bits: an arithmetic right shift for counts of 0 or more, a left shift within 32 bits otherwise.

#include "kit/imageproc/element_map.h"

namespace praxon {
namespace {

// Counts of 32 and more shift every bit out: right shifts leave the sign, left shifts 0.
template <class D>
struct Shift {
  // Positive counts shift right, negative ones left: 0x1234 with n = 4 is 0x123, stored as 0x23 in
  // 8 bits. Nothing saturates.
  int32_t n;
  template <class S>
  D operator()(S s) const {
    const int32_t v = static_cast<int32_t>(s);
    // C++ leaves a 32-bit shift by 32 or more undefined, hence the cap at 31, which still gives -1
    // for negative INT32 values and 0 for the rest.
    if (n >= 0) return static_cast<D>(v >> (n < 32 ? n : 31));
    // Negating in 64 bits covers the smallest int32_t, whose negative doesn't fit 32 bits; the
    // plain -n is evaluated only when it is below 32.
    const int32_t left = -static_cast<int64_t>(n) < 32 ? -n : 32;
    // Shifting the unsigned value lets bits pass through the sign position. An 8-bit 200 with n =
    // -2 becomes 800 and is stored as 32 in 8 bits.
    return static_cast<D>(left < 32 ? static_cast<uint32_t>(v) << left : 0u);
  }
};

template <class D, class S>
KitStatus shiftPlane(const qrv_istab4_ImageProc& ctx, qrv_istab4_Image& dst, const qrv_istab4_Image& src,
                     int32_t n, bool bands) {
  // bands is true for the three element pairs that also have worker entry points; the other pairs
  // take a single band.
  const BandPlan plan =
      bands ? BandPlan::capacity(ctx, dst.height, BandPlan::Edges::Round4) : BandPlan::single(dst.height);
  return mapPlane<D, S>(ctx.executor, plan, planeAt(dst), planeAt(src), dst.width, Shift<D>{n});
}

template <class D, class S, bool Left>
KitStatus callerBand(void* payload) {
  const auto* j = static_cast<const qrv_istab4_ImageProcShiftJob*>(payload);
  // The job's count is a magnitude and Left supplies the direction. A negative k would turn the
  // shift round, so it is refused; with k at 0 or more, -j->k can't overflow.
  if (!j || j->k < 0) return STATUS_BAD_ARGUMENT;
  return callerMap<D, S>(j->ctx, j->dst, j->src, j->x0, j->y0, j->x1, j->y1, Shift<D>{Left ? -j->k : j->k});
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {
KitStatus qrv_istab4_ImageProc_n_shiftWorkerUint16FromUint8Right(void* j) {
  return callerBand<uint16_t, uint8_t, false>(j);
}
KitStatus qrv_istab4_ImageProc_n_shiftWorkerUint16FromUint8Left(void* j) {
  return callerBand<uint16_t, uint8_t, true>(j);
}
KitStatus qrv_istab4_ImageProc_n_shiftWorkerUint8FromUint16Right(void* j) {
  return callerBand<uint8_t, uint16_t, false>(j);
}
KitStatus qrv_istab4_ImageProc_n_shiftWorkerUint8FromUint16Left(void* j) {
  return callerBand<uint8_t, uint16_t, true>(j);
}
KitStatus qrv_istab4_ImageProc_n_shiftWorkerUint16Right(void* j) {
  return callerBand<uint16_t, uint16_t, false>(j);
}
KitStatus qrv_istab4_ImageProc_n_shiftWorkerUint16Left(void* j) {
  return callerBand<uint16_t, uint16_t, true>(j);
}
}  // extern "C"

extern "C" KitStatus qrv_istab4_ImageProc_n_shift(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                  qrv_istab4_Image* src, int32_t n) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  // The destination sets the size, so the source may be larger but not smaller.
  if (src->width < dst->width || src->height < dst->height) return STATUS_BAD_ARGUMENT;
  qrv_istab4_Image& d = *dst;
  const qrv_istab4_Image& s = *src;
  switch (keyOf(d, s)) {
    case key(FORMAT_UINT8, FORMAT_UINT8):
      return shiftPlane<uint8_t, uint8_t>(*ctx, d, s, n, false);
    // Only the low 8 bits remain: with n = 0, 256 becomes 0 and -1 becomes 255.
    case key(FORMAT_UINT8, FORMAT_INT32):
      return shiftPlane<uint8_t, int32_t>(*ctx, d, s, n, false);
    case key(FORMAT_UINT8, FORMAT_UINT16):
      return shiftPlane<uint8_t, uint16_t>(*ctx, d, s, n, true);
    case key(FORMAT_INT32, FORMAT_UINT8):
    // Semi-planar frames are taken as sources of 8-bit elements, never as destinations.
    case key(FORMAT_INT32, FORMAT_YUV420_SEMIPLANAR):
    case key(FORMAT_INT32, FORMAT_YVU420_SEMIPLANAR):
      return shiftPlane<int32_t, uint8_t>(*ctx, d, s, n, false);
    case key(FORMAT_INT32, FORMAT_INT32):
      return shiftPlane<int32_t, int32_t>(*ctx, d, s, n, false);
    case key(FORMAT_UINT16, FORMAT_YUV420_SEMIPLANAR):
    case key(FORMAT_UINT16, FORMAT_YVU420_SEMIPLANAR):
    case key(FORMAT_UINT16, FORMAT_UINT8):
      return shiftPlane<uint16_t, uint8_t>(*ctx, d, s, n, true);
    case key(FORMAT_UINT16, FORMAT_INT32):
      return shiftPlane<uint16_t, int32_t>(*ctx, d, s, n, false);
    case key(FORMAT_UINT16, FORMAT_UINT16):
      return shiftPlane<uint16_t, uint16_t>(*ctx, d, s, n, true);
    default:
      return STATUS_BAD_ARGUMENT;
  }
}
