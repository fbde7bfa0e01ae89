// Tone curves on 4:2:0 semiplanar frames through RGB (BT.601 in fixed point), and the byte lookup of a
// plane. Each 2 x 2 block and its chroma pair go to R, G and B, through the curve and back; groups of
// eight columns and the columns after them round the green offset and the chroma differently.

#include <algorithm>
#include <cstring>

#include "common/saturate.h"
#include "kit/image/pixel_format.h"
#include "kit/runtime/kernel_protocol.h"
#include "kit/runtime/kit_math.h"
#include "multiframe/imagefunc/engine_bands.h"
#include "multiframe/imagefunc/image_func.h"

namespace praxon {
namespace {

// (a c + 16384) >> 15: a product of Q15 coefficients, rounded.
constexpr int32_t rd(int32_t a, int32_t c) { return (a * c + 16384) >> 15; }
constexpr int32_t clamp8(int32_t v) { return std::clamp(v, 0, 255); }
uint8_t curveByte(double v) { return static_cast<uint8_t>(std::clamp(saturateCast<int32_t>(v), 0, 255)); }

// The curve of one channel: the 33-entry table interpolated, or a 256-entry table.
struct Curve {
  const uint8_t* sampled;  // 33 entries, or NULL
  const uint8_t* table;    // 256 entries
  int32_t operator()(int32_t x) const {
    if (!sampled) return table[x];
    return (sampled[x >> 3] * (8 - (x & 7)) + sampled[(x >> 3) + 1] * (x & 7) + 4) >> 3;
  }
};

struct Curves {
  Curve r, g, b;
};

// Offsets of R, G and B from 8 Y, in eighths of a level, of one chroma pair.
struct ColourOffsets {
  int32_t r, g, b;
};
ColourOffsets offsetsOf(int32_t uByte, int32_t vByte, bool group) {
  const int32_t u = (uByte - 128) << 4, v = (vByte - 128) << 4;
  const int32_t g = group ? rd(v, -11698) + rd(u, -5636) : (-11698 * v - 5636 * u + 16384) >> 15;
  return {rd(v, 22970), g, rd(u, 29032)};
}

struct Rgb {
  int32_t r, g, b;
};
// The curved R', G', B' of a level given in eighths (8 Y, or 2 S for the chroma's weighted sum).
Rgb curved(const ColourOffsets& d, int32_t eighths, const Curves& c) {
  return {c.r(clamp8((d.r + eighths + 4) >> 3)), c.g(clamp8((d.g + eighths + 4) >> 3)),
          c.b(clamp8((d.b + eighths + 4) >> 3))};
}
uint8_t lumaOf(const Rgb& x) {
  return static_cast<uint8_t>(
      clamp8((rd(16 * x.r, 4898) + rd(16 * x.g, 9617) + rd(16 * x.b, 1867) + 4) >> 3));
}
uint8_t uOf(const Rgb& x) {
  return static_cast<uint8_t>(
      clamp8((1024 + rd(16 * x.r, -2768) + rd(16 * x.g, -5423) + rd(16 * x.b, 8192) + 4) >> 3));
}
uint8_t vOf(const Rgb& x) {
  return static_cast<uint8_t>(
      clamp8((1024 + rd(16 * x.r, 8192) + rd(16 * x.g, -6864) + rd(16 * x.b, -1327) + 4) >> 3));
}

// Row pairs of [y0, y1). `uFirst`: the first byte of each chroma pair is U. Blocks whose columns reach
// past an odd width or height read the last column or row and write only what exists.
// Whether a tone curve can make dst from src: every destination pixel, luma and chroma pair, is made
// from the source's at the same place.
bool toneTakes(const qrv_istab4_Image* dst, const qrv_istab4_Image* src) {
  return dst && src && spansAtLeast(*src, dst->width, dst->height) && framesHold(*dst, *src, true);
}

KitStatus toneBand(const qrv_istab4_ImageStab4GammaJob& job, bool uFirst, const Curves& curves) {
  if (!toneTakes(job.dst, job.src)) return STATUS_BAD_ARGUMENT;
  qrv_istab4_Image& dst = *job.dst;
  const qrv_istab4_Image& src = *job.src;
  const int32_t w = dst.width, h = dst.height, groupColumns = w & ~7;
  const int32_t iu = uFirst ? 0 : 1, iv = 1 - iu;
  for (int32_t y = job.y0; y < job.y1; y = stepBelow(y, 2, job.y1)) {
    const int32_t y1 = std::min(y + 1, h - 1);
    const uint8_t* s0 = src.planes[0].data + y * static_cast<ptrdiff_t>(src.planes[0].pitch);
    const uint8_t* s1 = src.planes[0].data + y1 * static_cast<ptrdiff_t>(src.planes[0].pitch);
    const uint8_t* sc = src.planes[1].data + (y >> 1) * static_cast<ptrdiff_t>(src.planes[1].pitch);
    uint8_t* d0 = dst.planes[0].data + y * static_cast<ptrdiff_t>(dst.planes[0].pitch);
    uint8_t* d1 = dst.planes[0].data + y1 * static_cast<ptrdiff_t>(dst.planes[0].pitch);
    uint8_t* dc = dst.planes[1].data + (y >> 1) * static_cast<ptrdiff_t>(dst.planes[1].pitch);
    for (int32_t x = 0; x < w; x = stepBelow(x, 2, w)) {
      const int32_t xr = std::min(x + 1, w - 1);
      const bool group = x < groupColumns;
      const ColourOffsets d = offsetsOf(sc[x + iu], sc[x + iv], group);
      const int32_t y00 = s0[x], y01 = s0[xr], y10 = s1[x], y11 = s1[xr];
      const Rgb topLeft = curved(d, 8 * y00, curves);
      const Rgb forChroma = group ? curved(d, 2 * (y00 + y10 + 2 * y11), curves) : topLeft;
      const uint8_t l01 = lumaOf(curved(d, 8 * y01, curves)), l10 = lumaOf(curved(d, 8 * y10, curves));
      const uint8_t l11 = lumaOf(curved(d, 8 * y11, curves));
      d0[x] = lumaOf(topLeft);
      if (xr != x) d0[xr] = l01;
      if (y1 != y) {
        d1[x] = l10;
        if (xr != x) d1[xr] = l11;
      }
      dc[x + iu] = uOf(forChroma);
      dc[x + iv] = vOf(forChroma);
    }
  }
  return STATUS_OK;
}

// Bands of rows with edges on multiples of four, two per participant of the executor.
template <KitStatus (*Band)(qrv_istab4_ImageStab4GammaJob*)>
KitStatus toneInBands(qrv_istab4_ParallelExecutor* executor, qrv_istab4_Image* dst,
                      const qrv_istab4_Image* src, const qrv_istab4_ImageStab4GammaJob& base) {
  const int32_t n = executor ? 2 * (executor->started + (executor->callerJoins ? 1 : 0)) : 2;
  const int32_t h = dst->height;
  if (!toneTakes(dst, src)) return STATUS_BAD_ARGUMENT;
  // An image without pixels has no rows to step through.
  if (n < 1 || h < 1 || dst->width < 1) return qrv_istab4_ParallelExecutor_join(executor);
  return forkBands<qrv_istab4_ImageStab4GammaJob, Band>(executor, n, [&](int32_t i) {
    qrv_istab4_ImageStab4GammaJob job = base;
    job.dst = dst;
    job.src = src;
    job.width = dst->width;
    job.y0 = std::min(static_cast<int32_t>((int64_t{i} * h / n + 3) & ~3), h);
    job.y1 = std::min(static_cast<int32_t>(((int64_t{i} * h + h) / n + 3) & ~3), h);
    return job;
  });
}

KitStatus tableRow(const qrv_istab4_TableArgs* args, int32_t r, const qrv_istab4_PelContext&) {
  const uint8_t* in = args->src->planes[0].data + r * static_cast<ptrdiff_t>(args->src->planes[0].pitch);
  uint8_t* out = args->dst->planes[0].data + r * static_cast<ptrdiff_t>(args->dst->planes[0].pitch);
  for (int32_t x = 0; x < args->dst->width; ++x) out[x] = args->lut[in[x]];
  return STATUS_OK;
}

constexpr qrv_istab4_PelKernel kTable{&qrv_istab4_ImageStab4ImageFunc_tableKernel, 0};

}  // namespace

KitStatus dogamma_yuv420sp(qrv_istab4_ImageStab4GammaJob* job) {
  const Curve c{job->curve, nullptr};
  return toneBand(*job, true, {c, c, c});
}
KitStatus dogamma_yvu420sp(qrv_istab4_ImageStab4GammaJob* job) {
  const Curve c{job->curve, nullptr};
  return toneBand(*job, false, {c, c, c});
}
KitStatus dogamma_yvu420sp_rgb(qrv_istab4_ImageStab4GammaJob* job) {
  return toneBand(*job, false, {{nullptr, job->tableR}, {nullptr, job->tableG}, {nullptr, job->tableB}});
}

}  // namespace praxon

using praxon::KitStatus;

extern "C" {

KitStatus qrv_istab4_ImageStab4ImageFunc_gamma(qrv_istab4_ParallelExecutor* executor, qrv_istab4_Image* dst,
                                               const qrv_istab4_Image* src, const double* c) {
  using namespace praxon;
  if (!dst || !src || !c) return STATUS_BAD_ARGUMENT;
  // The curve at the levels 0, 8, ... 256 (the last one beyond 255 serves the interpolation).
  uint8_t curve[33];
  for (int32_t i = 0; i <= 32; ++i)
    curve[i] = curveByte(c[2] + qrv_istab4_RawDouble_incomplete_pow(i * 8.0 / 255.0, c[1]) * (c[0] * 255.0));
  qrv_istab4_ImageStab4GammaJob base{};
  base.curve = curve;
  if (src->format == FORMAT_YUV420_SEMIPLANAR) return toneInBands<dogamma_yuv420sp>(executor, dst, src, base);
  if (src->format == FORMAT_YVU420_SEMIPLANAR) return toneInBands<dogamma_yvu420sp>(executor, dst, src, base);
  return STATUS_BAD_ARGUMENT;
}

KitStatus qrv_istab4_ImageStab4ImageFunc_gammaRGB(qrv_istab4_ParallelExecutor* executor,
                                                  qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                                                  const qrv_istab4_ImageStab4GammaCurve* curveR,
                                                  const qrv_istab4_ImageStab4GammaCurve* curveG,
                                                  const qrv_istab4_ImageStab4GammaCurve* curveB) {
  using namespace praxon;
  if (!dst || !src || !curveR || !curveG || !curveB) return STATUS_BAD_ARGUMENT;
  // No U-first variant of the three-table band exists: such frames are refused rather than curved
  // with a table that was never made.
  if (src->format == FORMAT_YUV420_SEMIPLANAR) return STATUS_UNSUPPORTED;
  if (src->format != FORMAT_YVU420_SEMIPLANAR) return STATUS_BAD_ARGUMENT;
  uint8_t tables[3][256];
  const qrv_istab4_ImageStab4GammaCurve* curves[3] = {curveR, curveG, curveB};
  for (int k = 0; k < 3; ++k)
    for (int32_t i = 0; i < 256; ++i)
      tables[k][i] =
          curveByte(255.0 * (curves[k]->outputOffset +
                             curves[k]->gain * qrv_istab4_RawDouble_incomplete_pow(
                                                   i / 255.0 + curves[k]->inputOffset, curves[k]->exponent)));
  qrv_istab4_ImageStab4GammaJob base{};
  base.tableR = tables[0];
  base.tableG = tables[1];
  base.tableB = tables[2];
  return toneInBands<dogamma_yvu420sp_rgb>(executor, dst, src, base);
}

KitStatus qrv_istab4_ImageStab4ImageFunc_table(qrv_istab4_Pel* pel, qrv_istab4_Image* dst,
                                               const qrv_istab4_Image* src, const uint8_t* lut) {
  using namespace praxon;
  if (!dst || !src || !lut || !spansAtLeast(*src, dst->width, dst->height) || !framesHold(*dst, *src, false))
    return STATUS_BAD_ARGUMENT;
  qrv_istab4_TableArgs args{dst, src, lut};
  return qrv_istab4_Pel_execute(pel, &praxon::kTable, &args, dst->height);
}

KitStatus qrv_istab4_ImageStab4ImageFunc_tableKernel(PRAXON_PEL_KERNEL_PARAMETERS) {
  return praxon::runKernel<const qrv_istab4_TableArgs, praxon::tableRow>(PRAXON_PEL_KERNEL_ARGUMENTS);
}

}  // extern "C"
