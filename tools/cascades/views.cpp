#include "tools/cascades/views.h"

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
  const double stepX = double((int64_t(w) * 65536) / dstW) / 65536.0;
  const double stepY = double((int64_t(h) * 65536) / dstH) / 65536.0;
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

}  // namespace praxon::tools
