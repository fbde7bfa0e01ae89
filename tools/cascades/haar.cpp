/*
 * Evaluates boosted cascades of box features on integral images, and converts them to and from two
 * stored byte layouts. A cascade from loadStored is scaled with placeAll for one entry of
 * fineScales or coarseScales, and runCascade then tests single windows against an Integral, using
 * windowNorm, rawValue and binOf for each feature. The fine and coarse families differ in
 * fixed-point precision, rounding, square root and margin, so a cascade has to be used with scales
 * of its own family. The integer arithmetic decides which table bin is hit, so a change in
 * rounding can change detections.
 */
#include "tools/cascades/haar.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace praxon::tools {

Integral integralOf(const GrayImage& image) {
  Integral in;
  in.width = image.width;
  in.height = image.height;
  const int r = in.row();
  // Row 0 and column 0 stay zero, so box sums at the image's edge need no special case. Entry (x +
  // 1, y + 1) covers the pixels up to and including (x, y).
  in.sum.assign(size_t(r) * (image.height + 1), 0);
  in.sq.assign(in.sum.size(), 0);
  for (int y = 0; y < image.height; ++y) {
    int32_t rowSum = 0, rowSq = 0;
    for (int x = 0; x < image.width; ++x) {
      const int32_t v = image.at(x, y);
      rowSum += v;
      rowSq += v * v;
      in.sum[size_t(y + 1) * r + x + 1] = in.sum[size_t(y) * r + x + 1] + rowSum;
      in.sq[size_t(y + 1) * r + x + 1] = in.sq[size_t(y) * r + x + 1] + rowSq;
    }
  }
  return in;
}

// Parts outside the image repeat the nearest edge pixel. The image must not be empty, since clamp
// needs an upper bound that is not below the lower one.
GrayImage cutOut(const GrayImage& image, int x, int y, int w, int h) {
  GrayImage out;
  out.width = w;
  out.height = h;
  out.px.resize(size_t(w) * h);
  for (int j = 0; j < h; ++j) {
    const int sy = std::clamp(y + j, 0, image.height - 1);
    for (int i = 0; i < w; ++i)
      out.px[size_t(j) * w + i] = image.at(std::clamp(x + i, 0, image.width - 1), sy);
  }
  return out;
}

int extraWords(int type) { return type == 6 ? 3 : type >= 5 ? 1 : 0; }

// Lists 1.15^7 down to 1.15^2, largest first. Geometry uses the scale rounded to six decimals,
// while factor is the unrounded value in 24-bit fixed point. For a 20-pixel window at 1.3225 the
// width is 26, made of a border of 1 on each side and an inner part of 24.
std::vector<Scale> fineScales(int windowW, int windowH) {
  std::vector<Scale> out;
  for (int k = 7; k >= 2; --k) {
    Scale sc;
    const long double exact = std::pow(1.15L, k);
    sc.s = std::round(double(exact) * 1e6) / 1e6;
    sc.factor = int32_t(std::floor(exact * 16777216.0L));
    sc.windowW = int(sc.s * windowW + 0.5);
    sc.windowH = int(sc.s * windowH + 0.5);
    sc.border = int(sc.s + 0.5);
    sc.innerW = int((windowW - 2) * sc.s + 0.5);
    sc.innerH = int((windowH - 2) * sc.s + 0.5);
    sc.area = int64_t(sc.innerW) * sc.innerH;
    out.push_back(sc);
  }
  return out;
}

std::vector<Scale> coarseScales(int windowW, int windowH) {
  constexpr int n = 6;
  // The window areas come from scales built upwards, the geometry from scales built downwards.
  std::vector<int64_t> areas(n);
  double up = 1.3225;
  for (int j = 0; j < n; ++j) {
    // Filled from the back, so that areas[0] belongs to the largest scale, like the first entry of
    // the loop below.
    areas[n - 1 - j] = int64_t(int((windowW - 2) * up + 0.5)) * int((windowH - 2) * up + 0.5);
    up *= 1.2;
  }
  double s = 1.3225;
  for (int j = 0; j < n - 1; ++j) s *= 1.2;
  std::vector<Scale> out;
  // Repeated multiplication can leave the last scale slightly under 1.3225; the bound of 1.3224
  // still lets it in.
  for (int k = 0; k < n && s >= 1.3224; ++k, s *= 0.8333333333333334) {
    Scale sc;
    sc.s = s;
    sc.factor = int32_t(1024 * s);
    sc.windowW = int(windowW * s + 0.5);
    sc.windowH = int(windowH * s + 0.5);
    sc.border = int(s + 0.5);
    sc.innerW = int((windowW - 2) * s + 0.5);
    sc.innerH = int((windowH - 2) * s + 0.5);
    sc.area = areas[k];
    out.push_back(sc);
  }
  return out;
}

// Scales a feature's boxes to pixel offsets within the window. P ends up in px, py, dx, dy; for
// types from 5 on a second box Q starts at qx, qy. Corners and sizes are rounded separately, so
// the result can reach past the window, which fits() tests.
Placed place(Family family, const Feature& f, const Scale& scale) {
  Placed p;
  const auto& g = f.g;
  if (family == Family::kFine) {
    const int64_t fac = scale.factor;
    // Rounds to nearest; 0x800000 is one half in 24-bit fixed point.
    auto S = [fac](int v) { return int((int64_t(v) * fac + 0x800000) >> 24); };
    p.dx = S(g[6]);
    p.dy = S(g[7]);
    p.px = S(g[0]);
    p.py = S(g[1]);
    switch (f.type) {
      case 2:
        // At 1.3225, a middle box at 4 with width 2 scales to 5 and 3, so the corner is 2, while
        // scaling the corner 2 directly would give 3. This way the middle box lands exactly on its
        // own scaled position.
        p.px = S(g[4]) - S(g[6]), p.py = S(g[5]);  // the corner comes from the scaled middle box
        break;
      case 3:
        p.px = S(g[4]), p.py = S(g[5]) - S(g[7]);
        break;
      case 5:
      case 6:
        p.dx = S(g[2]), p.dy = S(g[3]), p.qx = S(g[4]), p.qy = S(g[5]);
        // For type 6 the second box is the first one turned on its side, so both keep the same
        // area.
        p.qdx = f.type == 6 ? p.dy : p.dx;
        p.qdy = f.type == 6 ? p.dx : p.dy;
        break;
      case 7:
      case 9:
      case 11:
        // Q shares P's row here, and P's column in the cases below; only the other coordinate is
        // read from the feature.
        p.qx = S(g[4]), p.qy = p.py;
        break;
      case 8:
      case 10:
      case 12:
        p.qx = p.px, p.qy = S(g[5]);
        break;
      default:
        break;
    }
    return p;
  }
  const int q = scale.factor;
  auto S = [q](int v) { return (v * q + 512) >> 10; };
  // A rounded third, with 1365 / 4096 standing for 1/3: a scaled length of 9 gives 14333 >> 12 =
  // 3.
  auto T = [&S](int v) { return (S(v) * 1365 + 2048) >> 12; };
  // Scales the doubled length and halves it, rounding up. With a factor of 1354 a length of 1
  // becomes (3 + 1) >> 1 = 2, where S gives 1.
  auto H = [&S](int v) { return (S(2 * v) + 1) >> 1; };
  const int x1 = g[0], y1 = g[1], w1 = g[2], h1 = g[3], x2 = g[4], y2 = g[5], w2 = g[6];
  p.px = S(x1);
  p.py = S(y1);
  switch (f.type) {
    case 0:
      p.dx = (S(w1) + 1) >> 1, p.dy = S(h1);
      break;
    case 1:
      p.dx = S(w2), p.dy = (S(h1) + 1) >> 1;
      break;
    case 2:
      p.dx = T(w1), p.dy = S(h1);
      break;
    case 3:
      p.dx = S(w2), p.dy = T(h1);
      break;
    case 4:
      p.dx = (S(w1) + 1) >> 1, p.dy = (S(h1) + 1) >> 1;
      break;
    case 5:
      p.dx = p.qdx = H(w1), p.dy = p.qdy = H(h1);
      if (x1 == x2)
        p.qx = S(x1), p.qy = S(y2);
      else
        p.qx = S(x2), p.qy = S(y1);  // the generated ones share their top row
      break;
    case 6:
      p.dx = S(w1), p.dy = S(h1), p.qdx = S(h1), p.qdy = S(w1);
      // Q touches P at its lower right corner, with the sides swapped.
      p.qx = S(x1) + S(w1), p.qy = S(y1) + S(h1);
      break;
    case 7:
      p.dx = T(w1), p.dy = S(h1), p.qx = S(x2), p.qy = S(y1);
      break;
    case 8:
      p.dx = S(w2), p.dy = T(h1), p.qx = S(x1), p.qy = S(y2);
      break;
    case 9:
      // Scaling and division by four in one shift. The 512 is far less than half of 4096, so this
      // mostly truncates: 8 at a factor of 1354 is 2.64 and gives 2.
      p.dx = (w1 * q + 512) >> 12, p.dy = S(h1), p.qx = S(x2), p.qy = S(y1);
      break;
    case 10:
      p.dx = S(w2), p.dy = (h1 * q + 512) >> 12, p.qx = S(x1), p.qy = S(y2);
      break;
    default:
      // Types 11 and 12 exist in the fine family alone.
      throw std::logic_error("coarse feature type");
  }
  return p;
}

namespace {

// Width and height multiples of P's box (the big box of the multiple-box types) and whether Q is used.
struct Shape {
  int mx, my;
};
// The product of the two multiples is also the weight of the small box in rawValue, so a change
// here alters feature values as well as bounds. Types 5 and 6 have two separate boxes and use 1 x
// 1.
Shape bigBox(int type) {
  switch (type) {
    case 0:
      return {2, 1};
    case 1:
      return {1, 2};
    case 2:
      return {3, 1};
    case 3:
      return {1, 3};
    case 4:
      return {2, 2};
    case 7:
      return {3, 1};
    case 8:
      return {1, 3};
    case 9:
      return {4, 1};
    case 10:
      return {1, 4};
    case 11:
      return {2, 1};
    case 12:
      return {1, 2};
    default:
      return {1, 1};
  }
}

}  // namespace

// Checks that P's whole box, and Q for types from 5 on, lie inside w x h with no side below one
// pixel.
bool fits(Family, int type, const Placed& p, int w, int h) {
  const Shape s = bigBox(type);
  if (p.px < 0 || p.py < 0 || p.dx < 1 || p.dy < 1) return false;
  if (p.px + s.mx * p.dx > w || p.py + s.my * p.dy > h) return false;
  if (type >= 5) {
    // Only types 5 and 6 carry their own size for Q; the later types reuse P's cell size.
    const int qdx = type == 5 || type == 6 ? p.qdx : p.dx, qdy = type == 5 || type == 6 ? p.qdy : p.dy;
    if (p.qx < 0 || p.qy < 0 || qdx < 1 || qdy < 1 || p.qx + qdx > w || p.qy + qdy > h) return false;
  }
  return true;
}

// The weights balance in every type, so a uniform area gives 0. For type 2 with cells of 10
// pixels, a middle of 100 between sides of 50 gives 3 * 1000 - 2000 = 1000.
int32_t rawValue(Family, int type, const Placed& p, const Integral& in, int x, int y) {
  const int X = x + p.px, Y = y + p.py;
  auto box = [&](int bx, int by, int w, int h) { return in.box(bx, by, w, h); };
  switch (type) {
    case 0:
      return box(X, Y, p.dx, p.dy) - box(X + p.dx, Y, p.dx, p.dy);
    case 1:
      return box(X, Y, p.dx, p.dy) - box(X, Y + p.dy, p.dx, p.dy);
    case 2:
      return 3 * box(X + p.dx, Y, p.dx, p.dy) - box(X, Y, 3 * p.dx, p.dy);
    case 3:
      return 3 * box(X, Y + p.dy, p.dx, p.dy) - box(X, Y, p.dx, 3 * p.dy);
    case 4:
      return box(X, Y, p.dx, p.dy) - box(X + p.dx, Y, p.dx, p.dy) - box(X, Y + p.dy, p.dx, p.dy) +
             box(X + p.dx, Y + p.dy, p.dx, p.dy);
    case 5:
    case 6:
      return box(x + p.qx, y + p.qy, p.qdx, p.qdy) - box(X, Y, p.dx, p.dy);
    default: {
      const Shape s = bigBox(type);
      const int k = s.mx * s.my;
      return k * box(x + p.qx, y + p.qy, p.dx, p.dy) - box(X, Y, s.mx * p.dx, s.my * p.dy);
    }
  }
}

namespace {

uint32_t exactRoot(uint64_t v) {
  // The root in double precision can be off by one for large values; the two loops correct it to
  // the exact floor.
  uint64_t r = uint64_t(std::sqrt(double(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return uint32_t(r);
}

// Approximate root from a table of 16 * sqrt(i), giving 0 for zero and negative input. For 10000,
// k is 3: the index is 10000 >> 6 = 156, the entry 199, and 199 >> 1 = 99 where the true root is
// 100. Replacing it with an exact root would change coarse results.
uint32_t tableRoot(int64_t v) {
  static const auto table = [] {
    std::array<int32_t, 292> t{};
    for (int i = 0; i < 256; ++i) t[i] = int32_t(std::floor(16.0 * std::sqrt(double(i))));
    return t;
  }();
  if (v <= 0) return 0;
  if (v >= (int64_t(1) << 31)) return exactRoot(uint64_t(v));
  if (v < (1 << 8)) return table[v] >> 4;
  // Range reduction by powers of four: below 2^(2k+10) the table is read at v >> 2k.
  for (int k = 1; k <= 12; ++k) {
    // The bound keeps the index below 256, the filled part of the table. Values from 2^31 up have
    // already left through exactRoot.
    if (v < (int64_t(1) << (2 * k + 8)) || k == 12) {
      const int32_t t = table[v >> (2 * k)];
      const int shift = k - 4;
      return uint32_t(shift < 0 ? t >> -shift : t << shift);
    }
  }
  return 0;
}

}  // namespace

// Returns a fixed-point reciprocal of area times standard deviation, taken over the window without
// its border, which makes features independent of contrast. Fine example: an area of 576 and a
// deviation of 20 give 2^27 / 11520 = 11650. A window without contrast gives 0, which runCascade
// treats as a rejection.
int32_t windowNorm(Family family, const Scale& sc, const Integral& in, int x, int y) {
  const int bx = x + sc.border, by = y + sc.border;
  const int64_t sum = in.box(bx, by, sc.innerW, sc.innerH);
  const int64_t sq = in.boxSq(bx, by, sc.innerW, sc.innerH);
  // This is the squared area times the variance. For coarse scales the area is computed apart from
  // innerW and innerH, so the value may come out negative, and both branches turn that into 0.
  const int64_t v = sq * sc.area - sum * sum;
  if (family == Family::kFine) {
    const uint32_t r = exactRoot(uint64_t(std::max<int64_t>(v, 0)));
    return r < 1 ? 0 : int32_t((1u << 27) / r);
  }
  if (v == 0) return 0;
  const uint32_t r = tableRoot(v);
  return r == 0 ? 0 : int32_t((1u << 28) / r);
}

// The scaled response before the offset a is added, in 64 bits and thus without the wrap of binOf.
int64_t preBin(int32_t raw, int32_t norm) { return (int64_t(raw) * norm) >> 14; }

int binOf(Family family, int32_t raw, int32_t norm, int32_t a, int32_t b) {
  // Unsigned arithmetic makes an overflow wrap modulo 2^32 instead of being undefined.
  const uint32_t product = uint32_t(raw) * uint32_t(norm);
  const int32_t t = int32_t(product + uint32_t(a)) >> 14;
  const int32_t scaled =
      int32_t(uint32_t(b) * uint32_t(t) + (family == Family::kFine ? 0x80000u : 0x100000u));
  // With raw 1000, norm 11650, a 0 and b 20000 in the fine family, t is 711 and the bin is
  // (14220000 + 524288) >> 20 = 14. Results outside the table go to its first or last bin.
  const int bin = family == Family::kFine ? scaled >> 20 : scaled >> 21;
  return std::clamp(bin, 0, 47);
}

// The result is indexed by stage and feature exactly like the cascade, so it must be rebuilt when
// features are reordered or the scale changes.
std::vector<std::vector<Placed>> placeAll(const Cascade& c, const Scale& scale) {
  std::vector<std::vector<Placed>> out;
  for (const auto& st : c.stages) {
    std::vector<Placed> v;
    for (const auto& f : st.features) v.push_back(place(c.family, f.f, scale));
    out.push_back(std::move(v));
  }
  return out;
}

// Returns -1 for an accepted window, 0 for one without contrast, and otherwise the number of the
// rejecting stage counted from 1. The coarse scan picks its step from this value.
int runCascade(const Cascade& c, const std::vector<std::vector<Placed>>& placed, const Scale& scale,
               const Integral& in, int x, int y, int64_t* margin, int stages) {
  const int32_t norm = windowNorm(c.family, scale, in, x, y);
  int64_t m = 0;
  if (norm == 0) {
    if (margin) *margin = 0;
    return 0;
  }
  const int n = std::min<int>(stages, int(c.stages.size()));
  for (int k = 0; k < n; ++k) {
    const Stage& st = c.stages[k];
    int32_t sum = 0;
    for (size_t i = 0; i < st.features.size(); ++i) {
      const auto& tf = st.features[i];
      const int32_t raw = rawValue(c.family, tf.f.type, placed[k][i], in, x, y);
      sum += tf.table[binOf(c.family, raw, norm, tf.a, tf.b)];
    }
    const int64_t over = int64_t(sum) - st.threshold;
    if (c.family == Family::kFine) {
      // The fine margin includes the failing stage's shortfall. The coarse one adds just the
      // passed stages, each divided by 1024.
      m += over;
      if (over <= 0) {
        if (margin) *margin = m;
        return k + 1;
      }
    } else {
      if (over < 1) {
        if (margin) *margin = m;
        return k + 1;
      }
      m += over >> 10;
    }
  }
  if (margin) *margin = m;
  return -1;
}

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t get32(const std::vector<uint8_t>& in, size_t& at) {
  if (at + 4 > in.size()) throw std::runtime_error("cascade data ends early");
  const uint32_t v = in[at] | (in[at + 1] << 8) | (in[at + 2] << 16) | (uint32_t(in[at + 3]) << 24);
  at += 4;
  return v;
}

// The stored layouts give a count per type instead of a type per feature, so features must be
// grouped by type. The stable sort keeps their order within a type.
std::vector<TrainedFeature> byType(const Stage& st) {
  std::vector<TrainedFeature> v = st.features;
  std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.f.type < b.f.type; });
  return v;
}

}  // namespace

// Per stage the layout holds the counts, the threshold, all a and b pairs, all tables and then all
// boxes. loadStored reads in this same order, so the two must change together.
std::vector<uint8_t> storeFine(const Cascade& c) {
  size_t features = 0, words = 0;
  for (const auto& st : c.stages) {
    for (const auto& f : st.features) {
      ++features;
      words += 3 + extraWords(f.f.type);
    }
  }
  std::vector<uint8_t> out;
  put32(out, uint32_t(200 * features + 4 * words));
  put32(out, uint32_t(c.stages.size()));
  put32(out, uint32_t(features));
  put32(out, uint32_t(c.windowW));
  put32(out, uint32_t(c.windowH));
  for (const auto& st : c.stages) {
    const auto fs = byType(st);
    put32(out, uint32_t(fs.size()));
    for (int t = 0; t < 13; ++t) {
      put32(out, uint32_t(std::count_if(fs.begin(), fs.end(), [t](const auto& f) { return f.f.type == t; })));
    }
    put32(out, uint32_t(st.threshold));
    for (const auto& f : fs) put32(out, uint32_t(f.a)), put32(out, uint32_t(f.b));
    for (const auto& f : fs) {
      for (int32_t v : f.table) put32(out, uint32_t(v));
    }
    for (const auto& f : fs) out.insert(out.end(), f.f.g.begin(), f.f.g.end());
  }
  return out;
}

// Unlike the fine layout, each feature is stored whole: box bytes, table, then a and b.
std::vector<uint8_t> storeCoarse(const Cascade& c) {
  std::vector<uint8_t> out;
  put32(out, 178596);
  put32(out, uint32_t(c.stages.size()));
  put32(out, uint32_t(c.windowW));
  put32(out, uint32_t(c.windowH));
  for (const auto& st : c.stages) {
    const auto fs = byType(st);
    put32(out, uint32_t(fs.size()));
    // Covers types 0 to 10. A feature of type 11 or 12 would enter the total but no count, and
    // loadStored would refuse the result.
    for (int t = 0; t < 11; ++t) {
      put32(out, uint32_t(std::count_if(fs.begin(), fs.end(), [t](const auto& f) { return f.f.type == t; })));
    }
    put32(out, uint32_t(st.threshold));
    for (const auto& f : fs) {
      out.insert(out.end(), f.f.g.begin(), f.f.g.end());
      if (f.f.type == 4) put32(out, 0);  // a third rectangle that the detector does not use
      for (int32_t v : f.table) put32(out, uint32_t(v));
      // The loader applies the same subtraction to undo this: an a of 100 is stored as 8092 and
      // read back as 100.
      put32(out, uint32_t(8192 - f.a));
      put32(out, uint32_t(f.b));
    }
  }
  return out;
}

// Throws when the data ends early, the type counts differ from the stage total or bytes remain.
// The family is not recorded in a way that is checked here, so the caller must name the right one.
Cascade loadStored(Family family, const std::vector<uint8_t>& in) {
  Cascade c;
  c.family = family;
  size_t at = 0;
  // The leading word is skipped, and so is the fine layout's feature total; neither is compared
  // with the contents.
  get32(in, at);
  const int stages = int(get32(in, at));
  if (family == Family::kFine) get32(in, at);
  c.windowW = int(get32(in, at));
  c.windowH = int(get32(in, at));
  const int types = family == Family::kFine ? 13 : 11;
  for (int s = 0; s < stages; ++s) {
    Stage st;
    const int n = int(get32(in, at));
    std::vector<int> typeOf;
    for (int t = 0; t < types; ++t) {
      const int count = int(get32(in, at));
      typeOf.insert(typeOf.end(), count, t);
    }
    if (int(typeOf.size()) != n) throw std::runtime_error("type counts do not add up");
    st.threshold = int32_t(get32(in, at));
    st.features.resize(n);
    // A feature's type follows from its position: counts of 2 and 1 for the first two types give
    // 0, 0, 1.
    for (int i = 0; i < n; ++i) st.features[i].f.type = typeOf[i];
    if (family == Family::kFine) {
      for (auto& f : st.features) f.a = int32_t(get32(in, at)), f.b = int32_t(get32(in, at));
      for (auto& f : st.features) {
        for (auto& v : f.table) v = int32_t(get32(in, at));
      }
      for (auto& f : st.features) {
        if (at + 8 > in.size()) throw std::runtime_error("cascade data ends early");
        std::copy(in.begin() + long(at), in.begin() + long(at) + 8, f.f.g.begin());
        at += 8;
      }
    } else {
      for (auto& f : st.features) {
        if (at + 8 > in.size()) throw std::runtime_error("cascade data ends early");
        std::copy(in.begin() + long(at), in.begin() + long(at) + 8, f.f.g.begin());
        at += 8;
        if (f.f.type == 4) at += 4;
        for (auto& v : f.table) v = int32_t(get32(in, at));
        f.a = 8192 - int32_t(get32(in, at));
        f.b = int32_t(get32(in, at));
      }
    }
    c.stages.push_back(std::move(st));
  }
  if (at != in.size()) throw std::runtime_error("cascade data has bytes left over");
  return c;
}

// Rewrites the boxes into the form the fine branch of place() reads, with the small box in the
// last four bytes. A type 2 box at x 3 and 9 wide gets a middle box at 6, 3 wide. Tables,
// thresholds and b are kept.
Cascade fineFromCoarse(const Cascade& coarse) {
  Cascade c = coarse;
  c.family = Family::kFine;
  for (auto& st : c.stages) {
    for (auto& tf : st.features) {
      const auto r = tf.f.g;  // x1 y1 w1 h1 x2 y2 w2 h2
      std::array<uint8_t, 8> g = r;
      switch (tf.f.type) {
        case 0:
          g = {r[0], r[1], r[2], r[3], uint8_t(r[0] + r[2] / 2), r[1], uint8_t(r[2] / 2), r[3]};
          break;
        case 1:
          g = {r[0], r[1], r[2], r[3], r[0], uint8_t(r[1] + r[3] / 2), r[2], uint8_t(r[3] / 2)};
          break;
        case 2:
          g = {r[0], r[1], r[2], r[3], uint8_t(r[0] + r[2] / 3), r[1], uint8_t(r[2] / 3), r[3]};
          break;
        case 3:
          g = {r[0], r[1], r[2], r[3], r[0], uint8_t(r[1] + r[3] / 3), r[2], uint8_t(r[3] / 3)};
          break;
        case 4:
          g = {r[0], r[1], r[2], r[3], r[0], r[1], uint8_t(r[2] / 2), uint8_t(r[3] / 2)};
          break;
        case 5:
          g = {r[0], r[1], r[2], r[3], r[4], r[5], r[2], r[3]};
          break;
        case 6:
          g = {r[0], r[1], r[2], r[3], uint8_t(r[0] + r[2]), uint8_t(r[1] + r[3]), r[3], r[2]};
          break;
        case 7:
          g = {r[0], r[1], r[2], r[3], r[4], r[1], uint8_t(r[2] / 3), r[3]};
          break;
        case 8:
          g = {r[0], r[1], r[2], r[3], r[0], r[5], r[2], uint8_t(r[3] / 3)};
          break;
        case 9:
          g = {r[0], r[1], r[2], r[3], r[4], r[1], uint8_t(r[2] / 4), r[3]};
          break;
        case 10:
          g = {r[0], r[1], r[2], r[3], r[0], r[5], r[2], uint8_t(r[3] / 4)};
          break;
        default:
          break;
      }
      tf.f.g = g;
      // The coarse norm has 2^28 where the fine one has 2^27, so a halves along with the product.
      // The halved t is made up for by binOf shifting by 20 instead of 21, which is why b stays as
      // it is.
      tf.a /= 2;  // the coarse multiplier is twice the fine one
    }
  }
  return c;
}

}  // namespace praxon::tools
