#pragma once
// The warps' sample arithmetic and row geometry. Positions are signed Q15; a sample at (x, y) takes the
// pixels (x >> 15, y >> 15), the one to its right and the two below, weighted by the fractions.
//
// Three forms of a sample: Q15 weights, the top seven fraction bits truncated (Q7), and the group form
// of eight consecutive samples, whose weights are rounded to seven bits per step and which reads a
// 16-byte window of two source rows. Windows that would reach past a row repeat its last byte, so that
// no read leaves the plane. For chroma a "pixel" is a pair of bytes, each interpolated apart.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/saturate.h"
#include "common/simd.h"
#include "kit/image/image.h"
#include "kit/motion/mvec.h"

namespace praxon {

struct SourcePlane {
  const uint8_t* data;
  ptrdiff_t pitch;
  int32_t width;  // pixels (pairs for chroma)
  int32_t height;
  int32_t stride;  // bytes per pixel: 1 luma, 2 chroma
  const uint8_t* row(int32_t y) const { return data + y * pitch; }
  uint8_t at(int32_t x, int32_t y, int32_t c) const { return row(y)[stride * x + c]; }
};

// A position and where it stands.
struct Position {
  int64_t x, y;
  int32_t xi() const { return static_cast<int32_t>(std::clamp<int64_t>(x >> 15, INT32_MIN, INT32_MAX)); }
  int32_t yi() const { return static_cast<int32_t>(std::clamp<int64_t>(y >> 15, INT32_MIN, INT32_MAX)); }
  int32_t fx() const { return static_cast<int32_t>(x & 32767); }
  int32_t fy() const { return static_cast<int32_t>(y & 32767); }
};

inline int32_t sampleQ15(const SourcePlane& p, const Position& q, int32_t c) {
  const int32_t xi = q.xi(), yi = q.yi(), fx = q.fx(), fy = q.fy();
  const int32_t h0 = p.at(xi, yi, c) * (32768 - fx) + p.at(xi + 1, yi, c) * fx;
  const int32_t h1 = p.at(xi, yi + 1, c) * (32768 - fx) + p.at(xi + 1, yi + 1, c) * fx;
  return ((h0 >> 10) * (32768 - fy) + (h1 >> 10) * fy) >> 20;
}

inline int32_t sampleQ7(const SourcePlane& p, const Position& q, int32_t c) {
  const int32_t xi = q.xi(), yi = q.yi(), fx = q.fx() >> 8, fy = q.fy() >> 8;
  const int32_t h0 = p.at(xi, yi, c) * (128 - fx) + p.at(xi + 1, yi, c) * fx;
  const int32_t h1 = p.at(xi, yi + 1, c) * (128 - fx) + p.at(xi + 1, yi + 1, c) * fx;
  return ((128 - fy) * h0 + fy * h1 + 8192) >> 14;
}

// 16 bytes of a row from byte `first`, the bytes past `valid` repeating the last valid one. Where all
// 16 lie inside the row they are read in place.
inline const uint8_t* window16(uint8_t out[16], const uint8_t* row, int32_t first, int32_t valid) {
  if (valid - first >= 16) return row + first;
  const int32_t have = std::clamp(valid - first, 1, 16);
  std::memcpy(out, row + first, static_cast<size_t>(have));
  std::memset(out + have, row[first + have - 1], static_cast<size_t>(16 - have));
  return out;
}

// The group form: eight luma samples from a position on by steps (sx, sy), or four chroma pairs (both
// bytes of pair j at lanes 2j and 2j + 1). Every lane uses the rows of the first sample. The parts that
// depend on the steps alone are made once per run.
class GroupSampler {
 public:
  GroupSampler(const SourcePlane& p, int32_t sx, int32_t sy) : p_(p) {
    using namespace simd;
    i32x8 k{};
    for (int32_t i = 0; i < 8; ++i) k[i] = i / p.stride, lane_[i] = i % p.stride;
    stepX_ = (128 + k * sx) >> 8;
    stepY_ = (128 + k * sy) >> 8;
    lastOffset_ = 16 / p.stride - 2;
  }

  simd::u8x8 operator()(const Position& q) const {
    using namespace simd;
    const int32_t xi = q.xi(), yi = q.yi();
    const int32_t valid = p_.stride * p_.width;
    alignas(16) uint8_t b0[16], b1[16];
    const uint8_t* w0 = window16(b0, p_.row(yi), p_.stride * xi, valid);
    const uint8_t* w1 = window16(b1, p_.row(yi + 1), p_.stride * xi, valid);
    const i32x8 a = ((q.fx() + 128) >> 8) + stepX_;
    const i32x8 g = ((q.fy() + 128) >> 8) + stepY_;
    // Offsets beyond the window (steps of two pixels or more, mirrored motions) stay at its ends.
    i32x8 offset = a >> 7;
    offset = select(offset < 0, splat<i32x8>(0), offset);
    offset = select(offset > lastOffset_, splat<i32x8>(lastOffset_), offset);
    const u8x8 il = __builtin_convertvector(p_.stride * offset + lane_, u8x8);
    const u8x8 ir = il + static_cast<uint8_t>(p_.stride);
    const u16x8 f = __builtin_convertvector(a & 127, u16x8);
    const u16x8 t0 = (widen(lookup16(w0, il)) * (128 - f) + widen(lookup16(w0, ir)) * f) >> 7;
    const u16x8 t1 = (widen(lookup16(w1, il)) * (128 - f) + widen(lookup16(w1, ir)) * f) >> 7;
    const i32x8 gc = select(g < 0, splat<i32x8>(0), select(g > 128, splat<i32x8>(128), g));
    const u16x8 g16 = __builtin_convertvector(gc, u16x8);
    return narrowSaturate(static_cast<u16x8>((t0 * (128 - g16) + t1 * g16 + 64) >> 7));
  }

 private:
  const SourcePlane& p_;
  simd::i32x8 stepX_, stepY_, lane_{};
  int32_t lastOffset_;
};

inline simd::u8x8 sampleGroup(const SourcePlane& p, const Position& q, int32_t sx, int32_t sy) {
  return GroupSampler(p, sx, sy)(q);
}

// The blend of a warped sample s into the output's o: the map weight m of the output kept, in 1/128,
// itself between the map bytes a (upper map row) and b (lower) by fm / 128.
inline uint8_t blend(int32_t o, int32_t s, int32_t a, int32_t b, int32_t fm) {
  const int32_t m = ((128 - fm) * a + fm * b + 64) >> 7;
  return static_cast<uint8_t>((m * o + (128 - m) * s + 64) >> 7);
}

// Positions of one row pair: the exact projective positions at run ends, Q15 steps inside a run.
class RowPairGeometry {
 public:
  static constexpr int32_t kRun = 256;

  RowPairGeometry(const qrv_istab4_Mvec8Real& motion, int32_t y) : m_(motion.m) {
    X_ = m_[2] + m_[1] * y;
    Y_ = m_[5] + m_[4] * y;
    W_ = m_[8] + m_[7] * y;
    positions(x0_, y0_, x1_, y1_);
  }

  struct Run {
    int32_t n;
    Position start0, start1;  // rows y and y + 1
    int32_t sx0, sy0, sx1, sy1;
    bool insideEnds;  // the run's end positions are inside the test bounds
  };

  // The next run of n pixels; the starts are the previous run's ends.
  Run next(int32_t n, int32_t limitW, int32_t limitH) {
    Run r{};
    r.n = n;
    r.start0 = {x0_, y0_};
    r.start1 = {x1_, y1_};
    X_ += n * m_[0];
    Y_ += n * m_[3];
    W_ += n * m_[6];
    int32_t xe0, ye0, xe1, ye1;
    positions(xe0, ye0, xe1, ye1);
    r.sx0 = stepOf(xe0, x0_, n);
    r.sy0 = stepOf(ye0, y0_, n);
    r.sx1 = stepOf(xe1, x1_, n);
    r.sy1 = stepOf(ye1, y1_, n);
    auto inside = [&](int32_t x, int32_t y) {
      return (x >> 15) >= 0 && (x >> 15) < limitW - 7 && (y >> 15) >= 0 && (y >> 15) < limitH - 1;
    };
    r.insideEnds = inside(xe0, ye0) && inside(xe1, ye1);
    x0_ = xe0, y0_ = ye0, x1_ = xe1, y1_ = ye1;
    return r;
  }

 private:
  static int32_t q15(double v, double w) { return saturateCast<int32_t>((v * 32768.0) / w); }
  static int32_t stepOf(int32_t end, int32_t start, int32_t n) {
    return saturateCast<int32_t>((int64_t{end} - start) / n);
  }
  void positions(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const {
    x0 = q15(X_, W_);
    y0 = q15(Y_, W_);
    x1 = q15(X_ + m_[1], W_ + m_[7]);
    y1 = q15(Y_ + m_[4], W_ + m_[7]);
  }

  const double* m_;
  double X_, Y_, W_;
  int32_t x0_, y0_, x1_, y1_;
};

// The chroma start and steps of a run, per pair: half the mean of the two luma rows' starts, the mean
// luma x step, and the mean luma y step (a pair spans two luma columns, a chroma row two luma rows).
struct ChromaRun {
  Position start;
  int32_t sx, sy;
};
inline ChromaRun chromaRunOf(const RowPairGeometry::Run& r) {
  auto quarter = [](int64_t a, int64_t b) { return (a + b + 2) >> 2; };
  return {{quarter(r.start0.x, r.start1.x), quarter(r.start0.y, r.start1.y)},
          saturateCast<int32_t>(2 * quarter(r.sx0, r.sx1)),
          saturateCast<int32_t>(2 * quarter(r.sy0, r.sy1))};
}

}  // namespace praxon
