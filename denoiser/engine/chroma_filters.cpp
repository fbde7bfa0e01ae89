// The sparse chroma sigma filter for planar and semiplanar 4:2:0, with its border routine.

#include "denoiser/engine/chroma_filters.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/simd.h"

namespace praxon::nr {
namespace {

using namespace praxon::simd;

// Replaces chroma pixels by a mean over similar samples, with the plane layout as a template flag.
// process turns a luma rectangle into chroma rows and builds a ChromaKernel, which takes eight
// pixels at a time through group and the rest of the row through pixel. Both read neighbours that
// earlier steps have rewritten, so the sweep order and the split into groups shape the output.
// processPadding runs the same kernel over the border areas with one-sided tables, then smooths
// the ring where a cross neighbour would fall outside the frame.
constexpr int32_t kSamples = 8;  // entry 0 is the pixel itself
constexpr int32_t kMargin = 20;  // luma pixels of the border band
constexpr int32_t kEdge = 2;     // luma pixels of the outermost chroma ring

// Where the two channels of chroma pixel (cx, cy) are: u + cy * pitch + cx * step, and v likewise.
struct ChromaPlanes {
  uint8_t* u;
  uint8_t* v;
  ptrdiff_t pitch;
  ptrdiff_t step;
  const uint8_t* luma;
  ptrdiff_t lumaPitch;
  int32_t width, height;  // of the chroma grid
};

template <bool kSemi>
ChromaPlanes planesOf(const qrv_nr_Image* image) {
  const int32_t w = image->width;
  if constexpr (kSemi) {
    // Pitches follow from the width, so rows lie without gaps: a 640 x 480 image has chroma pitch
    // 640 and step 2 here, 320 and 1 when planar.
    return {image->plane1, image->plane1 + 1, w, 2, image->plane0, w, w / 2, image->height / 2};
  } else {
    return {image->plane1, image->plane2, w / 2, 1, image->plane0, w, w / 2, image->height / 2};
  }
}

struct Pair {
  u8x8 u, v;
};

// The sample offsets, the threshold and the reciprocals are taken out of the argument block once, so
// that the loop over a row keeps them in registers.
template <bool kSemi>
class ChromaKernel {
 public:
  ChromaKernel(const qrv_nr_DeNoiseYccArgs* a, const ChromaPlanes& c, const qrv_nr_ChromaSample* table)
      : c_(c), threshold_(a->threshold), reciprocal_(a->reciprocalTable) {
    for (int32_t k = 1; k < kSamples; ++k) {
      // The offsets in the tables are even, so halving is exact for negative ones too: (-20, -16)
      // at a planar pitch of 320 becomes -8 * 320 - 10 = -2570.
      chroma_[k - 1] = (table[k].dy / 2) * c.pitch + (table[k].dx / 2) * c.step;
      luma_[k - 1] = table[k].dy * c.lumaPitch + table[k].dx;
    }
    std::memcpy(high_, a->reciprocalHigh5, sizeof high_);
    std::memcpy(low_, a->reciprocalLow5, sizeof low_);
  }

  void group(int32_t cx, int32_t cy) const {
    const ptrdiff_t at = cy * c_.pitch + cx * c_.step;
    const uint8_t* luma = c_.luma + 2 * cy * c_.lumaPitch + 2 * cx;
    const Pair p = pairAt(at);
    const u8x8 l = deinterleave(luma).even;
    // Sixteen bits are enough: at most twelve values of 255 add up to 3060.
    u16x8 su = widen(p.u), sv = widen(p.v);
    for (const ptrdiff_t d : {-c_.step, c_.step, -c_.pitch, c_.pitch}) {
      const Pair n = pairAt(at + d);
      su += widen(n.u);
      sv += widen(n.v);
    }
    const u8x8 threshold = splat<u8x8>(static_cast<uint8_t>(threshold_));
    u8x8 taken = {};
    for (int32_t k = 0; k < kSamples - 1; ++k) {
      const Pair q = pairAt(at + chroma_[k]);
      const u8x8 ql = deinterleave(luma + luma_[k]).even;
      const u8x8 diff = max(max(absDiff(q.u, p.u), absDiff(q.v, p.v)), absDiff(ql, l));
      // The comparison is strict: with threshold 12, a difference of 11 passes and 12 does not. A
      // lane of the mask is 255 or 0, so it blanks rejected samples and, subtracted from taken as
      // -1, counts the accepted ones.
      const u8x8 mask = std::bit_cast<u8x8>(diff < threshold);
      su += widen(q.u & mask);
      sv += widen(q.v & mask);
      taken -= mask;
    }
    // taken is 0 to 7 and selects the reciprocal of 5 + taken. For two accepted samples, 32768 / 7
    // = 4681 is rebuilt as 18 * 256 + 73.
    const i16x8 r = std::bit_cast<i16x8>((widen(lookup8(high_, taken)) << 8) | widen(lookup8(low_, taken)));
    const u8x8 u = narrowSaturateUnsigned(mulHighRound(std::bit_cast<i16x8>(su), r));
    const u8x8 v = narrowSaturateUnsigned(mulHighRound(std::bit_cast<i16x8>(sv), r));
    // The stores come after the last load, because the lanes use one another's old values.
    if constexpr (kSemi) {
      interleave(c_.u + at, u, v);
    } else {
      store(c_.u + at, u);
      store(c_.v + at, v);
    }
  }

  // Takes the up to seven pixels left at the end of a row. Unlike lanes 1 to 7 of a group, it sees
  // its left neighbour already filtered.
  void pixel(int32_t cx, int32_t cy) const {
    const ptrdiff_t at = cy * c_.pitch + cx * c_.step;
    const uint8_t* luma = c_.luma + 2 * cy * c_.lumaPitch + 2 * cx;
    const int32_t u = c_.u[at], v = c_.v[at], l = luma[0];
    int32_t su = u, sv = v, n = 5;
    for (const ptrdiff_t d : {-c_.step, c_.step, -c_.pitch, c_.pitch}) {
      su += c_.u[at + d];
      sv += c_.v[at + d];
    }
    for (int32_t k = 0; k < kSamples - 1; ++k) {
      const ptrdiff_t o = at + chroma_[k];
      const int32_t qu = c_.u[o], qv = c_.v[o];
      if (std::abs(qu - u) >= threshold_ || std::abs(qv - v) >= threshold_ ||
          std::abs(luma[luma_[k]] - l) >= threshold_) {
        continue;
      }
      su += qu;
      sv += qv;
      ++n;
    }
    // Seven values with sum 700 give (700 * 4681 + 16384) >> 15 = 100. The reciprocals are rounded
    // down, so the result cannot pass 255 and the cast loses nothing.
    c_.u[at] = static_cast<uint8_t>((su * reciprocal_[n] + 16384) >> 15);
    c_.v[at] = static_cast<uint8_t>((sv * reciprocal_[n] + 16384) >> 15);
  }

 private:
  Pair pairAt(ptrdiff_t offset) const {
    if constexpr (kSemi) {
      const Deinterleaved d = deinterleave(c_.u + offset);
      return {d.even, d.odd};
    } else {
      return {load<u8x8>(c_.u + offset), load<u8x8>(c_.v + offset)};
    }
  }

  ChromaPlanes c_;
  int32_t threshold_;
  const int32_t* reciprocal_;
  ptrdiff_t chroma_[kSamples - 1];  // of samples 1 to 7, in the chroma planes
  ptrdiff_t luma_[kSamples - 1];    // and in the luma plane
  uint8_t high_[8];                 // reciprocal[5 + i] = high_[i] * 256 + low_[i]
  uint8_t low_[8];
};

template <bool kSemi>
void process(const qrv_nr_DeNoiseYccArgs* a, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const ChromaKernel<kSemi> k(a, planesOf<kSemi>(a->dst), a->sampleTable);
  const int32_t cx0 = x0 >> 1, cx1 = x1 >> 1;
  if (cx0 >= cx1) return;
  for (int32_t cy = y0 >> 1; cy < y1 >> 1; ++cy) {
    int32_t cx = cx0;
    // Luma columns 20 up to 60 are chroma columns 10 up to 30: two groups, then four single
    // pixels.
    for (; cx + 8 <= cx1; cx += 8) k.group(cx, cy);
    for (; cx < cx1; ++cx) k.pixel(cx, cy);
  }
}

struct SampleTable {
  qrv_nr_ChromaSample s[kSamples];
};

// dx of every sample made non-negative (sign +1) or non-positive (sign -1).
SampleTable withSidedDx(const qrv_nr_ChromaSample* from, int32_t sign) {
  SampleTable t;
  // For the top left corner, (-20, 16) becomes (20, 16), which the table already holds; a sample
  // that appears twice counts twice when accepted.
  for (int32_t k = 0; k < kSamples; ++k) t.s[k] = {sign * std::abs(from[k].dx), from[k].dy};
  return t;
}

// The outermost chroma ring, each channel on its own: corners (2c + a + b + 2) >> 2, other ring pixels
// (c + their three grid neighbours + 2) >> 2, reading values already smoothed before them.
void smoothRing(uint8_t* base, ptrdiff_t pitch, ptrdiff_t step, int32_t cw, int32_t ch) {
  auto at = [&](int32_t x, int32_t y) -> uint8_t& { return base[y * pitch + x * step]; };
  auto inside = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < cw && y < ch; };
  auto smooth = [&](int32_t x, int32_t y) {
    int32_t sum = 0, count = 0;
    for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
      if (!inside(x + dx, y + dy)) continue;
      sum += at(x + dx, y + dy);
      ++count;
    }
    const int32_t c = at(x, y);
    // The weights add up to 4 in both cases: a corner of 100 beside 104 and 108 gives (200 + 212 +
    // 2) >> 2 = 103.
    at(x, y) = static_cast<uint8_t>(((count == 2 ? 2 * c : c) + sum + 2) >> 2);
  };
  for (int32_t x = 0; x < cw; ++x) {
    smooth(x, 0);
    smooth(x, ch - 1);
  }
  // The corners were done with the rows above; including them here would smooth them twice.
  for (int32_t y = 1; y < ch - 1; ++y) {
    smooth(0, y);
    smooth(cw - 1, y);
  }
}

template <bool kSemi>
void processPadding(const qrv_nr_DeNoiseYccArgs* a) {
  const int32_t w = a->src->width, h = a->src->height;
  const qrv_nr_Rect& m = a->marginRect;
  const SampleTable tl = withSidedDx(a->sampleTableYPos, 1), tr = withSidedDx(a->sampleTableYPos, -1);
  const SampleTable bl = withSidedDx(a->sampleTableYNeg, 1), br = withSidedDx(a->sampleTableYNeg, -1);
  struct Band {
    qrv_nr_Rect r;
    const qrv_nr_ChromaSample* table;
  };
  // The areas meet without overlap only if marginRect lies kMargin inside the frame. Their order
  // matters, as later areas read pixels that earlier ones wrote. Samples of the top band reach
  // down to luma row 39, hence the need for 40 rows.
  const Band bands[] = {
      {{kMargin, kEdge, w - kMargin, m.top}, a->sampleTableYPos},
      {{kMargin, m.bottom, w - kMargin, h - kEdge}, a->sampleTableYNeg},
      {{kEdge, m.top, m.left, m.bottom}, a->sampleTableXPos},
      {{m.right, m.top, w - kEdge, m.bottom}, a->sampleTableXNeg},
      {{kEdge, kEdge, kMargin, kMargin}, tl.s},
      {{w - kMargin, kEdge, w - kEdge, kMargin}, tr.s},
      {{kEdge, h - kMargin, kMargin, h - kEdge}, bl.s},
      {{w - kMargin, h - kMargin, w - kEdge, h - kEdge}, br.s},
  };
  qrv_nr_DeNoiseYccArgs own = *a;
  for (const Band& b : bands) {
    own.sampleTable = b.table;
    process<kSemi>(&own, b.r.left, b.r.top, b.r.right, b.r.bottom);
  }
  const ChromaPlanes c = planesOf<kSemi>(a->dst);
  // The ring comes last: the bands read it unsmoothed, and it reads their filtered pixels.
  smoothRing(c.u, c.pitch, c.step, c.width, c.height);
  smoothRing(c.v, c.pitch, c.step, c.width, c.height);
}

}  // namespace
}  // namespace praxon::nr

using namespace praxon::nr;

extern "C" {

int32_t qrv_nr_DeNoiseYcc420P_process(qrv_nr_DeNoiseYccArgs* args, int32_t x0, int32_t y0, int32_t x1,
                                      int32_t y1) {
  process<false>(args, x0, y0, x1, y1);
  return 0;
}

// Both channels are treated alike, so the order of the two bytes in a pair does not affect the
// result.
int32_t qrv_nr_DeNoiseYcc420Sp_process(qrv_nr_DeNoiseYccArgs* args, int32_t x0, int32_t y0, int32_t x1,
                                       int32_t y1) {
  process<true>(args, x0, y0, x1, y1);
  return 0;
}

int32_t qrv_nr_DeNoiseYcc420P_processPadding(qrv_nr_DeNoiseYccArgs* args) {
  processPadding<false>(args);
  return 0;
}

int32_t qrv_nr_DeNoiseYcc420Sp_processPadding(qrv_nr_DeNoiseYccArgs* args) {
  processPadding<true>(args);
  return 0;
}

}  // extern "C"
