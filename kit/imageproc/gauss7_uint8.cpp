// Separable 7 x 7 Gaussians of 8-bit planes and of interleaved two-channel planes. Rows are filtered to
// the sample times 32 (five fraction bits), columns back to whole samples.

#include <algorithm>

#include "kit/imageproc/halo_filter.h"
#include "kit/imageproc/image_proc.h"
#include "kit/imageproc/pixels.h"

namespace praxon {
namespace {

// Row kernel of `channels` interleaved channels: for the pixels that reach past an end the taps are
// applied one by one with the end sample repeated, in between as symmetric pairs; both give the same
// sums. For two channels the pixels 4 ... 8 m + 11 (m = (w - 17) >> 3, from w = 17 on) come in groups
// of eight that truncate each term: the sample times 32, times the tap in a doubling multiply that keeps
// the high half.
template <int Channels>
void gauss7Line(int16_t* out, const uint8_t* in, int32_t w, const int16_t* centre) {
  const int32_t k0 = tapOf(centre[0]), k1 = tapOf(centre[1]), k2 = tapOf(centre[2]), k3 = tapOf(centre[3]);
  const int32_t k[7] = {k3, k2, k1, k0, k1, k2, k3};
  auto edgePixel = [&](int32_t x) {
    for (int c = 0; c < Channels; ++c) {
      int32_t s = 0;
      for (int i = -3; i <= 3; ++i) s += k[i + 3] * in[std::clamp(x + i, 0, w - 1) * Channels + c];
      out[x * Channels + c] = static_cast<int16_t>((s + 512) >> 10);
    }
  };
  const int32_t inner0 = std::min(4, w), inner1 = std::max(inner0, w - 4);
  for (int32_t x = 0; x < inner0; ++x) edgePixel(x);
  int32_t x = inner0;
  if (Channels == 2 && w >= 17) {
    const int32_t end = 8 * ((w - 17) >> 3) + 12;
    auto term = [](int32_t p, int32_t tap) { return (32 * p * tap) >> 15; };
    for (; x < end; ++x)
      for (int c = 0; c < 2; ++c) {
        const uint8_t* s = in + x * 2 + c;
        out[x * 2 + c] = static_cast<int16_t>(term(s[0], k0) + term(s[-2] + s[2], k1) +
                                              term(s[-4] + s[4], k2) + term(s[-6] + s[6], k3));
      }
  }
  int16_t* __restrict o = out;
  for (int32_t i = x * Channels; i < inner1 * Channels; ++i) {
    const uint8_t* __restrict s = in + i;
    constexpr int C = Channels;
    o[i] = static_cast<int16_t>(
        (k0 * s[0] + k1 * (s[-C] + s[C]) + k2 * (s[-2 * C] + s[2 * C]) + k3 * (s[-3 * C] + s[3 * C]) + 512) >>
        10);
  }
  for (x = inner1; x < w; ++x) edgePixel(x);
}

struct Gauss7Uint8 {
  using Slot = int16_t;
  static constexpr int kRadius = 3, kLayers = 1;
  const qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  const int16_t* taps;  // seven entries
  int32_t width, rows;

  int32_t height() const { return rows; }
  int32_t slotValues() const { return width; }
  void filterRow(int32_t row, int16_t* const* out) const {
    gauss7Line<1>(out[0], rowOf<const uint8_t>(*src, 0, row), width, taps + 3);
  }
  void writeRow(int32_t y, const int16_t* const* win) const {
    int32_t k[7];
    for (int j = 0; j < 7; ++j) k[j] = tapOf(taps[j]);
    uint8_t* __restrict d = rowOf<uint8_t>(*dst, 0, y);
    const int16_t* __restrict w0 = win[0], * __restrict w1 = win[1], * __restrict w2 = win[2], * __restrict w3 = win[3], * __restrict w4 = win[4], * __restrict w5 = win[5], * __restrict w6 = win[6];
    for (int32_t x = 0; x < width; ++x) {
      const int32_t s = 524288 + k[0] * w0[x] + k[1] * w1[x] + k[2] * w2[x] + k[3] * w3[x] + k[4] * w4[x] +
                        k[5] * w5[x] + k[6] * w6[x];
      d[x] = static_cast<uint8_t>(std::clamp(s >> 20, 0, 255));
    }
  }
};

struct Gauss7Uint88 {
  using Slot = int16_t;
  static constexpr int kRadius = 3, kLayers = 1;
  const qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  const int16_t* taps;
  int32_t width, rows;  // width in pairs

  int32_t height() const { return rows; }
  int32_t slotValues() const { return 2 * width; }
  void filterRow(int32_t row, int16_t* const* out) const {
    gauss7Line<2>(out[0], rowOf<const uint8_t>(*src, 0, row), width, taps + 3);
  }
  // Samples in whole groups of eight round each of the four terms (centre and three row pairs), the
  // others each of the seven; both then come back from 1/32 with rounding.
  void writeRow(int32_t y, const int16_t* const* w) const {
    const int32_t k0 = tapOf(taps[3]), k1 = tapOf(taps[4]), k2 = tapOf(taps[5]), k3 = tapOf(taps[6]);
    auto t = [](int32_t v, int32_t k) { return (v * k + 16384) >> 15; };
    uint8_t* d = rowOf<uint8_t>(*dst, 0, y);
    const int32_t samples = 2 * width, vec = samples & ~7;
    for (int32_t x = 0; x < vec; ++x) {
      const int32_t s =
          t(w[3][x], k0) + t(w[2][x] + w[4][x], k1) + t(w[1][x] + w[5][x], k2) + t(w[0][x] + w[6][x], k3);
      d[x] = static_cast<uint8_t>(std::clamp((s + 16) >> 5, 0, 255));
    }
    for (int32_t x = vec; x < samples; ++x) {
      const int32_t s = t(w[0][x], k3) + t(w[1][x], k2) + t(w[2][x], k1) + t(w[3][x], k0) + t(w[4][x], k1) +
                        t(w[5][x], k2) + t(w[6][x], k3);
      d[x] = static_cast<uint8_t>(std::clamp((s + 16) >> 5, 0, 255));
    }
  }
};

// Bytes of the elements each filter reads and writes.
template <class Filter>
constexpr int32_t kElementBytes = std::is_same_v<Filter, Gauss7Uint88> ? 2 : 1;

template <class Filter>
KitStatus gauss7(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst, const qrv_istab4_Image* src, double sigma,
                 bool capacityBands) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  if (!bandImagesFit<uint8_t>(*dst, *src, kElementBytes<Filter>)) return STATUS_BAD_ARGUMENT;
  int16_t taps[8] = {};
  const int32_t count = 7;
  qrv_istab4_ImageProc_makeGaussianKernelQ15(taps, &count, sigma);
  const Filter filter{dst, src, taps, src->width, src->height};
  if (filter.width <= 0) return STATUS_OK;
  const BandPlan plan = capacityBands ? BandPlan::capacity(*ctx, src->height, BandPlan::Edges::Ceil)
                                      : BandPlan::threads(*ctx, src->height);
  return runHaloFilter(*ctx, plan, filter);
}

template <class Filter, bool Prepare>
KitStatus callerBand(void* payload) {
  const auto* job = static_cast<const qrv_istab4_ImageProcHaloJob*>(payload);
  if (!job || !job->kernel || !job->buffer || !usable(job->dst) || !usable(job->src))
    return STATUS_BAD_ARGUMENT;
  if (!bandImagesFit<uint8_t>(*job->dst, *job->src, kElementBytes<Filter>)) return STATUS_BAD_ARGUMENT;
  const Filter filter{job->dst, job->src, job->kernel, job->src->width, job->src->height};
  void* const buffers[1] = {job->buffer};
  return haloBandOf<Filter, Prepare>(filter, buffers, job->y0, job->y1);
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

void qrv_istab4_ImageProc_gauss7LineUint8(int16_t* out, const uint8_t* in, int32_t w, const int16_t* centre) {
  if (out && in && centre && w > 0) gauss7Line<1>(out, in, w, centre);
}

void qrv_istab4_ImageProc_gauss7LineUint88(int16_t* out, const uint8_t* in, int32_t w,
                                           const int16_t* centre) {
  if (out && in && centre && w > 0) gauss7Line<2>(out, in, w, centre);
}

KitStatus qrv_istab4_ImageProc_gauss7PrepareUint8(void* job) { return callerBand<Gauss7Uint8, true>(job); }
KitStatus qrv_istab4_ImageProc_gauss7RunUint8(void* job) { return callerBand<Gauss7Uint8, false>(job); }
KitStatus qrv_istab4_ImageProc_gauss7PrepareUint88(void* job) { return callerBand<Gauss7Uint88, true>(job); }
KitStatus qrv_istab4_ImageProc_gauss7RunUint88(void* job) { return callerBand<Gauss7Uint88, false>(job); }

KitStatus qrv_istab4_ImageProc_filterGaussianBlur7x7_uint8(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                           const qrv_istab4_Image* src, double sigma) {
  return gauss7<Gauss7Uint8>(ctx, dst, src, sigma, true);
}

KitStatus qrv_istab4_ImageProc_filterGaussianBlur7x7_uint88(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                            const qrv_istab4_Image* src, double sigma) {
  return gauss7<Gauss7Uint88>(ctx, dst, src, sigma, false);
}

}  // extern "C"
