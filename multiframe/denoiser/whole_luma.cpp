// Whole-image luma denoising: each row of the destination from the source, one row per work item. The
// reference is the pixel moved slightly toward its 3 x 3 mean; 24 taps within the threshold of it are
// averaged in. Groups of eight limit the threshold to a byte, count the reference three times and
// round the division; single pixels count the pixel itself and truncate.

#include <algorithm>

#include "kit/runtime/kernel_protocol.h"
#include "multiframe/denoiser/denoiser.h"
#include "multiframe/denoiser/luma_rule.h"
#include "multiframe/denoiser/tile_grid.h"

namespace praxon {
namespace {

constexpr int8_t kTaps[24][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1},
                                 {-2, 0}, {2, 0}, {0, -2}, {0, 2}, {-2, -2}, {2, -2}, {-2, 2}, {2, 2},
                                 {-3, 0}, {3, 0}, {0, -3}, {0, 3}, {-4, -4}, {4, -4}, {-4, 4}, {4, 4}};

// One pixel of row y, every read limited to the frame.
uint8_t denoiseLumaPixel(const qrv_istab4_Image& src, const uint8_t* mapRow, int32_t w, int32_t h, int32_t x,
                         int32_t y, int32_t s, bool group) {
  const ptrdiff_t pitch = src.planes[0].pitch;
  auto at = [&](int32_t dx, int32_t dy) -> int32_t {
    return src.planes[0].data[std::clamp(y + dy, 0, h - 1) * pitch + std::clamp(x + dx, 0, w - 1)];
  };
  const int32_t c = at(0, 0), m = mapRow[x];
  const int32_t b = (4 * c + 2 * (at(-1, 0) + at(1, 0) + at(0, -1) + at(0, 1)) + at(-1, -1) + at(1, -1) +
                     at(-1, 1) + at(1, 1) + 8) >>
                    4;
  const int32_t k = m >> 5;
  const int32_t ref = (c * (128 - k) + b * k) >> 7;
  int32_t thr = (m * s) >> 3;
  if (group) thr = std::min(thr, 255);
  int32_t sum = 3 * (group ? ref : c), n = 3;
  for (const auto& t : kTaps) {
    const int32_t v = at(t[0], t[1]);
    if (absDiff(ref, v) < thr) sum += v, ++n;
  }
  const int32_t r = ((sum + (n >> 1)) * reciprocal(n) + (group ? 16384 : 0)) >> 15;
  return static_cast<uint8_t>(std::min(r, 255));
}

KitStatus denoiseYItem(const qrv_istab4_DenoiseYArgs* args, int32_t y, const qrv_istab4_PelContext&) {
  return qrv_istab4_ImageStab4Denoiser_denoiseYBody(args, y);
}

constexpr qrv_istab4_PelKernel kDenoiseY{&qrv_istab4_ImageStab4Denoiser_denoiseYKernel, 0};

}  // namespace
}  // namespace praxon

using praxon::KitStatus;

extern "C" {

KitStatus qrv_istab4_ImageStab4Denoiser_denoiseYBody(const qrv_istab4_DenoiseYArgs* args, int32_t y) {
  using namespace praxon;
  const qrv_istab4_Image& dst = *args->dst;
  const int32_t w = dst.width, h = dst.height, pitch = dst.planes[0].pitch,
                s = static_cast<int32_t>(args->param);
  const uint8_t* mapRow = args->map->planes[0].data + y * static_cast<ptrdiff_t>(args->map->planes[0].pitch);
  uint8_t* out = dst.planes[0].data + y * static_cast<ptrdiff_t>(pitch);
  // Groups of eight from column 2 while they start below E; the row's ends one pixel at a time.
  int32_t e = w >= 8 ? w & ~7 : 0;
  if (e >= pitch - 7) e = pitch - 8;
  for (int32_t x = 0; x < std::min(2, w); ++x)
    out[x] = denoiseLumaPixel(*args->src, mapRow, w, h, x, y, s, false);
  for (int32_t x = std::max(e, 0); x < w; ++x)
    out[x] = denoiseLumaPixel(*args->src, mapRow, w, h, x, y, s, false);
  for (int32_t x = 2; x < e; x += 8) {
    uint8_t group[8];
    for (int32_t k = 0; k < 8; ++k)
      group[k] = x + k < w ? denoiseLumaPixel(*args->src, mapRow, w, h, x + k, y, s, true) : 0;
    for (int32_t k = 0; k < 8 && x + k < w; ++k) out[x + k] = group[k];
  }
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageStab4Denoiser_denoiseYPEL(qrv_istab4_Pel* pel, qrv_istab4_Image* dst,
                                                    const qrv_istab4_Image* src, const qrv_istab4_Image* map,
                                                    double strength) {
  using namespace praxon;
  if (!dst || !src || !map) return STATUS_BAD_ARGUMENT;
  qrv_istab4_DenoiseYArgs args{dst, src, map, static_cast<uint32_t>(strengthByte(8.0 * strength))};
  // One item per row; none for a destination without columns.
  return qrv_istab4_Pel_execute(pel, &kDenoiseY, &args, rowItems(*dst, dst->height));
}

KitStatus qrv_istab4_ImageStab4Denoiser_denoiseYKernel(PRAXON_PEL_KERNEL_PARAMETERS) {
  return praxon::runKernel<const qrv_istab4_DenoiseYArgs, praxon::denoiseYItem>(PRAXON_PEL_KERNEL_ARGUMENTS);
}

}  // extern "C"
