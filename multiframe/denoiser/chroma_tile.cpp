// The three chroma filters of the tiled denoiser, one tile at a time, in place on the chroma plane.

#include <algorithm>

#include "kit/runtime/kernel_protocol.h"
#include "multiframe/denoiser/chroma_rule.h"
#include "multiframe/denoiser/denoiser.h"
#include "multiframe/denoiser/tile_grid.h"

namespace praxon {
namespace {

// One chroma pixel at a time; every tap limited to the frame in luma coordinates, its pair the one that
// starts at that even byte of the chroma row of that luma row. Pixels whose taps all lie inside the
// frame read them directly, as the limits would leave them.
template <const ChromaPattern& Pattern>
void chromaTileClamped(const qrv_istab4_Image& image, const qrv_istab4_Image& map, const Tile& t, int32_t p1,
                       int32_t p2) {
  const uint8_t* luma = image.planes[0].data;
  uint8_t* chroma = image.planes[1].data;
  const ptrdiff_t lumaPitch = image.planes[0].pitch, chromaPitch = image.planes[1].pitch;
  // Luma pixels are twice as dense as chroma pixels: kChromaFilter1 reaches 9 chroma pixels, so 18
  // here. With h = 100, rows 18 to 81 count as inside.
  const int32_t w = image.width, h = image.height, reach = 2 * Pattern.reach;
  for (int32_t y = t.y0; y < t.y1; y += 2) {
    const bool rowsInside = y >= reach && y + reach < h;
    for (int32_t x = t.x0; x < t.x1; x += 2) {
      // A chroma pair takes two bytes and spans two luma pixels, so an even luma x is also its
      // byte offset: x = 6 is chroma pixel 3, at byte 6.
      uint8_t* own = chroma + (y >> 1) * chromaPitch + x;
      const int32_t m = map.planes[0].data[y * static_cast<ptrdiff_t>(map.planes[0].pitch) + x];
      const ChromaThresholds thresholds = chromaThresholdsUnlimited(m, p1, p2);
      const int32_t ownLuma = luma[y * lumaPitch + x];
      ChromaPair r;
      if (rowsInside && x >= reach && x + reach < w) {
        auto pair = [&](int32_t dx, int32_t dy) {
          const uint8_t* b = chroma + ((y + 2 * dy) >> 1) * chromaPitch + ((x + 2 * dx) & ~1);
          return ChromaPair{b[0], b[1]};
        };
        auto lumaAt = [&](int32_t dx, int32_t dy) -> int32_t {
          return luma[(y + 2 * dy) * lumaPitch + x + 2 * dx];
        };
        r = chromaPixel(Pattern, own[0], own[1], ownLuma, thresholds, pair, lumaAt);
      } else {
        // Limiting comes first and the rounding to an even byte after it, so luma and chroma of a
        // tap come from the same place. With w = 100, x = 96 and dx = 9 the tap falls at 114 and
        // is limited to 99: luma reads byte 99, the pair starts at byte 98.
        auto lumaX = [&](int32_t dx) { return std::clamp(x + 2 * dx, 0, w - 1); };
        auto lumaY = [&](int32_t dy) { return std::clamp(y + 2 * dy, 0, h - 1); };
        auto pair = [&](int32_t dx, int32_t dy) {
          const uint8_t* b = chroma + (lumaY(dy) >> 1) * chromaPitch + (lumaX(dx) & ~1);
          return ChromaPair{b[0], b[1]};
        };
        auto lumaAt = [&](int32_t dx, int32_t dy) -> int32_t {
          return luma[lumaY(dy) * lumaPitch + lumaX(dx)];
        };
        r = chromaPixel(Pattern, own[0], own[1], ownLuma, thresholds, pair, lumaAt);
      }
      // Written in place, so later pixels of the tile see this result in their taps to the left
      // and above. Changing the order of the loops would change the output.
      own[0] = static_cast<uint8_t>(r.first);
      own[1] = static_cast<uint8_t>(r.second);
    }
  }
}

// The pattern is a template argument, so that its taps become constants of the loop.
template <const ChromaPattern& Pattern>
void chromaTileGroups(const qrv_istab4_Image& image, const qrv_istab4_Image& map, const Tile& t, int32_t p1,
                      int32_t p2) {
  const ptrdiff_t lumaPitch = image.planes[0].pitch, chromaPitch = image.planes[1].pitch;
  const ptrdiff_t mapPitch = map.planes[0].pitch;
  // A tap in a directly neighbouring row must stay less than kLag - 1 groups of eight chroma
  // pixels to either side. The present patterns reach one pixel there; a pattern beyond the limit
  // does not compile.
  static_assert(std::ranges::all_of(Pattern.taps, [](const ChromaOffset& tap) {
    return (tap.dy != 1 && tap.dy != -1) || (tap.dx > -8 * (kLag - 1) && tap.dx < 8 * (kLag - 1));
  }));
  // Rows are rounded up, so 33 luma rows give 17 chroma rows. A group covers 16 luma pixels, which
  // is eight chroma pairs; the division drops a remainder, so the groups cover the tile only when
  // its width is a multiple of 16.
  pairedRowWalk((t.y1 - t.y0 + 1) / 2, (t.x1 - t.x0) / 16, [&](int32_t r, int32_t g) {
    const int32_t y = t.y0 + 2 * r, x = t.x0 + 16 * g;
    chromaGroup(Pattern, image.planes[1].data + (y >> 1) * chromaPitch + x, chromaPitch,
                image.planes[0].data + y * lumaPitch + x, lumaPitch, map.planes[0].data + y * mapPitch + x,
                p1, p2);
  });
}

// Filters one tile with the form that suits its place. The forms are not interchangeable at high
// map bytes: for 250 the per-pixel luma threshold is 260 >> 1 = 130, while the group form limits
// 260 to 255 first and gets 127.
template <const ChromaPattern& Pattern>
KitStatus chromaTileStep(const qrv_istab4_DenoiseChromaTileJob* job) {
  const qrv_istab4_DenoiseTileShared& shared = *job->shared;
  const Tile t = tileOf(shared, job->column, job->row);
  if (t.empty()) return STATUS_OK;
  const qrv_istab4_Image& image = *shared.image;
  // Limited while still unsigned, so a huge parameter becomes 255 and not a negative number. The
  // limit also keeps the group form's 16-bit products from wrapping: 255 * 255 + 4 = 65029.
  const int32_t p1 = static_cast<int32_t>(std::min<uint32_t>(job->param1, 255));
  const int32_t p2 = static_cast<int32_t>(std::min<uint32_t>(job->param2, 255));
  if (job->border || (t.y0 & 1) || !groupsFit(t, image.width, image.height, 2 * Pattern.reach))
    chromaTileClamped<Pattern>(image, *shared.map, t, p1, p2);
  else
    chromaTileGroups<Pattern>(image, *shared.map, t, p1, p2);
  return STATUS_OK;
}

}  // namespace
}  // namespace praxon

using praxon::KitStatus;

extern "C" {

// The three steps differ only in their pattern, reaching 18, 16 and 14 luma pixels. Each writes
// the plane it reads, so the order in which they run affects the result.
KitStatus qrv_istab4_ImageStab4Denoiser_chromaTileStep1(const qrv_istab4_DenoiseChromaTileJob* job) {
  return praxon::chromaTileStep<praxon::kChromaFilter1>(job);
}
KitStatus qrv_istab4_ImageStab4Denoiser_chromaTileStep2(const qrv_istab4_DenoiseChromaTileJob* job) {
  return praxon::chromaTileStep<praxon::kChromaFilter2>(job);
}
KitStatus qrv_istab4_ImageStab4Denoiser_chromaTileStep3(const qrv_istab4_DenoiseChromaTileJob* job) {
  return praxon::chromaTileStep<praxon::kChromaFilter3>(job);
}

// Makes a scheduler kernel from a step, which is bound as a template argument. The step follows
// the job's pointers to the shared record and its images, so these must stay valid until the
// kernel has run.
#define PRAXON_TILE_KERNEL(kernel, step)                                                          \
  KitStatus kernel(PRAXON_PEL_KERNEL_PARAMETERS) {                                                \
    return praxon::runKernel<const qrv_istab4_DenoiseChromaTileJob,                               \
                             praxon::wholeArgument<const qrv_istab4_DenoiseChromaTileJob, step>>( \
        PRAXON_PEL_KERNEL_ARGUMENTS);                                                             \
  }
PRAXON_TILE_KERNEL(qrv_istab4_ImageStab4Denoiser_chromaTileStep1Kernel,
                   qrv_istab4_ImageStab4Denoiser_chromaTileStep1)
PRAXON_TILE_KERNEL(qrv_istab4_ImageStab4Denoiser_chromaTileStep2Kernel,
                   qrv_istab4_ImageStab4Denoiser_chromaTileStep2)
PRAXON_TILE_KERNEL(qrv_istab4_ImageStab4Denoiser_chromaTileStep3Kernel,
                   qrv_istab4_ImageStab4Denoiser_chromaTileStep3)
#undef PRAXON_TILE_KERNEL

}  // extern "C"
