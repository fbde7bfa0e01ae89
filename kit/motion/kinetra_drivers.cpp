// The solver drivers: how the matches of one level become a motion. They share one pattern (clear, add
// the matches from the last point to the first, start from the incoming motion, solve, read back) and
// differ in weighting, outlier handling and passes.

#include <algorithm>

#include "kit/motion/kinetra.h"

using namespace praxon;

namespace {

constexpr int32_t kRansacHypotheses = 256;
constexpr int32_t kRansacSamples = 16;
constexpr int64_t kReweightInlier = 3072;  // squared residual in 1/32 pixel: below sqrt(3) pixels
constexpr int64_t kMultiLevelInlier = 2048;
constexpr int64_t kRansacInlier = 1024;

// Q15 truncated to 1/32 pixel, as a double.
double toPixels(int32_t q) { return (q >> 15) + ((q >> 10) & 31) / 32.0; }

// The weight of a score with 8 fraction bits, the score clamped to -127 .. 127.
int32_t scoreWeight(int32_t score, int32_t floor) {
  return score > 127 ? 32512 : std::max(score, floor) * 256;
}

// Squared residual in (1/32 pixel)^2 of a match against a motion.
int64_t residual2(const qrv_istab4_Mvec8Real* m, int32_t x, int32_t y, int32_t mx, int32_t my,
                  KitStatus* st) {
  int32_t px, py;
  *st |= qrv_istab4_Mvec8Real_trans2DF32(m, &px, &py, x * 32768, y * 32768);
  const int64_t dx = (static_cast<int64_t>(mx) - px) >> 10, dy = (static_cast<int64_t>(my) - py) >> 10;
  return dx * dx + dy * dy;
}

KitStatus solveFrom(qrv_istab4_MILsm* solver, const qrv_istab4_Mvec8Real* start, qrv_istab4_Mvec8Real* result,
                    int32_t* code) {
  return qrv_istab4_MILsm_setInitialMvecReal(solver, start, 1) | qrv_istab4_MILsm_solve(solver) |
         qrv_istab4_MILsm_outputMvecReal(solver, result, 1) | qrv_istab4_MILsm_getFailureCode(solver, code);
}

// Adds the matched points of one list, each through add(i), from the last to the first.
template <class Add>
KitStatus addMatches(const qrv_istab4_KinetraFPList* list, Add add) {
  KitStatus st = STATUS_OK;
  for (int32_t i = list->count - 1; i >= 0; --i)
    if (list->mx[i] >= 0) st |= add(i);
  return st;
}

template <class Add>
KitStatus onePass(int32_t* failureCode, qrv_istab4_Mvec8Real* mv, qrv_istab4_KinetraFPList* list,
                  qrv_istab4_MILsm* solver, Add add) {
  KitStatus st = qrv_istab4_MILsm_clear(solver);
  st |= addMatches(list, add);
  int32_t code = 0;
  const qrv_istab4_Mvec8Real start = *mv;
  st |= solveFrom(solver, &start, mv, &code);
  if (code != 0) *failureCode |= KINETRA_FAIL_SOLVER;
  return st;
}

}  // namespace

extern "C" {

KitStatus qrv_istab4_Kinetra_solveInt(int32_t* failureCode, qrv_istab4_Mvec8Real* mv,
                                      qrv_istab4_KinetraFPList* list, qrv_istab4_MILsm* solver) {
  if (!failureCode || !mv || !list || !solver) return STATUS_BAD_ARGUMENT;
  const KitStatus st = onePass(failureCode, mv, list, solver, [&](int32_t i) {
    return qrv_istab4_MILsm_add(solver, 0, list->x[i], list->y[i], 1, list->mx[i] >> 15, list->my[i] >> 15,
                                1);
  });
  // This driver reports nothing but running out of memory.
  return (st & STATUS_NO_MEMORY) == STATUS_NO_MEMORY ? STATUS_NO_MEMORY : STATUS_OK;
}

KitStatus qrv_istab4_Kinetra_solveF32(int32_t* failureCode, qrv_istab4_Mvec8Real* mv,
                                      qrv_istab4_KinetraFPList* list, qrv_istab4_MILsm* solver) {
  if (!failureCode || !mv || !list || !solver) return STATUS_BAD_ARGUMENT;
  return onePass(failureCode, mv, list, solver, [&](int32_t i) {
    list->inlier[i] = 1;
    return qrv_istab4_MILsm_addF32(solver, 0, list->x[i] * 32768, list->y[i] * 32768, 1, list->mx[i],
                                   list->my[i], scoreWeight(list->score[i], 0));
  });
}

KitStatus qrv_istab4_Kinetra_solveReal(int32_t* failureCode, qrv_istab4_Mvec8Real* mv,
                                       qrv_istab4_KinetraFPList* list, qrv_istab4_MILsm* solver) {
  if (!failureCode || !mv || !list || !solver) return STATUS_BAD_ARGUMENT;
  return onePass(failureCode, mv, list, solver, [&](int32_t i) {
    double w = 1.0;
    if (list->updateCount > 2 && list->residualStats) {
      const int32_t mean = list->residualStats[2 * i] / std::max(list->residualStats[2 * i + 1], 1);
      w = std::max(256 - mean, 1);
    }
    return qrv_istab4_MILsm_addReal(solver, 0, list->x[i], list->y[i], 1, toPixels(list->mx[i]),
                                    toPixels(list->my[i]), w);
  });
}

KitStatus qrv_istab4_Kinetra_solveF32Reweight(int32_t* failureCode, qrv_istab4_Mvec8Real* mv,
                                              qrv_istab4_KinetraFPList* list, qrv_istab4_MILsm* solver) {
  if (!failureCode || !mv || !list || !solver) return STATUS_BAD_ARGUMENT;
  auto add = [&](int32_t i) {
    return qrv_istab4_MILsm_addF32(solver, 0, list->x[i] * 32768, list->y[i] * 32768, 1, list->mx[i],
                                   list->my[i], scoreWeight(list->score[i], -127));
  };
  KitStatus st = qrv_istab4_MILsm_clear(solver) | addMatches(list, add);
  qrv_istab4_Mvec8Real m1;
  int32_t code = 0;
  st |= solveFrom(solver, mv, &m1, &code);
  if (code != 0) {
    *failureCode |= KINETRA_FAIL_SOLVER;
    return st;
  }
  // Second pass over the matches that the first fit explains.
  st |= qrv_istab4_MILsm_clear(solver);
  st |= addMatches(list, [&](int32_t i) {
    const bool keep = residual2(&m1, list->x[i], list->y[i], list->mx[i], list->my[i], &st) < kReweightInlier;
    list->inlier[i] = keep;
    return keep ? add(i) : STATUS_OK;
  });
  st |= solveFrom(solver, &m1, mv, &code);
  if (code != 0) *failureCode |= KINETRA_FAIL_SOLVER;
  return st;
}

KitStatus qrv_istab4_Kinetra_solveRansac(int32_t* failureCode, int32_t* seed, qrv_istab4_Mvec8Real* mv,
                                         qrv_istab4_KinetraFPList* list, qrv_istab4_MILsm* solver) {
  if (!failureCode || !seed || !mv || !list || !solver) return STATUS_BAD_ARGUMENT;
  const int32_t n = std::min(list->count, kRansacSamples);
  int32_t matched = 0;
  for (int32_t i = 0; i < list->count; ++i) matched += list->mx[i] >= 0;
  auto r = static_cast<uint32_t>(*seed);
  int32_t best = 0;
  qrv_istab4_Mvec8Real kept = *mv;
  KitStatus st = STATUS_OK;
  for (int32_t h = 0; h < kRansacHypotheses && matched > 0; ++h) {
    st |= qrv_istab4_MILsm_clear(solver);
    // Draws skip unmatched points; bounded, so that a list of few matches cannot draw for ever.
    for (int32_t k = 0, draws = 0; k < n && draws < 64 * kRansacSamples; ++draws) {
      const int32_t i = static_cast<int32_t>(r % static_cast<uint32_t>(list->count));
      r = r * r + r + 1;
      if (list->mx[i] < 0) continue;
      st |= qrv_istab4_MILsm_addReal(solver, 0, list->x[i], list->y[i], 1, toPixels(list->mx[i]),
                                     toPixels(list->my[i]), 1.0);
      ++k;
    }
    qrv_istab4_Mvec8Real hyp;
    int32_t code = 0;
    st |= solveFrom(solver, mv, &hyp, &code);
    if (code != 0) continue;
    int32_t c = 0;
    for (int32_t i = 0; i < list->count; ++i) {
      if (list->mx[i] < 0) continue;
      int32_t px, py;
      st |= qrv_istab4_Mvec8Real_trans2D(&hyp, &px, &py, list->x[i], list->y[i]);
      const int64_t dx = (static_cast<int64_t>(list->mx[i]) - int64_t{px} * 32768) >> 10;
      const int64_t dy = (static_cast<int64_t>(list->my[i]) - int64_t{py} * 32768) >> 10;
      c += dx * dx + dy * dy < kRansacInlier;
    }
    if (c > best) {
      best = c;
      kept = hyp;
    }
  }
  if (best == 0)
    *failureCode |= KINETRA_FAIL_SOLVER;  // the incoming motion stays
  else
    *mv = kept;
  *seed = static_cast<int32_t>(r);
  return st | STATUS_UNSUPPORTED;
}

KitStatus qrv_istab4_Kinetra_solveMultiLevel(qrv_istab4_Kinetra* tr, qrv_istab4_Mvec8Real* mv,
                                             qrv_istab4_KinetraFPList* list, qrv_istab4_MILsm* solver) {
  if (!tr || !mv || !list || !solver || !tr->pointLists) return STATUS_BAD_ARGUMENT;
  // The list must be one of the levels' (compared by address: pointers into other objects have no
  // distance to the level lists).
  int32_t level = 0;
  while (level < tr->levelNum && list != &tr->pointLists[level]) ++level;
  if (level >= tr->levelNum) return STATUS_BAD_ARGUMENT;
  // This level's list and the coarser ones, but never the coarsest, scaled to this level's pixels.
  auto forEachMatch = [&](auto visit) {
    KitStatus st = STATUS_OK;
    for (int32_t l = level, s = 0; l <= tr->levelNum - 2; ++l, ++s) {
      qrv_istab4_KinetraFPList* li = &tr->pointLists[l];
      st |= addMatches(li, [&](int32_t i) { return visit(li, i, 1 << s); });
    }
    return st;
  };
  auto add = [&](const qrv_istab4_KinetraFPList* li, int32_t i, int32_t k) {
    return qrv_istab4_MILsm_addReal(solver, 0, li->x[i] * k, li->y[i] * k, 1, k * toPixels(li->mx[i]),
                                    k * toPixels(li->my[i]), li->score[i]);
  };
  KitStatus st = qrv_istab4_MILsm_clear(solver) | forEachMatch(add);
  qrv_istab4_Mvec8Real m1;
  int32_t code = 0;
  st |= solveFrom(solver, mv, &m1, &code);
  if (code != 0) {
    tr->failureCode |= KINETRA_FAIL_SOLVER;
    return st;
  }
  st |= qrv_istab4_MILsm_clear(solver);
  st |= forEachMatch([&](qrv_istab4_KinetraFPList* li, int32_t i, int32_t k) {
    const int32_t mx =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{li->mx[i]} * k, INT32_MIN, INT32_MAX));
    const int32_t my =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{li->my[i]} * k, INT32_MIN, INT32_MAX));
    if (residual2(&m1, li->x[i] * k, li->y[i] * k, mx, my, &st) >= kMultiLevelInlier) return STATUS_OK;
    li->inlier[i] = 1;
    return add(li, i, k);
  });
  const qrv_istab4_Mvec8Real start = *mv;
  st |= solveFrom(solver, &start, mv, &code);
  if (code != 0) tr->failureCode |= KINETRA_FAIL_SOLVER;
  return st;
}

}  // extern "C"
