// The luma and chroma kernels against the plain per-pixel model, and their worked examples.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iterator>
#include <tuple>
#include <utility>

#include "filter_fixture.h"
#include "support/seed.h"

namespace praxon::test {
namespace {

struct LumaCase {
  LumaFilter filter;
  int threshold, shift;
};

// The rectangle is half open: x1 and y1 are the first column and row left alone. The filter works
// in place on the frame that the block points at.
int32_t runLuma(LumaFilter f, qrv_nr_DeNoiseYPackedArgs* a, int x0, int y0, int x1, int y1) {
  switch (f) {
    case LumaFilter::Spike:
      return qrv_nr_DeNoiseYPacked_processRemoveSpikeNoise(a, x0, y0, x1, y1);
    case LumaFilter::K3:
      return qrv_nr_DeNoiseYPacked_processK3(a, x0, y0, x1, y1);
    case LumaFilter::K5:
      return qrv_nr_DeNoiseYPacked_processK5(a, x0, y0, x1, y1);
  }
  // Reached only by a filter without a case above; the tests that assert a result of 0 then fail
  // instead of comparing an unfiltered frame.
  return -1;
}

// Takes no rectangle, because the border is whatever lies outside the block's marginRect.
int32_t runLumaBorder(LumaFilter f, qrv_nr_DeNoiseYPackedArgs* a) {
  switch (f) {
    case LumaFilter::Spike:
      return qrv_nr_DeNoiseYPacked_processPaddingRemoveSpikeNoise(a);
    case LumaFilter::K3:
      return qrv_nr_DeNoiseYPacked_processPaddingK3(a);
    case LumaFilter::K5:
      return qrv_nr_DeNoiseYPacked_processPaddingK5(a);
  }
  return -1;
}

// The pairs vary the shape of the weight table. With 5 and 1 the largest weight is 5 >> 1 = 2, so
// 3 never occurs; with 12 and 2 only an equal pixel weighs 3; with 255 and 0 differences up to 252
// weigh 3 and only 255 weighs nothing. The numbers do not matter to the spike filter, whose result
// comes from the order of the pixels.
const LumaCase kLumaCases[] = {
    {LumaFilter::Spike, 0, 0}, {LumaFilter::K3, 8, 1},  {LumaFilter::K3, 16, 2},  {LumaFilter::K3, 5, 1},
    {LumaFilter::K5, 12, 2},   {LumaFilter::K5, 16, 2}, {LumaFilter::K5, 255, 0},
};

TEST(DenoiserLumaFilters, RandomRowsEqualThePlainModel) {
  std::mt19937 rng(testSeed());
  for (const LumaCase& c : kLumaCases) {
    for (int round = 0; round < testRounds(6); ++round) {
      const int w = 30 + static_cast<int>(rng() % 50), h = 24 + static_cast<int>(rng() % 20);
      TestFrame f(w, h, 28);
      f.randomise(rng, 1 + static_cast<int>(rng() % 12));
      const Tables t(c.threshold, c.shift);
      // This margin can come out inverted, as {20, 20, 10, 4} for a 30 x 24 frame. The model is
      // not given it, so the kernels must follow only the rectangle in the call.
      auto a = lumaArgs(f, t, c.threshold, c.shift, {20, 20, w - 20, h - 20});
      // Taken before the kernel runs, since the kernel overwrites the frame.
      LumaPlane model = f.luma();
      // Any rectangle with the filters' reach inside the frame; widths around the groups of eight.
      const int x0 = 5 + static_cast<int>(rng() % 5), y0 = 5 + static_cast<int>(rng() % 4);
      // w is at least 30 and x0 at most 9, so the divisor is at least 12 and never zero. x1 may
      // equal x0, which tests an empty width; y1 is at least 18 and y0 at most 8, so there are
      // always rows.
      const int x1 = x0 + static_cast<int>(rng() % (w - 9 - x0)), y1 = h - 4 - static_cast<int>(rng() % 3);
      ASSERT_EQ(runLuma(c.filter, &a, x0, y0, x1, y1), 0);
      modelLumaRect(model, c.filter, {c.threshold, c.shift}, x0, y0, x1, y1);
      // The whole plane is compared, so a write outside the rectangle fails as well as a wrong
      // value inside it.
      ASSERT_EQ(f.luma().px, model.px) << "filter " << int(c.filter) << " " << w << "x" << h << " rect " << x0
                                       << "," << y0 << "," << x1 << "," << y1;
    }
  }
}

TEST(DenoiserLumaFilters, BorderRoutinesEqualThePlainModel) {
  std::mt19937 rng(testSeed() + 1);
  for (const LumaCase& c : kLumaCases) {
    // 10 x 10 with a margin of 5 leaves nothing inside, so the border routine has to cover the
    // entire frame. The other sizes leave an inside that must stay as it was.
    for (const auto& [w, h, m] : {std::tuple{40, 30, 5}, {53, 47, 20}, {10, 10, 5}, {64, 41, 7}}) {
      TestFrame f(w, h, 26);
      f.randomise(rng, 9);
      const Tables t(c.threshold, c.shift);
      auto a = lumaArgs(f, t, c.threshold, c.shift, {m, m, w - m, h - m});
      LumaPlane model = f.luma();
      // The model is filtered in place too, so the original pixels need a copy of their own.
      const std::vector<uint8_t> before = model.px;
      ASSERT_EQ(runLumaBorder(c.filter, &a), 0);
      modelLumaBorder(model, c.filter, {c.threshold, c.shift}, m, m, w - m, h - m);
      // The checks below read only the model; this equality makes them hold for the kernel's
      // output as well.
      ASSERT_EQ(f.luma().px, model.px) << int(c.filter) << " " << w << "x" << h;
      // The inside of the margin is never touched; spike removal leaves the outermost ring alone.
      for (int y = m; y < h - m; ++y)
        for (int x = m; x < w - m; ++x) ASSERT_EQ(model.at(x, y), before[y * w + x]);
      if (c.filter == LumaFilter::Spike) {
        for (int x = 0; x < w; ++x) ASSERT_EQ(model.at(x, 0), before[x]);
        for (int y = 0; y < h; ++y) ASSERT_EQ(model.at(w - 1, y), before[y * w + w - 1]);
      }
    }
  }
}

TEST(DenoiserLumaFilters, FlatAreasAndAZeroThresholdChangeNothing) {
  for (const LumaCase& c : kLumaCases) {
    for (const int value : {0, 1, 77, 128, 254, 255}) {
      TestFrame f(48, 40, 28);
      std::memset(f.bytes().data(), value, f.bytes().size());
      const Tables t(c.threshold, c.shift);
      // A margin of 20 on 48 x 40 leaves no rows inside, since 40 - 20 = 20. The border routine
      // thus covers the full frame, and the call for the inside gets an empty rectangle that it
      // must accept.
      auto a = lumaArgs(f, t, c.threshold, c.shift, {20, 20, 28, 20});
      runLumaBorder(c.filter, &a);
      runLuma(c.filter, &a, 20, 20, 28, 20);
      for (uint8_t b : f.bytes()) ASSERT_EQ(b, value);
    }
  }
  std::mt19937 rng(testSeed());
  TestFrame f(48, 40, 28);
  // The frame has to be uneven here, as a flat one would stay the same under a filter that ignored
  // the threshold.
  f.randomise(rng, 20);
  const std::vector<uint8_t> before = f.bytes();
  // With a threshold of 0 the table is zero throughout, even for a pixel against itself: (0 - 0)
  // >> 1 = 0. The filters must then keep the pixel rather than form a mean of nothing.
  const Tables t(0, 1);
  auto a = lumaArgs(f, t, 0, 1, {20, 20, 28, 20});
  qrv_nr_DeNoiseYPacked_processPaddingK3(&a);
  qrv_nr_DeNoiseYPacked_processK5(&a, 5, 5, 43, 36);
  EXPECT_EQ(f.bytes(), before);
}

TEST(DenoiserLumaFilters, WorkedExamples) {
  const Tables t(8, 1);
  // Spike of 200 over 100, 102, 98, 104 becomes 102; its right neighbour, alone after it, reads 102.
  {
    TestFrame f(12, 12, 28);
    std::memset(f.bytes().data(), 50, f.bytes().size());
    LumaPlane p = f.luma();
    auto px = [&](int x, int y) -> uint8_t& { return f.image()->plane0[y * 12 + x]; };
    px(5, 5) = 200, px(5, 4) = 100, px(5, 6) = 102, px(4, 5) = 98, px(6, 5) = 104;
    auto a = lumaArgs(f, t, 8, 1, {1, 1, 11, 11});
    qrv_nr_DeNoiseYPacked_processRemoveSpikeNoise(&a, 5, 5, 7, 6);
    // The cross sorts to 98, 100, 102, 104, 200. Its middle three sum to 306, and (306 x 10922 +
    // 16384) >> 15 = 102, where 10922 is 32768 / 3.
    EXPECT_EQ(px(5, 5), 102);
    // (6, 5): cross 104, 102 (filtered left), 50 above and below, 50 right: middles 50, 50, 102.
    EXPECT_EQ(px(6, 5), ((50 + 50 + 102) * 10922 + 16384) >> 15);
  }
  // K3, threshold 8, shift 1: neighbours 7 or more away leave the pixel, equal ones too.
  for (const int offset : {7, 0, -9}) {
    TestFrame f(16, 16, 28);
    // A difference of 7 weighs (8 - 7) >> 1 = 0, and 9 gives -1, clamped to 0, so the neighbours
    // add nothing. With offset 0 they count in full, but the mean is 120 again. A difference of 6
    // would weigh 1 and move the pixel.
    std::memset(f.bytes().data(), 120 + offset, f.bytes().size());
    f.image()->plane0[8 * 16 + 8] = 120;
    auto a = lumaArgs(f, t, 8, 1, {5, 5, 11, 11});
    qrv_nr_DeNoiseYPacked_processK3(&a, 8, 8, 9, 9);
    EXPECT_EQ(f.image()->plane0[8 * 16 + 8], 120) << offset;
  }
  // y0 >= y1 does nothing.
  TestFrame f(16, 16, 28);
  std::mt19937 rng(1);
  f.randomise(rng, 30);
  const auto before = f.bytes();
  auto a = lumaArgs(f, t, 8, 1, {5, 5, 11, 11});
  qrv_nr_DeNoiseYPacked_processK5(&a, 5, 9, 11, 9);
  // Here y1 lies below y0, so a row loop that stopped only on equality, or an unsigned row count,
  // would run far past the frame.
  qrv_nr_DeNoiseYPacked_processK3(&a, 5, 9, 11, 3);
  EXPECT_EQ(f.bytes(), before);
}

const qrv_nr_ChromaSample* const kTables[] = {qrv_nr_chromaSampleTable0, qrv_nr_chromaSampleTable1,
                                              qrv_nr_chromaSampleTable2, qrv_nr_chromaSampleTable3};

// The compiled-in tables against the design's own figures, written out here: the model tests take the
// tables from the kit, so a wrong entry would pass them.
TEST(DenoiserChromaFilters, SampleTablesHoldTheDesignedOffsets) {
  using Table = std::array<std::pair<int32_t, int32_t>, 8>;
  // The variants of table 0 turn its offsets away from one side: XPos makes each dx positive, XNeg
  // negative, and YPos and YNeg do the same to dy, so (-20, -16) becomes (20, -16) in XPos. Table
  // 1 holds the negated offsets of table 0 with two entries swapped, and table 3 is table 2
  // negated in order. Offsets count luma pixels and are even, so they land on chroma samples; none
  // exceeds 20, which is why the chroma tests use a margin of 20.
  const std::pair<const qrv_nr_ChromaSample*, Table> tables[] = {
      {qrv_nr_chromaSampleTable0,
       {{{0, 0}, {-20, -16}, {20, 20}, {-20, 8}, {4, -16}, {12, 4}, {20, -16}, {0, 20}}}},
      {qrv_nr_chromaSampleTable0XPos,
       {{{0, 0}, {20, -16}, {20, 20}, {20, 8}, {4, -16}, {12, 4}, {20, -16}, {0, 20}}}},
      {qrv_nr_chromaSampleTable0YPos,
       {{{0, 0}, {-20, 16}, {20, 20}, {-20, 8}, {4, 16}, {12, 4}, {20, 16}, {0, 20}}}},
      {qrv_nr_chromaSampleTable0XNeg,
       {{{0, 0}, {-20, -16}, {-20, 20}, {-20, 8}, {-4, -16}, {-12, 4}, {-20, -16}, {0, 20}}}},
      {qrv_nr_chromaSampleTable0YNeg,
       {{{0, 0}, {-20, -16}, {20, -20}, {-20, -8}, {4, -16}, {12, -4}, {20, -16}, {0, -20}}}},
      {qrv_nr_chromaSampleTable1,
       {{{0, 0}, {-20, -20}, {20, 16}, {20, -8}, {-4, 16}, {-12, -4}, {-20, 16}, {0, -20}}}},
      {qrv_nr_chromaSampleTable2,
       {{{0, 0}, {20, 4}, {12, 20}, {12, 12}, {-8, -8}, {-12, 8}, {-16, -20}, {-16, 20}}}},
      {qrv_nr_chromaSampleTable3,
       {{{0, 0}, {-20, -4}, {-12, -20}, {-12, -12}, {8, 8}, {12, -8}, {16, 20}, {16, -20}}}},
  };
  for (size_t t = 0; t < std::size(tables); ++t) {
    for (size_t i = 0; i < 8; ++i) {
      EXPECT_EQ(tables[t].first[i].dx, tables[t].second[i].first) << "table " << t << " entry " << i;
      EXPECT_EQ(tables[t].first[i].dy, tables[t].second[i].second) << "table " << t << " entry " << i;
    }
  }
}

TEST(DenoiserChromaFilters, RandomRowsEqualThePlainModelInEveryLayout) {
  std::mt19937 rng(testSeed() + 2);
  for (const int format : {25, 26, 28}) {
    for (int round = 0; round < testRounds(8); ++round) {
      // Both sides are even, with widths from 60 to 138 and heights from 48 to 70, so a margin of
      // 20 leaves at least 20 x 8 inside.
      const int w = 2 * (30 + static_cast<int>(rng() % 40)), h = 2 * (24 + static_cast<int>(rng() % 12));
      TestFrame f(w, h, format);
      f.randomise(rng, 1 + static_cast<int>(rng() % 14));
      // Chroma takes only the reciprocals from the tables; the threshold goes to the kernel as a
      // plain number, so the default weights have no effect.
      const Tables t;
      const int threshold = round % 4 == 3 ? 0 : 12;
      const qrv_nr_ChromaSample* table = kTables[round % 4];
      auto a = chromaArgs(f, t, threshold, table, {20, 20, w - 20, h - 20});
      ChromaFrame model = f.toModel();
      // At the narrowest, w = 60, x1 is at least 60 - 20 - 16 = 24 and x0 at most 24, so the
      // rectangle may be empty but never inverted. Odd ends are allowed, although the coordinates
      // count luma pixels.
      const int x0 = 20 + static_cast<int>(rng() % 5), x1 = w - 20 - static_cast<int>(rng() % 17);
      const int y0 = 20 + static_cast<int>(rng() % 3), y1 = h - 20;
      (format == 25 ? qrv_nr_DeNoiseYcc420P_process : qrv_nr_DeNoiseYcc420Sp_process)(&a, x0, y0, x1, y1);
      modelChromaRect(model, asSamples(table).data(), threshold, x0, y0, x1, y1);
      ASSERT_TRUE(f.sameAs(model)) << format << " " << w << "x" << h << " " << x0 << "-" << x1;
    }
  }
}

TEST(DenoiserChromaFilters, BorderRoutineEqualsThePlainModel) {
  std::mt19937 rng(testSeed() + 3);
  for (const int format : {25, 26, 28}) {
    // 40 x 40 is all border. 130 x 71 has an odd height, so the last luma row has no partner.
    for (const auto& [w, h] : {std::pair{40, 40}, {96, 58}, {130, 71}}) {
      TestFrame f(w, h, format);
      f.randomise(rng, 6);
      const Tables t;
      auto a = chromaArgs(f, t, 12, qrv_nr_chromaSampleTable0, {20, 20, w - 20, h - 20});
      const qrv_nr_DeNoiseYccArgs copy = a;
      ChromaFrame model = f.toModel();
      (format == 25 ? qrv_nr_DeNoiseYcc420P_processPadding : qrv_nr_DeNoiseYcc420Sp_processPadding)(&a);
      modelChromaBorder(model, nullptr, asSamples(qrv_nr_chromaSampleTable0XPos).data(),
                        asSamples(qrv_nr_chromaSampleTable0YPos).data(),
                        asSamples(qrv_nr_chromaSampleTable0XNeg).data(),
                        asSamples(qrv_nr_chromaSampleTable0YNeg).data(), 12, 20, 20, w - 20, h - 20);
      ASSERT_TRUE(f.sameAs(model)) << format << " " << w << "x" << h;
      // The routine must hand the block back as it got it, because a caller may go on to use the
      // same block for the inner passes, as the flat test below does.
      EXPECT_EQ(std::memcmp(&copy, &a, sizeof a), 0);
    }
  }
}

TEST(DenoiserChromaFilters, SemiplanarOrdersGiveTheSameBytes) {
  std::mt19937 rng(testSeed());
  TestFrame uv(64, 48, 26), vu(64, 48, 28);
  uv.randomise(rng, 10);
  // Equal sizes let the assignment reuse the storage, so the plane pointers of vu stay valid.
  vu.bytes() = uv.bytes();
  const Tables t;
  auto a = chromaArgs(uv, t, 12, qrv_nr_chromaSampleTable2, {20, 20, 44, 28});
  auto b = chromaArgs(vu, t, 12, qrv_nr_chromaSampleTable2, {20, 20, 44, 28});
  qrv_nr_DeNoiseYcc420Sp_process(&a, 20, 20, 44, 28);
  qrv_nr_DeNoiseYcc420Sp_process(&b, 20, 20, 44, 28);
  // The bytes agree only if both bytes of a pair get the same treatment, whichever colour comes
  // first.
  EXPECT_EQ(uv.bytes(), vu.bytes());
}

TEST(DenoiserChromaFilters, WorkedExamples) {
  const Tables t;
  // Flat chroma over flat luma stays flat, with every table and threshold.
  for (const int value : {0, 3, 128, 255}) {
    TestFrame f(48, 44, 28);
    std::memset(f.bytes().data(), value, f.bytes().size());
    auto a = chromaArgs(f, t, 12, qrv_nr_chromaSampleTable0, {20, 20, 28, 24});
    qrv_nr_DeNoiseYcc420Sp_processPadding(&a);
    for (const auto* table : kTables) {
      // The tables run one after another on the same frame, so a drift of even one step in an
      // early pass would still be there at the final check.
      a.sampleTable = table;
      qrv_nr_DeNoiseYcc420Sp_process(&a, 20, 20, 28, 24);
    }
    for (uint8_t b : f.bytes()) ASSERT_EQ(b, value);
  }
  // A sample whose chroma matches but whose luma is 12 away is not taken; 11 away it is.
  for (const int lumaStep : {12, 11}) {
    TestFrame f(64, 64, 25);
    std::memset(f.bytes().data(), 100, f.bytes().size());
    uint8_t* u = f.image()->plane1;
    u[16 * 32 + 16] = 130;  // the pixel; its samples stay at 100 but for the one at (+12, +4) luma
    // This is chroma (22, 18), which is (+6, +2) from the pixel and so (+12, +4) in luma. The
    // other samples have a U of 100, 30 away from 130, and are refused whatever their luma.
    u[18 * 32 + 22] = 130;
    f.image()->plane2[16 * 32 + 16] = 100;
    // V is equal at both places, which leaves luma as the only difference that can decide.
    f.image()->plane2[18 * 32 + 22] = 100;
    f.image()->plane0[36 * 64 + 44] = static_cast<uint8_t>(100 + lumaStep);
    auto a = chromaArgs(f, t, 12, qrv_nr_chromaSampleTable0, {20, 20, 44, 44});
    // The rectangle covers one chroma pixel. The expected results are 106 without the sample and
    // 110 with it; the four neighbours of the cross count without a threshold, though they are 30
    // away.
    qrv_nr_DeNoiseYcc420P_process(&a, 32, 32, 34, 34);
    // Cross 130 + 4 x 100 = 530 over 5, or with the sample 660 over 6.
    EXPECT_EQ(u[16 * 32 + 16], lumaStep == 12 ? (530 * 6553 + 16384) >> 15 : (660 * 5461 + 16384) >> 15);
  }
  // Ring: a corner of 100 with neighbours 104 and 108 becomes 103 (the model test covers the edges).
  TestFrame f(40, 40, 25);
  std::memset(f.bytes().data(), 100, f.bytes().size());
  uint8_t* v = f.image()->plane2;
  v[1] = 104, v[20] = 108;  // (1, 0) and (0, 1) of the 20 x 20 grid
  auto a = chromaArgs(f, t, 0, qrv_nr_chromaSampleTable0, {20, 20, 20, 20});
  qrv_nr_DeNoiseYcc420P_processPadding(&a);
  // This is (2 x 100 + 104 + 108) / 4; a plain mean of the three would be 104.
  EXPECT_EQ(v[0], 103);
}

}  // namespace
}  // namespace praxon::test
