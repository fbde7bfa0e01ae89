// Conversion between formats of the same size: element types among "UINT8", "INT32", "UINT16" and
// "FLOAT" (the luma planes of the YUV layouts counting as "UINT8"), copies of 4:2:0 semiplanar frames,
// grey to RGB, and the 4:2:0 to and from RGB conversions.

#include <type_traits>

#include "common/saturate.h"
#include "kit/imageproc/element_map.h"

namespace praxon {
namespace {

// Truncation toward zero and saturation, as the processor's own conversions do; "UINT16" from "FLOAT"
// keeps the low bits of the unsigned 32-bit value, and "UINT8" from "UINT16" the low byte.
template <class D, class S>
struct Convert {
  // The cases are tried in order, so equal types pass unchanged before a rule for "FLOAT" or
  // "UINT16" is reached.
  D operator()(S s) const {
    if constexpr (std::is_same_v<D, S>) {
      return s;
    } else if constexpr (std::is_same_v<S, float>) {
      // The test s > 0 sends negative values and NaN to 0. 65537.0 becomes 1 through its low 16
      // bits, while 5e9 first saturates to 4294967295 and so becomes 65535.
      if constexpr (std::is_same_v<D, uint16_t>)
        return s > 0.0f ? static_cast<uint16_t>(saturateCast<uint32_t>(s)) : uint16_t{0};
      else
        return saturateCast<D>(s);
    } else if constexpr (std::is_same_v<D, float>) {
      // An "INT32" beyond 2^24 in magnitude may be rounded: 16777217 becomes 16777216.
      return static_cast<float>(s);
    } else if constexpr (std::is_same_v<D, uint8_t> && std::is_same_v<S, uint16_t>) {
      // 258 becomes 2 here, whereas the same value from "INT32" saturates to 255 below.
      return static_cast<uint8_t>(s);
    } else {
      return saturateCast<D>(s);
    }
  }
};

// None stands for formats without a scalar element, such as "RGB888"; scalarPairAccepted turns
// them away.
enum class Elem : uint8_t { None, U8, I32, U16, F32 };

bool isLumaLayout(int32_t f) {
  return f == FORMAT_YUV422_PLANAR || f == FORMAT_YUV422_SEMIPLANAR || f == FORMAT_YUV420_PLANAR ||
         f == FORMAT_YUV420_SEMIPLANAR || f == FORMAT_YVU420_SEMIPLANAR;
}

Elem elementOf(int32_t f) {
  switch (f) {
    case FORMAT_UINT8:
      return Elem::U8;
    case FORMAT_INT32:
      return Elem::I32;
    case FORMAT_UINT16:
      return Elem::U16;
    case FORMAT_FLOAT:
      return Elem::F32;
    default:
      return isLumaLayout(f) ? Elem::U8 : Elem::None;
  }
}

// Whether the element pair is in the table: luma layouts are written only from "INT32" and "FLOAT",
// and "UINT16" takes luma only from the 4:2:0 semiplanar layouts, and nothing from "INT32".
bool scalarPairAccepted(int32_t d, int32_t s) {
  const Elem de = elementOf(d), se = elementOf(s);
  if (de == Elem::None || se == Elem::None) return false;
  // So "UINT8" to a YUV layout is refused, and so is one luma layout to another.
  if (isLumaLayout(d)) return se == Elem::I32 || (se == Elem::F32 && s == FORMAT_FLOAT);
  if (de == Elem::U16)
    return s == FORMAT_UINT8 || s == FORMAT_UINT16 || s == FORMAT_FLOAT || isSemiplanar420(s);
  // A "UINT8", "INT32" or "FLOAT" destination takes any source that has an element type.
  return true;
}

// Converts a single plane, so for a YUV layout the chroma is neither read nor written.
template <class D, class S>
KitStatus convertPlane(const qrv_istab4_ImageProc& ctx, qrv_istab4_Image& dst, const qrv_istab4_Image& src) {
  // These pairs run on the calling thread; the others in capacity bands.
  constexpr bool alone = (std::is_same_v<S, int32_t> && std::is_same_v<D, uint8_t>) ||
                         (std::is_same_v<D, int32_t> && std::is_same_v<S, uint16_t>) ||
                         (std::is_same_v<D, float> && std::is_same_v<S, float>);
  const BandPlan plan =
      alone ? BandPlan::single(dst.height) : BandPlan::capacity(ctx, dst.height, BandPlan::Edges::Round4);
  return mapPlane<D, S>(ctx.executor, plan, planeAt(dst), planeAt(src), dst.width, Convert<D, S>{});
}

// Second half of the choice: D is fixed and the source's format picks S. The default means "FLOAT"
// only because scalarPairAccepted has already refused Elem::None; without that check, other
// formats would be read as floats.
template <class D>
KitStatus convertFrom(const qrv_istab4_ImageProc& ctx, qrv_istab4_Image& dst, const qrv_istab4_Image& src) {
  switch (elementOf(src.format)) {
    case Elem::U8:
      return convertPlane<D, uint8_t>(ctx, dst, src);
    case Elem::I32:
      return convertPlane<D, int32_t>(ctx, dst, src);
    case Elem::U16:
      return convertPlane<D, uint16_t>(ctx, dst, src);
    default:
      return convertPlane<D, float>(ctx, dst, src);
  }
}

// Two nested switches, this one for D and the one in convertFrom for S, turn a pair of run-time
// formats into one instance of convertPlane.
KitStatus convertScalars(const qrv_istab4_ImageProc& ctx, qrv_istab4_Image& dst,
                         const qrv_istab4_Image& src) {
  switch (elementOf(dst.format)) {
    case Elem::U8:
      return convertFrom<uint8_t>(ctx, dst, src);
    case Elem::I32:
      return convertFrom<int32_t>(ctx, dst, src);
    case Elem::U16:
      return convertFrom<uint16_t>(ctx, dst, src);
    default:
      return convertFrom<float>(ctx, dst, src);
  }
}

struct Grey {
  uint8_t operator()(uint8_t v) const { return v; }
};
struct GreyToRgbJob {
  PlaneAt dst, src;
  int32_t width;
  int32_t y0, y1;
};
KitStatus greyToRgbTask(GreyToRgbJob& job) {
  for (int32_t y = job.y0; y < job.y1; ++y) {
    uint8_t* d = job.dst.data + ptrdiff_t{y} * job.dst.pitch;
    const uint8_t* s = job.src.data + ptrdiff_t{y} * job.src.pitch;
    // The three bytes are equal, so "RGB888" and "BGR888" need no separate code. Pixel 2 fills
    // bytes 6 to 8.
    for (int32_t x = 0; x < job.width; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
  }
  return STATUS_OK;
}

// A chroma pair as one element. Being made of bytes it has an alignment of 1, which a uint16_t
// would not promise.
struct Pair {
  uint8_t v[2];
};
struct PairCopy {
  Pair operator()(Pair p) const { return p; }
};

// Both planes of a 4:2:0 semiplanar frame, the chroma as 2 ceil(w / 2) bytes a row.
KitStatus copySemiplanar(const qrv_istab4_ImageProc& ctx, qrv_istab4_Image& dst,
                         const qrv_istab4_Image& src) {
  const KitStatus luma =
      mapPlane<uint8_t, uint8_t>(ctx.executor, BandPlan::capacity(ctx, dst.height, BandPlan::Edges::Round4),
                                 planeAt(dst), planeAt(src), dst.width, Grey{});
  // After a failed luma copy the chroma is left unwritten. Otherwise a 5 x 5 frame has 3 rows of 3
  // pairs still to copy.
  if (failed(luma)) return luma;
  // The pairs are copied as bytes: a chroma plane may start at any address.
  return luma | mapPlane<Pair, Pair>(ctx.executor,
                                     BandPlan::capacity(ctx, halfUp(dst.height), BandPlan::Edges::Round4),
                                     planeAt(dst, 1), planeAt(src, 1), halfUp(dst.width), PairCopy{});
}

// Runs one rule over the rectangle given in the caller's job. The default rule is the same Convert
// that convertPlane uses, so a worker and a whole-image call turn a value into the same result.
template <class D, class S, class Rule = Convert<D, S>>
KitStatus callerBand(void* payload, Rule rule = {}) {
  const auto* j = static_cast<const qrv_istab4_ImageProcBandJob*>(payload);
  // Has to be tested here because the next line reads the job's members.
  if (!j) return STATUS_BAD_ARGUMENT;
  return callerMap<D, S>(j->ctx, j->dst, j->src, j->x0, j->y0, j->x1, j->y1, rule);
}

// Three bytes without padding, so consecutive elements lie just as packed three-byte pixels do.
struct GreyPixel {
  uint8_t v[3];
};
struct GreyToRgb {
  GreyPixel operator()(uint8_t s) const { return {{s, s, s}}; }
};

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {
KitStatus qrv_istab4_ImageProc_cvtWorkerUint8Copy(void* j) { return callerBand<uint8_t, uint8_t>(j); }
// The template arguments name the destination type first, the reverse of the order in the
// function's name.
KitStatus qrv_istab4_ImageProc_cvtWorkerUint16ToUint8(void* j) { return callerBand<uint8_t, uint16_t>(j); }
KitStatus qrv_istab4_ImageProc_cvtWorkerFloatToUint8(void* j) { return callerBand<uint8_t, float>(j); }
KitStatus qrv_istab4_ImageProc_cvtWorkerUint8ToInt32(void* j) { return callerBand<int32_t, uint8_t>(j); }
KitStatus qrv_istab4_ImageProc_cvtWorkerInt32Copy(void* j) { return callerBand<int32_t, int32_t>(j); }
KitStatus qrv_istab4_ImageProc_cvtWorkerFloatToInt32(void* j) { return callerBand<int32_t, float>(j); }
KitStatus qrv_istab4_ImageProc_cvtWorkerUint8ToUint16(void* j) { return callerBand<uint16_t, uint8_t>(j); }
KitStatus qrv_istab4_ImageProc_cvtWorkerUint16Copy(void* j) { return callerBand<uint16_t, uint16_t>(j); }
KitStatus qrv_istab4_ImageProc_cvtWorkerFloatToUint16(void* j) { return callerBand<uint16_t, float>(j); }
KitStatus qrv_istab4_ImageProc_cvtWorkerUint8ToFloat(void* j) { return callerBand<float, uint8_t>(j); }
KitStatus qrv_istab4_ImageProc_cvtWorkerInt32ToFloat(void* j) { return callerBand<float, int32_t>(j); }
KitStatus qrv_istab4_ImageProc_cvtWorkerUint16ToFloat(void* j) { return callerBand<float, uint16_t>(j); }
// The element is a whole chroma pair, so the two bytes are moved together and their order, U or V
// first, does not matter.
KitStatus qrv_istab4_ImageProc_cvtWorkerUvCopy(void* j) { return callerBand<Pair, Pair>(j, PairCopy{}); }
// Needs a rule of its own, as Convert yields one value for each input and not three.
KitStatus qrv_istab4_ImageProc_cvtWorkerUint8ToRgb888(void* j) {
  return callerBand<GreyPixel, uint8_t>(j, GreyToRgb{});
}
}  // extern "C"

extern "C" KitStatus qrv_istab4_ImageProc_cvt(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                              const qrv_istab4_Image* src) {
  // Null pointers must be caught before the next line reads the sizes.
  if (!ctx || !dst || !src) return STATUS_BAD_ARGUMENT;
  // An empty image is STATUS_FAILED here, while boxSums and abssub return STATUS_OK for an empty
  // destination once their arguments pass. The test precedes validArguments so that this status
  // wins.
  if (src->width == 0 || src->height == 0 || dst->width == 0 || dst->height == 0) return STATUS_FAILED;
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  // Every path reads the source at the destination's coordinates.
  if (dst->width != src->width || dst->height != src->height) return STATUS_BAD_ARGUMENT;
  const int32_t d = dst->format, s = src->format;
  // Must come before the scalar table, which refuses a semiplanar source for a semiplanar
  // destination.
  if (d == s && isSemiplanar420(d)) {
    if (!dst->planes[1].data || !src->planes[1].data) return STATUS_BAD_ARGUMENT;
    return copySemiplanar(*ctx, *dst, *src);
  }
  // Colour destinations have no scalar element and the table below would refuse them, so they are
  // settled first.
  if ((d == FORMAT_RGB888 || d == FORMAT_BGR888) && s == FORMAT_UINT8) {
    const GreyToRgbJob job{planeAt(*dst), planeAt(*src), dst->width, 0, 0};
    return runRowBands<greyToRgbTask>(ctx->executor,
                                      BandPlan::capacity(*ctx, dst->height, BandPlan::Edges::Round4), job);
  }
  if (s == FORMAT_YUV420_SEMIPLANAR && (d == FORMAT_RGB888 || d == FORMAT_BGR888 || d == FORMAT_BGRA8888 ||
                                        d == FORMAT_RGBA8888 || d == FORMAT_ARGB8888))
    return qrv_istab4_ImageProc_cvtImageYuv420(ctx, dst, src);
  // A source with V first goes to "RGB888" alone; with "BGR888" as destination it falls through to
  // scalarPairAccepted and is refused.
  if (s == FORMAT_YVU420_SEMIPLANAR && d == FORMAT_RGB888)
    return qrv_istab4_ImageProc_cvtImageYvu420(ctx, dst, src);
  if (s == FORMAT_RGB888 && d == FORMAT_YUV420_SEMIPLANAR)
    return qrv_istab4_ImageProc_cvtImageRgb888(ctx, dst, src);
  // What is left must be a pair of scalar elements; an "RGB888" source with a destination other
  // than the one above ends here.
  if (!scalarPairAccepted(d, s)) return STATUS_BAD_ARGUMENT;
  return convertScalars(*ctx, *dst, *src);
}
