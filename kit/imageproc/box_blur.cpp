// Box means: two transposing passes of the running window sum, each normalised by its own fixed-point
// gain. The window is 2 ((k - 1) >> 1) + 1 elements a side and the gains are those of the window, so an
// even k averages the k - 1 elements it sums. boxBlur2 keeps a rounded mean between its passes and runs
// in bands; boxBlur truncates twice and runs on the calling thread.

#include <cstdint>
#include <type_traits>

#include "kit/image/scoped_image.h"
#include "kit/imageproc/box_line.h"
#include "kit/imageproc/transpose_pass.h"

namespace praxon {
namespace {

// Rounded Q-format gains of the banded blur, and its "INT32" form, whose product wraps in 32 bits.
// Windows longer than 2^Bits, whose gain would be 0, divide with rounding instead; their sums are held
// in 64 bits (see kWideSums).
template <int Bits>
struct RoundedGain {
  uint32_t g;  // floor(2^Bits / window)
  uint64_t window;
  explicit RoundedGain(int32_t w)
      : g((1u << Bits) / static_cast<uint32_t>(w)), window(static_cast<uint32_t>(w)) {}
  template <class S>
  uint32_t operator()(S s) const {
    if (window > (uint64_t{1} << Bits))
      return static_cast<uint32_t>((static_cast<uint64_t>(s) + window / 2) / window);
    return (static_cast<uint32_t>(s) * g + (1u << (Bits - 1))) >> Bits;
  }
};
// Above this window the banded blur's integer sums no longer fit in 32 bits once the gains divide.
constexpr int32_t kWideSums = 1024;
// Windows longer than 32768, whose gain would be 0, divide their whole sum (held in 64 bits, see
// kWideSums) with rounding, toward minus infinity, as the unsigned gains do.
struct WrappingGain {
  uint32_t g;
  int64_t window;
  explicit WrappingGain(int32_t w) : g(32768u / static_cast<uint32_t>(w)), window(w) {}
  template <class S>
  int32_t operator()(S wide) const {
    if (window > 32768) {
      const int64_t t = static_cast<int64_t>(static_cast<uint64_t>(wide)) + window / 2;
      return static_cast<int32_t>(t >= 0 ? t / window : -((-t + window - 1) / window));
    }
    const uint32_t s = static_cast<uint32_t>(wide);  // the sums wrap in 32 bits whatever holds them
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(s * g)) + 16384u) >> 15;
  }
};
// floor(S floor(32768 / window) / 32768), the product in 64 bits, toward minus infinity.
// Windows longer than 32768, whose gain would be 0, divide toward minus infinity instead.
struct TruncatedGain {
  int64_t g;
  int64_t window;
  explicit TruncatedGain(int32_t w) : g(32768 / w), window(w) {}
  int64_t operator()(int64_t s) const {
    if (window > 32768) return s >= 0 ? s / window : -((-s + window - 1) / window);
    return (s * g) >> 15;
  }
};
struct FloatGain {
  float g;
  explicit FloatGain(int32_t window) : g(1.0f / static_cast<float>(window)) {}
  float operator()(float s) const { return s * g; }
};

template <class InT, class OutT, int Channels, class Acc, class Gain>
struct BoxLine {
  using In = InT;
  using Out = OutT;
  static constexpr int kChannels = Channels;
  int32_t r;
  Gain gain;
  void apply(const In* row, int32_t n, uint8_t* column, int32_t pitch) const {
    runningSum<Acc, Channels>(row, n, r, [&](int32_t x, int c, Acc s) {
      reinterpret_cast<Out*>(column + ptrdiff_t{x} * pitch)[c] = static_cast<Out>(gain(s));
    });
  }
};

// The first pass keeps In -> Temp, the second Temp -> Out, each with its gain.
template <class In, class Temp, class Out, int Channels, class Acc, class Gain1, class Gain2>
KitStatus passes(qrv_istab4_Env* arena, qrv_istab4_ParallelExecutor* executor, int32_t r, int32_t window,
                 const PassPlane& in, const PassPlane& out, int32_t tempFormat) {
  if constexpr (std::is_same_v<Acc, uint32_t>) {
    if (window > kWideSums) {
      const BoxLine<In, Temp, Channels, uint64_t, Gain1> first{r, Gain1(window)};
      const BoxLine<Temp, Out, Channels, uint64_t, Gain2> second{r, Gain2(window)};
      return twoPasses(arena, executor, first, second, in, out, tempFormat);
    }
  }
  const BoxLine<In, Temp, Channels, Acc, Gain1> first{r, Gain1(window)};
  const BoxLine<Temp, Out, Channels, Acc, Gain2> second{r, Gain2(window)};
  return twoPasses(arena, executor, first, second, in, out, tempFormat);
}

bool sameSize(const qrv_istab4_Image& a, const qrv_istab4_Image& b) {
  return a.width == b.width && a.height == b.height;
}

template <class In, class Out, int Channels, class Acc, class Gain>
KitStatus windowBand(void* payload) {
  const auto* j = static_cast<const qrv_istab4_ImageProcWindowJob*>(payload);
  if (!j || j->k < 1) return STATUS_BAD_ARGUMENT;
  const int32_t r = (j->k - 1) >> 1;
  if constexpr (std::is_same_v<Acc, uint32_t>) {
    if (2 * r + 1 > kWideSums) {
      const BoxLine<In, Out, Channels, uint64_t, Gain> line{r, Gain(2 * r + 1)};
      return callerPass(line, j->src, j->dst, j->y0, j->y1);
    }
  }
  const BoxLine<In, Out, Channels, Acc, Gain> line{r, Gain(2 * r + 1)};
  return callerPass(line, j->src, j->dst, j->y0, j->y1);
}

using Q10 = RoundedGain<10>;
using Q15 = RoundedGain<15>;
using Q20 = RoundedGain<20>;

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {
KitStatus qrv_istab4_ImageProc_boxBlur2WorkerUint8T(void* j) {
  return windowBand<uint8_t, uint16_t, 1, uint32_t, Q10>(j);
}
KitStatus qrv_istab4_ImageProc_boxBlur2WorkerUint8Back(void* j) {
  return windowBand<uint16_t, uint8_t, 1, uint32_t, Q20>(j);
}
KitStatus qrv_istab4_ImageProc_boxBlur2WorkerRgb888T(void* j) {
  return windowBand<uint8_t, uint16_t, 3, uint32_t, Q10>(j);
}
KitStatus qrv_istab4_ImageProc_boxBlur2WorkerRgb161616T(void* j) {
  return windowBand<uint16_t, uint8_t, 3, uint32_t, Q20>(j);
}
KitStatus qrv_istab4_ImageProc_boxBlur2WorkerUvT(void* j) {
  return windowBand<uint8_t, uint16_t, 2, uint32_t, Q15>(j);
}
KitStatus qrv_istab4_ImageProc_boxBlur2WorkerUvBack(void* j) {
  return windowBand<uint16_t, uint8_t, 2, uint32_t, Q15>(j);
}
KitStatus qrv_istab4_ImageProc_boxBlur2WorkerUint16T(void* j) {
  return windowBand<uint16_t, uint16_t, 1, uint32_t, Q15>(j);
}
KitStatus qrv_istab4_ImageProc_boxBlur2WorkerInt32T(void* j) {
  return windowBand<int32_t, int32_t, 1, uint32_t, WrappingGain>(j);
}
KitStatus qrv_istab4_ImageProc_boxBlur2WorkerFloatT(void* j) {
  return windowBand<float, float, 1, float, FloatGain>(j);
}
}  // extern "C"

extern "C" {

KitStatus qrv_istab4_ImageProc_boxBlur2(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                        const qrv_istab4_Image* src, int32_t k) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  const int32_t key = keyOf(*dst, *src);
  const bool luma = key == praxon::key(FORMAT_UINT8, FORMAT_UINT8) ||
                    key == praxon::key(FORMAT_UINT8, FORMAT_YUV420_SEMIPLANAR) ||
                    key == praxon::key(FORMAT_UINT8, FORMAT_YVU420_SEMIPLANAR);
  const bool frame = key == praxon::key(FORMAT_YUV420_SEMIPLANAR, FORMAT_YUV420_SEMIPLANAR) ||
                     key == praxon::key(FORMAT_YVU420_SEMIPLANAR, FORMAT_YVU420_SEMIPLANAR);
  const bool other =
      key == praxon::key(FORMAT_RGB888, FORMAT_RGB888) || key == praxon::key(FORMAT_UINT16, FORMAT_UINT16) ||
      key == praxon::key(FORMAT_INT32, FORMAT_INT32) || key == praxon::key(FORMAT_FLOAT, FORMAT_FLOAT);
  if (!(luma || frame || other) || k < 1 || !sameSize(*dst, *src)) return STATUS_BAD_ARGUMENT;
  const int32_t r = (k - 1) >> 1, window = 2 * r + 1;
  if (frame && dst->width > 0 && dst->height > 0 && (!dst->planes[1].data || !src->planes[1].data))
    return STATUS_BAD_ARGUMENT;
  if (dst->width == 0 || dst->height == 0) return STATUS_OK;
  qrv_istab4_Env* arena = ctx->arena;
  qrv_istab4_ParallelExecutor* ex = ctx->executor;
  const PassPlane in = passPlane(*src), out = passPlane(*dst);
  switch (dst->format) {
    case FORMAT_RGB888:
      return passes<uint8_t, uint16_t, uint8_t, 3, uint32_t, Q10, Q20>(arena, ex, r, window, in, out,
                                                                       FORMAT_RGB161616);
    case FORMAT_UINT16:
      return passes<uint16_t, uint16_t, uint16_t, 1, uint32_t, Q15, Q15>(arena, ex, r, window, in, out,
                                                                         FORMAT_UINT16);
    case FORMAT_INT32:
      return passes<int32_t, int32_t, int32_t, 1, uint32_t, WrappingGain, WrappingGain>(
          arena, ex, r, window, in, out, FORMAT_INT32);
    case FORMAT_FLOAT:
      return passes<float, float, float, 1, float, FloatGain, FloatGain>(arena, ex, r, window, in, out,
                                                                         FORMAT_FLOAT);
    default: {
      const KitStatus y = passes<uint8_t, uint16_t, uint8_t, 1, uint32_t, Q10, Q20>(arena, ex, r, window, in,
                                                                                    out, FORMAT_UINT16);
      if (!frame || failed(y)) return y;
      // Chroma, half as wide and high, over an odd window of about half the size.
      const int32_t kc = ((k >> 1) + 1) | 1, rc = (kc - 1) >> 1;
      return y | passes<uint8_t, uint16_t, uint8_t, 2, uint32_t, Q15, Q15>(
                     arena, ex, rc, kc, chromaPlane(*src), chromaPlane(*dst), FORMAT_INT32);
    }
  }
}

KitStatus qrv_istab4_ImageProc_boxBlur(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                       const qrv_istab4_Image* src, int32_t k) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  const int32_t key = keyOf(*dst, *src);
  const bool accepted = key == praxon::key(FORMAT_UINT8, FORMAT_UINT8) ||
                        key == praxon::key(FORMAT_YUV420_SEMIPLANAR, FORMAT_YUV420_SEMIPLANAR) ||
                        key == praxon::key(FORMAT_YVU420_SEMIPLANAR, FORMAT_YVU420_SEMIPLANAR) ||
                        key == praxon::key(FORMAT_UINT16, FORMAT_UINT16) ||
                        key == praxon::key(FORMAT_INT32, FORMAT_INT32) ||
                        key == praxon::key(FORMAT_FLOAT, FORMAT_FLOAT);
  if (!accepted || k < 1 || !sameSize(*dst, *src)) return STATUS_BAD_ARGUMENT;
  const int32_t r = (k - 1) >> 1, window = 2 * r + 1;
  if (dst->width == 0 || dst->height == 0) return STATUS_OK;
  const PassPlane in = passPlane(*src), out = passPlane(*dst);
  using T = TruncatedGain;
  switch (dst->format) {
    case FORMAT_UINT16:
      return passes<uint16_t, uint16_t, uint16_t, 1, int64_t, T, T>(ctx->arena, nullptr, r, window, in, out,
                                                                    FORMAT_UINT16);
    case FORMAT_INT32:
      return passes<int32_t, int32_t, int32_t, 1, int64_t, T, T>(ctx->arena, nullptr, r, window, in, out,
                                                                 FORMAT_INT32);
    case FORMAT_FLOAT:
      return passes<float, float, float, 1, float, FloatGain, FloatGain>(ctx->arena, nullptr, r, window, in,
                                                                         out, FORMAT_FLOAT);
    default:  // the luma plane only
      return passes<uint8_t, int32_t, uint8_t, 1, int64_t, T, T>(ctx->arena, nullptr, r, window, in, out,
                                                                 FORMAT_INT32);
  }
}

}  // extern "C"
