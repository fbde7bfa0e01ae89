/*
 * Turns an extent and a band count or step into half-open ranges. The factories settle the count
 * once, then band(i) computes each range from i alone; band i ends where band i + 1 begins, so
 * nothing is skipped or done twice.
 */
#include "kit/imageproc/bands.h"

#include "kit/runtime/queue.h"

namespace praxon {

BandPlan BandPlan::capacity(const qrv_istab4_ImageProc& ctx, int32_t extent, Edges edges) {
  const int32_t n = ctx.executor ? qrv_istab4_LinkedBlockingQueue_getCapacity(&ctx.executor->taskQueue) : 1;
  return BandPlan(edges, extent, n, 0);
}

BandPlan BandPlan::threads(const qrv_istab4_ImageProc& ctx, int32_t extent, Edges edges) {
  const int32_t n = ctx.executor ? ctx.executor->started + (ctx.executor->callerJoins ? 1 : 0) : 1;
  return BandPlan(edges, extent, n, 0);
}

BandPlan BandPlan::stepped(int32_t extent, int64_t step) {
  if (extent <= 0) return BandPlan(Edges::Step, 0, 1, 1);
  // fixedEven yields step 0 for 8 rows, which would divide by zero below; the whole extent becomes
  // one band instead.
  if (step < 1) step = extent;
  // Both fit 32 bits: a step is the extent or at most a quarter of it plus 4, the count at most the extent.
  return BandPlan(Edges::Step, extent, static_cast<int32_t>((extent + step - 1) / step),
                  static_cast<int32_t>(step));
}

Rows BandPlan::band(int32_t i) const {
  const int64_t e = extent_, n = count_;
  auto clampEdge = [&](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, e)); };
  switch (edges_) {
    case Edges::Ceil:
      return {clampEdge((i * e + n - 1) / n), clampEdge(((i + 1) * e + n - 1) / n)};
    case Edges::Round4:
      // For 10 rows and 3 bands the edges are 0, 4, 8 and 12, the last clamped to 10.
      return {clampEdge(((i * e) / n + 3) & ~int64_t{3}), clampEdge((((i + 1) * e) / n + 3) & ~int64_t{3})};
    case Edges::Step:
      return {clampEdge(int64_t{i} * step_), clampEdge(int64_t{i + 1} * step_)};
    case Edges::RankSplit: {
      const int64_t k = e / n;
      return {clampEdge(i * k), i == n - 1 ? extent_ : clampEdge((i + 1) * k)};
    }
  }
  return {0, 0};
}

}  // namespace praxon
