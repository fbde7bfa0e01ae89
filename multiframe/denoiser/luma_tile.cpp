// The four luma filters of the tiled denoiser, one tile at a time, in place on the luma plane.

#include <algorithm>

#include "kit/runtime/kernel_protocol.h"
#include "multiframe/denoiser/denoiser.h"
#include "multiframe/denoiser/luma_rule.h"
#include "multiframe/denoiser/tile_grid.h"

namespace praxon {
namespace {

// One pixel at a time with every neighbour limited to the frame, each result stored at once. Pixels
// whose taps all lie inside the frame read them directly, as the limits would leave them.
template <const LumaPattern& Pattern>
void lumaTileClamped(const qrv_istab4_Image& image, const qrv_istab4_Image& map, const Tile& t, int32_t s) {
  // Both planes are reached through their own pitch: the map shares the luma plane's coordinates
  // but not necessarily its row spacing.
  uint8_t* plane = image.planes[0].data;
  const ptrdiff_t pitch = image.planes[0].pitch;
  const int32_t w = image.width, h = image.height, reach = Pattern.reach;
  // Row-major order matters because results go back into the plane being read: within the tile, a
  // pixel sees filtered values to its left and above, and unfiltered ones to its right and below.
  for (int32_t y = t.y0; y < t.y1; ++y) {
    const bool rowsInside = y >= reach && y + reach < h;
    for (int32_t x = t.x0; x < t.x1; ++x) {
      uint8_t* own = plane + y * pitch + x;
      const int32_t m = map.planes[0].data[y * static_cast<ptrdiff_t>(map.planes[0].pitch) + x];
      // With reach 4 and a width of 100, columns 4 to 95 take the direct path. There the limits
      // would change no coordinate, so both paths give the same byte.
      if (rowsInside && x >= reach && x + reach < w) {
        *own = lumaPixel(Pattern, *own, m, s,
                         [&](int32_t dx, int32_t dy) -> int32_t { return own[dy * pitch + dx]; });
        continue;
      }
      // Outside coordinates repeat the edge pixel: at x = 0 a tap with dx = -3 reads column 0.
      auto at = [&](int32_t dx, int32_t dy) -> int32_t {
        return plane[std::clamp(y + dy, 0, h - 1) * pitch + std::clamp(x + dx, 0, w - 1)];
      };
      *own = lumaPixel(Pattern, *own, m, s, at);
    }
  }
}

// The pattern is a template argument, so that its taps become constants of the loop.
template <const LumaPattern& Pattern>
void lumaTileGroups(const qrv_istab4_Image& image, const qrv_istab4_Image& map, const Tile& t, int32_t s) {
  const ptrdiff_t pitch = image.planes[0].pitch, mapPitch = map.planes[0].pitch;
  // Only taps exactly one row up or down are bounded here. Unused slots of the 24 are zero, so
  // their dy of 0 passes.
  static_assert(std::ranges::all_of(Pattern.taps, [](const LumaTap& tap) {
    return (tap.dy != 1 && tap.dy != -1) || (tap.dx > -8 * (kLag - 1) && tap.dx < 8 * (kLag - 1));
  }));
  // Whole groups only: a tile 20 columns wide would get two groups and leave four columns
  // unfiltered, so this form needs widths that are multiples of 8.
  pairedRowWalk(t.y1 - t.y0, (t.x1 - t.x0) / 8, [&](int32_t r, int32_t g) {
    const int32_t y = t.y0 + r, x = t.x0 + 8 * g;
    lumaGroup(Pattern, image.planes[0].data + y * pitch + x, pitch, map.planes[0].data + y * mapPitch + x, s);
  });
}

// The two forms are not interchangeable byte for byte. A group reads its eight neighbourhoods
// before storing, while the per-pixel form feeds each result to the next pixel. With map byte and
// strength both 255, the per-pixel threshold is 8128 and accepts a difference of 255, which the
// group limit of 255 rejects.
template <const LumaPattern& Pattern>
KitStatus lumaTileStep(const qrv_istab4_DenoiseTileJob* job) {
  const qrv_istab4_DenoiseTileShared& shared = *job->shared;
  const Tile t = tileOf(shared, job->column, job->row);
  if (t.empty()) return STATUS_OK;
  const qrv_istab4_Image& image = *shared.image;
  if (job->border || !groupsFit(t, image.width, image.height, Pattern.reach))
    lumaTileClamped<Pattern>(image, *shared.map, t, job->param);
  else
    lumaTileGroups<Pattern>(image, *shared.map, t, job->param);
  return STATUS_OK;
}

}  // namespace
}  // namespace praxon

using praxon::KitStatus;

extern "C" {

// The weights add up to at most 3 + 4 + 12 = 19, within the reciprocal table.
KitStatus qrv_istab4_ImageStab4Denoiser_lumaTileStep1(const qrv_istab4_DenoiseTileJob* job) {
  return praxon::lumaTileStep<praxon::kLumaFilter1>(job);
}
KitStatus qrv_istab4_ImageStab4Denoiser_lumaTileStep2(const qrv_istab4_DenoiseTileJob* job) {
  return praxon::lumaTileStep<praxon::kLumaFilter2>(job);
}
KitStatus qrv_istab4_ImageStab4Denoiser_lumaTileStep3(const qrv_istab4_DenoiseTileJob* job) {
  return praxon::lumaTileStep<praxon::kLumaFilter3>(job);
}
// The widest pattern: its count reaches 3 + 24 = 27, and pixels closer than 20 to a frame edge
// need limited coordinates.
KitStatus qrv_istab4_ImageStab4Denoiser_lumaTileStep4(const qrv_istab4_DenoiseTileJob* job) {
  return praxon::lumaTileStep<praxon::kLumaFilter4>(job);
}

#define PRAXON_TILE_KERNEL(kernel, step)                                                    \
  KitStatus kernel(PRAXON_PEL_KERNEL_PARAMETERS) {                                          \
    return praxon::runKernel<const qrv_istab4_DenoiseTileJob,                               \
                             praxon::wholeArgument<const qrv_istab4_DenoiseTileJob, step>>( \
        PRAXON_PEL_KERNEL_ARGUMENTS);                                                       \
  }
// All four steps share one signature, so a kernel paired with the wrong step would still compile.
PRAXON_TILE_KERNEL(qrv_istab4_ImageStab4Denoiser_lumaTileStep1Kernel,
                   qrv_istab4_ImageStab4Denoiser_lumaTileStep1)
PRAXON_TILE_KERNEL(qrv_istab4_ImageStab4Denoiser_lumaTileStep2Kernel,
                   qrv_istab4_ImageStab4Denoiser_lumaTileStep2)
PRAXON_TILE_KERNEL(qrv_istab4_ImageStab4Denoiser_lumaTileStep3Kernel,
                   qrv_istab4_ImageStab4Denoiser_lumaTileStep3)
PRAXON_TILE_KERNEL(qrv_istab4_ImageStab4Denoiser_lumaTileStep4Kernel,
                   qrv_istab4_ImageStab4Denoiser_lumaTileStep4)
#undef PRAXON_TILE_KERNEL

}  // extern "C"
