// Adaptive sharpening: the difference of two 7 x 7 Gaussians of plane 0 scaled by an amount (and, with
// a map, by a per-pixel gain in 1/128) and added back. The 16-bit columns saturate their correction and
// their sum instead of wrapping, so that strong detail and large amounts never turn bright pixels dark.

#include <algorithm>

#include "common/saturate.h"
#include "kit/image/image.h"
#include "kit/imageproc/image_proc.h"
#include "kit/runtime/arena_block.h"
#include "multiframe/imagefunc/engine_bands.h"
#include "multiframe/imagefunc/image_func.h"
#include "multiframe/imagefunc/seven_tap_bands.h"

namespace praxon {
namespace {

constexpr int32_t kMaxMapBands = 16;

uint8_t toByte(int64_t v32) { return static_cast<uint8_t>(std::clamp<int64_t>((v32 + 16) >> 5, 0, 255)); }
uint8_t toByte(int32_t v32) { return static_cast<uint8_t>(std::clamp((v32 + 16) >> 5, 0, 255)); }

// Pass 2 over one band; `Out` computes the output byte of a column from GA, GB, its source byte and map
// byte, exact or in 16 bits.
// Whether dst can be sharpened from src: every source row is written to the destination row of the
// same place, its columns through band buffers laid out by the source's width, all as bytes; a map
// gives each of those pixels its gain.
bool sharpenTakes(const qrv_istab4_Image* dst, const qrv_istab4_Image* src, const qrv_istab4_Image* map) {
  if (!dst || !src || dst->width != src->width || !spansAtLeast(*dst, src->width, src->height)) return false;
  if (map && !spansAtLeast(*map, src->width, src->height)) return false;
  return framesHold(*dst, *src, false) && (!map || holdsFrame(*map, false));
}

template <bool WithMap>
KitStatus sharpenRows(qrv_istab4_ImageStab4ImageFunc_AdaSharpArgs* a) {
  if (!a || (WithMap && !a->map) || !sharpenTakes(a->dst, a->src, WithMap ? a->map : nullptr))
    return STATUS_BAD_ARGUMENT;
  qrv_istab4_Image& dst = *a->dst;
  const qrv_istab4_Image& src = *a->src;
  const int32_t w = dst.width, w8 = w & ~7;
  const SevenTaps ta(a->kernelA), tb(a->kernelB);
  RowWindow7 winA(a->bufferA, w, a->y1), winB(a->bufferB, w, a->y1);
  const int64_t amount = a->amount;
  const int32_t factor = saturate16(8 * amount);  // Q11 in the 16-bit columns
  for (int32_t y = a->y0; y < a->y1; ++y) {
    winA.bringIn(src, y, ta);
    winB.bringIn(src, y, tb);
    const uint8_t* s = imageRow(src, y);
    const uint8_t* m =
        WithMap ? a->map->planes[0].data + y * static_cast<ptrdiff_t>(a->map->planes[0].pitch) : nullptr;
    uint8_t* out = dst.planes[0].data + y * static_cast<ptrdiff_t>(dst.planes[0].pitch);
    const RowWindow7::Rows ra = winA.rows(), rb = winB.rows();
    // The vertical filters of a chunk of columns first, into locals, then the bytes: each loop has few
    // pointers that may alias (dst may be src, read at the column it writes).
    constexpr int32_t kChunk = 64;
    for (int32_t x0 = 0; x0 < w8; x0 += kChunk) {
      const int32_t n = std::min(kChunk, w8 - x0);
      int16_t ga[kChunk], gb[kChunk];
      for (int32_t i = 0; i < n; ++i) {
        ga[i] = vertical16(ra, x0 + i, ta);
        gb[i] = vertical16(rb, x0 + i, tb);
      }
      for (int32_t i = 0; i < n; ++i) {
        const int32_t x = x0 + i;
        if constexpr (WithMap) {
          const int32_t g = mulRound16(128 * m[x], factor);
          out[x] = toByte(clamp16(32 * s[x] + mulRound16(clamp16(32 * (gb[i] - ga[i])), g)));
        } else {
          out[x] = toByte(clamp16(gb[i] + mulRound16(clamp16(16 * (gb[i] - ga[i])), factor)));
        }
      }
    }
    for (int32_t x = w8; x < w; ++x) {
      const int64_t ga = verticalExact(ra, x, ta), gb = verticalExact(rb, x, tb), d = gb - ga;
      if constexpr (WithMap) {
        const int64_t g = (m[x] * amount) >> 7;
        out[x] = toByte(32 * s[x] + ((g * d + 128) >> 8));
      } else {
        out[x] = toByte(gb + ((amount * d + 128) >> 8));
      }
    }
    winA.advance();
    winB.advance();
  }
  return STATUS_OK;
}

KitStatus sharpen(qrv_istab4_ParallelExecutor* executor, qrv_istab4_Env* env, qrv_istab4_Image* dst,
                  const qrv_istab4_Image* src, const qrv_istab4_Image* map, double sigmaA, double sigmaB,
                  double amount) {
  if (!env || !sharpenTakes(dst, src, map)) return STATUS_BAD_ARGUMENT;
  const bool withMap = map != nullptr;
  int32_t n = executor ? bandCount(executor) : 1;
  if (withMap) n = std::min(n, kMaxMapBands);
  const int32_t w = src->width, h = src->height;
  const int64_t bands = std::max(n, 0);
  // Without a map one block holds both kernels' buffers, with one a block each.
  ArenaBlock first(env, bands * w * (withMap ? 20 : 40));
  ArenaBlock second(env, withMap ? bands * w * 20 : 0);
  if (!first || !second) return STATUS_NO_MEMORY;
  int16_t* buffersA = first.as<int16_t>();
  int16_t* buffersB = withMap ? second.as<int16_t>() : buffersA + bands * 10 * w;
  int16_t kernelA[8] = {}, kernelB[8] = {};
  const int32_t taps = 7;
  qrv_istab4_ImageProc_makeGaussianKernelQ15(kernelA, &taps, sigmaA);
  qrv_istab4_ImageProc_makeGaussianKernelQ15(kernelB, &taps, sigmaB);
  auto edge = [&](int32_t i) {
    const int64_t num = int64_t{i} * h + (withMap ? n - 1 : 0);
    return std::min(h, std::max(0, static_cast<int32_t>(num / n)));
  };
  auto record = [&](int32_t i) {
    return qrv_istab4_ImageStab4ImageFunc_AdaSharpArgs{dst,
                                                       src,
                                                       map,
                                                       buffersA + int64_t{i} * 10 * w,
                                                       buffersB + int64_t{i} * 10 * w,
                                                       kernelA,
                                                       kernelB,
                                                       saturateCast<int32_t>(amount),
                                                       edge(i),
                                                       edge(i + 1)};
  };
  auto* pass2 = withMap ? qrv_istab4_ImageStab4ImageFunc_adaSharpBandPass2WithMap
                        : qrv_istab4_ImageStab4ImageFunc_adaSharpBandPass2;
  if (n == 1) {
    qrv_istab4_ImageStab4ImageFunc_AdaSharpArgs one = record(0);
    PRAXON_TRY(qrv_istab4_ImageStab4ImageFunc_adaSharpBandPass1(&one));
    return pass2(&one);
  }
  ArenaBlock records(env, bands * static_cast<int64_t>(sizeof(qrv_istab4_ImageStab4ImageFunc_AdaSharpArgs)));
  if (!records) return STATUS_NO_MEMORY;
  if (n < 1) return qrv_istab4_ParallelExecutor_join(executor);
  auto* r = records.as<qrv_istab4_ImageStab4ImageFunc_AdaSharpArgs>();
  for (int32_t i = 0; i < n; ++i) r[i] = record(i);
  using Args = qrv_istab4_ImageStab4ImageFunc_AdaSharpArgs;
  PRAXON_TRY((forkBands<Args, qrv_istab4_ImageStab4ImageFunc_adaSharpBandPass1>(
      executor, n, [&](int32_t i) { return r[i]; })));
  if (withMap)
    return forkBands<Args, qrv_istab4_ImageStab4ImageFunc_adaSharpBandPass2WithMap>(
        executor, n, [&](int32_t i) { return r[i]; });
  return forkBands<Args, qrv_istab4_ImageStab4ImageFunc_adaSharpBandPass2>(executor, n,
                                                                           [&](int32_t i) { return r[i]; });
}

}  // namespace
}  // namespace praxon

using praxon::KitStatus;

extern "C" {

KitStatus qrv_istab4_ImageStab4ImageFunc_adaSharpBandPass1(qrv_istab4_ImageStab4ImageFunc_AdaSharpArgs* a) {
  using namespace praxon;
  if (!a || !sharpenTakes(a->dst, a->src, a->map)) return STATUS_BAD_ARGUMENT;
  PRAXON_TRY(saveHaloRows(a->bufferA, *a->src, a->y0, a->y1, SevenTaps(a->kernelA)));
  return saveHaloRows(a->bufferB, *a->src, a->y0, a->y1, SevenTaps(a->kernelB));
}

KitStatus qrv_istab4_ImageStab4ImageFunc_adaSharpBandPass2(qrv_istab4_ImageStab4ImageFunc_AdaSharpArgs* a) {
  return praxon::sharpenRows<false>(a);
}

KitStatus qrv_istab4_ImageStab4ImageFunc_adaSharpBandPass2WithMap(
    qrv_istab4_ImageStab4ImageFunc_AdaSharpArgs* a) {
  return praxon::sharpenRows<true>(a);
}

KitStatus qrv_istab4_ImageStab4ImageFunc_adaSharp7x7_uint8(qrv_istab4_ParallelExecutor* executor,
                                                           qrv_istab4_Env* env, qrv_istab4_Image* dst,
                                                           const qrv_istab4_Image* src, double sigmaA,
                                                           double sigmaB, double amount) {
  return praxon::sharpen(executor, env, dst, src, nullptr, sigmaA, sigmaB, amount);
}

KitStatus qrv_istab4_ImageStab4ImageFunc_adaSharp7x7_uint8_withmap(qrv_istab4_ParallelExecutor* executor,
                                                                   qrv_istab4_Env* env, qrv_istab4_Image* dst,
                                                                   const qrv_istab4_Image* src,
                                                                   const qrv_istab4_Image* map, double sigmaA,
                                                                   double sigmaB, double amount) {
  if (!map) return praxon::STATUS_BAD_ARGUMENT;
  return praxon::sharpen(executor, env, dst, src, map, sigmaA, sigmaB, amount);
}

}  // extern "C"
