// Gaussian blur of any sigma: a single-precision kernel of radius up to 101 without its negligible taps,
// in Q15 for the integer formats, applied in two transposing passes. Sigmas up to 1.8 of the 8 and
// 16-bit formats go to the 7-tap filters.
//
// The 8-bit paths keep five fraction bits between the passes (the sample times 32); the two-channel
// path rounds to whole samples after the first pass. The Q15 taps are not corrected to sum to 32768,
// so a sum can exceed the element: stores saturate.

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/image/scoped_image.h"
#include "kit/imageproc/pixels.h"
#include "kit/imageproc/transpose_pass.h"
#include "kit/runtime/kit_math.h"

namespace praxon {
namespace {

constexpr int kMaxRadius = 101;
constexpr double kDelegateSigma = 1.8;

struct Kernel {
  float f[2 * kMaxRadius + 1];    // entry kMaxRadius + i: the tap at offset i
  int32_t q[2 * kMaxRadius + 1];  // Q15 taps of offsets -radius ... radius
  int32_t radius;
  const int32_t* centre() const { return q + kMaxRadius; }
};

void normalise(float* e) {
  float s = 0.0f;
  for (int i = 0; i < 2 * kMaxRadius + 1; ++i) s += e[i];
  const float f = static_cast<float>(1.0 / (static_cast<double>(s) + 1e-9));
  for (int i = 0; i < 2 * kMaxRadius + 1; ++i) e[i] *= f;
}

// The kernel of the variance term v = 2 sigma^2; rmax limits the radius (a small image does not hold a
// wider one).
void makeKernel(Kernel& k, double v, int32_t rmax) {
  for (int i = 0; i <= kMaxRadius; ++i)
    k.f[kMaxRadius - i] = k.f[kMaxRadius + i] = static_cast<float>(qrv_istab4_RawDouble_exp(-(i * i) / v));
  normalise(k.f);
  constexpr float kNegligible = 1.0f / 4096.0f;
  k.radius = 0;
  for (int i = 0; i <= kMaxRadius; ++i) {
    if (k.f[kMaxRadius + i] <= kNegligible || i > rmax)
      k.f[kMaxRadius - i] = k.f[kMaxRadius + i] = 0.0f;
    else
      k.radius = i;
  }
  normalise(k.f);
  std::fill(std::begin(k.q), std::end(k.q), 0);
  for (int j = 0; j <= k.radius; ++j)
    k.q[kMaxRadius - j] = k.q[kMaxRadius + j] = static_cast<int32_t>(k.f[kMaxRadius + j] * 32768.0 + 0.5);
}

// The chroma of the 4:2:0 layouts, half as wide and high, takes half the sigma: every second tap of
// the luma kernel, truncated against their sum.
void makeChromaKernel(Kernel& k) {
  const int32_t rc = k.radius / 2;
  const float* e = k.f + kMaxRadius;
  double t = e[0];
  for (int j = 1; j <= rc; ++j) t += static_cast<double>(e[2 * j] + e[2 * j]);
  int32_t q[2 * kMaxRadius + 1] = {};
  for (int j = 0; j <= rc; ++j)
    q[kMaxRadius - j] = q[kMaxRadius + j] = static_cast<int32_t>(e[2 * j] * 32768.0 / t);
  std::copy(std::begin(q), std::end(q), k.q);
  k.radius = rc;
}

// Integer taps over unsigned elements, the sums in 32 bits, each result rounded, shifted and saturated.
template <class InT, class OutT, int Channels, int Shift>
struct IntegerLine {
  using In = InT;
  using Out = OutT;
  static constexpr int kChannels = Channels;
  const int32_t* k;  // centre tap
  int32_t radius;

  void apply(const In* row, int32_t n, uint8_t* column, int32_t pitch) const {
    const int32_t r = radius;
    const auto store = [&](int32_t x, int c, uint32_t s) {
      const uint32_t v = (s + (1u << (Shift - 1))) >> Shift;
      reinterpret_cast<Out*>(column + ptrdiff_t{x} * pitch)[c] =
          static_cast<Out>(std::min<uint32_t>(v, std::numeric_limits<Out>::max()));
    };
    for (int32_t x = 0; x < n; ++x) {
      const bool inside = x - r >= 0 && x + r <= n - 1;
      for (int c = 0; c < Channels; ++c) {
        uint32_t s;
        if (inside) {
          const In* p = row + ptrdiff_t{x} * Channels + c;
          s = static_cast<uint32_t>(k[0]) * p[0];
          for (int32_t i = 1; i <= r; ++i)
            s += static_cast<uint32_t>(k[i]) * (uint32_t{p[-i * Channels]} + p[i * Channels]);
        } else {
          s = 0;
          for (int32_t i = -r; i <= r; ++i)
            s += static_cast<uint32_t>(k[i]) * row[ptrdiff_t{std::clamp(x + i, 0, n - 1)} * Channels + c];
        }
        store(x, c, s);
      }
    }
  }
};

// Single precision, each product and sum rounded in a fixed order: at the left end the terms from -r
// to r, in the middle the centre and then the symmetric pairs, at the right end from r down to -r.
struct FloatLine {
  using In = float;
  using Out = float;
  static constexpr int kChannels = 1;
  const float* k;  // centre tap
  int32_t radius;

  void apply(const float* row, int32_t n, uint8_t* column, int32_t pitch) const {
    const int32_t r = radius;
    for (int32_t x = 0; x < n; ++x) {
      float s = 0.0f;
      if (x <= r) {
        for (int32_t i = -r; i <= r; ++i) s += k[i] * row[std::clamp(x + i, 0, n - 1)];
      } else if (x < n - r - 1) {
        s = k[0] * row[x];
        for (int32_t i = 1; i <= r; ++i) s += k[i] * (row[x - i] + row[x + i]);
      } else {
        for (int32_t i = r; i >= -r; --i) s += k[i] * row[std::clamp(x + i, 0, n - 1)];
      }
      *reinterpret_cast<float*>(column + ptrdiff_t{x} * pitch) = s;
    }
  }
};

template <class InT, class TempT, class OutT, int Channels, int Shift1, int Shift2>
KitStatus integerPasses(const qrv_istab4_ImageProc& ctx, const Kernel& k, const PassPlane& in,
                        const PassPlane& out, int32_t tempFormat) {
  const IntegerLine<InT, TempT, Channels, Shift1> first{k.centre(), k.radius};
  const IntegerLine<TempT, OutT, Channels, Shift2> second{k.centre(), k.radius};
  return twoPasses(ctx.arena, ctx.executor, first, second, in, out, tempFormat);
}

// The chroma's views are formed before the luma is written, so that a refusal leaves the frame as it was.
KitStatus delegateSemiplanar(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                             double s) {
  const PassPlane sc = chromaPlane(*src), dc = chromaPlane(*dst);
  ScopedView sv(ctx->arena), dv(ctx->arena);
  KitStatus status = sv.overPlane(sc.data, sc.pitch, sc.width, sc.height, FORMAT_UINT88);
  status |= dv.overPlane(dc.data, dc.pitch, dc.width, dc.height, FORMAT_UINT88);
  if (failed(status)) return status;
  status |= qrv_istab4_ImageProc_filterGaussianBlur7x7_uint8(ctx, dst, src, s);
  if (failed(status)) return status;
  return status | qrv_istab4_ImageProc_filterGaussianBlur7x7_uint88(ctx, dv.get(), sv.get(), s / 2);
}

template <class In, class Out, int Channels, int Shift>
KitStatus integerBand(void* payload) {
  const auto* j = static_cast<const qrv_istab4_ImageProcKernelJob*>(payload);
  if (!j || !j->kernel || j->radius < 0 || j->radius > kMaxRadius) return STATUS_BAD_ARGUMENT;
  const IntegerLine<In, Out, Channels, Shift> line{static_cast<const int32_t*>(j->kernel), j->radius};
  return callerPass(line, j->in, j->out, j->y0, j->y1);
}

KitStatus floatBand(void* payload) {
  const auto* j = static_cast<const qrv_istab4_ImageProcKernelJob*>(payload);
  if (!j || !j->kernel || j->radius < 0 || j->radius > kMaxRadius) return STATUS_BAD_ARGUMENT;
  const FloatLine line{static_cast<const float*>(j->kernel), j->radius};
  return callerPass(line, j->in, j->out, j->y0, j->y1);
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {
KitStatus qrv_istab4_ImageProc_gaussBlur2WorkerUint8T(void* j) {
  return integerBand<uint8_t, uint16_t, 1, 10>(j);
}
KitStatus qrv_istab4_ImageProc_gaussBlur2WorkerUint8Back(void* j) {
  return integerBand<uint16_t, uint8_t, 1, 20>(j);
}
KitStatus qrv_istab4_ImageProc_gaussBlur2WorkerRgb888T(void* j) {
  return integerBand<uint8_t, uint16_t, 3, 10>(j);
}
KitStatus qrv_istab4_ImageProc_gaussBlur2WorkerRgb161616T(void* j) {
  return integerBand<uint16_t, uint8_t, 3, 20>(j);
}
KitStatus qrv_istab4_ImageProc_gaussBlur2WorkerUvT(void* j) {
  return integerBand<uint8_t, uint16_t, 2, 15>(j);
}
KitStatus qrv_istab4_ImageProc_gaussBlur2WorkerUvBack(void* j) {
  return integerBand<uint16_t, uint8_t, 2, 15>(j);
}
KitStatus qrv_istab4_ImageProc_gaussBlur2WorkerUint16T(void* j) {
  return integerBand<uint16_t, uint16_t, 1, 15>(j);
}
KitStatus qrv_istab4_ImageProc_gaussBlur2WorkerFloatT(void* j) { return floatBand(j); }
}  // extern "C"

namespace praxon {
namespace {

// The pairs of destination and source formats that the blur takes.
bool blurredPair(const qrv_istab4_Image& dst, const qrv_istab4_Image& src) {
  switch (keyOf(dst, src)) {
    case key(FORMAT_UINT8, FORMAT_UINT8):
    case key(FORMAT_UINT8, FORMAT_YUV420_SEMIPLANAR):
    case key(FORMAT_UINT8, FORMAT_YVU420_SEMIPLANAR):
    case key(FORMAT_YUV420_SEMIPLANAR, FORMAT_YUV420_SEMIPLANAR):
    case key(FORMAT_YVU420_SEMIPLANAR, FORMAT_YVU420_SEMIPLANAR):
    case key(FORMAT_UINT16, FORMAT_UINT16):
    case key(FORMAT_UINT88, FORMAT_UINT88):
    case key(FORMAT_RGB888, FORMAT_RGB888):
    case key(FORMAT_FLOAT, FORMAT_FLOAT):
      return true;
    default:
      return false;
  }
}

// Sigma s runs on the 7 x 7 filters up to kDelegateSigma, and otherwise on the two passes of kernel k,
// in the integer precision of each format; the chroma of 4:2:0 frames by a kernel of its own.
KitStatus blurByFormat(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                       double s, Kernel& k) {
  const bool small = s <= kDelegateSigma;
  const bool semiplanar = isSemiplanar420(dst->format);
  const PassPlane in = passPlane(*src), out = passPlane(*dst);
  switch (dst->format) {
    case FORMAT_UINT8:
    case FORMAT_YUV420_SEMIPLANAR:
    case FORMAT_YVU420_SEMIPLANAR: {
      if (small) {
        return semiplanar ? delegateSemiplanar(ctx, dst, src, s)
                          : qrv_istab4_ImageProc_filterGaussianBlur7x7_uint8(ctx, dst, src, s);
      }
      const KitStatus luma =
          integerPasses<uint8_t, uint16_t, uint8_t, 1, 10, 20>(*ctx, k, in, out, FORMAT_UINT16);
      if (!semiplanar || failed(luma)) return luma;
      makeChromaKernel(k);
      return luma | integerPasses<uint8_t, uint16_t, uint8_t, 2, 15, 15>(*ctx, k, chromaPlane(*src),
                                                                         chromaPlane(*dst), FORMAT_INT32);
    }
    case FORMAT_UINT16:
      if (small) return qrv_istab4_ImageProc_filterGaussianBlur7x7_uint16(ctx, dst, src, s);
      return integerPasses<uint16_t, uint16_t, uint16_t, 1, 15, 15>(*ctx, k, in, out, FORMAT_UINT16);
    case FORMAT_UINT88:
      if (small) return qrv_istab4_ImageProc_filterGaussianBlur7x7_uint88(ctx, dst, src, s);
      return integerPasses<uint8_t, uint16_t, uint8_t, 2, 15, 15>(*ctx, k, in, out, FORMAT_INT32);
    case FORMAT_RGB888:
      return integerPasses<uint8_t, uint16_t, uint8_t, 3, 10, 20>(*ctx, k, in, out, FORMAT_RGB161616);
    default: {
      const FloatLine line{k.f + kMaxRadius, k.radius};
      return twoPasses(ctx->arena, ctx->executor, line, line, in, out, FORMAT_FLOAT);
    }
  }
}

}  // namespace
}  // namespace praxon

extern "C" KitStatus qrv_istab4_ImageProc_gaussBlur2(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                     const qrv_istab4_Image* src, double sigma) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  const double s = sigma >= 1e-16 ? sigma : 1e-16;  // a vanishing, negative or NaN sigma at the floor
  const int32_t w = dst->width, h = dst->height;
  // The kernel of variance 2 s^2, at most half the frame's smaller side wide (unbounded for a frame
  // of one row or column).
  int32_t rmax = std::min(w / 2, h / 2);
  if (rmax < 1) rmax = 1 << 30;
  Kernel k;
  makeKernel(k, s * (s + s), rmax);

  if (!blurredPair(*dst, *src)) return STATUS_BAD_ARGUMENT;
  if (dst->width != src->width || dst->height != src->height) return STATUS_BAD_ARGUMENT;
  if (w == 0 || h == 0) return STATUS_OK;
  if (isSemiplanar420(dst->format) && (!dst->planes[1].data || !src->planes[1].data))
    return STATUS_BAD_ARGUMENT;
  return blurByFormat(ctx, dst, src, s, k);
}
