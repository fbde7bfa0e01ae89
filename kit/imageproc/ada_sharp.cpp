// Adaptive sharpening of the luma: A, a 7 x 7 Gaussian of sigma1, moved by amount x (B - A), B the
// Gaussian of sigma2, on the halo driver with both kernels side by side. Planes and the luma bytes of
// the interleaved 4:2:2 orders; chroma is left as it is.
//
// Rows are filtered to the sample times 32. Where a layout has a vector form, the pixels of whole
// groups of eight take it (each term rounded on its own, the amount a 16-bit multiplier) and the rest
// the exact form; the pixel's position decides, never the processor.

#include <algorithm>

#include "common/saturate.h"
#include "kit/imageproc/halo_filter.h"

namespace praxon {
namespace {

// Where luma sample x of a row lies: plane bytes, or byte 4 (x >> 1) + p[x & 1] of an interleaved row.
struct LumaLayout {
  bool plane;
  uint8_t p0, p1;
  bool vector;  // rows and outputs have the vector form
  int32_t at(int32_t x) const { return plane ? x : 4 * (x >> 1) + ((x & 1) ? p1 : p0); }
};

bool lumaLayoutOf(int32_t format, LumaLayout& l) {
  switch (format) {
    case FORMAT_YUV422_YUYV:
    case FORMAT_YUV422_YVYU:
      l = {false, 0, 2, true};
      return true;
    case FORMAT_YUV422_YYUV:
    case FORMAT_YUV422_YYVU:
      l = {false, 0, 1, false};
      return true;
    case FORMAT_YUV422_VYUY:
    case FORMAT_YUV422_UYVY:
      l = {false, 1, 3, true};
      return true;
    case FORMAT_YUV422_VUYY:
    case FORMAT_YUV422_UVYY:
      l = {false, 2, 3, false};
      return true;
    case FORMAT_YUV422_PLANAR:
    case FORMAT_YUV422_SEMIPLANAR:
    case FORMAT_YUV420_PLANAR:
    case FORMAT_YUV420_SEMIPLANAR:
    case FORMAT_YVU422_SEMIPLANAR:
    case FORMAT_YVU420_SEMIPLANAR:
    case FORMAT_UINT8:
      l = {true, 0, 0, true};
      return true;
    default:
      return false;
  }
}

// The row kernel of an interleaved layout. The layouts with luma at bytes 0, 2 and 1, 3 truncate each
// term for the pixels 4 ... 8 m + 11 (m = (w - 13) >> 3, from w = 13 on); their indices are clamped
// like the others', so that the last groups of short rows stay inside the row.
void lumaLine(int16_t* out, const uint8_t* in, int32_t w, const int16_t* centre, const LumaLayout& l) {
  const int32_t k0 = tapOf(centre[0]), k1 = tapOf(centre[1]), k2 = tapOf(centre[2]), k3 = tapOf(centre[3]);
  const int32_t k[7] = {k3, k2, k1, k0, k1, k2, k3};
  auto y = [&](int32_t x) { return int32_t{in[l.at(std::clamp(x, 0, w - 1))]}; };
  const int32_t groups0 = 4, groups1 = (!l.plane && l.vector && w >= 13) ? 8 * ((w - 13) >> 3) + 12 : groups0;
  auto t = [](int32_t a, int32_t tap) { return (a * tap) >> 15; };
  for (int32_t x = 0; x < w; ++x) {
    if (x >= groups0 && x < groups1) {
      out[x] = static_cast<int16_t>(t(32 * y(x), k0) + t(32 * (y(x - 1) + y(x + 1)), k1) +
                                    t(32 * (y(x - 2) + y(x + 2)), k2) + t(32 * (y(x - 3) + y(x + 3)), k3));
    } else {
      int32_t s = 512;
      for (int i = -3; i <= 3; ++i) s += k[i + 3] * y(x + i);
      out[x] = static_cast<int16_t>(s >> 10);
    }
  }
}

struct AdaSharp {
  using Slot = int16_t;
  static constexpr int kRadius = 3, kLayers = 2;
  const qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  const int16_t* taps1;  // seven entries each
  const int16_t* taps2;
  int32_t amount;  // amount x 256, toward zero
  LumaLayout layout;
  int32_t width, rows;

  int32_t height() const { return rows; }
  int32_t slotValues() const { return width; }
  void filterRow(int32_t row, int16_t* const* out) const {
    const uint8_t* in = rowOf<const uint8_t>(*src, 0, row);
    if (layout.plane) {
      qrv_istab4_ImageProc_gauss7LineUint8(out[0], in, width, taps1 + 3);
      qrv_istab4_ImageProc_gauss7LineUint8(out[1], in, width, taps2 + 3);
    } else {
      lumaLine(out[0], in, width, taps1 + 3, layout);
      lumaLine(out[1], in, width, taps2 + 3, layout);
    }
  }

  void writeRow(int32_t y, const int16_t* const* win) const {
    const int16_t* const* a = win;
    const int16_t* const* b = win + 7;
    int32_t k1[7], k2[7];
    for (int j = 0; j < 7; ++j) k1[j] = tapOf(taps1[j]), k2[j] = tapOf(taps2[j]);
    uint8_t* d = rowOf<uint8_t>(*dst, 0, y);
    const int32_t grouped = layout.vector ? width & ~7 : 0;
    // The vector form's multiplier 8 x amount, in a 16-bit lane.
    const auto m = static_cast<int32_t>(std::clamp<int64_t>(int64_t{8} * amount, -32768, 32767));
    auto r = [](int32_t v, int32_t k) { return (v * k + 16384) >> 15; };
    for (int32_t x = 0; x < width; ++x) {
      int32_t out;
      if (x < grouped) {
        const int32_t av = ((a[3][x] * k1[3]) >> 15) + r(a[2][x] + a[4][x], k1[4]) +
                           r(a[1][x] + a[5][x], k1[5]) + r(a[0][x] + a[6][x], k1[6]);
        const int32_t bv = ((b[3][x] * k2[3]) >> 15) + r(b[2][x] + b[4][x], k2[4]) +
                           r(b[1][x] + b[5][x], k2[5]) + r(b[0][x] + b[6][x], k2[6]);
        const int32_t dd = std::clamp(16 * (bv - av), -32768, 32767);
        const int32_t e = std::min((dd * m + 16384) >> 15, 32767);
        out = (av + e + 16) >> 5;
      } else {
        int64_t av = 16384, bv = 16384;
        for (int j = 0; j < 7; ++j) av += int64_t{k1[j]} * a[j][x], bv += int64_t{k2[j]} * b[j][x];
        av >>= 15;
        bv >>= 15;
        out = static_cast<int32_t>(
            std::clamp<int64_t>((av + ((amount * (bv - av) + 128) >> 8) + 16) >> 5, 0, 255));
      }
      d[layout.at(x)] = static_cast<uint8_t>(std::clamp(out, 0, 255));
    }
  }
};

KitStatus adaSharp(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                   double sigma1, double sigma2, double amount, bool planesOnly) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  LumaLayout ls, ld;
  if (!lumaLayoutOf(src->format, ls) || !lumaLayoutOf(dst->format, ld)) return STATUS_UNSUPPORTED;
  // Both planes, or both interleaved with their luma at the same bytes.
  if (ls.plane != ld.plane || ls.p0 != ld.p0 || ls.p1 != ld.p1 || (planesOnly && !ls.plane))
    return STATUS_UNSUPPORTED;
  if (dst->width < src->width || dst->height < src->height) return STATUS_BAD_ARGUMENT;
  int16_t taps1[8] = {}, taps2[8] = {};
  const int32_t seven = 7;
  qrv_istab4_ImageProc_makeGaussianKernelQ15(taps1, &seven, sigma1);
  qrv_istab4_ImageProc_makeGaussianKernelQ15(taps2, &seven, sigma2);
  const AdaSharp filter{dst, src,        taps1,      taps2, saturateCast<int32_t>(amount * 256.0),
                        ls,  src->width, src->height};
  if (filter.width <= 0) return STATUS_OK;
  return runHaloFilter(*ctx, BandPlan::threads(*ctx, src->height), filter);
}

// A caller's band. The prepare task filters with the destination's layout; a run task with its own,
// which the images must have (another would read past the rows of a plane).
template <bool Prepare>
KitStatus callerBand(void* payload, int32_t runFormat) {
  const auto* job = static_cast<const qrv_istab4_ImageProcAdaSharpJob*>(payload);
  if (!job || !job->slotsA || !job->slotsB || !job->kernel1 || !job->kernel2 || !usable(job->dst) ||
      !usable(job->src))
    return STATUS_BAD_ARGUMENT;
  LumaLayout layout, ls, ld;
  if (!lumaLayoutOf(job->dst->format, ld) || !lumaLayoutOf(job->src->format, ls)) return STATUS_UNSUPPORTED;
  if (Prepare) {
    layout = ld;
  } else {
    lumaLayoutOf(runFormat, layout);
    if (ls.plane != layout.plane || ls.p0 != layout.p0 || ls.p1 != layout.p1) return STATUS_UNSUPPORTED;
  }
  if (ls.plane != ld.plane || ls.p0 != ld.p0 || ls.p1 != ld.p1) return STATUS_UNSUPPORTED;
  const AdaSharp filter{job->dst,    job->src, job->kernel1,    job->kernel2,
                        job->amount, layout,   job->src->width, job->src->height};
  void* const buffers[2] = {job->slotsA, job->slotsB};
  return haloBandOf<AdaSharp, Prepare>(filter, buffers, job->y0, job->y1);
}

void line(int16_t* out, const uint8_t* in, int32_t w, const int16_t* centre, int32_t format) {
  LumaLayout l;
  if (out && in && centre && w > 0 && lumaLayoutOf(format, l)) lumaLine(out, in, w, centre, l);
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

void qrv_istab4_ImageProc_gauss7LineYuv422Y02(int16_t* out, const uint8_t* in, int32_t w,
                                              const int16_t* centre) {
  line(out, in, w, centre, FORMAT_YUV422_YUYV);
}
void qrv_istab4_ImageProc_gauss7LineYuv422Y01(int16_t* out, const uint8_t* in, int32_t w,
                                              const int16_t* centre) {
  line(out, in, w, centre, FORMAT_YUV422_YYUV);
}
void qrv_istab4_ImageProc_gauss7LineYuv422Y13(int16_t* out, const uint8_t* in, int32_t w,
                                              const int16_t* centre) {
  line(out, in, w, centre, FORMAT_YUV422_UYVY);
}
void qrv_istab4_ImageProc_gauss7LineYuv422Y23(int16_t* out, const uint8_t* in, int32_t w,
                                              const int16_t* centre) {
  line(out, in, w, centre, FORMAT_YUV422_UVYY);
}

KitStatus qrv_istab4_ImageProc_filterAdaSharpPrepare(void* job) { return callerBand<true>(job, FORMAT_NONE); }
KitStatus qrv_istab4_ImageProc_filterAdaSharpRunY(void* job) { return callerBand<false>(job, FORMAT_UINT8); }
KitStatus qrv_istab4_ImageProc_filterAdaSharpRunYuv422Y02(void* job) {
  return callerBand<false>(job, FORMAT_YUV422_YUYV);
}
KitStatus qrv_istab4_ImageProc_filterAdaSharpRunYuv422Y01(void* job) {
  return callerBand<false>(job, FORMAT_YUV422_YYUV);
}
KitStatus qrv_istab4_ImageProc_filterAdaSharpRunYuv422Y13(void* job) {
  return callerBand<false>(job, FORMAT_YUV422_UYVY);
}
KitStatus qrv_istab4_ImageProc_filterAdaSharpRunYuv422Y23(void* job) {
  return callerBand<false>(job, FORMAT_YUV422_UVYY);
}

KitStatus qrv_istab4_ImageProc_filterAdaSharp7x7_uint8(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                       const qrv_istab4_Image* src, double sigma1,
                                                       double sigma2, double amount) {
  return adaSharp(ctx, dst, src, sigma1, sigma2, amount, false);
}

KitStatus qrv_istab4_ImageProc_filterAdaSharp7x7_uint8Ycyc(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                           const qrv_istab4_Image* src, double sigma1,
                                                           double sigma2, double amount) {
  return adaSharp(ctx, dst, src, sigma1, sigma2, amount, true);
}

}  // extern "C"
