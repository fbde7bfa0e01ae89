// Distances, byte arithmetic, a 2 x 2 shrink, integral tables and the three-frame motion mask.

#include "agegender/cnn/mcv.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace {

template <class T>
double floatDistance(const T* a, const T* b, int32_t n) {
  if (!a || !b) return 0.0;
  float sum = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const float d = static_cast<float>(a[i]) - static_cast<float>(b[i]);
    sum = sum + d * d;
  }
  return std::sqrt(static_cast<double>(sum));
}

template <class Sum, class T>
double integerDistance(const T* a, const T* b, int32_t n) {
  if (!a || !b) return 0.0;
  Sum sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    const Sum d = static_cast<Sum>(std::abs(static_cast<int32_t>(a[i]) - static_cast<int32_t>(b[i])));
    sum += d * d;
  }
  return std::sqrt(static_cast<double>(sum));
}

}  // namespace

extern "C" double mcvVectorDiffNorm2f32(const float* a, const float* b, int32_t n) {
  return floatDistance(a, b, n);
}
extern "C" double mcvVectorDiffNorm2s32(const int32_t* a, const int32_t* b, int32_t n) {
  return floatDistance(a, b, n);
}
extern "C" double mcvVectorDiffNorm2u32(const uint32_t* a, const uint32_t* b, int32_t n) {
  return floatDistance(a, b, n);
}
extern "C" double mcvVectorDiffNorm2Fasts16(const int16_t* a, const int16_t* b, int32_t n) {
  return integerDistance<uint64_t>(a, b, n);
}
extern "C" double mcvVectorDiffNorm2Fastu16(const uint16_t* a, const uint16_t* b, int32_t n) {
  return integerDistance<uint64_t>(a, b, n);
}
// Squares of byte differences summed in 32 bits, wrapping beyond 66,000 elements as the vector unit's
// accumulators do.
extern "C" double mcvVectorDiffNorm2Fasts8(const int8_t* a, const int8_t* b, int32_t n) {
  return integerDistance<uint32_t>(a, b, n);
}
extern "C" double mcvVectorDiffNorm2Fastu8(const uint8_t* a, const uint8_t* b, int32_t n) {
  return integerDistance<uint32_t>(a, b, n);
}

extern "C" int32_t mcvDotProducts8(const uint8_t* a, const uint8_t* b, int32_t n) {
  if (!a || !b) return -1;
  uint32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += static_cast<uint32_t>(a[i]) * b[i];
  return static_cast<int32_t>(sum);
}

extern "C" int32_t mcvBitCountu8(const uint8_t* p, int32_t n) {
  if (!p) return -1;
  if (n < 0) n = 1;
  int32_t bits = 0;
  for (int32_t i = 0; i < n; ++i) bits += std::popcount(p[i]);
  return bits;
}

extern "C" int32_t mcvBitwiseOru8(const uint8_t* a, const uint8_t* b, uint8_t* d, int32_t width,
                                  int32_t height, int32_t pitchA, int32_t pitchB, int32_t pitchD) {
  if (!a || !b || !d) return -1;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* ra = a + static_cast<ptrdiff_t>(y) * pitchA;
    const uint8_t* rb = b + static_cast<ptrdiff_t>(y) * pitchB;
    uint8_t* rd = d + static_cast<ptrdiff_t>(y) * pitchD;
    for (int32_t x = 0; x < width; ++x) rd[x] = static_cast<uint8_t>(ra[x] | rb[x]);
  }
  return 0;
}

extern "C" int32_t mcvScaleDownBy2u8(const uint8_t* source, int32_t width, int32_t height,
                                     uint8_t* destination) {
  if (!source || !destination) return -1;
  if (width < 4 || height < 4) return -2;
  const int32_t w = width / 2, h = height / 2;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* r0 = source + static_cast<ptrdiff_t>(2 * y) * width;
    const uint8_t* r1 = r0 + width;
    uint8_t* out = destination + static_cast<ptrdiff_t>(y) * w;
    for (int32_t x = 0; x < w; ++x) {
      out[x] = static_cast<uint8_t>((r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1]) >> 2);
    }
  }
  return 0;
}

extern "C" int32_t mcvImgIntegralu8(const uint8_t* source, int32_t width, int32_t height, uint32_t* sum,
                                    uint32_t* squaredSum) {
  if (!source || (!sum && !squaredSum)) return -1;
  if (width < 1 || height < 1) return 0;
  const ptrdiff_t stride = static_cast<ptrdiff_t>(width) + 1;
  for (uint32_t* t : {sum, squaredSum}) {
    if (!t) continue;
    const bool squares = t == squaredSum;
    std::fill(t, t + stride, 0u);
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* in = source + static_cast<ptrdiff_t>(y) * width;
      uint32_t* row = t + (y + 1) * stride;
      const uint32_t* above = row - stride;
      uint32_t run = 0;
      row[0] = 0;
      for (int32_t x = 0; x < width; ++x) {
        run += squares ? static_cast<uint32_t>(in[x]) * in[x] : in[x];
        row[x + 1] = above[x + 1] + run;
      }
    }
  }
  return 0;
}

extern "C" int32_t mcvDetectMotion(TQVL_OFFSCREEN* const* a, TQVL_OFFSCREEN* const* b,
                                   TQVL_OFFSCREEN* const* c, TQVL_OFFSCREEN* out) {
  if (!a || !b || !c || !out || !out->planes[0]) return -1;
  for (int p = 0; p < 3; ++p) {
    if (!a[p] || !b[p] || !c[p] || !a[p]->planes[0] || !b[p]->planes[0] || !c[p]->planes[0]) return -1;
  }
  const int32_t width = b[0]->width, height = b[0]->height, pitch = b[0]->pitches[0];
  for (int32_t y = 0; y < height; ++y) {
    const ptrdiff_t row = static_cast<ptrdiff_t>(y) * pitch;
    uint8_t* o = out->planes[0] + row;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t most = 0;
      for (int p = 0; p < 3; ++p) {
        uint8_t* pa = a[p]->planes[0] + row + x;
        const int32_t pc = c[p]->planes[0][row + x];
        const int32_t da = std::abs(*pa - pc), db = std::abs(b[p]->planes[0][row + x] - pc);
        *pa = static_cast<uint8_t>(std::min(da, db));
        most = std::max(most, *pa);
      }
      o[x] = most;
    }
  }
  return 0;
}
