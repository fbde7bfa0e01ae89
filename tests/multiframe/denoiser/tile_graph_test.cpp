// The tiled denoiser's grid and task graph: tile edges, strengths, and the result of the graph against
// a sweep that runs every stage's tiles one after another in row-major order.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "frame_fixture.h"
#include "multiframe/denoiser/chroma_rule.h"
#include "multiframe/denoiser/denoiser.h"
#include "multiframe/denoiser/luma_rule.h"
#include "multiframe/denoiser/tile_grid.h"
#include "support/seed.h"

namespace praxon {
namespace {

// A line of count tiles has count + 1 edges, from 0 to extent, so the vector is one longer than
// the tile count.
std::vector<int32_t> edges(int32_t count, int32_t extent, int32_t outer) {
  std::vector<int32_t> e(static_cast<size_t>(count + 1));
  tileEdges(e.data(), count, extent, outer);
  return e;
}

TEST(TileGrid, EdgesOfBothGridsCoverTheWholeFrame) {
  // Inner edges follow outer + i * (extent - 2 * outer) / (count - 2), rounded down to a multiple
  // of 16. Here 4000 - 96 = 3904 is shared by 6 tiles: the first step gives 698.67, hence 688, the
  // second 1349.33, hence 1344.
  EXPECT_EQ(edges(8, 4000, 48), (std::vector<int32_t>{0, 48, 688, 1344, 2000, 2640, 3296, 3952, 4000}));
  EXPECT_EQ(edges(16, 3000, 48), (std::vector<int32_t>{0, 48, 240, 448, 656, 864, 1072, 1280, 1488, 1696,
                                                       1904, 2112, 2320, 2528, 2736, 2944, 3000}));
  // With an outer width of 24 the rounding moves the ring as well: 24 becomes 16 and 4000 - 24 =
  // 3976 becomes 3968, so the first tile is 16 wide and the last 32.
  EXPECT_EQ(edges(6, 4000, 24), (std::vector<int32_t>{0, 16, 1008, 2000, 2976, 3968, 4000}));
  EXPECT_EQ(edges(10, 3000, 24),
            (std::vector<int32_t>{0, 16, 384, 752, 1120, 1488, 1856, 2224, 2592, 2976, 3000}));
  // Below 467 pixels the last tile reaches the edge all the same, above 0 the first starts at 0.
  EXPECT_EQ(edges(8, 300, 48), (std::vector<int32_t>{0, 48, 80, 112, 144, 176, 208, 240, 300}));
  EXPECT_EQ(edges(8, 200, 48), (std::vector<int32_t>{0, 48, 64, 80, 96, 112, 128, 144, 200}));
  EXPECT_EQ(edges(16, 720, 48).back(), 720);
  // Tiny frames: edges never run backwards.
  EXPECT_EQ(edges(8, 60, 48), (std::vector<int32_t>{0, 48, 48, 48, 48, 48, 48, 48, 60}));
  // An empty extent still fills all nine edges, limited to 0 instead of placing the first inner
  // one at 48.
  EXPECT_EQ(edges(8, 0, 48), (std::vector<int32_t>(9, 0)));
}

TEST(TileGrid, StrengthsBecomeTruncatedBytes) {
  // Values out of range are limited to 0 or 255, and the fraction is dropped, not rounded. NaN has
  // to be caught ahead of the conversion, which C++ leaves undefined for it, and counts as no
  // strength.
  EXPECT_EQ(strengthByte(300.0), 255);
  EXPECT_EQ(strengthByte(-2.0), 0);
  EXPECT_EQ(strengthByte(std::nan("")), 0);
  EXPECT_EQ(strengthByte(7.9), 7);
  EXPECT_EQ(strengthByte(1.5), 1);
}

// One denoiser run. A spike of 0 leaves the spike stage out; strengths[0] drives the luma passes,
// strengths[1] and strengths[2] the two bytes of a chroma pair.
struct Settings {
  int32_t spike;
  // Filter numbers counted from 1, one per luma pass; a number outside the grid's filters turns
  // that pass into nothing. At least min(lumaPasses, 3) values must be present, because sweep
  // indexes them without a check.
  std::vector<int32_t> steps;
  int32_t lumaPasses;
  int32_t chromaPasses;
  double strengths[3];
};

using LumaStep = KitStatus (*)(const qrv_istab4_DenoiseTileJob*);
using ChromaStep = KitStatus (*)(const qrv_istab4_DenoiseChromaTileJob*);

// Every stage over every tile, one tile after another, tiles of the outer ring (or all of them)
// with limited coordinates.
void sweep(qrv_istab4_Image* frame, const qrv_istab4_Image* map, const Settings& s, const GridShape& g,
           int lumaFilters, bool allLimited) {
  // The shared part of the jobs keeps bare pointers into these two vectors, so they have to live
  // until the last stage has run.
  std::vector<int32_t> ce = edges(g.columns, frame->width, g.outer),
                       re = edges(g.rows, frame->height, g.outer);
  const qrv_istab4_DenoiseTileShared shared{frame, map, ce.data(), re.data()};
  // Taps of a tile on the rim can fall outside the image, hence the flag for limited coordinates.
  // allLimited sets it on inner tiles too, for the small frames.
  auto border = [&](int c, int r) {
    return allLimited || c == 0 || r == 0 || c == g.columns - 1 || r == g.rows - 1 ? 1u : 0u;
  };
  // Stages work in place: a tile reads what its left and upper neighbours have already written in
  // this stage and what the right and lower ones still hold from the stage before. The row-major
  // order is therefore part of the expected result, and changing it changes the pixels.
  auto lumaStage = [&](auto step, int32_t param) {
    for (int r = 0; r < g.rows; ++r)
      for (int c = 0; c < g.columns; ++c) {
        const qrv_istab4_DenoiseTileJob job{c, r, param, border(c, r), &shared};
        step(&job);
      }
  };
  if (s.spike)
    lumaStage([](const qrv_istab4_DenoiseTileJob* j) { return _remove_spike_kernel_func(j, 0, nullptr); },
              s.spike);
  const LumaStep luma[] = {
      qrv_istab4_ImageStab4Denoiser_lumaTileStep1, qrv_istab4_ImageStab4Denoiser_lumaTileStep2,
      qrv_istab4_ImageStab4Denoiser_lumaTileStep3, qrv_istab4_ImageStab4Denoiser_lumaTileStep4};
  // No more than three steps are read. The narrow grid comes with lumaFilters = 3, so step 4 is
  // skipped there while the wide grid runs it.
  for (int p = 0; p < std::min(s.lumaPasses, 3); ++p)
    if (s.steps[static_cast<size_t>(p)] >= 1 && s.steps[static_cast<size_t>(p)] <= lumaFilters)
      lumaStage(luma[s.steps[static_cast<size_t>(p)] - 1], strengthByte(s.strengths[0]));
  const ChromaStep chroma[] = {qrv_istab4_ImageStab4Denoiser_chromaTileStep1,
                               qrv_istab4_ImageStab4Denoiser_chromaTileStep2,
                               qrv_istab4_ImageStab4Denoiser_chromaTileStep3};
  // Passes 0 to 8 run chroma filters 1, 2, 3, 1, 2, 3, 1, 1, 1. From pass 9 on filter 1 is chosen
  // without the table, which the cases with 40 and 70 passes depend on.
  const int order[] = {0, 1, 2, 0, 1, 2, 0, 0, 0};
  for (int p = 0; p < s.chromaPasses; ++p)
    for (int r = 0; r < g.rows; ++r)
      for (int c = 0; c < g.columns; ++c) {
        const qrv_istab4_DenoiseChromaTileJob job{c,
                                                  r,
                                                  border(c, r),
                                                  static_cast<uint32_t>(strengthByte(s.strengths[1])),
                                                  static_cast<uint32_t>(strengthByte(s.strengths[2])),
                                                  &shared};
        chroma[p < 9 ? order[p] : 0](&job);
      }
}

// A noisy frame and a map of moderate strengths.
struct Scene {
  ScopedImage frame, map;
  // Two scenes of equal size and seed serve as equal inputs. fillNoisy draws a random number for
  // each byte up to the pitch, so this also needs images of the same pitch. The map takes seed + 1
  // to keep its noise from repeating the frame's.
  Scene(qrv_istab4_Env* env, int32_t w, int32_t h, uint32_t seed) : frame(env), map(env) {
    EXPECT_EQ(frame.init(w, h, FORMAT_YVU420_SEMIPLANAR), 0u);
    EXPECT_EQ(map.init(w, h, FORMAT_UINT8), 0u);
    test::fillNoisy(*frame.get(), seed, 2, 12);
    test::fillNoisy(*map.get(), seed + 1, 1, 30);
  }
};

KitStatus runGraph(test::PelRig& rig, qrv_istab4_Image* frame, const qrv_istab4_Image* map, const Settings& s,
                   bool narrow) {
  auto* run =
      narrow ? qrv_istab4_ImageStab4Denoiser_denoiseInplace_nw : qrv_istab4_ImageStab4Denoiser_denoiseInplace;
  return run(rig.pel(), rig.env(), frame, map, s.spike, s.steps.data(), s.lumaPasses, s.chromaPasses,
             s.strengths);
}

TEST(TileGraph, GivesTheSequentialSweepOnAnyNumberOfParticipants) {
  struct Case {
    int32_t w, h;
    bool narrow;
    Settings s;
    bool oneAtATime;  // tiles too small to run side by side
  };
  const Case cases[] = {
      {640, 576, false, {8, {4, 2, 1}, 3, 4, {6.0, 5.0, 4.0}}, false},
      {640, 576, false, {0, {3, 2, 1}, 2, 3, {2.0, 3.0, 3.0}}, false},
      {480, 400, true, {8, {1, 2, 3}, 3, 3, {6.0, 5.0, 4.0}}, false},
      {200, 360, false, {8, {3, 2, 1}, 2, 3, {6.0, 5.0, 4.0}}, true},
      {90, 70, false, {8, {4, 3, 1}, 3, 2, {6.0, 5.0, 4.0}}, true},
      // More tasks than the scheduler has events and links for at once.
      {640, 576, false, {8, {4, 2, 1}, 3, 40, {6.0, 5.0, 4.0}}, false},
      {480, 400, true, {0, {1, 2, 3}, 3, 70, {6.0, 5.0, 4.0}}, false},
      {90, 70, false, {8, {4, 3, 1}, 3, 40, {6.0, 5.0, 4.0}}, true},
  };
  for (const Case& c : cases) {
    // With 0 participants the scheduler is never initialised; the rig just lends its arena, since
    // sweep calls the tile steps directly.
    test::PelRig reference(0);
    Scene want(reference.env(), c.w, c.h, test::testSeed());
    sweep(want.frame.get(), want.map.get(), c.s, c.narrow ? kNarrowGrid : kWideGrid, c.narrow ? 3 : 4,
          c.oneAtATime);
    // Four participants let tiles overlap in time, one does not. Both must match the sweep byte
    // for byte, so the graph's dependencies, not timing, have to decide which neighbours a tile
    // sees.
    for (int32_t participants : {1, 4}) {
      test::PelRig rig(participants);
      // Taken once the scheduler has its memory, so the comparison below covers the scene and what
      // the run itself allocated.
      const int32_t before = rig.bytesInUse();
      Scene got(rig.env(), c.w, c.h, test::testSeed());
      EXPECT_EQ(runGraph(rig, got.frame.get(), got.map.get(), c.s, c.narrow), 0u);
      EXPECT_TRUE(test::samePlanes(*got.frame.get(), *want.frame.get(), 2))
          << c.w << " x " << c.h << " on " << participants;
      // The images have to give up their buffers here, because got is destroyed only at the end of
      // the loop body, after the comparison.
      got.frame.init(0, 0, FORMAT_NONE);
      got.map.init(0, 0, FORMAT_NONE);
      EXPECT_EQ(rig.bytesInUse(), before);
    }
  }
}

// An inner tile through its step against the group forms walked in row-major order: the step's own
// order must see the same neighbours, filter by filter.
TEST(TileGraph, AnInnerTileGivesTheRowMajorWalkOfTheGroupForm) {
  test::PelRig rig(0);
  // A 3 x 3 grid around one inner tile. The ring of 32 holds the farthest taps: 20 pixels in luma
  // filter 4, and 9 chroma pixels in chroma filter 1, which are 18 bytes across and 9 of the 16
  // chroma rows.
  const int32_t columnEdges[] = {0, 32, 160, 192}, rowEdges[] = {0, 32, 128, 160};
  const Tile t{32, 160, 32, 128};
  const LumaStep lumaSteps[] = {
      qrv_istab4_ImageStab4Denoiser_lumaTileStep1, qrv_istab4_ImageStab4Denoiser_lumaTileStep2,
      qrv_istab4_ImageStab4Denoiser_lumaTileStep3, qrv_istab4_ImageStab4Denoiser_lumaTileStep4};
  const LumaPattern* lumaPatterns[] = {&kLumaFilter1, &kLumaFilter2, &kLumaFilter3, &kLumaFilter4};
  const ChromaStep chromaSteps[] = {qrv_istab4_ImageStab4Denoiser_chromaTileStep1,
                                    qrv_istab4_ImageStab4Denoiser_chromaTileStep2,
                                    qrv_istab4_ImageStab4Denoiser_chromaTileStep3};
  const ChromaPattern* chromaPatterns[] = {&kChromaFilter1, &kChromaFilter2, &kChromaFilter3};
  // Values 0 to 3 select a luma filter, 4 to 6 a chroma filter. Both scenes are rebuilt from the
  // same seed each time, since filtering overwrites them.
  for (int f = 0; f < 7; ++f) {
    Scene got(rig.env(), 192, 160, test::testSeed() + static_cast<uint32_t>(f)),
        want(rig.env(), 192, 160, test::testSeed() + static_cast<uint32_t>(f));
    qrv_istab4_Image& w = *want.frame.get();
    const qrv_istab4_Image& m = *want.map.get();
    const qrv_istab4_DenoiseTileShared shared{got.frame.get(), got.map.get(), columnEdges, rowEdges};
    if (f < 4) {
      // Column 1, row 1, strength 200, and a border flag of 0 for the path without limited
      // coordinates.
      const qrv_istab4_DenoiseTileJob job{1, 1, 200, 0, &shared};
      EXPECT_EQ(lumaSteps[f](&job), 0u);
      // Each group is written back before the next one starts, so it sees filtered pixels to its
      // left and above and unfiltered ones to its right and below.
      for (int32_t y = t.y0; y < t.y1; ++y)
        for (int32_t x = t.x0; x < t.x1; x += 8)
          lumaGroup(*lumaPatterns[f], w.planes[0].data + y * w.planes[0].pitch + x, w.planes[0].pitch,
                    m.planes[0].data + y * m.planes[0].pitch + x, 200);
    } else {
      const qrv_istab4_DenoiseChromaTileJob job{1, 1, 0, 180, 150, &shared};
      EXPECT_EQ(chromaSteps[f - 4](&job), 0u);
      // A chroma group holds 8 pairs, 16 bytes, lying over 16 luma columns and 2 luma rows; hence
      // the steps of 16 and 2 and the chroma row y >> 1. Luma and map keep full resolution.
      for (int32_t y = t.y0; y < t.y1; y += 2)
        for (int32_t x = t.x0; x < t.x1; x += 16)
          chromaGroup(*chromaPatterns[f - 4], w.planes[1].data + (y >> 1) * w.planes[1].pitch + x,
                      w.planes[1].pitch, w.planes[0].data + y * w.planes[0].pitch + x, w.planes[0].pitch,
                      m.planes[0].data + y * m.planes[0].pitch + x, 180, 150);
    }
    EXPECT_TRUE(test::samePlanes(*got.frame.get(), w, 2)) << "filter " << f;
  }
}

TEST(TileGraph, DenoisesTheLastRowsOfA720RowFrame) {
  test::PelRig rig(2);
  Scene s(rig.env(), 1280, 720, 7);
  ScopedImage before(rig.env());
  ASSERT_EQ(qrv_istab4_Image_copy(before.get(), s.frame.get()), 0u);
  const Settings settings{0, {3, 2, 1}, 2, 3, {8.0, 8.0, 8.0}};
  ASSERT_EQ(runGraph(rig, s.frame.get(), s.map.get(), settings, false), 0u);
  // The last of the 16 tile rows starts at 720 - 48 = 672, so rows 704 and 719 both belong to it;
  // row 0 checks the opposite rim.
  for (int32_t y : {0, 704, 719}) {
    int changed = 0;
    for (int32_t x = 0; x < 1280; ++x)
      changed += test::lumaRow(*s.frame.get(), y)[x] != test::lumaRow(*before.get(), y)[x];
    EXPECT_GT(changed, 100) << "row " << y;
  }
}

TEST(TileGraph, SkippedAndSurplusPassesAreNoStages) {
  test::PelRig rig(3);
  Scene a(rig.env(), 384, 576, 3), b(rig.env(), 384, 576, 3), c(rig.env(), 384, 576, 3);
  // Steps 0 and 5 name no luma filter, so this run comes down to filter 3 once and one chroma
  // pass, the same as the single step given to b.
  ASSERT_EQ(runGraph(rig, a.frame.get(), a.map.get(), {0, {0, 3, 5}, 3, 1, {5.0, 4.0, 4.0}}, false), 0u);
  ASSERT_EQ(runGraph(rig, b.frame.get(), b.map.get(), {0, {3}, 1, 1, {5.0, 4.0, 4.0}}, false), 0u);
  EXPECT_TRUE(test::samePlanes(*a.frame.get(), *b.frame.get(), 2));
  // More luma passes than the three step values: the fourth is not read.
  ASSERT_EQ(runGraph(rig, a.frame.get(), a.map.get(), {0, {3, 3, 3}, 4, 0, {5.0, 4.0, 4.0}}, false), 0u);
  // The frames are filtered in place and a has been through this run already, so c repeats it
  // first. Then the two differ only in asking for 3 or 4 luma passes.
  ASSERT_EQ(runGraph(rig, c.frame.get(), c.map.get(), {0, {0, 3, 5}, 3, 1, {5.0, 4.0, 4.0}}, false), 0u);
  ASSERT_EQ(runGraph(rig, c.frame.get(), c.map.get(), {0, {3, 3, 3}, 3, 0, {5.0, 4.0, 4.0}}, false), 0u);
  EXPECT_TRUE(test::samePlanes(*a.frame.get(), *c.frame.get(), 2));
}

TEST(TileGraph, FailuresLeaveTheFrameAndTheArenaAsTheyWere) {
  test::PelRig idle(0);  // not initialised
  Scene s(idle.env(), 384, 576, 5);
  ScopedImage before(idle.env());
  ASSERT_EQ(qrv_istab4_Image_copy(before.get(), s.frame.get()), 0u);
  // Measured with the scene and its copy in place, so working memory kept by a refused run would
  // show in the later comparison.
  const int32_t inUse = idle.bytesInUse();
  const Settings settings{8, {3, 2, 1}, 2, 3, {5.0, 4.0, 4.0}};
  EXPECT_EQ(runGraph(idle, s.frame.get(), s.map.get(), settings, false), STATUS_BAD_STATE);
  EXPECT_EQ(runGraph(idle, s.frame.get(), s.map.get(), settings, true), STATUS_BAD_STATE);
  EXPECT_EQ(qrv_istab4_ImageStab4Denoiser_denoiseInplace(nullptr, idle.env(), s.frame.get(), s.map.get(), 8,
                                                         settings.steps.data(), 2, 3, settings.strengths),
            STATUS_BAD_ARGUMENT);
  EXPECT_EQ(idle.bytesInUse(), inUse);

  test::PelRig rig(2);
  // 3000 bytes are too few for the run's working data, which makes it fail although the scheduler
  // is ready.
  std::vector<uint8_t> tiny(3000);
  qrv_istab4_Env small;
  qrv_istab4_construct_Env(&small, tiny.data(), static_cast<int32_t>(tiny.size()));
  EXPECT_EQ(qrv_istab4_ImageStab4Denoiser_denoiseInplace(rig.pel(), &small, s.frame.get(), s.map.get(), 8,
                                                         settings.steps.data(), 2, 3, settings.strengths),
            STATUS_NO_MEMORY);
  EXPECT_EQ(qrv_istab4_destruct_Env(&small), 0u);
  // Without a spike, luma or chroma stage there is nothing to run, and that is a success. The
  // comparison that follows covers the frame across the refused runs as well.
  EXPECT_EQ(runGraph(rig, s.frame.get(), s.map.get(), {0, {3, 2, 1}, 0, 0, {5.0, 4.0, 4.0}}, false), 0u);
  EXPECT_TRUE(test::samePlanes(*s.frame.get(), *before.get(), 2));
}

}  // namespace
}  // namespace praxon
