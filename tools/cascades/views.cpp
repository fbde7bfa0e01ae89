#include "tools/cascades/views.h"

#include <algorithm>
#include <cmath>

namespace praxon::tools {

GrayImage resampleRegion(const BgrFrame& f, int l, int t, int w, int h, int dstW, int dstH, bool mirror,
                         bool strict) {
  GrayImage out;
  out.width = dstW;
  out.height = dstH;
  out.px.assign(size_t(dstW) * dstH, 0);
  const int32_t stepX = dstW == 0 ? 1 : int32_t((int64_t(w) * 65536) / dstW);
  const int32_t stepY = dstH == 0 ? 1 : int32_t((int64_t(h) * 65536) / dstH);
  auto px = [&](int x, int y, int c) { return int32_t(f.bgr[(size_t(y) * f.width + x) * 3 + c]); };
  int32_t Y = t * 65536;
  for (int j = 0; j < dstH; ++j, Y += stepY) {
    int32_t X = l * 65536;
    for (int i = 0; i < dstW; ++i, X += stepX) {
      const int x0 = X >> 16, y0 = Y >> 16;
      const int32_t fx = X - x0 * 65536, fy = Y - y0 * 65536;
      const bool blend = strict ? (x0 + 1 < l + w && y0 + 1 < t + h) : (x0 + 1 <= l + w && y0 + 1 <= t + h);
      int32_t ch[3];
      for (int c = 0; c < 3; ++c) {
        if (!blend) {
          ch[c] = px(x0, y0, c);
          continue;
        }
        const int32_t p00 = px(x0, y0, c), p10 = px(x0 + 1, y0, c), p01 = px(x0, y0 + 1, c),
                      p11 = px(x0 + 1, y0 + 1, c);
        const int32_t top = ((p00 * 65536 + fx * (p10 - p00)) >> 16) & 255;
        const int32_t bottom = ((p01 * 65536 + fx * (p11 - p01)) >> 16) & 255;
        ch[c] = uint8_t((top * 65536 + fy * (bottom - top)) >> 16);
      }
      const int gray = (4730 * ch[0] + 46869 * ch[1] + 13938 * ch[2]) >> 16;
      out.px[size_t(j) * dstW + (mirror ? dstW - 1 - i : i)] = uint8_t(gray);
    }
  }
  return out;
}

ViewPoint toView(double fx, double fy, int l, int t, int w, int h, int dstW, int dstH, bool mirror) {
  // The resampler's 16.16 steps, truncated as it truncates them.
  const int64_t qx = (int64_t(w) * 65536) / dstW, qy = (int64_t(h) * 65536) / dstH;
  const double stepX = double(qx) / 65536.0, stepY = double(qy) / 65536.0;
  const double i = (fx - l) / stepX, j = (fy - t) / stepY;
  return {mirror ? dstW - 1 - i : i, j};
}

Rect enlargedForSearch(Rect r, int frameW, int frameH) {
  const int w = r.right + 1 - r.left, h = r.bottom + 1 - r.top;
  const int dx = w / 20, dy = h / 20;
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
        const double alpha = std::clamp((1.3 - d) / 0.4, 0.0, 1.0);
        if (alpha <= 0) continue;
        uint8_t* p = &f.bgr[(size_t(y) * f.width + x) * 3];
        const int by = std::min(f.height - 1, y + int(0.42 * distance));
        const uint8_t* below = &f.bgr[(size_t(by) * f.width + x) * 3];
        // The lid is a little darker above the lash line, the line curves down in its middle.
        const double shade = dy < 0 ? lid : 1.0;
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
