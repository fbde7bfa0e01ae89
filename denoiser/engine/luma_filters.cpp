// Spike removal and the K3 and K5 sigma filters of the luma plane, with their border routines.

#include "denoiser/engine/luma_filters.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "common/simd.h"

namespace praxon::nr {
namespace {

using namespace praxon::simd;

struct Tap {
  int8_t dy, dx;
};

// 10922 = 32768 / 3 truncated: a Q15 third.
constexpr int32_t kThirdQ15 = 10922;

struct Plane {
  uint8_t* base;
  ptrdiff_t pitch;
  uint8_t* at(int32_t x, int32_t y) const { return base + y * pitch + x; }
};

Plane lumaPlane(const qrv_nr_DeNoiseYPackedArgs* a) { return {a->dst->plane0, a->dst->width}; }

// In place over [x0, x1) x [y0, y1): whole groups of eight, each read entirely before it is written,
// then the rest of the row one pixel at a time. A group's neighbours kWest pixels to the left in its
// own row are taken from the group just stored and the group's own pixels, in registers, rather than
// loaded across that store. The kernel is copied to a local whose address no pixel store can alias,
// so that its offsets and tables stay in registers across the row.
template <class Kernel>
void sweep(const Plane& plane, const Kernel& kernel, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (x0 >= x1) return;
  const Kernel k = kernel;
  constexpr int kWest = Kernel::kWest;
  for (int32_t y = y0; y < y1; ++y) {
    int32_t x = x0;
    u8x8 written{};
    for (; x <= x1 - 8; x += 8) {
      uint8_t* p = plane.at(x, y);
      const u8x8 west = x == x0 ? load<u8x8>(p - kWest) : bytesFrom<8 - kWest>(written, load<u8x8>(p));
      written = k.group(p, west);
      store(p, written);
    }
    for (; x < x1; ++x) *plane.at(x, y) = k.pixel(plane.at(x, y));
  }
}

struct SpikeKernel {
  static constexpr int kWest = 1;
  ptrdiff_t pitch;

  // `w` holds the pixels one to the left.
  u8x8 group(const uint8_t* p, u8x8 w) const {
    const u8x8 c = load<u8x8>(p), n = load<u8x8>(p - pitch), s = load<u8x8>(p + pitch);
    const u8x8 e = load<u8x8>(p + 1);
    const u8x8 lo = min(min(min(c, n), min(s, w)), e), hi = max(max(max(c, n), max(s, w)), e);
    const u16x8 t = widen(c) + widen(n) + widen(s) + widen(w) + widen(e) - widen(lo) - widen(hi);
    return narrowSaturate(
        std::bit_cast<u16x8>(mulHighRound(std::bit_cast<i16x8>(t), splat<i16x8>(kThirdQ15))));
  }
  uint8_t pixel(const uint8_t* p) const {
    const int32_t v[5] = {p[0], p[-pitch], p[pitch], p[-1], p[1]};
    const int32_t t =
        v[0] + v[1] + v[2] + v[3] + v[4] - *std::min_element(v, v + 5) - *std::max_element(v, v + 5);
    return static_cast<uint8_t>(std::min(255, (t * kThirdQ15 + 16384) >> 15));
  }
};

constexpr Tap kK3Taps[8] = {{-3, -3}, {-3, 0}, {-3, 3}, {0, -3}, {0, 3}, {2, -3}, {2, 0}, {2, 3}};
constexpr Tap kK5Taps[8] = {{-5, -5}, {-5, 0}, {-5, 5}, {0, -2}, {0, 3}, {4, -3}, {4, 1}, {4, 4}};
// The guide of K5: twice the pixel and these six, over eight.
constexpr Tap kK5GuideTaps[6] = {{0, -2}, {0, 2}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
// The one tap of each set to the left in the pixel's own row.
constexpr int kWestTap = 3;
static_assert(kK3Taps[kWestTap].dy == 0 && kK3Taps[kWestTap].dx == -3);
static_assert(kK5Taps[kWestTap].dy == 0 && kK5Taps[kWestTap].dx == -2);
static_assert(kK5GuideTaps[0].dy == 0 && kK5GuideTaps[0].dx == -2);

// Weighted mean of the pixel (weight 3) and neighbours weighted by closeness to a reference: the
// pixel itself for K3, the guide for K5. The taps are byte offsets at the plane's pitch.
template <bool kGuided>
class SigmaKernel {
 public:
  static constexpr int kWest = kGuided ? 2 : 3;

  SigmaKernel(const qrv_nr_DeNoiseYPackedArgs* a, const Tap* taps, ptrdiff_t pitch)
      : threshold_(static_cast<uint8_t>(a->threshold)),
        shift_(a->shift),
        weight_(a->weightTable),
        reciprocal_(a->reciprocalTable) {
    for (int k = 0; k < 8; ++k) taps_[k] = taps[k].dy * pitch + taps[k].dx;
    for (int k = 0; k < 6; ++k) guide_[k] = kK5GuideTaps[k].dy * pitch + kK5GuideTaps[k].dx;
    std::memcpy(high_, a->reciprocalHigh, sizeof high_);
    std::memcpy(low_, a->reciprocalLow, sizeof low_);
  }

  // `west` holds the pixels kWest to the left, the set's tap in the pixel's own row.
  u8x8 group(const uint8_t* p, u8x8 west) const {
    const u8x8 c = load<u8x8>(p);
    u8x8 ref = c;
    if constexpr (kGuided) {
      u16x8 g = widen(c) * 2 + 4 + widen(west);
      for (int k = 1; k < 6; ++k) g += widen(load<u8x8>(p + guide_[k]));
      ref = __builtin_convertvector(g >> 3, u8x8);
    }
    const u8x8 threshold = splat<u8x8>(threshold_), three = splat<u8x8>(3);
    u16x8 sum = widen(c) * 3;
    u8x8 count = three;
    for (int k = 0; k < 8; ++k) {
      const u8x8 q = k == kWestTap ? west : load<u8x8>(p + taps_[k]);
      const u8x8 w = min(shiftRight(subSaturate(threshold, absDiff(q, ref)), shift_), three);
      sum += widen(w) * widen(q);
      count += w;
    }
    const u16x8 r = (widen(lookup32(high_, count)) << 7) | widen(lookup32(low_, count));
    return narrowSaturate(
        std::bit_cast<u16x8>(mulHighRound(std::bit_cast<i16x8>(sum), std::bit_cast<i16x8>(r))));
  }

  uint8_t pixel(const uint8_t* p) const {
    const int32_t c = p[0];
    int32_t ref = c;
    if constexpr (kGuided) {
      int32_t g = 2 * c + 4;
      for (const ptrdiff_t t : guide_) g += p[t];
      ref = g >> 3;
    }
    int32_t sum = 3 * c, count = 3;
    for (const ptrdiff_t t : taps_) {
      const int32_t q = p[t];
      const int32_t w = weight_[std::abs(q - ref)];
      sum += w * q;
      count += w;
    }
    return static_cast<uint8_t>(std::min(255, (sum * reciprocal_[count] + 16384) >> 15));
  }

 private:
  ptrdiff_t taps_[8];
  ptrdiff_t guide_[6];
  uint8_t threshold_;
  int32_t shift_;
  const int32_t* weight_;
  const int32_t* reciprocal_;
  uint8_t high_[32];  // reciprocal[n] = high_[n] * 128 + low_[n]
  uint8_t low_[32];
};

// One pixel of the five-pixel frame: the same weighting as the process routine over a region's own
// taps, reference the pixel itself or, with guide taps, (2c + six taps + 4) >> 3.
uint8_t framePixel(const qrv_nr_DeNoiseYPackedArgs* a, const uint8_t* p, ptrdiff_t pitch, const Tap* taps,
                   int count, const Tap* guide) {
  const int32_t c = p[0];
  int32_t ref = c;
  if (guide) {
    int32_t g = 2 * c + 4;
    for (int k = 0; k < 6; ++k) g += p[guide[k].dy * pitch + guide[k].dx];
    ref = g >> 3;
  }
  int32_t sum = 3 * c, n = 3;
  for (int k = 0; k < count; ++k) {
    const int32_t q = p[taps[k].dy * pitch + taps[k].dx];
    const int32_t w = a->weightTable[std::abs(q - ref)];
    sum += w * q;
    n += w;
  }
  return static_cast<uint8_t>(std::min(255, (sum * a->reciprocalTable[n] + 16384) >> 15));
}

// The eight regions of the frame: corners of 5 x 5, edges between them.
enum Region { kTL, kT, kTR, kL, kR, kBL, kB, kBR };

struct FrameTaps {
  Tap weighted[8];
  int count;
  Tap guide[6];
};

constexpr FrameTaps kK3Frame[8] = {
    {{{0, 1}, {0, 3}, {2, 0}, {2, 1}, {2, 2}}, 5, {}},
    {{{0, -3}, {0, 3}, {2, -3}, {2, 0}, {2, 3}}, 5, {}},
    {{{0, -3}, {0, -1}, {2, -2}, {2, -1}, {2, 0}}, 5, {}},
    {{{-3, 0}, {-3, 1}, {-3, 3}, {0, 1}, {0, 2}, {2, 0}, {2, 2}, {2, 4}}, 8, {}},
    {{{-3, -3}, {-3, -1}, {-3, 0}, {0, -2}, {0, -1}, {2, -4}, {2, -2}, {2, 0}}, 8, {}},
    {{{-3, 1}, {-3, 2}, {-3, 3}, {0, 1}, {0, 2}}, 5, {}},
    {{{-3, -3}, {-3, 0}, {-3, 3}, {0, -3}, {0, 3}}, 5, {}},
    {{{-3, -3}, {-3, -1}, {-3, 0}, {0, -2}, {0, -1}}, 5, {}},
};

constexpr FrameTaps kK5Frame[8] = {
    {{{0, 1}, {0, 3}, {4, 1}, {4, 2}, {4, 4}}, 5, {{0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {2, 0}}},
    {{{0, -2}, {0, 3}, {4, -3}, {4, 1}, {4, 4}}, 5, {{0, -2}, {0, -1}, {0, 1}, {0, 2}, {1, -1}, {1, 1}}},
    {{{0, -2}, {0, -1}, {4, -4}, {4, -3}, {4, -1}}, 5, {{0, -2}, {0, -1}, {1, -2}, {1, -1}, {1, 0}, {2, 0}}},
    {{{-5, 0}, {-5, 1}, {-5, 3}, {0, 1}, {0, 3}, {4, 0}, {4, 2}, {4, 4}},
     8,
     {{-1, 0}, {-1, 1}, {0, 1}, {0, 2}, {1, 0}, {1, 1}}},
    {{{-5, -3}, {-5, -1}, {-5, 0}, {0, -3}, {0, -1}, {4, -4}, {4, -2}, {4, 0}},
     8,
     {{-1, -1}, {-1, 0}, {0, -2}, {0, -1}, {1, -1}, {1, 0}}},
    {{{-5, 1}, {-5, 2}, {-5, 4}, {0, 1}, {0, 3}}, 5, {{-2, 0}, {-1, 0}, {-1, 1}, {0, 1}, {0, 2}, {0, 3}}},
    {{{-5, -3}, {-5, 1}, {-5, 4}, {0, -2}, {0, 3}}, 5, {{-1, -1}, {-1, 1}, {0, -2}, {0, -1}, {0, 1}, {0, 2}}},
    {{{-5, -4}, {-5, -3}, {-5, -1}, {0, -2}, {0, -1}},
     5,
     {{-2, 0}, {-1, -2}, {-1, -1}, {-1, 0}, {0, -2}, {0, -1}}},
};

constexpr int32_t kFrame = 5;

Region regionOf(int32_t x, int32_t y, int32_t w, int32_t h) {
  const int column = x < kFrame ? 0 : (x >= w - kFrame ? 2 : 1);
  if (y < kFrame) return static_cast<Region>(kTL + column);
  if (y >= h - kFrame) return static_cast<Region>(kBL + column);
  return column == 0 ? kL : kR;
}

// The five-pixel frame in its fixed order: the top rows whole, the side columns of the middle rows, the
// bottom rows whole; each pixel reads the current (partly filtered) values.
void filterFrame(const qrv_nr_DeNoiseYPackedArgs* a, const FrameTaps* regions, bool guided) {
  const int32_t w = a->src->width, h = a->src->height;
  const Plane plane = lumaPlane(a);
  auto one = [&](int32_t x, int32_t y) {
    const FrameTaps& r = regions[regionOf(x, y, w, h)];
    uint8_t* p = plane.at(x, y);
    *p = framePixel(a, p, plane.pitch, r.weighted, r.count, guided ? r.guide : nullptr);
  };
  auto wholeRow = [&](int32_t y) {
    for (int32_t x = 0; x < w; ++x) one(x, y);
  };
  for (int32_t y = 0; y < kFrame; ++y) wholeRow(y);
  for (int32_t y = kFrame; y < h - kFrame; ++y) {
    for (int32_t x = 0; x < kFrame; ++x) one(x, y);
    for (int32_t x = w - kFrame; x < w; ++x) one(x, y);
  }
  for (int32_t y = h - kFrame; y < h; ++y) wholeRow(y);
}

template <class Kernel>
void sweepBand(const qrv_nr_DeNoiseYPackedArgs* a, const Kernel& k, int32_t edge) {
  const int32_t w = a->src->width, h = a->src->height;
  const qrv_nr_Rect& m = a->marginRect;
  const Plane plane = lumaPlane(a);
  sweep(plane, k, edge, edge, w - edge, m.top);
  sweep(plane, k, edge, m.bottom, w - edge, h - edge);
  sweep(plane, k, edge, m.top, m.left, m.bottom);
  sweep(plane, k, m.right, m.top, w - edge, m.bottom);
}

}  // namespace
}  // namespace praxon::nr

using namespace praxon::nr;

extern "C" {

int32_t qrv_nr_DeNoiseYPacked_processRemoveSpikeNoise(qrv_nr_DeNoiseYPackedArgs* args, int32_t x0, int32_t y0,
                                                      int32_t x1, int32_t y1) {
  const Plane plane = lumaPlane(args);
  sweep(plane, SpikeKernel{plane.pitch}, x0, y0, x1, y1);
  return 0;
}

int32_t qrv_nr_DeNoiseYPacked_processK3(qrv_nr_DeNoiseYPackedArgs* args, int32_t x0, int32_t y0, int32_t x1,
                                        int32_t y1) {
  const Plane plane = lumaPlane(args);
  sweep(plane, SigmaKernel<false>{args, kK3Taps, plane.pitch}, x0, y0, x1, y1);
  return 0;
}

int32_t qrv_nr_DeNoiseYPacked_processK5(qrv_nr_DeNoiseYPackedArgs* args, int32_t x0, int32_t y0, int32_t x1,
                                        int32_t y1) {
  const Plane plane = lumaPlane(args);
  sweep(plane, SigmaKernel<true>{args, kK5Taps, plane.pitch}, x0, y0, x1, y1);
  return 0;
}

int32_t qrv_nr_DeNoiseYPacked_processPaddingRemoveSpikeNoise(qrv_nr_DeNoiseYPackedArgs* args) {
  sweepBand(args, SpikeKernel{lumaPlane(args).pitch}, 1);
  return 0;
}

int32_t qrv_nr_DeNoiseYPacked_processPaddingK3(qrv_nr_DeNoiseYPackedArgs* args) {
  filterFrame(args, kK3Frame, false);
  sweepBand(args, SigmaKernel<false>{args, kK3Taps, lumaPlane(args).pitch}, kFrame);
  return 0;
}

int32_t qrv_nr_DeNoiseYPacked_processPaddingK5(qrv_nr_DeNoiseYPackedArgs* args) {
  filterFrame(args, kK5Frame, true);
  sweepBand(args, SigmaKernel<true>{args, kK5Taps, lumaPlane(args).pitch}, kFrame);
  return 0;
}

}  // extern "C"
