// Rotating converter to B, G, R bytes. YUV pixels are converted one by one, each with the chroma of
// its own position, and the converted channels blended.

#include "agegender/core/codes.h"
#include "agegender/crop/rotate_converters.h"
#include "agegender/crop/rotate_sampling.h"

using namespace praxon;
using namespace praxon::agegender;

namespace {

struct Bgr {
  double b, g, r;
};

Bgr fromYuv(int32_t y, int32_t u, int32_t v) {
  const double du = u - 128, dv = v - 128;
  return {y + 1.773 * du, y - 0.344 * du - 0.714 * dv, y + 1.4025 * dv};
}

// Reads the converted pixel (x, y); `chromaX` is the column whose chroma the pixel takes.
struct BgrReader {
  const TQVL_OFFSCREEN* f;
  Layout layout;
  Bgr operator()(int32_t x, int32_t y, int32_t chromaX) const {
    const uint8_t* luma = planeRow(f, 0, y);
    switch (layout) {
      case Layout::kBgr:
        return {double(luma[3 * x]), double(luma[3 * x + 1]), double(luma[3 * x + 2])};
      case Layout::kYuyv: {
        const uint8_t* pair = luma + 4 * (chromaX / 2);
        return fromYuv(luma[2 * x], pair[1], pair[3]);
      }
      case Layout::kYuvPlanes:
      case Layout::kYvuPlanes: {
        const int u = layout == Layout::kYuvPlanes ? 1 : 2, v = 3 - u;
        return fromYuv(luma[x], planeRow(f, u, y / 2)[chromaX / 2], planeRow(f, v, y / 2)[chromaX / 2]);
      }
      default: {  // the two semi-planar layouts
        const uint8_t* pair = planeRow(f, 1, y / 2) + 2 * (chromaX / 2);
        return layout == Layout::kNv12 ? fromYuv(luma[x], pair[0], pair[1])
                                       : fromYuv(luma[x], pair[1], pair[0]);
      }
    }
  }
};

int32_t toBgr(uint8_t* dst, int32_t dstW, int32_t dstH, int32_t dstPitch, const TQVL_OFFSCREEN* f,
              int32_t mirror, int32_t degrees, int32_t srcCx, int32_t srcCy, int32_t dstCx, int32_t dstCy,
              float xScale, float yScale) {
  const PixelFormat* format = f ? formatFor(f->format, kRotateBgr) : nullptr;
  if (!format) return kUnsupportedFormat;
  const Layout layout = format->layout;
  if (dstW <= 0 || dstH <= 0) return kOk;
  if (!dst || !f->planes[0] || f->width <= 0 || f->height <= 0) return kBadArgument;
  if (layout != Layout::kBgr && layout != Layout::kYuyv && !f->planes[1]) return kBadArgument;
  if ((layout == Layout::kYuvPlanes || layout == Layout::kYvuPlanes) && !f->planes[2]) return kBadArgument;
  const RotateMapping m = rotateMapping(degrees, srcCx, srcCy, dstCx, dstCy, xScale, yScale);
  const BgrReader read{f, layout};
  const bool pairChroma = layout == Layout::kYuyv;
  forEachOutput(dst, dstW, dstH, dstPitch, 3, mirror != 0, m, [&](uint8_t* out, double xs, double ys) {
    const Taps t = tapsAt(xs, ys, f->width, f->height);
    // In a packed pair both blended columns take the chroma of the pair that holds the left one.
    const Bgr p00 = read(t.x0, t.y0, t.x0), p10 = read(t.x1, t.y0, pairChroma ? t.x0 : t.x1);
    const Bgr p01 = read(t.x0, t.y1, t.x0), p11 = read(t.x1, t.y1, pairChroma ? t.x0 : t.x1);
    const auto channel = [&](double Bgr::*c) {
      const auto row = [&](const Bgr& l, const Bgr& r) {
        return t.blendX ? l.*c * (1.0 - t.fx) + r.*c * t.fx : l.*c;
      };
      return clampByte(row(p00, p10) * (1.0 - t.fy) + row(p01, p11) * t.fy);
    };
    out[0] = channel(&Bgr::b);
    out[1] = channel(&Bgr::g);
    out[2] = channel(&Bgr::r);
  });
  return kOk;
}

}  // namespace

extern "C" int32_t qvkSizeColorRotate_ToBGR888(uint8_t* dst, int32_t dstW, int32_t dstH, int32_t dstPitch,
                                               const TQVL_OFFSCREEN* source, int32_t mirror, int32_t degrees,
                                               int32_t srcCx, int32_t srcCy, int32_t dstCx, int32_t dstCy,
                                               float xScale, float yScale) {
  // The single-format entries below check the format and then take this same path.
  return toBgr(dst, dstW, dstH, dstPitch, source, mirror, degrees, srcCx, srcCy, dstCx, dstCy, xScale,
               yScale);
}

extern "C" int32_t qvkSizeColorRotate_ToBGR888_I420(const TQVL_OFFSCREEN* source, int32_t mirror,
                                                    int32_t degrees, int32_t srcCx, int32_t srcCy,
                                                    int32_t dstCx, int32_t dstCy, float xScale, float yScale,
                                                    uint8_t* dst, int32_t dstW, int32_t dstH,
                                                    int32_t dstPitch) {
  if (source && source->format != kFormatI420) return kUnsupportedFormat;
  return toBgr(dst, dstW, dstH, dstPitch, source, mirror, degrees, srcCx, srcCy, dstCx, dstCy, xScale,
               yScale);
}

extern "C" int32_t qvkSizeColorRotate_ToBGR888_YUYV(const TQVL_OFFSCREEN* source, int32_t mirror,
                                                    int32_t degrees, int32_t srcCx, int32_t srcCy,
                                                    int32_t dstCx, int32_t dstCy, float xScale, float yScale,
                                                    uint8_t* dst, int32_t dstW, int32_t dstH,
                                                    int32_t dstPitch) {
  if (source && source->format != kFormatYUYV) return kUnsupportedFormat;
  return toBgr(dst, dstW, dstH, dstPitch, source, mirror, degrees, srcCx, srcCy, dstCx, dstCy, xScale,
               yScale);
}
