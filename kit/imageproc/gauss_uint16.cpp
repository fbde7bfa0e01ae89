// Separable Gaussians of 7, 5 and 3 taps for 16-bit planes. Row-filtered values keep the samples'
// scale. Groups of eight (in the rows from pixel r + 1 while the row is long enough, in the columns
// over the first whole groups) truncate each term; the other pixels round the whole sum.
//
// Samples are read as unsigned and summed in 32 bits, so that every value of 0 to 65535 stays in range;
// for the design range 0 to 16383 this is the 16-bit arithmetic of the groups exactly.

#include <algorithm>

#include "kit/imageproc/halo_filter.h"
#include "kit/imageproc/image_proc.h"
#include "kit/imageproc/pixels.h"

namespace praxon {
namespace {

// The product is formed in 64 bits because a pair of samples can reach 131070, and that times a
// tap of 32768 no longer fits in int32_t. The shift drops the fraction: 3 with tap 16384 gives 1,
// not 1.5 or 2.
inline int32_t truncTerm(int32_t v, int32_t k) { return static_cast<int32_t>((int64_t{v} * k) >> 15); }

// Input and output must not overlap, since later pixels still read samples to the left of those
// already written.
template <int R>
void gaussLine16(uint16_t* out, const uint16_t* in, int32_t w, const int16_t* centre) {
  int32_t k[R + 1];
  // Taps go through tapOf because 0x8000 is negative as an int16_t. Read as 32768 it makes
  // truncTerm return the sample itself, so the lone centre tap copies the row exactly.
  for (int t = 0; t <= R; ++t) k[t] = tapOf(centre[t]);
  auto rounded = [&](int32_t x) {
    int64_t s = 16384;
    for (int i = -R; i <= R; ++i) s += int64_t{k[i < 0 ? -i : i]} * in[std::clamp(x + i, 0, w - 1)];
    out[x] = static_cast<uint16_t>(s >> 15);
  };
  int32_t x = 0;
  for (; x <= R && x < w; ++x) rounded(x);
  // The groups read without clamping, so they need R samples on both sides. With R = 3 and w = 17,
  // end is 12: pixels 4 to 11 are grouped and read at most in[14], and 12 to 16 fall to the
  // rounded loop.
  if (w >= R + 14) {
    const int32_t end = R + 8 * (((w - R - 14) >> 3) + 1) + 1;
    for (; x < end; ++x) {
      int32_t s = truncTerm(in[x], k[0]);
      // Both neighbours are added before the multiplication, so a pair is truncated once. Only the
      // taps from the centre rightwards are used here, so the kernel has to be symmetric for
      // groups and rounded pixels to agree.
      for (int t = 1; t <= R; ++t) s += truncTerm(in[x - t] + in[x + t], k[t]);
      out[x] = static_cast<uint16_t>(s);
    }
  }
  for (; x < w; ++x) rounded(x);
}

// Borrows the images and the taps, with `taps` at entry 0; they must outlive both phases.
template <int R>
struct Gauss16 {
  using Slot = uint16_t;
  static constexpr int kRadius = R, kLayers = 1;
  const qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  const int16_t* taps;
  int32_t width, rows;

  int32_t height() const { return rows; }
  int32_t slotValues() const { return width; }
  void filterRow(int32_t row, uint16_t* const* out) const {
    gaussLine16<R>(out[0], rowOf<const uint16_t>(*src, 0, row), width, taps + R);
  }
  // win[j] is the filtered row y - R + j, already clamped at the image edges. Only slots are read,
  // never the source, so row y may be overwritten.
  void writeRow(int32_t y, const uint16_t* const* win) const {
    int32_t k[2 * R + 1];
    for (int j = 0; j <= 2 * R; ++j) k[j] = tapOf(taps[j]);
    uint16_t* d = rowOf<uint16_t>(*dst, 0, y);
    // Columns need no horizontal neighbours, so the groups start at 0: width 20 gives 16 truncated
    // pixels and 4 rounded ones.
    const int32_t vec = width & ~7;
    for (int32_t x = 0; x < vec; ++x) {
      int32_t s = truncTerm(win[R][x], k[R]);
      for (int t = 1; t <= R; ++t) s += truncTerm(win[R - t][x] + win[R + t][x], k[R + t]);
      d[x] = static_cast<uint16_t>(s);
    }
    for (int32_t x = vec; x < width; ++x) {
      int64_t s = 16384;
      for (int j = 0; j <= 2 * R; ++j) s += int64_t{k[j]} * win[j][x];
      d[x] = static_cast<uint16_t>(s >> 15);
    }
  }
};

template <int R>
KitStatus gauss16(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                  double sigma) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  if (!bandImagesFit<uint16_t>(*dst, *src)) return STATUS_BAD_ARGUMENT;
  int16_t taps[8] = {};
  const int32_t count = 2 * R + 1;
  // The status can be ignored: the count is 3, 5 or 7 and both pointers are valid, so no argument
  // is refused.
  qrv_istab4_ImageProc_makeGaussianKernelQ15(taps, &count, sigma);
  const Gauss16<R> filter{dst, src, taps, src->width, src->height};
  if (filter.width <= 0) return STATUS_OK;
  return runHaloFilter(*ctx, BandPlan::threads(*ctx, src->height), filter);
}

// Results are stored as uint16_t bits, so a value above 32767 looks negative through `out`. Bad
// arguments leave the output untouched, with no status.
template <int R>
void line16(int16_t* out, const uint16_t* in, int32_t w, const int16_t* centre) {
  if (out && in && centre && w > 0) gaussLine16<R>(reinterpret_cast<uint16_t*>(out), in, w, centre);
}

// Both phases of a band need the same buffer, rows and R: the rows below the band start at slot 2R
// + 1, which is 7 for R = 3 but 5 for R = 2.
template <int R, bool Prepare>
KitStatus callerBand(void* payload) {
  const auto* job = static_cast<const qrv_istab4_ImageProcHaloJob*>(payload);
  if (!job || !job->kernel || !job->buffer || !usable(job->dst) || !usable(job->src))
    return STATUS_BAD_ARGUMENT;
  if (!bandImagesFit<uint16_t>(*job->dst, *job->src)) return STATUS_BAD_ARGUMENT;
  const Gauss16<R> filter{job->dst, job->src, job->kernel, job->src->width, job->src->height};
  void* const buffers[1] = {job->buffer};
  return haloBandOf<Gauss16<R>, Prepare>(filter, buffers, job->y0, job->y1);
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

void qrv_istab4_ImageProc_gauss7LineUint16(int16_t* out, const uint16_t* in, int32_t w,
                                           const int16_t* centre) {
  line16<3>(out, in, w, centre);
}
void qrv_istab4_ImageProc_gauss5LineUint16(int16_t* out, const uint16_t* in, int32_t w,
                                           const int16_t* centre) {
  line16<2>(out, in, w, centre);
}
void qrv_istab4_ImageProc_gauss3LineUint16(int16_t* out, const uint16_t* in, int32_t w,
                                           const int16_t* centre) {
  line16<1>(out, in, w, centre);
}

KitStatus qrv_istab4_ImageProc_gauss7PrepareUint16(void* job) { return callerBand<3, true>(job); }
KitStatus qrv_istab4_ImageProc_gauss7RunUint16(void* job) { return callerBand<3, false>(job); }
KitStatus qrv_istab4_ImageProc_gauss5PrepareUint16(void* job) { return callerBand<2, true>(job); }
KitStatus qrv_istab4_ImageProc_gauss5RunUint16(void* job) { return callerBand<2, false>(job); }
KitStatus qrv_istab4_ImageProc_gauss3PrepareUint16(void* job) { return callerBand<1, true>(job); }
KitStatus qrv_istab4_ImageProc_gauss3RunUint16(void* job) { return callerBand<1, false>(job); }

KitStatus qrv_istab4_ImageProc_filterGaussianBlur7x7_uint16(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                            const qrv_istab4_Image* src, double sigma) {
  return gauss16<3>(ctx, dst, src, sigma);
}
KitStatus qrv_istab4_ImageProc_filterGaussianBlur5x5_uint16(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                            const qrv_istab4_Image* src, double sigma) {
  return gauss16<2>(ctx, dst, src, sigma);
}
// The taps are normalised over three samples whatever the sigma, so a very large one tends to
// 10923, 10922, 10923, close to a plain mean.
KitStatus qrv_istab4_ImageProc_filterGaussianBlur3x3_uint16(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                            const qrv_istab4_Image* src, double sigma) {
  return gauss16<1>(ctx, dst, src, sigma);
}

}  // extern "C"
