// Gaussian of large sigma through half-size copies: every level removes a blur of 1.8 at its own size
// and hands the rest of the variance, halved with the image, to the level below, while both sides
// exceed 32 pixels. Below that the levels keep the size.

#include <cmath>

#include "kit/image/scoped_image.h"
#include "kit/imageproc/pixels.h"
#include "kit/runtime/kit_math.h"

namespace praxon {
namespace {

constexpr double kLevelSigma = 1.8;
constexpr double kLevelVariance = 3.24;  // 1.8^2
constexpr int32_t kSmallestHalved = 32;
// The longest chain of same-size levels: sigma up to about 460 once the image no longer halves.
constexpr double kMostLevels = 65536;

// What remains of sigma after a level's own blur.
double remainder(double sigma) { return qrv_istab4_RawDouble_sqrt(sigma * sigma - kLevelVariance); }

// Whether the chain of levels that a w x h image takes for sigma stays within kMostLevels, followed as
// the blur below follows it, so that a refusal can come before anything is written.
bool chainFits(int32_t w, int32_t h, double sigma) {
  while (sigma > kLevelSigma) {
    const double s = remainder(sigma);
    if (!(w > kSmallestHalved && h > kSmallestHalved)) return !(s * s / kLevelVariance > kMostLevels);
    w = static_cast<int32_t>(w / 2.0);
    h = static_cast<int32_t>(h / 2.0);
    sigma = s * 0.5;
  }
  return true;
}

KitStatus pyramid(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                  double sigma) {
  if (!(sigma > kLevelSigma)) return qrv_istab4_ImageProc_gaussBlur2(ctx, dst, src, sigma);
  double s = remainder(sigma);
  if (src->width > kSmallestHalved && src->height > kSmallestHalved) {
    ScopedImage half(ctx->arena);
    PRAXON_TRY(half.init(static_cast<int32_t>(src->width / 2.0), static_cast<int32_t>(src->height / 2.0),
                         src->format));
    PRAXON_TRY(qrv_istab4_ImageProc_resizeImage(ctx, half.get(), src));
    PRAXON_TRY(pyramid(ctx, half.get(), half.get(), s * 0.5));
    PRAXON_TRY(qrv_istab4_ImageProc_resizeImage(ctx, dst, half.get()));
    return qrv_istab4_ImageProc_gaussBlur2(ctx, dst, dst, kLevelSigma);
  }
  // The levels of the same size copy in and out: their chain is the innermost blur followed by one blur
  // of 1.8 per level, done here in place without a recursion as deep as sigma^2 / 3.24. Each level
  // takes away 3.24 of the variance, so the chain has about s^2 / 3.24 levels; longer ones are refused
  // before anything is written.
  if (s * s / kLevelVariance > kMostLevels) return STATUS_BAD_ARGUMENT;
  int64_t levels = 1;
  while (s > kLevelSigma) {
    s = remainder(s);
    ++levels;
  }
  // The innermost blur reads the source itself: a format that the blur refuses leaves the destination
  // as it was.
  PRAXON_TRY(qrv_istab4_ImageProc_gaussBlur2(ctx, dst, src, s));
  KitStatus status = STATUS_OK;
  for (int64_t i = 0; i < levels; ++i) {
    status |= qrv_istab4_ImageProc_gaussBlur2(ctx, dst, dst, kLevelSigma);
    if (failed(status)) return status;
  }
  return status;
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" KitStatus qrv_istab4_ImageProc_pgaussBlur(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                     const qrv_istab4_Image* src, double sigma) {
  if (!validArguments(ctx, dst, src)) return STATUS_BAD_ARGUMENT;
  // An infinite sigma of either sign has no level count (its variance never shrinks); a NaN is blurred
  // directly.
  if (std::isinf(sigma)) return STATUS_BAD_ARGUMENT;
  if (!isSemiplanar420(src->format)) {
    if (dst->format != src->format || dst->width != src->width || dst->height != src->height)
      return STATUS_BAD_ARGUMENT;
    if (!chainFits(src->width, src->height, sigma)) return STATUS_BAD_ARGUMENT;
    return pyramid(ctx, dst, src, sigma);
  }
  // Luma with sigma, the interleaved chroma (half as wide and high) with half of it.
  if (!isSemiplanar420(dst->format) || dst->width != src->width || dst->height != src->height ||
      (src->width > 0 && src->height > 0 && (!src->planes[1].data || !dst->planes[1].data)))
    return STATUS_BAD_ARGUMENT;
  const int32_t w = src->width, h = src->height, cw = halfUp(w), ch = halfUp(h);
  if (w == 0 || h == 0) return STATUS_OK;
  // The chroma's chain may be longer than the luma's: both are asked before the luma is written.
  if (!chainFits(w, h, sigma) || !chainFits(cw, ch, sigma * 0.5)) return STATUS_BAD_ARGUMENT;
  ScopedView a(ctx->arena), b(ctx->arena);
  KitStatus status = a.overPlane(src->planes[0].data, src->planes[0].pitch, w, h, FORMAT_UINT8);
  status |= b.overPlane(dst->planes[0].data, dst->planes[0].pitch, w, h, FORMAT_UINT8);
  if (failed(status)) return status;
  status |= pyramid(ctx, b.get(), a.get(), sigma);
  if (failed(status)) return status;
  status |= a.overPlane(src->planes[1].data, src->planes[1].pitch, cw, ch, FORMAT_UINT88);
  status |= b.overPlane(dst->planes[1].data, dst->planes[1].pitch, cw, ch, FORMAT_UINT88);
  if (failed(status)) return status;
  return status | pyramid(ctx, b.get(), a.get(), sigma * 0.5);
}
