#pragma once
// What the fine and the coarse cascade share in evaluating a window: box sums over the integral
// images, the contrast of the variance window, the feature values and the binning of a value into its
// feature's table.
//
// Offsets are element offsets into an integral image: a box at offset o of width w and of height h
// rows (h already multiplied by the row length) covers the sums at o, o + w, o + h and o + w + h.

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace praxon::agegender {

inline constexpr int32_t kHaarTableSize = 48;

// A little-endian 32-bit word of stored cascade data, read where it lies.
inline int32_t readCascadeWord(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Box sums over an integral; wrapping, as 32-bit arithmetic does.
struct IntegralSums {
  const int32_t* data;
  uint32_t at(int32_t o) const { return static_cast<uint32_t>(data[o]); }
  uint32_t box(int32_t o, int32_t w, int32_t h) const {
    return at(o) - at(o + w) - at(o + h) + at(o + w + h);
  }
  // The sum over the window whose corners are top-left, top-right, bottom-left, bottom-right.
  uint32_t corners(int32_t base, const int32_t* c) const {
    return at(base + c[0]) - at(base + c[1]) - at(base + c[2]) + at(base + c[3]);
  }
};

// The variance window's corners: its border of b pixels skipped, w x h inside, rows of `row` elements.
inline void setWindowCorners(int32_t* corners, int32_t row, int32_t b, int32_t w, int32_t h) {
  corners[0] = b + row * b;
  corners[1] = b + w + row * b;
  corners[2] = b + row * (b + h);
  corners[3] = b + w + row * (b + h);
}

// area x (sum of squares) - sum^2 over the variance window: its variance times area^2. The plain sum is
// taken as signed 32 bits, the sum of squares as unsigned, as the stored thresholds assume.
inline int64_t windowVariance(const IntegralSums& sum, int32_t base, const int32_t* corners,
                              const IntegralSums& squares, int32_t squaresBase, const int32_t* squaredCorners,
                              int64_t area) {
  const int64_t s = static_cast<int32_t>(sum.corners(base, corners));
  const int64_t s2 = squares.corners(squaresBase, squaredCorners);
  return area * s2 - s * s;
}

// A feature's boxes in window pixels: P at (px, py), dx x dy, which its type repeats or stretches, and
// for types 5 and up Q at (qx, qy), qw x qh.
struct FeatureBoxes {
  int32_t px, py, dx, dy, qx, qy, qw, qh;
};

// The far corner (exclusive) of everything that a feature of geometry type 0 to 12 reads.
inline void featureExtent(int32_t type, const FeatureBoxes& f, int32_t* ex, int32_t* ey) {
  // How many of P's boxes the type lays side by side, and how many above each other.
  constexpr int32_t kAcross[13] = {2, 1, 3, 1, 2, 1, 1, 3, 1, 4, 1, 2, 1};
  constexpr int32_t kDown[13] = {1, 2, 1, 3, 2, 1, 1, 1, 3, 1, 4, 1, 2};
  *ex = f.px + kAcross[type] * f.dx;
  *ey = f.py + kDown[type] * f.dy;
  if (type >= 5) {
    *ex = std::max(*ex, f.qx + f.qw);
    *ey = std::max(*ey, f.qy + f.qh);
  }
}

// The raw value of a feature of geometry type 0 to 12 from its offset words o (P, width, height x row,
// then Q, then Q's width and height x row for type 6), with the window at `base`.
inline int32_t haarFeatureValue(const IntegralSums& s, int32_t type, const int32_t* o, int32_t base) {
  const int32_t p = base + o[0], w = o[1], h = o[2];
  const int32_t q = type >= 5 ? base + o[3] : 0;
  // m times an inner box at `inner` against the box at p stretched m times along x or along y.
  const auto inner = [&](int32_t at, uint32_t m, bool alongX) {
    const int32_t k = static_cast<int32_t>(m);
    return m * s.box(at, w, h) - s.box(p, alongX ? k * w : w, alongX ? h : k * h);
  };
  struct Stretch {
    uint32_t m;
    bool alongX;
  };
  // Types 7 to 12: an inner box placed at Q.
  constexpr Stretch kStretches[6] = {{3, true}, {3, false}, {4, true}, {4, false}, {2, true}, {2, false}};
  uint32_t v;
  switch (type) {
    case 0:
      v = s.box(p, w, h) - s.box(p + w, w, h);
      break;
    case 1:
      v = s.box(p, w, h) - s.box(p + h, w, h);
      break;
    case 2:
      v = inner(p + w, 3, true);
      break;
    case 3:
      v = inner(p + h, 3, false);
      break;
    case 4:
      v = s.box(p, w, h) - s.box(p + w, w, h) - s.box(p + h, w, h) + s.box(p + w + h, w, h);
      break;
    case 5:
      v = s.box(q, w, h) - s.box(p, w, h);
      break;
    case 6:
      v = s.box(q, o[4], o[5]) - s.box(p, w, h);
      break;
    default:
      v = inner(q, kStretches[type - 7].m, kStretches[type - 7].alongX);
      break;
  }
  return static_cast<int32_t>(v);
}

// The table bin of a raw value: t = (raw x norm + a) >> 14 and (b t + half) >> shift, clamped to the
// table; norm is 2^27 or 2^28 over the window's sigma. Products wrap in 32 bits, shifts are arithmetic.
inline int32_t haarTableBin(int32_t raw, uint32_t norm, int32_t a, int32_t b, int32_t shift) {
  const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(raw) * norm + static_cast<uint32_t>(a)) >> 14;
  const uint32_t half = 1u << (shift - 1);
  const int32_t bin =
      static_cast<int32_t>(static_cast<uint32_t>(b) * static_cast<uint32_t>(t) + half) >> shift;
  return std::clamp(bin, 0, kHaarTableSize - 1);
}

}  // namespace praxon::agegender
