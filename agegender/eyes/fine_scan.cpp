// The fine detector's scans: every window of a ladder of scales through the cascade, then the
// accepted windows grouped into one eye.

#include "agegender/core/aligned_alloc.h"
#include "agegender/core/image.h"
#include "agegender/eyes/savemem_cascade.h"
#include "agegender/eyes/window_groups.h"

#include "common/saturate.h"

#include <algorithm>

namespace praxon::agegender {
namespace {

// Candidate windows and grouped classes, 32 bytes each.
struct Candidate {
  int32_t zero0, x, y, width, height, zero1;
  int64_t margin;
};
struct Group {
  int32_t x, y, width, height, count, unused;
  int64_t margin;
};
static_assert(sizeof(Candidate) == 32 && sizeof(Group) == 32);

int32_t alike(const void* pa, const void* pb, void*) {
  const auto& a = *static_cast<const Candidate*>(pa);
  const auto& b = *static_cast<const Candidate*>(pb);
  const int32_t d = roundHalf(0.2 * a.width);
  return b.x >= a.x - d && b.x <= a.x + d && b.y >= a.y - d && b.y <= a.y + d &&
         b.width <= roundHalf(1.2 * a.width) && a.width <= roundHalf(1.2 * b.width);
}

struct ScanScale {
  double s;
  int32_t factor;
};

// Scans every window at the given scales; false when a candidate cannot be stored. Stops early,
// with *abandoned set, when the callback asks.
template <class Counts>
bool scanScales(AGEGENDER_vkHidScaledHaarCascade* c, int32_t W, int32_t H, const ScanScale* scales, int32_t n,
                Counts counts, AGEGENDER_qvkSeq* candidates, MHandle manager, TQEL_AbandonCallback abandon,
                void* context, bool* abandoned) {
  *abandoned = false;
  for (int32_t k = 0; k < n; ++k) {
    const double s = scales[k].s;
    const int32_t wS = roundHalf(c->windowWidth * s), hS = roundHalf(c->windowHeight * s);
    int32_t nx, ny;
    counts(W, H, wS, hS, s, &nx, &ny);
    AGEGENDER_vkSetHaarCascadeScale(c, s);
    AGEGENDER_vkScaleHaarFeatures(c, scales[k].factor);
    for (int32_t j = 0; j < ny; ++j) {
      const int32_t y = roundHalf(j * s);
      if (y + hS > H) break;
      for (int32_t i = 0; i < nx; ++i) {
        const int32_t x = roundHalf(i * s);
        if (x + wS > W) break;
        int64_t margin = 0;
        if (AGEGENDER_vkRunLUTHaarCascade(c, x, y, &margin) != -1) continue;
        const Candidate cand{0, x, y, wS, hS, 0, margin};
        if (!seqPush(candidates, &cand, manager)) return false;
      }
    }
    if (abandon && abandon(0, context) == 1) {
      *abandoned = true;
      return true;
    }
  }
  return true;
}

// Sets the cascade's copies of the integral headers and computes both integrals of the image.
bool prepare(AGEGENDER_qvkImage* image, AGEGENDER_qvkImage* sums, AGEGENDER_qvkImage* squared,
             AGEGENDER_vkHidScaledHaarCascade* c) {
  if (!image || !sums || !squared || !c || !image->data || !sums->data || !squared->data) return false;
  if (sums->width != image->width + 1 || sums->height < image->height + 1 || squared->width != sums->width ||
      squared->height < image->height + 1) {
    return false;
  }
  AGEGENDER_qvkImage sumView = *sums, sqView = *squared;
  sumView.height = sqView.height = image->height + 1;
  integral(image, &sumView, &sqView);
  c->integral = sumView;
  c->squaredIntegral = sqView;
  return true;
}

// Groups the candidates and keeps the best group of the reference size; false when out of memory.
bool groupCandidates(AGEGENDER_qvkSeq* candidates, AGEGENDER_qvkMemStorage* child, AGEGENDER_qvkSeq* groups,
                     AGEGENDER_qvkSeq* result, int32_t minGroup, MHandle manager) {
  int32_t classes = 0;
  const auto strongest = [](int64_t a, int64_t b) { return std::max(a, b); };
  WindowClass* acc = sumClasses<Candidate>(candidates, child, alike, strongest, manager, &classes);
  if (!acc) return false;
  const auto rectOf = [&](int32_t k) {
    const WindowClass& a = acc[k];
    return Group{meanOf(a.x, a.count),
                 meanOf(a.y, a.count),
                 meanOf(a.width, a.count),
                 meanOf(a.height, a.count),
                 a.count,
                 0,
                 a.margin};
  };
  // The reference size: the leading class of 8 or more members, preferring the rightmost of those
  // that do not overlap and the larger of those that do; without one, the largest class.
  int32_t reference = -1, largest = 0;
  Group best{0, 0, 0, 0, -1, 0, 0};
  bool haveBest = false;
  for (int32_t k = 0; k < classes; ++k) {
    const Group g = rectOf(k);
    largest = std::max(largest, g.count);
    if (g.count < 8) continue;
    const bool overlapping =
        haveBest && AGEGENDER_isValidOverlapping(g.x, g.y, g.x + g.width, g.y + g.height, best.x, best.y,
                                                 best.x + best.width, best.y + best.height);
    const bool further = g.x + g.width / 2 > best.x + best.width / 2;
    if ((!overlapping && further) || (overlapping && g.count > best.count)) {
      best = g;
      haveBest = true;
    }
  }
  reference = haveBest ? best.count : largest;
  bool ok = true;
  for (int32_t k = 0; k < classes && ok; ++k) {
    const Group g = rectOf(k);
    if (g.count >= minGroup && g.count == reference) ok = seqPush(groups, &g, manager) != nullptr;
  }
  freeCell(&acc, manager);
  if (!ok) return false;
  const Group* chosen = nullptr;
  int64_t bestMargin = 0;
  for (int32_t i = 0; i < groups->total; ++i) {
    const auto* g = static_cast<const Group*>(getSeqElem(groups, i, nullptr));
    if (g->margin > bestMargin) bestMargin = g->margin, chosen = g;
  }
  if (chosen) {
    const AGEGENDER_vkRect r{chosen->x, chosen->y, chosen->width, chosen->height};
    if (!seqPush(result, &r, manager)) return false;
  }
  return true;
}

template <class Counts>
AGEGENDER_qvkSeq* detect(AGEGENDER_qvkImage* image, AGEGENDER_qvkImage* sums, AGEGENDER_qvkImage* squared,
                         AGEGENDER_vkHidScaledHaarCascade* c, AGEGENDER_qvkMemStorage* storage,
                         MHandle manager, int32_t minGroup, const ScanScale* scales, int32_t n, Counts counts,
                         TQEL_AbandonCallback abandon, void* context) {
  if (!storage || !prepare(image, sums, squared, c)) return nullptr;
  AGEGENDER_qvkSeq* result =
      createSeq(0, sizeof(AGEGENDER_qvkSeq), sizeof(AGEGENDER_vkRect), storage, manager);
  AGEGENDER_qvkMemStorage* child = createChildMemStorage(storage, manager);
  AGEGENDER_qvkSeq* candidates =
      child ? createSeq(0, sizeof(AGEGENDER_qvkSeq), sizeof(Candidate), child, manager) : nullptr;
  AGEGENDER_qvkSeq* groups =
      child ? createSeq(0, sizeof(AGEGENDER_qvkSeq), sizeof(Group), child, manager) : nullptr;
  bool ok = result && candidates && groups;
  bool abandoned = false;
  if (ok)
    ok = scanScales(c, image->width, image->height, scales, n, counts, candidates, manager, abandon, context,
                    &abandoned);
  if (ok && !abandoned) {
    if (minGroup <= 0) {
      for (int32_t i = 0; i < candidates->total && ok; ++i) {
        const auto* cand = static_cast<const Candidate*>(getSeqElem(candidates, i, nullptr));
        const AGEGENDER_vkRect r{cand->x, cand->y, cand->width, cand->height};
        ok = seqPush(result, &r, manager) != nullptr;
      }
    } else if (candidates->total > 0) {
      ok = groupCandidates(candidates, child, groups, result, minGroup, manager);
    }
  }
  releaseMemStorage(&child, manager);
  return ok ? result : nullptr;
}

}  // namespace
}  // namespace praxon::agegender

using namespace praxon::agegender;

extern "C" AGEGENDER_qvkSeq* AGEGENDER_vkEyeFeatureDetection_SaveMem(
    AGEGENDER_qvkImage* image, AGEGENDER_qvkImage* integral, AGEGENDER_qvkImage* squaredIntegral,
    AGEGENDER_vkHidScaledHaarCascade* cascade, AGEGENDER_qvkMemStorage* storage, MHandle manager,
    int32_t minGroup, int32_t, TQEL_AbandonCallback abandon, void* context) {
  if (!cascade || cascade->scaleCount < 1 || cascade->scaleCount > 10) return nullptr;
  ScanScale scales[10];
  const int32_t n = cascade->scaleCount;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k = n + 1 - i;  // largest first
    scales[i] = {AGEGENDER_pre_scale115[k], AGEGENDER_pre_factorTable115[k]};
  }
  const auto counts = [](int32_t W, int32_t H, int32_t wS, int32_t hS, double s, int32_t* nx, int32_t* ny) {
    *nx = praxon::saturateCast<int32_t>(((W - wS) - 2 * s) / s + 0.5);
    *ny = praxon::saturateCast<int32_t>(((H - hS) - s) / s + 0.5);
  };
  return detect(image, integral, squaredIntegral, cascade, storage, manager, minGroup, scales, n, counts,
                abandon, context);
}

extern "C" AGEGENDER_qvkSeq* AGEGENDER_vkEyeFeatureDetection_Coarse_SaveMem(
    AGEGENDER_qvkImage* image, AGEGENDER_qvkImage* integral, AGEGENDER_qvkImage* squaredIntegral,
    AGEGENDER_vkHidScaledHaarCascade* cascade, AGEGENDER_qvkMemStorage* storage, MHandle manager, int32_t,
    TQEL_AbandonCallback abandon, void* context) {
  if (!cascade || cascade->scaleCount < 1 || cascade->scaleCount > 12) return nullptr;
  ScanScale scales[12];
  const int32_t n = cascade->scaleCount;
  for (int32_t i = 0; i < n; ++i)
    scales[i] = {AGEGENDER_pre_scale11[4 + i], AGEGENDER_pre_factorTable11[4 + i]};
  const auto counts = [](int32_t W, int32_t H, int32_t wS, int32_t hS, double s, int32_t* nx, int32_t* ny) {
    *nx = praxon::saturateCast<int32_t>((W - wS) / s - 0.5);
    *ny = praxon::saturateCast<int32_t>((H - hS) / s - 0.5);
  };
  return detect(image, integral, squaredIntegral, cascade, storage, manager, 0, scales, n, counts, abandon,
                context);
}
