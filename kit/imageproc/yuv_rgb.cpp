// 4:2:0 semiplanar frames to RGB and back, BT.601 full range in Q15 (1.0 = 32768), in bands of row
// pairs. Odd widths and heights convert their last column and row with their block's chroma.

#include <algorithm>

#include "kit/image/bt601.h"
#include "kit/imageproc/bands.h"
#include "kit/imageproc/pixels.h"

namespace praxon {
namespace {

// Luma plus a chroma offset can leave the byte range at either end, so the value is limited before
// the cast, which would otherwise wrap: 255 + 178 = 433 becomes 255, not 177.
uint8_t clampByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The chroma's 128 in Q15.
constexpr int32_t kChromaOffset = 128 << 15;

// Byte positions of R, G, B and alpha (-1 for none) in a destination pixel.
struct RgbLayout {
  // Offsets within one pixel; a negative a makes toRgbTask skip the alpha write.
  int8_t r, g, b, a;
  // Distance from one pixel to the next in a destination row.
  int8_t bytes;
};
// Every format without a case of its own, not just RGB888, falls to the R, G, B layout of three
// bytes, so callers must settle which formats they accept before asking.
constexpr RgbLayout rgbLayoutOf(int32_t format) {
  switch (format) {
    case FORMAT_BGR888:
      return {2, 1, 0, -1, 3};
    case FORMAT_ARGB8888:
      return {1, 2, 3, 0, 4};
    case FORMAT_BGRA8888:
      return {2, 1, 0, 3, 4};
    case FORMAT_RGBA8888:
      return {0, 1, 2, 3, 4};
    default:
      return {0, 1, 2, -1, 3};
  }
}

// One band of rows y0 up to but not including y1. y0 must be even: rows y and y + 1 share the
// chroma row y >> 1, and a start at row 3 would pair row 4 with chroma row 1 instead of 2.
struct ToRgbJob {
  const qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  RgbLayout layout;
  bool vFirst;  // the chroma pair holds V, U
  int32_t y0, y1;
};

// The offsets fold the chroma offset of 128 and the rounding into their constants: 5864064 is
// 45941 x 128 - 16384 and 7415936 is 58065 x 128 - 16384, but 4455168 is (23396 + 11272) x 128 + 17664,
// a rounding term a little above a half.
KitStatus toRgbTask(ToRgbJob& job) {
  const qrv_istab4_Image& d = *job.dst;
  const qrv_istab4_Image& s = *job.src;
  const RgbLayout l = job.layout;
  // Leaves before any row address is formed for an image without columns.
  if (d.width <= 0) return STATUS_OK;
  // Row pairs and column pairs counted in 64 bits: a step of two from INT32_MAX - 1 would wrap.
  for (int64_t y64 = job.y0; y64 < job.y1; y64 += 2) {
    const auto y = static_cast<int32_t>(y64);
    const uint8_t* chroma = rowOf<const uint8_t>(s, 1, y >> 1);
    // One row is left for the last block of an odd height: height 5 at y = 4 gives 1. The limit is
    // the image's height and not y1, so a band ending on an odd y1 also writes row y1; bands that
    // run side by side have to meet at even rows.
    const int32_t rows = static_cast<int32_t>(std::min<int64_t>(2, int64_t{d.height} - y));
    for (int64_t x64 = 0; x64 < d.width; x64 += 2) {
      const auto x = static_cast<int32_t>(x64);
      // x is even, so it is also the byte offset of the block's chroma pair. For an odd width the
      // last column still reads chroma[x + 1], so a chroma row must hold the width rounded up to
      // even.
      const int32_t u = chroma[x + (job.vFirst ? 1 : 0)], v = chroma[x + (job.vFirst ? 0 : 1)];
      // Neutral chroma must leave the luma alone: v = 128 gives 45941 x 128 - 5864064 = 16384,
      // which shifts down to 0. At v = 255 the result is 5850891 >> 15 = 178. Negative sums shift
      // towards minus infinity, which together with the folded half rounds to nearest: v = 0 gives
      // -179.
      const int32_t rOff = (bt601::kRFromV * v - 5864064) >> 15;
      const int32_t gOff = (4455168 - bt601::kGFromV * v - bt601::kGFromU * u) >> 15;
      const int32_t bOff = (bt601::kBFromU * u - 7415936) >> 15;
      // The three offsets are worked out once a block and shared by its pixels, up to four of
      // them.
      for (int32_t dy = 0; dy < rows; ++dy) {
        const uint8_t* luma = rowOf<const uint8_t>(s, 0, y + dy);
        uint8_t* out = rowOf<uint8_t>(d, 0, y + dy);
        // The last block of an odd width has a single column; the bound is taken in 64 bits
        // because x + 2 could pass INT32_MAX.
        for (int32_t px = x; px < std::min<int64_t>(x64 + 2, d.width); ++px) {
          uint8_t* p = out + ptrdiff_t{px} * l.bytes;
          p[l.r] = clampByte(luma[px] + rOff);
          p[l.g] = clampByte(luma[px] + gOff);
          p[l.b] = clampByte(luma[px] + bOff);
          // Converted pixels are opaque; three-byte layouts have no byte to write here.
          if (l.a >= 0) p[l.a] = 255;
        }
      }
    }
  }
  return STATUS_OK;
}

// Same band rule as ToRgbJob: y0 is even, because a chroma row is written from the upper row of
// each pair.
struct ToYuvJob {
  const qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  int32_t y0, y1;
};

// Luma of every pixel; the chroma of a block from its top-left pixel alone.
KitStatus toYuvTask(ToYuvJob& job) {
  const qrv_istab4_Image& d = *job.dst;
  const qrv_istab4_Image& s = *job.src;
  if (d.width <= 0) return STATUS_OK;
  for (int64_t y64 = job.y0; y64 < job.y1; y64 += 2) {
    const auto y = static_cast<int32_t>(y64);
    uint8_t* chroma = rowOf<uint8_t>(d, 1, y >> 1);
    // An odd height leaves one luma row for the last block, which still writes a full chroma row.
    const int32_t rows = static_cast<int32_t>(std::min<int64_t>(2, int64_t{d.height} - y));
    for (int64_t x64 = 0; x64 < d.width; x64 += 2) {
      const auto x = static_cast<int32_t>(x64);
      for (int32_t dy = 0; dy < rows; ++dy) {
        const uint8_t* in = rowOf<const uint8_t>(s, 0, y + dy);
        uint8_t* luma = rowOf<uint8_t>(d, 0, y + dy);
        for (int32_t px = x; px < std::min<int64_t>(x64 + 2, d.width); ++px) {
          // The source is read as R, G, B in that byte order, three bytes apart, whatever its
          // format says.
          const uint8_t* p = in + ptrdiff_t{3} * px;
          // 16384 is the half that rounds to nearest. There is no clamp, so the three weights must
          // not add up to more than 32768; at exactly that sum white gives (255 x 32768 + 16384)
          // >> 15 = 255.
          luma[px] = static_cast<uint8_t>(
              (bt601::kLumaR * p[0] + bt601::kLumaG * p[1] + bt601::kLumaB * p[2] + 16384) >> 15);
        }
      }
      const uint8_t* p = rowOf<const uint8_t>(s, 0, y) + ptrdiff_t{3} * x;
      const int32_t r = p[0], g = p[1], b = p[2];
      // The clamp is needed at the top end: with a weight of one half (16384), a pure blue of 255
      // gives (4177920 + 4194304 + 16384) >> 15 = 256, one more than a byte holds.
      chroma[x] = clampByte((bt601::kUR * r + bt601::kUG * g + bt601::kUB * b + kChromaOffset + 16384) >> 15);
      // V goes to the odd byte, so this direction writes U, V pairs only.
      chroma[x + 1] =
          clampByte((bt601::kVR * r + bt601::kVG * g + bt601::kVB * b + kChromaOffset + 16384) >> 15);
    }
  }
  return STATUS_OK;
}

// Planes are in the order R, G, B, one byte a pixel. The source gives the size, and the rows are
// taken singly, so y0 may be odd.
struct SplitJob {
  const qrv_istab4_Image* planes[3];
  const qrv_istab4_Image* src;
  int32_t y0, y1;
};

// A lower-precision form in 1/64 that does not map neutral grey onto itself.
KitStatus splitTask(SplitJob& job) {
  const qrv_istab4_Image& s = *job.src;
  if (s.width <= 0) return STATUS_OK;
  for (int32_t y = job.y0; y < job.y1; ++y) {
    // Each row finds its own chroma row, so rows 4 and 5 both read chroma row 2.
    const uint8_t* chroma = rowOf<const uint8_t>(s, 1, y >> 1);
    const uint8_t* luma = rowOf<const uint8_t>(s, 0, y);
    uint8_t* out[3];
    for (int c = 0; c < 3; ++c) out[c] = rowOf<uint8_t>(*job.planes[c], 0, y);
    for (int32_t x = 0; x < s.width; ++x) {
      // Clearing the low bit finds the pair of the column: x = 4 and x = 5 both read bytes 4 and
      // 5. Luma is scaled by 64 to match the chroma weights.
      const int32_t yy = 64 * luma[x], u = chroma[x & ~1], v = chroma[(x & ~1) + 1];
      // Negative values go to 0 before the rounding half of 32 is added, and the cap at 255 comes
      // after the shift, so the cast never wraps.
      auto q6 = [](int32_t t) { return static_cast<uint8_t>(std::min(255, (std::max(0, t) + 32) >> 6)); };
      // Grey with luma 100 and u = v = 128 gives sums of 6307, 6493 and 6348, hence 99, 101 and
      // 99.
      out[0][x] = q6(yy + 89 * v - 11485);
      out[1][x] = q6(yy + 8669 - (22 * u + 45 * v));
      out[2][x] = q6(yy + 113 * u - 14516);
    }
  }
  return STATUS_OK;
}

// A chroma plane, or no pixels; whether it holds pairs is asked where they are read or written.
bool hasChroma(const qrv_istab4_Image& image) {
  return image.planes[1].data || image.height == 0 || image.width == 0;
}

KitStatus toRgb(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst, const qrv_istab4_Image* src, bool vFirst) {
  // The layout follows the destination's format, which the callers have already limited to those
  // rgbLayoutOf knows.
  const ToRgbJob job{dst, src, rgbLayoutOf(dst->format), vFirst, 0, 0};
  // The plan for even bands is used because toRgbTask must start each band at the top row of a
  // pair.
  return runRowBands<toRgbTask>(ctx->executor, BandPlan::fixedEven(dst->height), job);
}

// A larger source is accepted, and only its top-left part of the destination's size is converted.
// The split functions pass the source as dst, to ask that each output plane be at least as large
// as it.
bool coversDestination(const qrv_istab4_Image& dst, const qrv_istab4_Image& src) {
  return src.width >= dst.width && src.height >= dst.height;
}

// A caller's band of row pairs, its images checked; y0 taken down to an even row.
template <class Job, class Make>
KitStatus rowPairBand(void* payload, bool chromaIn, bool chromaOut, Make make) {
  const auto* j = static_cast<const qrv_istab4_ImageProcRowPairJob*>(payload);
  if (!j || !usable(j->dst) || !usable(j->src) || !coversDestination(*j->dst, *j->src))
    return STATUS_BAD_ARGUMENT;
  // Only the semiplanar side is asked for chroma pairs; the flags say which side that is.
  if ((chromaIn && !holdsChromaPairs(*j->src)) || (chromaOut && !holdsChromaPairs(*j->dst)))
    return STATUS_BAD_ARGUMENT;
  Job job = make(*j);
  // The pixels that the rows hold: RGB of three or four bytes on the RGB side.
  if constexpr (std::is_same_v<Job, ToRgbJob>) {
    // The layout comes from the entry point and not from the image, so a four-byte layout on a
    // three-byte image would write past the end of its rows.
    if (elementBytes(j->dst->format) < job.layout.bytes) return STATUS_BAD_ARGUMENT;
  } else {
    if (elementBytes(j->src->format) < 3) return STATUS_BAD_ARGUMENT;
  }
  // A start of 5 becomes 4, so row 4 is converted along with its partner; a negative start becomes
  // 0.
  job.y0 = std::max(j->y0, 0) & ~1;
  job.y1 = std::min(j->y1, j->dst->height);
  // An empty band is a success, not an error.
  if (job.y0 >= job.y1) return STATUS_OK;
  if constexpr (std::is_same_v<Job, ToYuvJob>)
    return toYuvTask(job);
  else
    return toRgbTask(job);
}

KitStatus toRgbBand(void* payload, int32_t format, bool vFirst) {
  return rowPairBand<ToRgbJob>(payload, true, false, [&](const qrv_istab4_ImageProcRowPairJob& j) {
    return ToRgbJob{j.dst, j.src, rgbLayoutOf(format), vFirst, 0, 0};
  });
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

// The worker's constant fixes the byte order; the destination's own format does not change it.
KitStatus qrv_istab4_ImageProc_cvtImageYuv420WorkerRgb888(void* j) {
  return toRgbBand(j, FORMAT_RGB888, false);
}
KitStatus qrv_istab4_ImageProc_cvtImageYvu420WorkerRgb888(void* j) {
  return toRgbBand(j, FORMAT_RGB888, true);
}
KitStatus qrv_istab4_ImageProc_cvtImageYuv420WorkerBgr888(void* j) {
  return toRgbBand(j, FORMAT_BGR888, false);
}
KitStatus qrv_istab4_ImageProc_cvtImageYuv420WorkerArgb8888(void* j) {
  return toRgbBand(j, FORMAT_ARGB8888, false);
}
KitStatus qrv_istab4_ImageProc_cvtImageYuv420WorkerBgra8888(void* j) {
  return toRgbBand(j, FORMAT_BGRA8888, false);
}
KitStatus qrv_istab4_ImageProc_cvtImageYuv420WorkerRgba8888(void* j) {
  return toRgbBand(j, FORMAT_RGBA8888, false);
}
KitStatus qrv_istab4_ImageProc_cvtImageRgb888WorkerYuv420(void* j) {
  return rowPairBand<ToYuvJob>(j, false, true, [](const qrv_istab4_ImageProcRowPairJob& r) {
    return ToYuvJob{r.dst, r.src, 0, 0};
  });
}
KitStatus qrv_istab4_ImageProc_split2rgb888Worker(void* payload) {
  const auto* j = static_cast<const qrv_istab4_ImageProcSplitJob*>(payload);
  if (!j || !usable(j->src) || !holdsChromaPairs(*j->src)) return STATUS_BAD_ARGUMENT;
  SplitJob job{{j->planes[0], j->planes[1], j->planes[2]},
               j->src,
               std::max(j->y0, 0),
               std::min(j->y1, j->src->height)};
  // Each plane must cover the whole source and not just this band, since splitTask writes
  // source-width rows into all three.
  for (const qrv_istab4_Image* p : job.planes)
    if (!usable(p) || !coversDestination(*j->src, *p)) return STATUS_BAD_ARGUMENT;
  return job.y0 < job.y1 ? splitTask(job) : STATUS_OK;
}

KitStatus qrv_istab4_ImageProc_cvtImageYuv420(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                              const qrv_istab4_Image* src) {
  if (!validArguments(ctx, dst, src) || !hasChroma(*src) || !coversDestination(*dst, *src))
    return STATUS_BAD_ARGUMENT;
  switch (dst->format) {
    case FORMAT_RGB888:
    case FORMAT_BGR888:
    case FORMAT_BGRA8888:
    case FORMAT_RGBA8888:
    case FORMAT_ARGB8888:
      // Pairs are asked for only once the format is known to be supported, so an unsupported
      // destination reports STATUS_UNSUPPORTED even when the source has a chroma plane without
      // pairs.
      return holdsChromaPairs(*src) ? toRgb(ctx, dst, src, false) : STATUS_BAD_ARGUMENT;
    default:
      return STATUS_UNSUPPORTED;
  }
}

KitStatus qrv_istab4_ImageProc_cvtImageYvu420(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                              const qrv_istab4_Image* src) {
  if (!validArguments(ctx, dst, src) || !hasChroma(*src) || !coversDestination(*dst, *src))
    return STATUS_BAD_ARGUMENT;
  // The V-first order is offered for RGB888 alone here.
  if (dst->format != FORMAT_RGB888) return STATUS_UNSUPPORTED;
  return holdsChromaPairs(*src) ? toRgb(ctx, dst, src, true) : STATUS_BAD_ARGUMENT;
}

KitStatus qrv_istab4_ImageProc_cvtImageRgb888(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                              const qrv_istab4_Image* src) {
  if (!validArguments(ctx, dst, src) || !coversDestination(*dst, *src)) return STATUS_BAD_ARGUMENT;
  if (dst->format != FORMAT_YUV420_SEMIPLANAR) return STATUS_UNSUPPORTED;
  // Three bytes a source pixel, as the band task asks.
  if (!holdsChromaPairs(*dst) || !holdsElements<uint8_t>(*src, 3)) return STATUS_BAD_ARGUMENT;
  const ToYuvJob job{dst, src, 0, 0};
  return runRowBands<toYuvTask>(ctx->executor, BandPlan::fixedEven(dst->height), job);
}

KitStatus qrv_istab4_ImageProc_split2rgb888_yuv420semiplanar(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* r,
                                                             qrv_istab4_Image* g, qrv_istab4_Image* b,
                                                             const qrv_istab4_Image* src) {
  if (!validArguments(ctx, r, g, b, src) || !holdsChromaPairs(*src)) return STATUS_BAD_ARGUMENT;
  for (const qrv_istab4_Image* p : {r, g, b})
    if (!coversDestination(*src, *p)) return STATUS_BAD_ARGUMENT;
  const SplitJob job{{r, g, b}, src, 0, 0};
  // Bands are counted over the source's rows; larger planes keep their remaining rows and columns
  // untouched.
  return runRowBands<splitTask>(ctx->executor, BandPlan::fixedEven(src->height), job);
}

KitStatus qrv_istab4_ImageProc_split2rgb888(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* r,
                                            qrv_istab4_Image* g, qrv_istab4_Image* b,
                                            const qrv_istab4_Image* src) {
  // The format is read before the call below checks the arguments, so a null source has to be
  // caught here.
  if (!src) return STATUS_BAD_ARGUMENT;
  if (src->format != FORMAT_YUV420_SEMIPLANAR) return STATUS_UNSUPPORTED;
  return qrv_istab4_ImageProc_split2rgb888_yuv420semiplanar(ctx, r, g, b, src);
}

}  // extern "C"
