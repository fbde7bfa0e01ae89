/*
 * Computes the expected output of the denoiser's luma and chroma filters directly in the caller's
 * planes, with scalar integer arithmetic. The rect functions walk a half-open rectangle and ask a
 * per-pixel value function for each result; the border functions choose offsets or tables that
 * suit each side, then cover the area around an inner rectangle that they leave to the caller.
 * Because everything is filtered in place, a pixel reads neighbours that may already be filtered,
 * so the order of rows, groups and rectangles is part of the result.
 */
#include "reference_model.h"

#include <algorithm>
#include <cstdlib>

namespace praxon::test {
namespace {

struct Off {
  int dy, dx;
};

// Falls in steps from 3 to 0 as the difference grows. With threshold 16 and shift 2, d = 0 gives
// 4, clamped to 3, d = 6 gives 10 >> 2 = 2, and d above 16 goes negative and clamps to 0.
int weight(LumaSettings s, int d) { return std::clamp((s.threshold - d) >> s.shift, 0, 3); }
// Multiplies by a truncated Q15 reciprocal instead of dividing. Here n is at most 27 (3 for the
// centre, 3 for each of eight taps), so truncation costs less than 27 x 255 / 32768, about 0.21,
// and a flat area keeps its value after rounding.
int q15Mean(int sum, int n) { return std::min(255, (sum * (32768 / n) + 16384) >> 15); }

int sigmaValue(LumaPlane& p, int x, int y, LumaSettings s, const std::vector<Off>& taps, const Off* guide) {
  const int c = p.at(x, y);
  int ref = c;
  if (guide) {
    // The centre counts twice beside six neighbours, eight in all, so the shift by 3 is a rounded
    // mean. Taps are then compared with this smoothed value, not with a possibly noisy centre.
    int g = 2 * c + 4;
    for (int k = 0; k < 6; ++k) g += p.at(x + guide[k].dx, y + guide[k].dy);
    ref = g >> 3;
  }
  // The centre's fixed weight of 3 keeps n above zero even when every tap is rejected.
  int sum = 3 * c, n = 3;
  for (const Off& t : taps) {
    const int q = p.at(x + t.dx, y + t.dy);
    const int w = weight(s, std::abs(q - ref));
    sum += w * q;
    n += w;
  }
  return q15Mean(sum, n);
}

int lumaValue(LumaPlane& p, LumaFilter f, LumaSettings s, int x, int y) {
  // Offsets for pixels away from the edges: k3 reaches 3 up and 2 down, k5 5 up and 4 down, so the
  // caller must keep that margin.
  static const std::vector<Off> k3 = {{-3, -3}, {-3, 0}, {-3, 3}, {0, -3}, {0, 3}, {2, -3}, {2, 0}, {2, 3}};
  static const std::vector<Off> k5 = {{-5, -5}, {-5, 0}, {-5, 5}, {0, -2}, {0, 3}, {4, -3}, {4, 1}, {4, 4}};
  static const Off guide[6] = {{0, -2}, {0, 2}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  switch (f) {
    case LumaFilter::Spike: {
      int v[5] = {p.at(x, y), p.at(x, y - 1), p.at(x - 1, y), p.at(x + 1, y), p.at(x, y + 1)};
      std::sort(v, v + 5);
      // Drops the lowest and highest of the cross and averages the middle three; 10922 is 32768 /
      // 3 truncated. For 10, 12, 12, 13, 200 the sum is 37 and the result 12.
      return std::min(255, ((v[1] + v[2] + v[3]) * 10922 + 16384) >> 15);
    }
    case LumaFilter::K3:
      return sigmaValue(p, x, y, s, k3, nullptr);
    case LumaFilter::K5:
      return sigmaValue(p, x, y, s, k5, guide);
  }
  return 0;
}

// Frame sample sets per region, as (dy, dx): TL, T, TR, L, R, BL, B, BR.
struct RegionTaps {
  std::vector<Off> taps;
  std::vector<Off> guide;
};

// Offsets never point outward past the edge a region touches: top regions have no negative dy,
// left ones no negative dx.
const RegionTaps& frameTaps(LumaFilter f, int region) {
  static const RegionTaps k3[8] = {
      {{{0, 1}, {0, 3}, {2, 0}, {2, 1}, {2, 2}}, {}},
      {{{0, -3}, {0, 3}, {2, -3}, {2, 0}, {2, 3}}, {}},
      {{{0, -3}, {0, -1}, {2, -2}, {2, -1}, {2, 0}}, {}},
      {{{-3, 0}, {-3, 1}, {-3, 3}, {0, 1}, {0, 2}, {2, 0}, {2, 2}, {2, 4}}, {}},
      {{{-3, -3}, {-3, -1}, {-3, 0}, {0, -2}, {0, -1}, {2, -4}, {2, -2}, {2, 0}}, {}},
      {{{-3, 1}, {-3, 2}, {-3, 3}, {0, 1}, {0, 2}}, {}},
      {{{-3, -3}, {-3, 0}, {-3, 3}, {0, -3}, {0, 3}}, {}},
      {{{-3, -3}, {-3, -1}, {-3, 0}, {0, -2}, {0, -1}}, {}},
  };
  static const RegionTaps k5[8] = {
      {{{0, 1}, {0, 3}, {4, 1}, {4, 2}, {4, 4}}, {{0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {2, 0}}},
      {{{0, -2}, {0, 3}, {4, -3}, {4, 1}, {4, 4}}, {{0, -2}, {0, -1}, {0, 1}, {0, 2}, {1, -1}, {1, 1}}},
      {{{0, -2}, {0, -1}, {4, -4}, {4, -3}, {4, -1}}, {{0, -2}, {0, -1}, {1, -2}, {1, -1}, {1, 0}, {2, 0}}},
      {{{-5, 0}, {-5, 1}, {-5, 3}, {0, 1}, {0, 3}, {4, 0}, {4, 2}, {4, 4}},
       {{-1, 0}, {-1, 1}, {0, 1}, {0, 2}, {1, 0}, {1, 1}}},
      {{{-5, -3}, {-5, -1}, {-5, 0}, {0, -3}, {0, -1}, {4, -4}, {4, -2}, {4, 0}},
       {{-1, -1}, {-1, 0}, {0, -2}, {0, -1}, {1, -1}, {1, 0}}},
      {{{-5, 1}, {-5, 2}, {-5, 4}, {0, 1}, {0, 3}}, {{-2, 0}, {-1, 0}, {-1, 1}, {0, 1}, {0, 2}, {0, 3}}},
      {{{-5, -3}, {-5, 1}, {-5, 4}, {0, -2}, {0, 3}}, {{-1, -1}, {-1, 1}, {0, -2}, {0, -1}, {0, 1}, {0, 2}}},
      {{{-5, -4}, {-5, -3}, {-5, -1}, {0, -2}, {0, -1}},
       {{-2, 0}, {-1, -2}, {-1, -1}, {-1, 0}, {0, -2}, {0, -1}}},
  };
  return f == LumaFilter::K3 ? k3[region] : k5[region];
}

int chromaValue(ChromaFrame& f, std::vector<uint8_t>& plane, const Sample* t, int thr, int cx, int cy) {
  auto c = [&](std::vector<uint8_t>& pl, int x, int y) -> int {
    return pl[static_cast<size_t>(y) * f.cw() + x];
  };
  auto luma = [&](int x, int y) -> int { return f.y[static_cast<size_t>(y) * f.width + x]; };
  const int u = c(f.u, cx, cy), v = c(f.v, cx, cy), l = luma(2 * cx, 2 * cy);
  int sum = c(plane, cx, cy) + c(plane, cx - 1, cy) + c(plane, cx + 1, cy) + c(plane, cx, cy - 1) +
            c(plane, cx, cy + 1);
  int n = 5;
  // Entry 0 of the table is skipped. Offsets are in luma pixels and halve towards zero for chroma:
  // dx = -3 reads chroma at cx - 1 but luma at 2 * cx - 3.
  for (int k = 1; k < 8; ++k) {
    const int sx = cx + t[k].dx / 2, sy = cy + t[k].dy / 2;
    const int d = std::max({std::abs(c(f.u, sx, sy) - u), std::abs(c(f.v, sx, sy) - v),
                            std::abs(luma(2 * cx + t[k].dx, 2 * cy + t[k].dy) - l)});
    // A sample must be close in U, V and luma together, so both planes accept the same positions.
    if (d < thr) {
      sum += c(plane, sx, sy);
      ++n;
    }
  }
  return (sum * (32768 / n) + 16384) >> 15;
}

}  // namespace

void modelLumaRect(LumaPlane& p, LumaFilter f, LumaSettings s, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y) {
    int x = x0;
    // Groups are counted from x0, so splitting a rectangle elsewhere can change the result. From 5
    // to 25 they start at 5 and 13, and 21 to 24 go singly.
    for (; x + 8 <= x1; x += 8) {
      int out[8];
      for (int k = 0; k < 8; ++k) out[k] = lumaValue(p, f, s, x + k, y);
      for (int k = 0; k < 8; ++k) p.at(x + k, y) = static_cast<uint8_t>(out[k]);
    }
    for (; x < x1; ++x) p.at(x, y) = static_cast<uint8_t>(lumaValue(p, f, s, x, y));
  }
}

void modelLumaBorder(LumaPlane& p, LumaFilter f, LumaSettings s, int left, int top, int right, int bottom) {
  const int w = p.width, h = p.height;
  int e = 1;
  if (f != LumaFilter::Spike) {
    e = 5;
    auto one = [&](int x, int y) {
      const int col = x < 5 ? 0 : (x >= w - 5 ? 2 : 1);
      // For w = 64 and h = 41, the pixel (2, 38) has col 0 and lies in the last five rows, giving
      // region 5, bottom left.
      const int region = y < 5 ? col : (y >= h - 5 ? 5 + col : (col == 0 ? 3 : 4));
      const RegionTaps& r = frameTaps(f, region);
      p.at(x, y) =
          static_cast<uint8_t>(sigmaValue(p, x, y, s, r.taps, r.guide.empty() ? nullptr : r.guide.data()));
    };
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < w; ++x) one(x, y);
    for (int y = 5; y < h - 5; ++y) {
      for (int x = 0; x < 5; ++x) one(x, y);
      for (int x = w - 5; x < w; ++x) one(x, y);
    }
    for (int y = h - 5; y < h; ++y)
      for (int x = 0; x < w; ++x) one(x, y);
  }
  // These run after the frame, so their taps read its filtered pixels. Spike has no frame pass and
  // leaves the outermost pixels unchanged.
  modelLumaRect(p, f, s, e, e, w - e, top);
  modelLumaRect(p, f, s, e, bottom, w - e, h - e);
  modelLumaRect(p, f, s, e, top, left, bottom);
  modelLumaRect(p, f, s, right, top, w - e, bottom);
}

void modelChromaRect(ChromaFrame& f, const Sample* t, int thr, int x0, int y0, int x1, int y1) {
  for (int cy = y0 / 2; cy < y1 / 2; ++cy) {
    int cx = x0 / 2;
    const int end = x1 / 2;
    // Both results are taken before either is stored, since the V value also tests U samples.
    auto compute = [&](int x, int& u, int& v) {
      u = chromaValue(f, f.u, t, thr, x, cy);
      v = chromaValue(f, f.v, t, thr, x, cy);
    };
    for (; cx + 8 <= end; cx += 8) {
      int u[8], v[8];
      for (int k = 0; k < 8; ++k) compute(cx + k, u[k], v[k]);
      for (int k = 0; k < 8; ++k) {
        f.u[static_cast<size_t>(cy) * f.cw() + cx + k] = static_cast<uint8_t>(u[k]);
        f.v[static_cast<size_t>(cy) * f.cw() + cx + k] = static_cast<uint8_t>(v[k]);
      }
    }
    for (; cx < end; ++cx) {
      int u, v;
      compute(cx, u, v);
      f.u[static_cast<size_t>(cy) * f.cw() + cx] = static_cast<uint8_t>(u);
      f.v[static_cast<size_t>(cy) * f.cw() + cx] = static_cast<uint8_t>(v);
    }
  }
}

void modelChromaBorder(ChromaFrame& f, const Sample*, const Sample* xPos, const Sample* yPos,
                       const Sample* xNeg, const Sample* yNeg, int thr, int left, int top, int right,
                       int bottom) {
  const int w = f.width, h = f.height;
  // Turns every dx inward for a corner while dy stays as in the table: -4 becomes 4 on the left
  // and stays -4 on the right.
  auto sided = [](const Sample* t, int sign) {
    std::vector<Sample> s(t, t + 8);
    for (Sample& e : s) e.dx = sign * std::abs(e.dx);
    return s;
  };
  const auto tl = sided(yPos, 1), tr = sided(yPos, -1), bl = sided(yNeg, 1), br = sided(yNeg, -1);
  modelChromaRect(f, yPos, thr, 20, 2, w - 20, top);
  modelChromaRect(f, yNeg, thr, 20, bottom, w - 20, h - 2);
  modelChromaRect(f, xPos, thr, 2, top, left, bottom);
  modelChromaRect(f, xNeg, thr, right, top, w - 2, bottom);
  modelChromaRect(f, tl.data(), thr, 2, 2, 20, 20);
  modelChromaRect(f, tr.data(), thr, w - 20, 2, w - 2, 20);
  modelChromaRect(f, bl.data(), thr, 2, h - 20, 20, h - 2);
  modelChromaRect(f, br.data(), thr, w - 20, h - 20, w - 2, h - 2);
  for (std::vector<uint8_t>* plane : {&f.u, &f.v}) {
    const int cw = f.cw(), ch = f.ch();
    auto at = [&](int x, int y) -> uint8_t& { return (*plane)[static_cast<size_t>(y) * cw + x]; };
    auto ring = [&](int x, int y) {
      // Weights total 4 everywhere: a corner has two neighbours and counts itself twice, an edge
      // pixel has three and counts once.
      const bool corner = (x == 0 || x == cw - 1) && (y == 0 || y == ch - 1);
      int s = 0;
      if (x > 0) s += at(x - 1, y);
      if (x < cw - 1) s += at(x + 1, y);
      if (y > 0) s += at(x, y - 1);
      if (y < ch - 1) s += at(x, y + 1);
      at(x, y) = static_cast<uint8_t>(((corner ? 2 : 1) * at(x, y) + s + 2) >> 2);
    };
    for (int x = 0; x < cw; ++x) {
      ring(x, 0);
      ring(x, ch - 1);
    }
    // Starts at 1 and stops before the last row because the corners are already done; a second
    // pass would smooth them again.
    for (int y = 1; y < ch - 1; ++y) {
      ring(0, y);
      ring(cw - 1, y);
    }
  }
}

}  // namespace praxon::test
