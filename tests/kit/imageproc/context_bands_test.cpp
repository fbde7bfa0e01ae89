// The context, the band schemes and the work-memory estimate.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/imageproc/bands.h"
#include "proc_fixture.h"

namespace praxon {
namespace {

using test::ProcContext;

// Flattens a plan into begin/end pairs so that one comparison checks the count, order and edges of
// its bands together. Ends are exclusive: neighbouring bands share an edge, and a band such as {4,
// 4} holds no rows.
std::vector<std::pair<int32_t, int32_t>> bandsOf(const BandPlan& plan) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (int32_t i = 0; i < plan.count(); ++i) out.emplace_back(plan.band(i).begin, plan.band(i).end);
  return out;
}

TEST(Bands, CapacityBandsRoundUpTheirEdges) {
  ProcContext four(1, 4), eight(1, 8);
  using E = BandPlan::Edges;
  // The exact edges 2.5, 5, 7.5 and 10 round up to 3, 5, 8 and 10.
  EXPECT_EQ(bandsOf(BandPlan::capacity(*four.ctx(), 10, E::Ceil)),
            (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {3, 5}, {5, 8}, {8, 10}}));
  // With more bands than rows the count stays at eight and some bands are empty: the edges k * 3 /
  // 8 round up to 1, 1, 2, 2, 2, 3, 3, 3.
  EXPECT_EQ(bandsOf(BandPlan::capacity(*eight.ctx(), 3, E::Ceil)),
            (std::vector<std::pair<int32_t, int32_t>>{
                {0, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 2}, {2, 3}, {3, 3}, {3, 3}}));
  // Multiples of four: a height of 7 on four bands.
  EXPECT_EQ(bandsOf(BandPlan::capacity(*four.ctx(), 7, E::Round4)),
            (std::vector<std::pair<int32_t, int32_t>>{{0, 4}, {4, 4}, {4, 7}, {7, 7}}));
  ProcContext alone;
  EXPECT_EQ(BandPlan::capacity(*alone.ctx(), 10, E::Ceil).count(), 1);
}

TEST(Bands, FixedBandsFollowTheirStep) {
  const std::pair<int32_t, std::vector<std::pair<int32_t, int32_t>>> cases[] = {
      {1, {{0, 1}}}, {4, {{0, 4}}}, {5, {{0, 4}, {4, 5}}}, {8, {{0, 4}, {4, 8}}}};
  for (const auto& [n, expected] : cases) EXPECT_EQ(bandsOf(BandPlan::fixed(n)), expected) << n;
  // Six steps of 16 reach 96, so the seventh band holds the last four rows.
  const auto hundred = bandsOf(BandPlan::fixed(100));
  ASSERT_EQ(hundred.size(), 7u);
  EXPECT_EQ(hundred.back(), std::make_pair(96, 100));
  // An eighth of 1080 is 135, yet the step is 136; seven steps end at 952 and the last band is
  // shorter, with 128 rows.
  const auto hd = bandsOf(BandPlan::fixed(1080));
  ASSERT_EQ(hd.size(), 8u);
  EXPECT_EQ(hd[1], std::make_pair(136, 272));
  EXPECT_EQ(hd.back(), std::make_pair(952, 1080));
  // An extent of 0 still has a band 0 to ask for, and it is empty.
  EXPECT_TRUE(BandPlan::fixed(0).band(0).empty());
  // The step here is 272, and three of them make 816.
  EXPECT_EQ(bandsOf(BandPlan::fixedOf4(1080)).back(), std::make_pair(816, 1080));
  EXPECT_EQ(bandsOf(BandPlan::fixedEven(100)).size(), 9u);
  EXPECT_EQ(bandsOf(BandPlan::fixedEven(5)), (std::vector<std::pair<int32_t, int32_t>>{{0, 5}}));
}

// An extent of INT32_MAX rows or columns is cut as the formulas say, in steps of 2^28 (2^29 for four
// bands), and the bands cover it to its end (the steps once wrapped and left one short band).
TEST(Bands, ExtentsNearTheIntLimitAreCoveredToTheirEnd) {
  // Eight steps of 2^28 make 2^31, one more than INT32_MAX, so the last band ends one row short of
  // a full step.
  constexpr int32_t kTop = INT32_MAX, kStep = 1 << 28;
  const std::pair<BandPlan, int32_t> cases[] = {{BandPlan::fixed(kTop), kStep},
                                                {BandPlan::fixedOf4(kTop), 2 * kStep},
                                                {BandPlan::fixedEven(kTop), kStep},
                                                {BandPlan::columns(kTop), kStep}};
  for (const auto& [plan, step] : cases) {
    const auto bands = bandsOf(plan);
    ASSERT_EQ(bands.size(), step == kStep ? 8u : 4u) << step;
    for (size_t i = 0; i < bands.size(); ++i) {
      EXPECT_EQ(bands[i].first, int32_t(i) * step);
      // The last end is taken from kTop because multiplying it out would overflow int32_t.
      EXPECT_EQ(bands[i].second, i + 1 == bands.size() ? kTop : int32_t(i + 1) * step);
    }
  }
}

TEST(Bands, APoolThatRunsNothingStillGetsOneBand) {
  ProcContext none;
  // The executor is replaced in a copy, so the fixture's own context keeps its setting.
  qrv_istab4_ImageProc ctx = *none.ctx();
  qrv_istab4_ParallelExecutor idle{};
  ctx.executor = &idle;  // started 0, callerJoins 0
  EXPECT_EQ(BandPlan::threads(ctx, 10).count(), 1);
  EXPECT_EQ(bandsOf(BandPlan::threads(ctx, 10)), (std::vector<std::pair<int32_t, int32_t>>{{0, 10}}));
}

TEST(Context, FunctionsAndWorkMemory) {
  qrv_istab4_ImageProc ctx;
  qrv_istab4_Env env{};
  EXPECT_EQ(qrv_istab4_construct_ImageProc(&ctx, &env), 0u);
  EXPECT_EQ(ctx.arena, &env);
  EXPECT_EQ(ctx.executor, nullptr);
  // Any distinct non-null address serves here, since the test only compares the pointer.
  auto* pool = reinterpret_cast<qrv_istab4_ParallelExecutor*>(&env);
  qrv_istab4_ImageProc_setParallelExecutor(&ctx, pool);
  EXPECT_EQ(ctx.executor, pool);
  EXPECT_EQ(qrv_istab4_destruct_ImageProc(&ctx), 0u);
  EXPECT_EQ(ctx.executor, nullptr);
  EXPECT_EQ(ctx.arena, &env);

  // The sizes bracket the middle term: half of 640 x 480 or of 1920 x 1080 is below 1440 x 1080,
  // which is then used, while 4000 x 3000 gives its own half, 2000 x 1500.
  EXPECT_EQ(qrv_istab4_ImageProc_getBufferSize(640, 480, 56), 4u * 480 * 650 + 1440u * 1080 + 1056256u);
  EXPECT_EQ(qrv_istab4_ImageProc_getBufferSize(1920, 1080, 56), 4u * 1080 * 1930 + 1440u * 1080 + 1056256u);
  EXPECT_EQ(qrv_istab4_ImageProc_getBufferSize(4000, 3000, 56), 4u * 3000 * 4010 + 2000u * 1500 + 1056256u);
  // This is 640 * 480 + 44; with 28 in place of 56 the pixel part is half as large again, 460800.
  EXPECT_EQ(qrv_istab4_ImageProc_filterRank_getBufferSize(640, 480, 56), 307244);
  EXPECT_EQ(qrv_istab4_ImageProc_filterRank_getBufferSize(640, 480, 28), 460844);
  // 2.5e9 bytes do not fit: the answer stays at the largest count instead of wrapping negative.
  EXPECT_EQ(qrv_istab4_ImageProc_filterRank_getBufferSize(50000, 50000, 56), INT32_MAX);
  // 46340 is the largest side whose square fits an int32_t, so this answer, 2147395644, has to be
  // exact and not the limit.
  EXPECT_EQ(qrv_istab4_ImageProc_filterRank_getBufferSize(46340, 46340, 56), 46340 * 46340 + 44);
}

}  // namespace
}  // namespace praxon
