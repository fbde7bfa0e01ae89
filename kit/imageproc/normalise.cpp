// 32-bit images mapped linearly onto 0 ... 255, from a given range or from their own extremes. The
// integer form maps a range r onto 256 steps with a Q20 reciprocal (its top value saturates to 255),
// the float form onto 255 (v - lo) / r.

#include <algorithm>
#include <cmath>

#include "kit/imageproc/pixels.h"

namespace praxon {
namespace {

// Ranges up to 2^20 take floor(2^20 / range) and a shift of 12; wider ones, whose Q20 reciprocal would
// be 0, the same map with 24 more bits.
struct IntegerScale {
  int64_t scale;
  int shift;
  explicit IntegerScale(int64_t range) {
    constexpr int64_t kQ20 = int64_t{1} << 20;
    if (range <= 0) {
      scale = 0, shift = 12;
    } else if (range <= kQ20) {
      scale = kQ20 / range, shift = 12;
    } else {
      scale = (kQ20 << 24) / range, shift = 36;
    }
  }
  uint8_t operator()(int64_t d) const {
    const int64_t t = d * scale;
    if (t < 0) return 0;
    return static_cast<uint8_t>(std::min<int64_t>(t >> shift, 255));
  }
};

// Four-byte elements read from `src`, one byte written for each into `dst`.
bool readable(const qrv_istab4_Image& dst, const qrv_istab4_Image& src) {
  return src.width >= dst.width && src.height >= dst.height && elementBytes(src.format) == 4 &&
         holdsElements<int32_t>(src) && holdsElements<uint8_t>(dst);
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_ImageProc_ImageInt32_toUint8(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                  const qrv_istab4_Image* src, int32_t lo, int32_t hi) {
  if (!validArguments(ctx, dst, src) || !readable(*dst, *src)) return STATUS_BAD_ARGUMENT;
  const int32_t w = dst->width, h = dst->height;
  if (h < 1 || w < 1) return STATUS_OK;
  int64_t base = lo, range = int64_t{hi} - lo;
  if (hi <= lo) {
    int32_t mn = rowOf<const int32_t>(*src, 0, 0)[0], mx = mn;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const int32_t v = rowOf<const int32_t>(*src, 0, y)[x];
        mn = std::min(mn, v);
        mx = std::max(mx, v);
      }
    base = mn;
    range = int64_t{mx} - mn;
  }
  const IntegerScale map(range);
  for (int32_t y = 0; y < h; ++y) {
    const int32_t* s = rowOf<const int32_t>(*src, 0, y);
    uint8_t* d = rowOf<uint8_t>(*dst, 0, y);
    for (int32_t x = 0; x < w; ++x) d[x] = map(s[x] - base);
  }
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageProc_ImageFloat_toUint8(qrv_istab4_ImageProc* ctx, qrv_istab4_Image* dst,
                                                  const qrv_istab4_Image* src, int32_t lo, int32_t hi) {
  if (!validArguments(ctx, dst, src) || !readable(*dst, *src)) return STATUS_BAD_ARGUMENT;
  const int32_t w = dst->width, h = dst->height;
  if (h < 1 || w < 1) return STATUS_OK;
  float fl = static_cast<float>(lo), fh = static_cast<float>(hi);
  if (hi <= lo) {
    fl = fh = rowOf<const float>(*src, 0, 0)[0];
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const float v = rowOf<const float>(*src, 0, y)[x];
        if (v >= fh) fh = v;
        if (v <= fl) fl = v;
      }
  }
  float range = fh - fl;
  if (static_cast<double>(range) < 1e-9) range = static_cast<float>(static_cast<double>(fl) + 1e-9) - fl;
  const float scale = 255.0f / range;
  for (int32_t y = 0; y < h; ++y) {
    const float* s = rowOf<const float>(*src, 0, y);
    uint8_t* d = rowOf<uint8_t>(*dst, 0, y);
    for (int32_t x = 0; x < w; ++x) {
      const float t = (s[x] - fl) * scale;
      d[x] = !(t >= 0.0f) ? 0 : t > 255.0f ? 255 : static_cast<uint8_t>(t);
    }
  }
  return STATUS_OK;
}

}  // extern "C"
