// Whole-image chroma denoising: each chroma row of the destination from the source's, guided by a luma
// image at chroma resolution, one chroma row per work item. Each byte is first smoothed into a
// reference; 21 sparse taps that resemble it count beside five times the reference. Groups of eight
// pairs truncate their thresholds and shift as a whole where their taps would leave the row; the
// pixels after them round their thresholds and take a fixed luma test.

#include <algorithm>

#include "kit/runtime/kernel_protocol.h"
#include "multiframe/denoiser/denoiser.h"
#include "multiframe/denoiser/luma_rule.h"
#include "multiframe/denoiser/tile_grid.h"

namespace praxon {
namespace {

constexpr int8_t kTaps[21][2] = {{0, 0},  {-1, 0}, {1, 0},  {0, -1}, {0, 1},  {-1, -1}, {1, -1},
                                 {-1, 1}, {1, 1},  {3, 0},  {-3, 0}, {0, 3},  {0, -3},  {9, 0},
                                 {-9, 0}, {0, 9},  {0, -9}, {6, 6},  {-6, 6}, {6, -6},  {-6, -6}};

struct RowContext {
  const qrv_istab4_DenoiseUVArgs& args;
  int32_t k;          // chroma row
  int32_t lastRow;    // (H - 1) >> 1
  int32_t rowBytes;   // P: the row length of the chroma rows
  int32_t lumaBytes;  // P / 2
  const uint8_t* chromaRow(int32_t dy) const {
    const qrv_istab4_Image& src = *args.src;
    return src.planes[1].data + std::clamp(k + dy, 0, lastRow) * static_cast<ptrdiff_t>(src.planes[1].pitch);
  }
  const uint8_t* lumaRow(int32_t dy) const {
    const qrv_istab4_Image& l = *args.luma;
    return l.planes[0].data + std::clamp(k + dy, 0, lastRow) * static_cast<ptrdiff_t>(l.planes[0].pitch);
  }
};

// Chroma pixel `lane` of the group that starts at byte x (group) or the pixel at byte x (single).
void denoisePair(const RowContext& r, int32_t x, int32_t lane, bool group, uint8_t out[2]) {
  const int32_t own = x + 2 * lane;
  auto pairByte = [&](int32_t dx, int32_t dy, int32_t c) -> int32_t {
    // Offsets are formed in 64 bits: a tap right of a pixel near INT32_MAX is clamped, not wrapped.
    const auto first = group ? std::clamp<int64_t>(int64_t{x} + 2 * dx, 0, r.rowBytes - 16) + 2 * lane
                             : std::clamp<int64_t>(int64_t{own} + 2 * dx, 0, r.rowBytes - 2);
    return r.chromaRow(dy)[first + c];
  };
  auto lumaByte = [&](int32_t dx, int32_t dy) -> int32_t {
    const int32_t at = group ? std::clamp(x / 2 + dx, 0, r.lumaBytes - 8) + lane
                             : std::clamp(own / 2 + dx, 0, r.lumaBytes - 1);
    return r.lumaRow(dy)[at];
  };
  const int32_t m =
      r.args.map->planes[0].data[2 * r.k * static_cast<ptrdiff_t>(r.args.map->planes[0].pitch) + own];
  const int32_t cY = r.lumaRow(0)[own / 2];
  const int32_t mm = group ? std::min(m + 10, 255) : m + 10;
  const int32_t params[2] = {static_cast<int32_t>(r.args.param1), static_cast<int32_t>(r.args.param2)};
  int32_t t[2], ref[2], sum[2];
  for (int32_t c = 0; c < 2; ++c) {
    t[c] = group ? std::min(255, (mm * params[c]) >> 3) : (mm * params[c] + 4) >> 3;
    ref[c] = (4 * r.chromaRow(0)[own + c] + pairByte(1, 0, c) + pairByte(-1, 0, c) + pairByte(0, -1, c) +
              pairByte(0, 1, c) + 4) >>
             3;
    sum[c] = 5 * ref[c];
  }
  int32_t n = 5;
  for (const auto& tap : kTaps) {
    const int32_t y = lumaByte(tap[0], tap[1]);
    const bool lumaClose = group ? absDiff(y, cY) < (mm >> 1) : absDiff(y, cY) <= 4;
    const int32_t b0 = pairByte(tap[0], tap[1], 0), b1 = pairByte(tap[0], tap[1], 1);
    if (lumaClose && absDiff(b0, ref[0]) < t[0] && absDiff(b1, ref[1]) < t[1])
      sum[0] += b0, sum[1] += b1, ++n;
  }
  out[0] = static_cast<uint8_t>(divideBy(sum[0], n));
  out[1] = static_cast<uint8_t>(divideBy(sum[1], n));
}

KitStatus denoiseUVItem(const qrv_istab4_DenoiseUVArgs* args, int32_t k, const qrv_istab4_PelContext&) {
  return qrv_istab4_ImageStab4Denoiser_denoiseUVBody(args, k);
}

constexpr qrv_istab4_PelKernel kDenoiseUV{&qrv_istab4_ImageStab4Denoiser_denoiseUVKernel, 0};

}  // namespace
}  // namespace praxon

using praxon::KitStatus;

extern "C" {

KitStatus qrv_istab4_ImageStab4Denoiser_denoiseUVBody(const qrv_istab4_DenoiseUVArgs* args, int32_t k) {
  using namespace praxon;
  const qrv_istab4_Image& dst = *args->dst;
  const int32_t w = dst.width, pitch = dst.planes[0].pitch;
  // Rows are read no further than the source's and the luma image's own pitches allow.
  const RowContext r{*args, k, (dst.height - 1) >> 1,
                     std::max(std::min(pitch, args->src->planes[1].pitch), 2),
                     std::max(std::min(pitch / 2, args->luma->planes[0].pitch), 1)};
  uint8_t* out = dst.planes[1].data + k * static_cast<ptrdiff_t>(dst.planes[1].pitch);
  int32_t e = w & ~15;
  if (e >= r.rowBytes - 31) e = r.rowBytes - 32;
  if (r.lumaBytes < 8) e = 0;  // groups read eight luma bytes a row
  const int32_t groupsEnd = e > 0 ? (e + 15) & ~15 : 0;
  for (int32_t x = 0; x < e; x += 16) {
    uint8_t group[16];
    for (int32_t lane = 0; lane < 8; ++lane) denoisePair(r, x, lane, true, group + 2 * lane);
    std::copy(group, group + 16, out + x);
  }
  for (int32_t x = groupsEnd; x < w; x = stepBelow(x, 2, w)) denoisePair(r, x, 0, false, out + x);
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageStab4Denoiser_denoiseUVPEL(qrv_istab4_Pel* pel, qrv_istab4_Image* dst,
                                                     const qrv_istab4_Image* src,
                                                     const qrv_istab4_Image* luma,
                                                     const qrv_istab4_Image* map, double strength1,
                                                     double strength2) {
  using namespace praxon;
  if (!dst || !src || !luma || !map) return STATUS_BAD_ARGUMENT;
  qrv_istab4_DenoiseUVArgs args{dst,
                                src,
                                luma,
                                map,
                                static_cast<uint32_t>(strengthByte(8.0 * strength1)),
                                static_cast<uint32_t>(strengthByte(8.0 * strength2))};
  // One item per luma row, but never a row the destination's chroma plane does not have, and none for a
  // destination without columns (a negative count stays negative, refused by the scheduler).
  const int32_t rows = std::min(luma->height, static_cast<int32_t>((int64_t{dst->height} + 1) >> 1));
  return qrv_istab4_Pel_execute(pel, &kDenoiseUV, &args, rowItems(*dst, rows));
}

KitStatus qrv_istab4_ImageStab4Denoiser_denoiseUVKernel(PRAXON_PEL_KERNEL_PARAMETERS) {
  return praxon::runKernel<const qrv_istab4_DenoiseUVArgs, praxon::denoiseUVItem>(
      PRAXON_PEL_KERNEL_ARGUMENTS);
}

}  // extern "C"
