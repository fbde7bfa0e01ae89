// Spike removal: the per-tile step of the tiled denoiser, in place, and the whole-image form from one
// image into another, one row per work item.

#include <algorithm>

#include "common/saturate.h"
#include "kit/runtime/kernel_protocol.h"
#include "multiframe/denoiser/denoiser.h"
#include "multiframe/denoiser/spike_rule.h"
#include "multiframe/denoiser/tile_grid.h"

namespace praxon {
namespace {

// Tied to the seven rows of RowWindow; a larger reach needs a larger window too.
constexpr int32_t kSpikeReach = 3;

// Row pointers y - 3 .. y + 3 of a plane, their indexes limited to 0 .. h - 1.
struct RowWindow {
  const uint8_t* rows[7];
  // Near an edge several entries point at the same row: y = 1 gives rows 0, 0, 0, 1, 2, 3, 4. The
  // height must be at least 1, or the limits would cross.
  RowWindow(const uint8_t* plane, ptrdiff_t pitch, int32_t y, int32_t h) {
    for (int32_t dy = -3; dy <= 3; ++dy) rows[3 + dy] = plane + std::clamp(y + dy, 0, h - 1) * pitch;
  }
};

// Rows were limited when the window was built, so only columns are limited here. The centre is
// read directly, hence x must lie in 0 .. w - 1 and dy in -3 .. 3.
uint8_t spikePixelClamped(const RowWindow& window, int32_t x, int32_t w, int32_t m, int64_t level) {
  auto at = [&](int32_t dx, int32_t dy) -> int32_t {
    return window.rows[3 + dy][std::clamp(x + dx, 0, w - 1)];
  };
  return spikePixel(window.rows[3][x], m, level, at);
}

}  // namespace

// The window holds pointers into the plane being written, not copies, so later rows of the tile
// read the results of earlier ones. Changing the row order would change the output.
KitStatus _remove_spike_kernel_func(const qrv_istab4_DenoiseTileJob* job, int32_t, const void*) {
  const qrv_istab4_DenoiseTileShared& shared = *job->shared;
  const Tile t = tileOf(shared, job->column, job->row);
  if (t.empty()) return STATUS_OK;
  const qrv_istab4_Image& image = *shared.image;
  uint8_t* plane = image.planes[0].data;
  const ptrdiff_t pitch = image.planes[0].pitch, mapPitch = shared.map->planes[0].pitch;
  const bool groups = !job->border && groupsFit(t, image.width, image.height, kSpikeReach);
  for (int32_t y = t.y0; y < t.y1; ++y) {
    const RowWindow window(plane, pitch, y, image.height);
    const uint8_t* map = shared.map->planes[0].data + y * mapPitch;
    uint8_t* row = plane + y * pitch;
    if (groups) {
      // Steps of eight store whole groups, so the tile width must be a multiple of 8 here, or the
      // last group would write past x1.
      for (int32_t x = t.x0; x < t.x1; x += 8)
        spikeGroup(window.rows, x, map + x, static_cast<uint8_t>(job->param), row + x);
    } else {
      for (int32_t x = t.x0; x < t.x1; ++x)
        row[x] = spikePixelClamped(window, x, image.width, map[x], job->param);
    }
  }
  return STATUS_OK;
}

namespace {

KitStatus spikeTileBody(const qrv_istab4_DenoiseTileJob* job, int32_t item,
                        const qrv_istab4_PelContext& context) {
  return _remove_spike_kernel_func(job, item, &context);
}

// The run's item count serves as the number of shares, so the body can work out its rows from k
// alone.
KitStatus spikeRowsBody(const qrv_istab4_RemoveSpikeArgs* args, int32_t k,
                        const qrv_istab4_PelContext& context) {
  return qrv_istab4_ImageStab4Denoiser_removeSpikeBody(args, k, context.itemCount);
}

constexpr qrv_istab4_PelKernel kRemoveSpike{&qrv_istab4_ImageStab4Denoiser_removeSpikeKernel, 0};

}  // namespace
}  // namespace praxon

using praxon::KitStatus;

extern "C" {

KitStatus qrv_istab4_ImageStab4Denoiser_removeSpikeBody(const qrv_istab4_RemoveSpikeArgs* args, int32_t k,
                                                        int32_t n) {
  using namespace praxon;
  // Guards the divisions below.
  if (n < 1) return STATUS_OK;
  const qrv_istab4_Image& dst = *args->dst;
  const qrv_istab4_Image& src = *args->src;
  const int32_t w = dst.width, h = dst.height;
  // The product is taken in 64 bits because k times h can pass the 32-bit range. Each share ends
  // where the next begins: 10 rows in 4 shares give 0-1, 2-4, 5-6 and 7-9, without gap or overlap.
  const int32_t first = static_cast<int32_t>(int64_t{k} * h / n);
  const int32_t end = static_cast<int32_t>((int64_t{k} * h + h) / n);
  // The groups of eight from column 4 that end at least five columns before the right edge.
  const int32_t groupsEnd = std::max(4 + 8 * ((w - 9) / 8), 4);
  // For w = 30 the groups cover columns 4 to 19, leaving 0 to 3 and 20 to 29 to the per-pixel
  // form. For w = 3 there are no groups, and the left part ends at 3 so that nothing is written
  // beyond the row.
  const int32_t leftEnd = std::min(4, w);
  const int32_t rightStart = std::max(groupsEnd, leftEnd);
  for (int32_t y = first; y < end; ++y) {
    // The source is limited by the height of dst, so src and map must have at least that many
    // rows.
    const RowWindow window(src.planes[0].data, src.planes[0].pitch, y, h);
    const uint8_t* map = args->map->planes[0].data + y * static_cast<ptrdiff_t>(args->map->planes[0].pitch);
    uint8_t* out = dst.planes[0].data + y * static_cast<ptrdiff_t>(dst.planes[0].pitch);
    // The three loops could run in any order, since they read src and write dst; the in-place tile
    // step has no such freedom.
    for (int32_t x = 4; x < groupsEnd; x += 8) spikeGroup(window.rows, x, map + x, args->level, out + x);
    for (int32_t x = 0; x < leftEnd; ++x) out[x] = spikePixelClamped(window, x, w, map[x], args->level);
    for (int32_t x = rightStart; x < w; ++x) out[x] = spikePixelClamped(window, x, w, map[x], args->level);
  }
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageStab4Denoiser_removeSpikePEL(qrv_istab4_Pel* pel, qrv_istab4_Image* dst,
                                                       const qrv_istab4_Image* src,
                                                       const qrv_istab4_Image* map, double level) {
  // The level wraps after truncation rather than stopping at 255: 300.7 becomes 300 and then 44.
  // The arguments live in this stack frame, so they must not be used after this call returns.
  qrv_istab4_RemoveSpikeArgs args{dst, src, map,
                                  static_cast<uint8_t>(praxon::saturateCast<uint32_t>(level) & 255)};
  // One item per row; none for a destination without columns.
  return qrv_istab4_Pel_execute(pel, &praxon::kRemoveSpike, &args,
                                dst ? praxon::rowItems(*dst, dst->height) : 0);
}

KitStatus qrv_istab4_ImageStab4Denoiser_removeSpikeKernel(PRAXON_PEL_KERNEL_PARAMETERS) {
  return praxon::runKernel<const qrv_istab4_RemoveSpikeArgs, praxon::spikeRowsBody>(
      PRAXON_PEL_KERNEL_ARGUMENTS);
}

// Takes a tile job, not the whole-image arguments. The argument arrives as an untyped pointer, so
// the compiler cannot catch a mix-up between the two kernels.
KitStatus qrv_istab4_ImageStab4Denoiser_removeSpikeTileKernel(PRAXON_PEL_KERNEL_PARAMETERS) {
  return praxon::runKernel<const qrv_istab4_DenoiseTileJob, praxon::spikeTileBody>(
      PRAXON_PEL_KERNEL_ARGUMENTS);
}

}  // extern "C"
