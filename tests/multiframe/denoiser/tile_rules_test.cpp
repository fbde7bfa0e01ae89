// The pixel rules of the luma, chroma and spike tile steps: the worked examples in both forms, and the
// group forms against plain per-pixel loops written from the rules on random rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "multiframe/denoiser/chroma_rule.h"
#include "multiframe/denoiser/luma_rule.h"
#include "multiframe/denoiser/spike_rule.h"
#include "support/seed.h"

namespace praxon {
namespace {

// A plane of bytes with a row pitch, for building neighbourhoods.
struct Plane {
  // w doubles as the row pitch in bytes. Neither at() nor row() checks its range, so positions
  // have to be chosen with the reach of the taps in mind.
  int32_t w, h;
  std::vector<uint8_t> px;
  Plane(int32_t width, int32_t height, uint8_t v)
      : w(width), h(height), px(static_cast<size_t>(width * height), v) {}
  uint8_t& at(int32_t x, int32_t y) { return px[static_cast<size_t>(y * w + x)]; }
  uint8_t* row(int32_t y) { return px.data() + y * w; }
};

// ---- Luma -------------------------------------------------------------------------------------------

struct Tap {
  int dx, dy, weight;
};
// The four direct neighbours must stay first: filter 1 doubles the weight of entries 0 to 3 and
// would favour diagonals in another order.
const std::vector<Tap> kNeighbours = {{-1, 0, 1},  {1, 0, 1},  {0, -1, 1}, {0, 1, 1},
                                      {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
// With the centre's fixed weight of 3, the largest divisors are 19 for filter 1 (including the
// optional 4 of its centre), 15 for filter 2, 19 for filter 3 and 27 for filter 4.
std::vector<Tap> lumaTaps(int filter) {
  std::vector<Tap> t = kNeighbours;
  if (filter == 1) {
    for (int i = 0; i < 4; ++i) t[static_cast<size_t>(i)].weight = 2;
    return t;
  }
  if (filter == 4) {
    for (int d : {10, 20}) t.insert(t.end(), {{0, -d, 1}, {0, d, 1}, {-d, 0, 1}, {d, 0, 1}});
    for (int d : {6, 14}) t.insert(t.end(), {{-d, -d, 1}, {d, -d, 1}, {-d, d, 1}, {d, d, 1}});
    return t;
  }
  // These offsets are mirrored top to bottom but not left to right (x is -3 or 2), so they cannot
  // be built from one distance like the others. Filter 2 ends with them at 12 taps; filter 3 goes
  // on to 16.
  t.insert(t.end(), {{-3, -2, 1}, {2, -3, 1}, {-3, 2, 1}, {2, 3, 1}});
  if (filter == 3) t.insert(t.end(), {{0, -4, 1}, {0, 4, 1}, {-4, 0, 1}, {4, 0, 1}});
  return t;
}
const LumaPattern& pattern(int filter) {
  static const LumaPattern* const p[] = {&kLumaFilter1, &kLumaFilter2, &kLumaFilter3, &kLumaFilter4};
  return *p[filter - 1];
}

// The rule written out: reference, threshold (limited to 255 in the group form), weighted mean.
int lumaReference(Plane& p, int x, int y, int m, int s, int filter, bool limited) {
  auto v = [&](int dx, int dy) { return int{p.at(x + dx, y + dy)}; };
  const int c = v(0, 0);
  const int ref = (4 * c + 2 * (v(-1, 0) + v(1, 0) + v(0, -1) + v(0, 1)) + v(-1, -1) + v(1, -1) + v(-1, 1) +
                   v(1, 1) + 8) >>
                  4;
  // The comparisons below are strict, so a threshold of 0 rejects every tap. Unlimited it reaches
  // (255 * 255) >> 3 = 8128; limited to 255 it still rejects a difference of 255.
  int thr = (m * s) >> 3;
  if (limited) thr = std::min(thr, 255);
  // The centre goes in three times without a test, so n is at least 3 and the division below is
  // defined. Taps are compared with the smoothed ref, not with the centre, so an outlying centre
  // does not keep its neighbours out by itself.
  int sum = 3 * c, n = 3;
  if (filter == 1 && std::abs(ref - c) < thr) sum += 4 * c, n += 4;
  for (const Tap& t : lumaTaps(filter))
    if (std::abs(ref - v(t.dx, t.dy)) < thr) sum += t.weight * v(t.dx, t.dy), n += t.weight;
  // Division by n is a multiplication by a truncated 15 bit reciprocal, which the group form must
  // match bit for bit. For sum = 920 and n = 19: (929 * 1724) >> 15 = 48.
  return std::min(255, ((sum + n / 2) * (32768 / n)) >> 15);
}

// Both forms of one pixel at (x, y) = (24, 24) of `p`, the group's other pixels as they are.
std::pair<int, int> lumaBothForms(Plane p, int filter, int m, int s) {
  auto at = [&](int dx, int dy) -> int32_t { return p.at(24 + dx, 24 + dy); };
  // The single form has to run first, because lumaGroup writes its 8 pixels back into p. As p is a
  // copy, the caller's plane stays unchanged.
  const int single = lumaPixel(pattern(filter), p.at(24, 24), m, s, at);
  std::vector<uint8_t> map(8, static_cast<uint8_t>(m));
  lumaGroup(pattern(filter), &p.at(24, 24), p.w, map.data(), s);
  return {single, p.at(24, 24)};
}

TEST(LumaRule, WorkedExamplesInBothForms) {
  // Position 24 leaves room for filter 4: its taps run from 24 - 20 = 4 to 24 + 7 + 20 = 51 for
  // the last pixel of the group.
  Plane p(56, 56, 110);
  const int around[3][3] = {{90, 96, 120}, {100, 110, 104}, {98, 102, 140}};
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) p.at(24 + dx, 24 + dy) = static_cast<uint8_t>(around[dy + 1][dx + 1]);
  // ref is (440 + 804 + 448 + 8) >> 4 = 106 and the threshold (128 * 2) >> 3 = 32. The corner of
  // 140 differs by 34 and is left out, so sum = 1882, n = 18 and (1891 * 1820) >> 15 = 105.
  EXPECT_EQ(lumaBothForms(p, 1, 128, 2), std::make_pair(105, 105));
  p.at(25, 25) = 130;
  // Now ref is 105 and the corner differs by 25, which passes: sum = 2012, n = 19, result 106.
  EXPECT_EQ(lumaBothForms(p, 1, 128, 2), std::make_pair(106, 106));

  struct Case {
    int area, pixel, filter, expected;
  };
  // The threshold is 64. For 200 in 20, ref is 65: the centre is 135 away and misses filter 1's
  // extra weight, the area is 45 away and counts, so (600 + 240) / 15 = 56. For 20 in 100, ref is
  // 80 and the centre passes with 60, so filter 1 gives 1340 / 19 = 70.
  for (const Case& c : {Case{20, 200, 1, 56}, Case{20, 200, 2, 56}, Case{20, 200, 3, 48},
                        Case{100, 20, 1, 70}, Case{100, 20, 2, 84}, Case{100, 20, 3, 87}}) {
    Plane q(56, 56, static_cast<uint8_t>(c.area));
    q.at(24, 24) = static_cast<uint8_t>(c.pixel);
    EXPECT_EQ(lumaBothForms(q, c.filter, 64, 8), std::make_pair(c.expected, c.expected))
        << c.pixel << " in " << c.area << ", filter " << c.filter;
  }
  // No strength or no map: nothing is taken and the pixel stays.
  EXPECT_EQ(lumaBothForms(p, 3, 0, 200), std::make_pair(110, 110));
  EXPECT_EQ(lumaBothForms(p, 3, 200, 0), std::make_pair(110, 110));
}

TEST(LumaRule, OnlyTheSingleFormTakesAFarTapThatDiffersByAll255) {
  Plane p(56, 56, 0);
  p.at(44, 24) = 255;  // filter 4's tap (20, 0); ref 0, thr (255 * 255) >> 3
  const auto [single, group] = lumaBothForms(p, 4, 255, 255);
  // In the single form 255 < 8128 takes the tap, so n reaches 27 and the result is 9. The group
  // form tests 255 < 255, drops the tap and ends at 0.
  EXPECT_EQ(single, (255 + 13) * (32768 / 27) >> 15);
  EXPECT_EQ(group, 0);
}

TEST(LumaRule, GroupsMatchThePlainLoopOnRandomRows) {
  std::mt19937 rng(test::testSeed());
  for (int round = 0; round < test::testRounds(40); ++round) {
    Plane p(104, 48, 0);
    const int base = static_cast<int>(rng() % 200), noise = 1 + static_cast<int>(rng() % 60);
    for (uint8_t& v : p.px)
      v = static_cast<uint8_t>(std::clamp(base + static_cast<int>(rng() % noise) - noise / 2, 0, 255));
    // Every fifth round sets about half the pixels to 255 to reach extreme differences. The
    // filters cycle by four, so each of them meets such a round within twenty.
    if (round % 5 == 0)
      for (uint8_t& v : p.px) v = static_cast<uint8_t>(rng() % 2 ? 255 : rng() % 256);
    const int filter = 1 + round % 4, s = static_cast<int>(rng() % 256);
    std::vector<uint8_t> map(8);
    for (uint8_t& m : map) m = static_cast<uint8_t>(rng());
    // y lies in 20..27, so the taps of filter 4, 20 rows away, stay in rows 0 to 47 of the 48.
    const int x = 24 + 8 * static_cast<int>(rng() % 8), y = 20 + static_cast<int>(rng() % 8);
    // The 8 pixels of a group are computed from the state before any of them is written, so the
    // reference reads this copy even for neighbours inside the same group.
    Plane before = p;
    lumaGroup(pattern(filter), &p.at(x, y), p.w, map.data(), s);
    for (int k = 0; k < 8; ++k) {
      ASSERT_EQ(p.at(x + k, y), lumaReference(before, x + k, y, map[static_cast<size_t>(k)], s, filter, true))
          << "round " << round << " lane " << k;
      auto at = [&](int dx, int dy) -> int32_t { return before.at(x + k + dx, y + dy); };
      ASSERT_EQ(lumaPixel(pattern(filter), before.at(x + k, y), map[static_cast<size_t>(k)], s, at),
                lumaReference(before, x + k, y, map[static_cast<size_t>(k)], s, filter, false));
    }
  }
}

// ---- Chroma -----------------------------------------------------------------------------------------

// A chroma plane of pairs with its luma at twice the resolution (luma byte of pixel (p, r) at (2p, 2r)).
struct ChromaScene {
  // Chroma holds 48 x 48 pairs. Luma has as many bytes per row and twice the rows, so a pair and
  // its luma byte share the column 2p.
  Plane chroma{96, 48, 128}, luma{96, 96, 100};
  void setPair(int p, int r, int a, int b) {
    chroma.at(2 * p, r) = static_cast<uint8_t>(a);
    chroma.at(2 * p + 1, r) = static_cast<uint8_t>(b);
  }
};

const ChromaPattern& chromaFilter(int f) {
  static const ChromaPattern* const p[] = {&kChromaFilter1, &kChromaFilter2, &kChromaFilter3};
  return *p[f - 1];
}
std::vector<std::pair<int, int>> chromaTaps(int f) {
  // Two axis distances and one diagonal distance per filter; the second axis distance is 9 for
  // filter 1 and 5 for the others. With the centre and its 8 neighbours each filter has 21 taps.
  const int a1[] = {3, 2, 3}, a2[] = {5 + 4 * (f == 1), 5, 5}, d[] = {7, 8, 7};
  std::vector<std::pair<int, int>> t = {{0, 0},   {-1, 0}, {1, 0},  {0, -1}, {0, 1},
                                        {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (int a : {a1[f - 1], a2[f - 1]}) t.insert(t.end(), {{a, 0}, {-a, 0}, {0, a}, {0, -a}});
  const int e = d[f - 1];
  t.insert(t.end(), {{e, e}, {-e, e}, {e, -e}, {-e, -e}});
  return t;
}

std::pair<int, int> chromaReference(ChromaScene& s, int p, int r, int m, int p1, int p2, int f,
                                    bool limited) {
  auto b = [&](int dx, int dy, int k) { return int{s.chroma.at(2 * (p + dx) + k, r + dy)}; };
  auto y = [&](int dx, int dy) { return int{s.luma.at(2 * (p + dx), 2 * (r + dy))}; };
  // The added 10 keeps the luma test open at a map value of 0, where the threshold is 10 / 2 = 5.
  // The limited form cuts the sum to 255 before the products are formed.
  const int mm = limited ? std::min(m + 10, 255) : m + 10;
  int t1 = (mm * p1 + 4) >> 3, t2 = (mm * p2 + 4) >> 3;
  if (limited) t1 = std::min(t1, 255), t2 = std::min(t2, 255);
  // The centre and its direct neighbours are summed untested, so n starts at 5. The loop below
  // tests the same five positions again, so similar ones count twice and n can grow to 5 + 21 =
  // 26.
  int s1 = 0, s2 = 0, n = 5;
  for (auto [dx, dy] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {-1, 0}, {0, -1}, {0, 1}})
    s1 += b(dx, dy, 0), s2 += b(dx, dy, 1);
  // A tap must be close in luma and in both chroma bytes to count. The two bytes are taken or
  // dropped together, which is why one n serves both sums.
  for (auto [dx, dy] : chromaTaps(f))
    if (std::abs(y(dx, dy) - y(0, 0)) < mm / 2 && std::abs(b(dx, dy, 0) - b(0, 0, 0)) < t1 &&
        std::abs(b(dx, dy, 1) - b(0, 0, 1)) < t2)
      s1 += b(dx, dy, 0), s2 += b(dx, dy, 1), ++n;
  return {((s1 + n / 2) * (32768 / n)) >> 15, ((s2 + n / 2) * (32768 / n)) >> 15};
}

// Both forms of the chroma pixel (24, 20); the group starts at it.
std::pair<ChromaPair, ChromaPair> chromaBothForms(ChromaScene s, int f, int m, int p1, int p2) {
  const int p = 24, r = 20;
  auto pair = [&](int dx, int dy) {
    return ChromaPair{s.chroma.at(2 * (p + dx), r + dy), s.chroma.at(2 * (p + dx) + 1, r + dy)};
  };
  auto luma = [&](int dx, int dy) -> int32_t { return s.luma.at(2 * (p + dx), 2 * (r + dy)); };
  const ChromaPair single =
      chromaPixel(chromaFilter(f), s.chroma.at(2 * p, r), s.chroma.at(2 * p + 1, r), s.luma.at(2 * p, 2 * r),
                  chromaThresholdsUnlimited(m, p1, p2), pair, luma);
  // The map has luma resolution, so the 8 pairs of a group span 16 map bytes.
  std::vector<uint8_t> map(16, static_cast<uint8_t>(m));
  chromaGroup(chromaFilter(f), &s.chroma.at(2 * p, r), s.chroma.w, &s.luma.at(2 * p, 2 * r), s.luma.w,
              map.data(), p1, p2);
  return {single, ChromaPair{s.chroma.at(2 * p, r), s.chroma.at(2 * p + 1, r)}};
}

bool operator==(const ChromaPair& a, const ChromaPair& b) {
  return a.first == b.first && a.second == b.second;
}

TEST(ChromaRule, WorkedExamplesInBothForms) {
  ChromaScene cross;
  const int firsts[5][2] = {{24, 100}, {25, 104}, {23, 96}, {24, 100}, {24, 100}};
  // With p1 = 0 the first threshold is (30 * 0 + 4) >> 3 = 0, which not even the centre passes.
  // What remains is the plain mean of the five untested pixels, 500 / 5 = 100.
  for (int i = 0; i < 5; ++i) cross.setPair(firsts[i][0], i < 3 ? 20 : (i == 3 ? 19 : 21), firsts[i][1], 128);
  auto [single, group] = chromaBothForms(cross, 1, 20, 0, 3);
  EXPECT_EQ(single.first, 100);
  EXPECT_EQ(group.first, 100);

  ChromaScene s;
  for (int r = 0; r < 48; ++r)
    for (int p = 0; p < 48; ++p) s.setPair(p, r, 116, 128);
  // The chroma thresholds are (30 * 3 + 4) >> 3 = 11, so the differences of 4 and 2 pass and all
  // 21 taps count: the first byte becomes (3037 * 1260) >> 15 = 116.
  s.setPair(24, 20, 120, 130);
  for (int f = 1; f <= 3; ++f) {
    auto [a, b] = chromaBothForms(s, f, 20, 3, 3);
    EXPECT_TRUE(a == (ChromaPair{116, 128}) && b == (ChromaPair{116, 128})) << f;
  }
  const int d = 7;  // filter 1's diagonal taps differ in luma by 15
  for (int sx : {-1, 1})
    for (int sy : {-1, 1}) s.luma.at(2 * (24 + sx * d), 2 * (20 + sy * d)) = 115;
  // The luma threshold is 30 / 2 = 15, and 15 < 15 fails, so the four diagonals drop out. That
  // leaves n = 22 and a first sum of 2 * 120 + 20 * 116 = 2560, the numbers of the next check.
  auto [a, b] = chromaBothForms(s, 1, 20, 3, 3);
  EXPECT_TRUE(a == (ChromaPair{116, 128}) && b == (ChromaPair{116, 128}));
  EXPECT_EQ(((2560 + 11) * reciprocal(22)) >> 15, 116);

  // Here 250 + 10 = 260 is not cut to 255: the luma threshold is 260 / 2 = 130 and the first
  // chroma threshold (260 * 255 + 4) >> 3 = 8288.
  const ChromaThresholds t = chromaThresholdsUnlimited(250, 255, 255);
  EXPECT_EQ(t.luma, 130);
  EXPECT_EQ(t.first, 8288);
}

TEST(ChromaRule, GroupsMatchThePlainLoopOnRandomRows) {
  std::mt19937 rng(test::testSeed() + 1);
  for (int round = 0; round < test::testRounds(40); ++round) {
    ChromaScene s;
    const int noise = 1 + static_cast<int>(rng() % 40);
    for (uint8_t& v : s.chroma.px) v = static_cast<uint8_t>(100 + rng() % noise);
    for (uint8_t& v : s.luma.px) v = static_cast<uint8_t>(90 + rng() % (2 * noise));
    if (round % 7 == 0)
      for (uint8_t& v : s.chroma.px) v = static_cast<uint8_t>(rng() % 2 ? 255 : 0);
    const int f = 1 + round % 3, p1 = static_cast<int>(rng() % 256), p2 = static_cast<int>(rng() % 256);
    std::vector<uint8_t> map(16);
    for (uint8_t& m : map) m = static_cast<uint8_t>(rng());
    // p lies in 10..29 and r in 10..37. The farthest tap, 9 away, then ends at pair 29 + 7 + 9 =
    // 45 and row 46, inside the 48 x 48 pairs.
    const int p = 10 + static_cast<int>(rng() % 20), r = 10 + static_cast<int>(rng() % 28);
    ChromaScene before = s;
    chromaGroup(chromaFilter(f), &s.chroma.at(2 * p, r), s.chroma.w, &s.luma.at(2 * p, 2 * r), s.luma.w,
                map.data(), p1, p2);
    for (int k = 0; k < 8; ++k) {
      // Lane k takes the map byte at its even luma column, 2 * k. The odd bytes hold unrelated
      // random values, so a wrong stride would show.
      const auto want = chromaReference(before, p + k, r, map[static_cast<size_t>(2 * k)], p1, p2, f, true);
      ASSERT_EQ(s.chroma.at(2 * (p + k), r), want.first) << "round " << round << " lane " << k;
      ASSERT_EQ(s.chroma.at(2 * (p + k) + 1, r), want.second) << "round " << round << " lane " << k;
    }
  }
}

// ---- Spikes -----------------------------------------------------------------------------------------

int spikeReference(Plane& p, int x, int y, int m, int t, bool group) {
  auto v = [&](int dx, int dy) { return int{p.at(x + dx, y + dy)}; };
  const int c = v(0, 0);
  // a and b are the darkest axis pixels at distances 2 and 3. The weight d below is positive only
  // if the centre is no brighter than one of them, so the rule acts on dark spots and keeps a
  // centre brighter than both.
  const int a = std::min({v(-2, 0), v(2, 0), v(0, -2), v(0, 2)}),
            b = std::min({v(-3, 0), v(3, 0), v(0, -3), v(0, 3)});
  int sum = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) sum += (dx || dy) ? v(dx, dy) : 0;
  const int mean = (sum + 4) >> 3;
  if (group) {
    // The group form works within bytes: a + 1 and b + 1 stop at 255, t keeps its low 8 bits and g
    // is limited to 255. A k of 128 means the full mean, and the final shift truncates.
    const int d = std::max({std::min(a + 1, 255) - c, std::min(b + 1, 255) - c, 0});
    const int g = std::min(((t & 255) * m) >> 3, 255);
    const int k = std::min(d * g, 128);
    return (c * (128 - k) + mean * k) >> 7;
  }
  // The single form keeps t whole and rounds the blend with 64. floor matters when the mean is
  // below the centre, because integer division would then round towards zero.
  const int d = std::max({a + 1 - c, b + 1 - c, 0});
  const int g = std::min(t * m, 65535) >> 3;
  const int k = std::min(d * g, 128);
  return std::clamp(c + static_cast<int>(std::floor((k * (mean - c) + 64) / 128.0)), 0, 255);
}

std::pair<int, int> spikeBothForms(Plane p, int m, int t) {
  const uint8_t* rows[7];
  // rows[3] is the pixel's own row, with three rows on either side for the taps at distance 3. The
  // group's result goes to out, so p stays as it is.
  for (int dy = -3; dy <= 3; ++dy) rows[3 + dy] = p.row(24 + dy);
  auto at = [&](int dx, int dy) -> int32_t { return p.at(24 + dx, 24 + dy); };
  const int single = spikePixel(p.at(24, 24), m, t, at);
  std::vector<uint8_t> map(8, static_cast<uint8_t>(m)), out(8);
  spikeGroup(rows, 24, map.data(), static_cast<uint8_t>(t), out.data());
  return {single, out[0]};
}

TEST(SpikeRule, WorkedExamplesInBothForms) {
  Plane p(56, 56, 100);
  p.at(24, 24) = 20;
  const int twos[] = {100, 110, 120, 130}, threes[] = {90, 100, 110, 120};
  const int dirs[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    p.at(24 + 2 * dirs[i][0], 24 + 2 * dirs[i][1]) = static_cast<uint8_t>(twos[i]);
    p.at(24 + 3 * dirs[i][0], 24 + 3 * dirs[i][1]) = static_cast<uint8_t>(threes[i]);
  }
  // The darkest pixels are 100 at distance 2 and 90 at distance 3, so d = max(81, 71) = 81. With g
  // = (8 * 64) >> 3 = 64 the weight stops at 128 and the mean of 100 replaces the centre.
  EXPECT_EQ(spikeBothForms(p, 64, 8), std::make_pair(100, 100));
  // Now g is 1 and k is 81. The single form rounds, 20 + (81 * 80 + 64) / 128 = 71, while the
  // group form truncates, (20 * 47 + 100 * 81) >> 7 = 70.
  EXPECT_EQ(spikeBothForms(p, 1, 8), std::make_pair(71, 70));
  EXPECT_EQ(spikeBothForms(p, 0, 8), std::make_pair(20, 20));
  // 264 is 8 in the group form's byte and 264 in the single form.
  EXPECT_EQ(spikeBothForms(p, 1, 264).second, 70);
  // 264 >> 3 = 33, and 81 * 33 is far beyond 128, so the single form takes the full mean.
  EXPECT_EQ(spikeBothForms(p, 1, 264).first, 100);
  Plane flat(56, 56, 77);
  EXPECT_EQ(spikeBothForms(flat, 255, 255), std::make_pair(77, 77));
  // Brighter than one neighbour at distance 2 and one at distance 3: kept.
  p.at(24, 24) = 240;
  p.at(26, 24) = 10;
  p.at(27, 24) = 10;
  // Both minima are 10, so d = max(11 - 240, 0) = 0 and even full strength changes nothing.
  EXPECT_EQ(spikeBothForms(p, 255, 255), std::make_pair(240, 240));
}

TEST(SpikeRule, GroupsMatchThePlainLoopOnRandomRows) {
  std::mt19937 rng(test::testSeed() + 2);
  for (int round = 0; round < test::testRounds(60); ++round) {
    Plane p(56, 56, 0);
    for (uint8_t& v : p.px) v = static_cast<uint8_t>(round % 4 == 0 ? rng() : 150 + rng() % 60);
    // Scatters dark pixels of 0 to 79, which in most rounds lie well below a background of 150 to
    // 209 and so trigger the rule.
    for (int i = 0; i < 40; ++i) p.px[rng() % p.px.size()] = static_cast<uint8_t>(rng() % 80);
    const int y = 10 + static_cast<int>(rng() % 30), x = 8 + 8 * static_cast<int>(rng() % 4);
    // t can reach 299, past the range of a byte: the group call gets it cut to 8 bits, the single
    // call whole, and the reference follows each.
    const int t = static_cast<int>(rng() % 300);
    std::vector<uint8_t> map(8), out(8);
    // About two in three map values stay below 16, because larger ones soon push k to 128 and
    // would leave the partial blends untested.
    for (uint8_t& m : map) m = static_cast<uint8_t>(rng() % 3 ? rng() % 16 : rng());
    const uint8_t* rows[7];
    for (int dy = -3; dy <= 3; ++dy) rows[3 + dy] = p.row(y + dy);
    spikeGroup(rows, x, map.data(), static_cast<uint8_t>(t), out.data());
    for (int k = 0; k < 8; ++k) {
      ASSERT_EQ(out[static_cast<size_t>(k)],
                spikeReference(p, x + k, y, map[static_cast<size_t>(k)], t, true))
          << round;
      auto at = [&](int dx, int dy) -> int32_t { return p.at(x + k + dx, y + dy); };
      ASSERT_EQ(spikePixel(p.at(x + k, y), map[static_cast<size_t>(k)], t, at),
                spikeReference(p, x + k, y, map[static_cast<size_t>(k)], t, false));
    }
  }
}

}  // namespace
}  // namespace praxon
