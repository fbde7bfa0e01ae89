/*
 * Cuts gray views out of a camera frame, carries points and rectangles into the geometry of such
 * views, and paints shut eyes into a picture. Given the same region, size and mirror flag, toView
 * tells where a frame point falls in the view that resampleRegion returns. drawClosedLids works in
 * place and advances the caller's generator, so its result depends on the draws made before it.
 */
#include "tools/cascades/views.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "agegender/eyes/region_resampler.h"

namespace praxon::tools {

GrayImage resampleRegion(const CameraFrame& frame, int l, int t, int w, int h, int dstW, int dstH,
                         bool mirror, bool coarse) {
  // The engine's images have rows of a multiple of 4 bytes.
  const int pitch = (dstW + 3) / 4 * 4;
  // `image` only points into this buffer, which must therefore outlive the resampler call.
  std::vector<uint8_t> rows(size_t(pitch) * dstH, 0);
  AGEGENDER_qvkImage image{
      praxon::agegender::kImageTag, dstW, dstH, praxon::agegender::kDepth8U, 1, pitch, rows.data()};
  const TQVL_OFFSCREEN o = frame.describe();
  if (coarse) {
    if (AGEGENDER_ecl_vkCvtSizeColor(&o, &image, l, t, w, h, mirror, 1) != 0)
      throw std::runtime_error("the coarse resampler does not read this frame");
  } else {
    // Nothing is read back from the fine resampler, so whether it can draw the format is asked
    // beforehand.
    if (!praxon::agegender::fineResamplerDraws(o.format, mirror, 1))
      throw std::runtime_error("the fine resampler does not draw this frame");
    AGEGENDER_vkCvtSizeColor(&image, l, t, w, h, &o, mirror, 1);
  }
  GrayImage out;
  out.width = dstW;
  out.height = dstH;
  out.px.resize(size_t(dstW) * dstH);
  // Drops the row padding: at dstW 50 the pitch is 52, and 50 bytes of each row are kept.
  for (int y = 0; y < dstH; ++y) std::copy_n(&rows[size_t(y) * pitch], dstW, &out.px[size_t(y) * dstW]);
  return out;
}

ViewPoint toView(double fx, double fy, int l, int t, int w, int h, int dstW, int dstH, bool mirror) {
  // The resampler's 16.16 steps, truncated as it truncates them.
  const int64_t qx = (int64_t(w) * 65536) / dstW, qy = (int64_t(h) * 65536) / dstH;
  // With w = 100 and dstW = 80 the step is 1.25, so a point 50 columns into the region lands at
  // 40, or at 39 mirrored.
  const double stepX = double(qx) / 65536.0, stepY = double(qy) / 65536.0;
  const double i = (fx - l) / stepX, j = (fy - t) / stepY;
  return {mirror ? dstW - 1 - i : i, j};
}

Rect enlargedForSearch(Rect r, int frameW, int frameH) {
  const int w = r.right + 1 - r.left, h = r.bottom + 1 - r.top;
  const int dx = w / 20, dy = h / 20;
  // All or nothing: if one side lacks room, no side grows. Columns 100 to 199 become 95 to 204;
  // sides under 20 pixels gain nothing.
  if (r.left > dx && r.top > dy && r.right + dx < frameW - 1 && r.bottom + dy < frameH - 1)
    return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
  return r;
}

void drawClosedLids(BgrFrame& f, const double eyes[4], double distance, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int e = 0; e < 2; ++e) {
    const double ex = eyes[2 * e], ey = eyes[2 * e + 1];
    const double rx = distance * (0.25 + 0.06 * u(rng)), ry = distance * (0.12 + 0.05 * u(rng));
    double skin[3] = {0, 0, 0};
    int n = 0;
    for (int y = int(ey + 0.35 * distance); y < int(ey + 0.5 * distance); ++y) {
      for (int x = int(ex - 0.15 * distance); x <= int(ex + 0.15 * distance); ++x) {
        for (int c = 0; c < 3; ++c) skin[c] += f.bgr[(size_t(y) * f.width + x) * 3 + c];
        ++n;
      }
    }
    for (double& s : skin) s /= std::max(n, 1);
    const double lash = 0.3 + 0.25 * u(rng), sag = 0.2 + 0.3 * u(rng), lid = 0.85 + 0.1 * u(rng);
    for (int y = int(ey - 1.6 * ry); y <= int(ey + 1.6 * ry); ++y) {
      for (int x = int(ex - 1.4 * rx); x <= int(ex + 1.4 * rx); ++x) {
        const double dx = (x - ex) / rx, dy = (y - ey) / ry;
        const double d = std::sqrt(dx * dx + dy * dy);
        // Opaque up to d = 0.9, half at 1.1, gone at 1.3, which blends the lid's rim into the
        // face.
        const double alpha = std::clamp((1.3 - d) / 0.4, 0.0, 1.0);
        if (alpha <= 0) continue;
        uint8_t* p = &f.bgr[(size_t(y) * f.width + x) * 3];
        // Rows are painted downwards, so the cheek row is read before this eye's lid could reach
        // it.
        const int by = std::min(f.height - 1, y + int(0.42 * distance));
        const uint8_t* below = &f.bgr[(size_t(by) * f.width + x) * 3];
        // The lid is a little darker above the lash line, the line curves down in its middle.
        const double shade = dy < 0 ? lid : 1.0;
        // With sag 0.3 the line lies 0.45 ry below the pupil in the middle and 0.15 ry at the
        // corners.
        const double curve = ey + ry * (0.15 + sag * (1.0 - std::min(1.0, dx * dx)));
        const double line =
            std::abs(dx) <= 1.05 ? std::clamp(1.0 - std::abs(y - curve) / 1.2, 0.0, 1.0) : 0.0;
        for (int c = 0; c < 3; ++c) {
          // The lid takes the texture of the cheek below the eye.
          const double lidTone = below[c] * shade;
          double v = alpha * lidTone + (1 - alpha) * p[c];
          v = v * (1 - 0.85 * line) + 0.85 * line * skin[c] * lash;
          p[c] = uint8_t(std::clamp(v, 0.0, 255.0));
        }
      }
    }
  }
}

}  // namespace praxon::tools
