/*
 * Tracks the motion of a frame against a base frame, coarse to fine over an image pyramid. Init
 * fixes the region, the shrink ratio and the levels; setting a base image then finds feature
 * points and cuts their templates on the levels, and each added image aligns those templates and
 * fits a motion level by level. The fitted motion is kept in level-0 pixels and serves as the
 * prediction for the next image, while the output calls convert it to full-frame pixels. Failures
 * travel two ways: statuses are or-ed together and returned, and doubts about the quality of a
 * motion collect in failureCode, which is cleared for each image. The calls must come in the order
 * construct, init, base image, added images, and the state field enforces it.
 */
#include "kit/motion/kinetra.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/motion/arena_arrays.h"
#include "kit/motion/kinetra_util.h"

using namespace praxon;

namespace {

// Fewer points than this on any level but the coarsest mark the base image as weak; tracking still
// goes ahead.
constexpr int32_t kMinBasePoints = 50;
// With fewer matches than this a level is not fitted at all.
constexpr int32_t kMinMatches = 16;
constexpr double kMinMeanScore = 3.0;
constexpr double kMinInlierShare = 0.2;
constexpr int32_t kFeatureMargin = 7;
constexpr int32_t kScoreScale = 16384;  // a score of half the fourth root of the response
constexpr int32_t kWindow = 4;
constexpr int32_t kInitialSeed = 12345678;

// The far edges are exclusive, so x1 may equal w. A zeroed region is empty and fails the first
// test, which is how init recognises an unset one.
bool regionInside(const qrv_istab4_Rect& r, int32_t w, int32_t h) {
  return r.x0 < r.x1 && r.y0 < r.y1 && r.x0 >= 0 && r.y0 >= 0 && r.x1 <= w && r.y1 <= h;
}

int32_t levelWidth(const qrv_istab4_Kinetra* tr, int32_t l) { return tr->basePyramid[l].width; }
int32_t levelHeight(const qrv_istab4_Kinetra* tr, int32_t l) { return tr->basePyramid[l].height; }

bool sameSize(const qrv_istab4_Kinetra* tr, const qrv_istab4_Image* frame) {
  return frame->width == tr->width && frame->height == tr->height;
}

// Expects levelNum to be set already. On failure it releases nothing itself; init does that
// through memClear.
KitStatus takeLevels(qrv_istab4_Kinetra* tr) {
  const int32_t n = tr->levelNum;
  tr->basePyramid = takeArray<qrv_istab4_Image>(tr->heap, n);
  tr->curPyramid = takeArray<qrv_istab4_Image>(tr->heap, n);
  tr->pointLists = takeArray<qrv_istab4_KinetraFPList>(tr->heap, n);
  tr->solvers = takeArray<qrv_istab4_MILsm>(tr->heap, n);
  tr->levelMvecIn = takeArray<qrv_istab4_Mvec8Real>(tr->heap, n);
  tr->levelMvecOut = takeArray<qrv_istab4_Mvec8Real>(tr->heap, n);
  // Three figures a level, which trackLevel fills: level l starts at index 3 * l.
  tr->levelStats = takeZeroed<int32_t>(tr->heap, 3 * static_cast<size_t>(n));
  if (!tr->basePyramid || !tr->curPyramid || !tr->pointLists || !tr->solvers || !tr->levelMvecIn ||
      !tr->levelMvecOut || !tr->levelStats)
    return STATUS_NO_MEMORY;
  // Every entry is constructed at once, so that a release after any later failure is sound.
  for (int32_t l = 0; l < n; ++l) {
    qrv_istab4_construct_Image(&tr->basePyramid[l], tr->heap);
    qrv_istab4_construct_Image(&tr->curPyramid[l], tr->heap);
    qrv_istab4_construct_KinetraFPList(&tr->pointLists[l], tr->heap);
    qrv_istab4_construct_MILsm(&tr->solvers[l], tr->heap);
    qrv_istab4_Mvec8Real_setIdentity(&tr->levelMvecIn[l]);
    qrv_istab4_Mvec8Real_setIdentity(&tr->levelMvecOut[l]);
  }
  return STATUS_OK;
}

// mv holds the prediction on entry and the fit on return. A mode outside 1 to 5 falls to the
// integer solver. Mode 2 works with the tracker's seed, and mode 5 takes the whole tracker because
// it reaches into other levels' lists.
KitStatus fitLevel(qrv_istab4_Kinetra* tr, qrv_istab4_Mvec8Real* mv, qrv_istab4_KinetraFPList* list,
                   qrv_istab4_MILsm* solver) {
  switch (tr->solverMode) {
    case 1:
      return qrv_istab4_Kinetra_solveF32(&tr->failureCode, mv, list, solver);
    case 2:
      return qrv_istab4_Kinetra_solveRansac(&tr->failureCode, &tr->seed, mv, list, solver);
    case 3:
      return qrv_istab4_Kinetra_solveF32Reweight(&tr->failureCode, mv, list, solver);
    case 4:
      return qrv_istab4_Kinetra_solveReal(&tr->failureCode, mv, list, solver);
    case 5:
      return qrv_istab4_Kinetra_solveMultiLevel(tr, mv, list, solver);
    default:
      return qrv_istab4_Kinetra_solveInt(&tr->failureCode, mv, list, solver);
  }
}

// The fit of the finest level is the motion handed out; it is confirmed when the matches it rests on
// are more than chance and its own prediction holds them. A search finds nothing beyond its radius:
// when the frame moved further, every block matcher stops at the edge of its square and the fit
// follows them part of the way, and further still the matches scatter over the squares and some agree
// by chance. Matches scattered over squares of (2r + 1)^2 whole offsets put up to 12 of those within
// the fit's inlier distance (from sqrt(2.5) to two pixels) of a motion: 9 around a prediction on whole
// pixels, 12 around one between them, as at (0.5, 0.5). The inliers must be at least twice that share
// of the points inside. Aligned again from the fitted motion, the inliers must then mostly stay
// within 3/4 pixel of where it puts them (a block matcher lands within half a pixel of the true
// position, the gradient search closer); a cut-short or chance fit sends them on again.
bool fitConfirmed(const qrv_istab4_Kinetra* tr, qrv_istab4_KinetraFPList* list, const qrv_istab4_Image* img,
                  const qrv_istab4_Mvec8Real& fitted, int32_t inliers, int32_t inside) {
  // One pixel in the 15-bit fixed point of the aligners, which makes kMove 24576.
  constexpr int32_t kPixel = 32768;
  constexpr int32_t kMove = kPixel * 3 / 4;
  // The smaller radius gives the smaller square and so the larger chance share, the stricter
  // choice when the two differ.
  const int32_t r = std::max(1, std::min(tr->searchRadius[0], tr->searchRadius[1]));
  const double chance = 12.0 / ((2 * r + 1) * (2 * r + 1));
  // With a radius of 3 the chance share is 12 / 49, so of 100 points inside at least 49 must be
  // inliers: 2 * 12 / 49 * 100 is 48.98.
  if (inliers < 2 * chance * inside) return false;
  int32_t checked = 0, moved = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    if (!list->inlier[i]) continue;
    int32_t px, py;
    qrv_istab4_Mvec8Real_trans2DF32(&fitted, &px, &py, list->x[i] * kPixel, list->y[i] * kPixel);
    if (!predictionInside(img, px, py)) continue;
    // The second alignment writes to locals, so the list keeps the matched positions that the fit
    // was made from.
    int32_t ax = px, ay = py, reliability = 0;
    list->blockTbl.alignment(&list->templates[i], img, &ax, &ay, tr->searchRadius, &reliability);
    ++checked;
    // A negative coordinate counts as moved, as does a shift of exactly 3/4 pixel on either axis.
    if (ax < 0 || ay < 0 || std::abs(ax - px) >= kMove || std::abs(ay - py) >= kMove) ++moved;
  }
  // Up to half of the inliers may move: 5 of 10 still confirms, 6 does not. When no prediction
  // fell inside the image both counts are 0 and the fit stands.
  return 2 * moved <= checked;
}

// Aligns, counts and fits one level; mv goes in predicted and comes out fitted.
KitStatus trackLevel(qrv_istab4_Kinetra* tr, int32_t l, qrv_istab4_Mvec8Real* mv) {
  // Alignment comes first, then the counts that decide whether there is enough to fit, then the
  // fit and the checks that need its inlier flags. A poor level only raises failure bits; the
  // finer levels are still tracked from whatever motion leaves here.
  qrv_istab4_KinetraFPList* list = &tr->pointLists[l];
  const KitStatus u =
      tr->useLut
          ? qrv_istab4_KinetraFPList_updatePos2(list, &tr->curPyramid[l], mv, tr->searchRadius, tr->lut)
          : qrv_istab4_KinetraFPList_updatePos(list, &tr->curPyramid[l], mv, tr->searchRadius, tr->executor);
  int32_t inside = 0, matched = 0;
  int64_t sum = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    // A point can be inside and yet unmatched: any negative position other than FPLIST_OUTSIDE
    // counts towards inside only.
    if (list->mx[i] != FPLIST_OUTSIDE) ++inside;
    if (list->mx[i] >= 0) {
      ++matched;
      sum += list->score[i];
    }
  }
  // The first two figures are shares scaled by 32768, so 128 matches among 256 points give 16384.
  // The third is the mean score times 128. The divisors are held at 1 or more for an empty list or
  // a level without matches.
  int32_t* stats = tr->levelStats + 3 * l;
  stats[0] = static_cast<int32_t>((int64_t{matched} * 32768) / std::max(list->count, 1));
  stats[1] = static_cast<int32_t>((int64_t{matched} * 32768) / std::max(inside, 1));
  // The sum is capped at 2^22, so that even with a single match the result is 2^29 at most and
  // fits 32 bits.
  stats[2] = static_cast<int32_t>((std::min<int64_t>(sum, 4194304) * 128) / std::max(matched, 1));
  KitStatus st = u;
  if (matched < kMinMatches) {
    tr->failureCode |= KINETRA_FAIL_WEAK;  // the level passes its prediction on
  } else {
    // A low mean score is flagged but does not stop the fit.
    if (static_cast<double>(sum) / matched < kMinMeanScore) tr->failureCode |= KINETRA_FAIL_WEAK;
    st |= fitLevel(tr, mv, list, &tr->solvers[l]);
    int32_t inliers = 0;
    // The inlier flags are counted after the fit, since they describe the motion just solved.
    for (int32_t i = 0; i < list->count; ++i) inliers += list->inlier[i] != 0;
    // (With the tone table the aligners see the level through it, in windows of their own.)
    if (l == 0 && !tr->useLut && !fitConfirmed(tr, list, &tr->curPyramid[0], *mv, inliers, inside))
      tr->failureCode |= KINETRA_FAIL_UNCONFIRMED;
    // Once a fit exists, the share of matched points gives way to the share of inliers; a level
    // that was not fitted keeps the former.
    stats[1] = static_cast<int32_t>((int64_t{inliers} * 32768) / std::max(inside, 1));
    // With 100 points inside, 19 inliers are flagged and 20 are not.
    if (static_cast<double>(inliers) / std::max(inside, 1) < kMinInlierShare)
      tr->failureCode |= KINETRA_FAIL_WEAK;
    // Both sides are in units of 1/128, so a limit of 640 asks for a mean score of 5.
    if (stats[2] < tr->minMeanScore) tr->failureCode |= KINETRA_FAIL_SCORE;
  }
  tr->levelMvecOut[l] = *mv;
  return st;
}

// The full-frame motion of a level-0 motion.
KitStatus fullFrameMotion(const qrv_istab4_Kinetra* tr, const qrv_istab4_Mvec8Real* mv,
                          qrv_istab4_Mvec8Real* out) {
  // The closing 0 selects the direction from level-0 pixels to the frame; setState passes 1 for
  // the way back.
  return qrv_istab4_KinetraUtil_similarTransform(out, mv, &tr->roi, static_cast<double>(tr->shrinkRatio), 0);
}

// Carries the level-0 motion to frame pixels as a prediction, then aligns and fits the
// full-resolution points once more. The result goes to fullResMvec only: tr->mvec stays the
// pyramid's motion, from which the next image is predicted.
KitStatus refineFullResolution(qrv_istab4_Kinetra* tr, const qrv_istab4_Image* frame,
                               const qrv_istab4_Mvec8Real* mv) {
  qrv_istab4_Mvec8Real fm;
  KitStatus st;
  if (tr->fullResSolverKind == MILSM_KIND_ROTATION)
    st = qrv_istab4_KinetraUtil_scaleMvec(&fm, mv, levelWidth(tr, 0), levelHeight(tr, 0), -1, frame->width,
                                          frame->height, -1, tr->fovDeg, tr->fullResSolverKind);
  else
    st = fullFrameMotion(tr, mv, &fm);  // with the region's offset and the exact ratio
  st |=
      tr->useLut
          ? qrv_istab4_KinetraFPList_updatePos2(&tr->fullResList, frame, &fm, tr->fullResRadius, tr->lut)
          : qrv_istab4_KinetraFPList_updatePos(&tr->fullResList, frame, &fm, tr->fullResRadius, tr->executor);
  st |= fitLevel(tr, &fm, &tr->fullResList, &tr->fullResSolver);
  tr->fullResValid = 1;
  // The angles are estimated from the refined motion, and so must follow the fit.
  qrv_istab4_Mvec8Real_estimateRotationAngle(&fm.angle[0], &fm.angle[1], &fm.angle[2], &fm, frame->width,
                                             frame->height, tr->fovDeg);
  tr->fullResMvec = fm;
  return st;
}

// The caller's list is scratch space, emptied here for each level. At level 0 its points are
// rewritten in frame pixels at the end, which is possible only because the level's own point list
// has been set from it by then.
KitStatus detectLevel(qrv_istab4_Kinetra* tr, qrv_istab4_FeatPntList* list, int32_t l,
                      const qrv_istab4_Image* frame) {
  KitStatus st = qrv_istab4_FeatPntList_init(list);
  st |= qrv_istab4_KinetraFeatPntList_calc(list, &tr->basePyramid[l], tr->maxPoints, kFeatureMargin, 0,
                                           kScoreScale, kWindow, tr->executor);
  // The coarsest level is exempt, as its small area may not hold that many points.
  if (list->count < kMinBasePoints && l < tr->levelNum - 1) tr->failureCode |= KINETRA_FAIL_WEAK;
  st |= qrv_istab4_KinetraFPList_set(&tr->pointLists[l], list, &tr->basePyramid[l], tr->alignerKind);
  if (l == 0 && tr->fullResEnabled && frame) {
    // The same points in frame pixels, with their templates cut from the frame's luma.
    const int32_t s = tr->shrinkRatio;
    for (int32_t i = 0; i < list->count; ++i) {
      qrv_istab4_FeatPnt& p = list->points[i];
      // A level-0 pixel stands for a block of s by s frame pixels, and the half step aims at its
      // middle. With s = 4, a region starting at 20 and x = 10, the point lands at 4 * 10 + 2 + 20
      // = 62.
      p.x = s * p.x + (s >> 1) + tr->roi.x0;
      p.y = s * p.y + (s >> 1) + tr->roi.y0;
      p.score = -1;
    }
    st |= qrv_istab4_KinetraFPList_set(&tr->fullResList, list, frame, tr->alignerKind);
  }
  return st;
}

}  // namespace

extern "C" {

// Everything not set below starts as zero: no levels, null arrays, an unset region and a shrink
// ratio for init to work out. Any arrays the object held are forgotten, not given back, so a live
// tracker must go through destruct first.
KitStatus qrv_istab4_construct_Kinetra(qrv_istab4_Kinetra* tr, qrv_istab4_Env* heap) {
  if (!tr || !heap) return STATUS_BAD_ARGUMENT;
  std::memset(static_cast<void*>(tr), 0, sizeof(*tr));
  tr->pixelBudget = 76800;
  tr->minLevelArea = 600;
  tr->maxPoints = 256;
  tr->prealignMode = 1;
  tr->alignerKind = 4;
  tr->prealignWithPrev = 1;
  tr->prealignRange = 8192;
  tr->searchRadius[0] = tr->searchRadius[1] = 3;
  tr->fovDeg = 61.0;
  tr->prealignCostLimit = 0x40000000;
  tr->reportFailures = 1;
  // Stands until an init succeeds and clears it.
  tr->failureCode = KINETRA_NOT_INITIALISED;
  tr->fullResSolverKind = MILSM_KIND_ROTATION;
  // The hybrid aligners take the first entry for the gradient search and the second for block
  // matching.
  tr->fullResRadius[0] = 3;
  tr->fullResRadius[1] = 1;
  tr->normalizeLevel0 = 1;
  tr->heap = heap;
  qrv_istab4_Mvec8Real_setIdentity(&tr->mvec);
  qrv_istab4_construct_Image(&tr->prevCoarse, heap);
  qrv_istab4_construct_KinetraFPList(&tr->fullResList, heap);
  qrv_istab4_construct_MILsm(&tr->fullResSolver, heap);
  return STATUS_OK;
}

// Gives back what init took and keeps the settings, so that init can start with it. The contents
// of each level go before the arrays that hold them, and levelNum is zeroed only after the loop
// that depends on it. The null tests cover an init that ran out of memory part of the way.
KitStatus qrv_istab4_Kinetra_memClear(qrv_istab4_Kinetra* tr) {
  if (!tr) return STATUS_BAD_ARGUMENT;
  for (int32_t l = 0; l < tr->levelNum; ++l) {
    if (tr->basePyramid) qrv_istab4_Image_init(&tr->basePyramid[l], 0, 0, nullptr, FORMAT_NONE);
    if (tr->curPyramid) qrv_istab4_Image_init(&tr->curPyramid[l], 0, 0, nullptr, FORMAT_NONE);
    if (tr->pointLists) qrv_istab4_destruct_KinetraFPList(&tr->pointLists[l]);
    if (tr->solvers) qrv_istab4_destruct_MILsm(&tr->solvers[l]);
  }
  giveBack(tr->heap, tr->basePyramid);
  giveBack(tr->heap, tr->curPyramid);
  giveBack(tr->heap, tr->pointLists);
  giveBack(tr->heap, tr->solvers);
  giveBack(tr->heap, tr->levelMvecIn);
  giveBack(tr->heap, tr->levelMvecOut);
  giveBack(tr->heap, tr->levelStats);
  qrv_istab4_KinetraFPList_clear(&tr->fullResList);
  tr->levelNum = 0;
  tr->prevCoarseValid = 0;
  tr->baseCoarseValid = 0;
  return qrv_istab4_Image_init(&tr->prevCoarse, 0, 0, nullptr, FORMAT_NONE);
}

// The full-resolution list and solver are members rather than level entries, so they outlive
// memClear and are destructed here.
KitStatus qrv_istab4_destruct_Kinetra(qrv_istab4_Kinetra* tr) {
  if (!tr) return STATUS_BAD_ARGUMENT;
  const KitStatus st = qrv_istab4_Kinetra_memClear(tr);
  return st | qrv_istab4_destruct_KinetraFPList(&tr->fullResList) |
         qrv_istab4_destruct_MILsm(&tr->fullResSolver);
}

// The state drops back to constructed first and rises only at the very end, so that after any
// failure the base image, added image and output calls are refused.
KitStatus qrv_istab4_Kinetra_init(qrv_istab4_Kinetra* tr, int32_t width, int32_t height) {
  if (!tr) return STATUS_BAD_ARGUMENT;
  KitStatus st = qrv_istab4_Kinetra_memClear(tr);
  tr->state = KINETRA_CONSTRUCTED;
  tr->fullResValid = 0;
  // An unset region, one left from another frame size, or the whole previous frame as init made it.
  const qrv_istab4_Rect& r = tr->roi;
  // Must be read before the new size is stored. After an init at 640 x 480 the region is {0, 0,
  // 640, 480}, which also lies inside a 1280 x 720 frame; without this test, a second init at that
  // size would go on tracking the corner only.
  const bool previousFrame =
      tr->roiIsFrame && r.x0 == 0 && r.y0 == 0 && r.x1 == tr->width && r.y1 == tr->height;
  tr->width = width;
  tr->height = height;
  tr->roiIsFrame = 0;
  if (previousFrame || !regionInside(tr->roi, width, height)) {
    tr->roi = {0, 0, width, height};
    tr->roiIsFrame = 1;
  }
  const int32_t rw = tr->roi.x1 - tr->roi.x0, rh = tr->roi.y1 - tr->roi.y0;
  // Worked out only when none is set; a ratio above zero is used as it stands.
  if (tr->shrinkRatio <= 0)
    st |= qrv_istab4_KinetraUtil_calcShrinkRatio(&tr->shrinkRatio, tr->pixelBudget, rw, rh);
  if (tr->shrinkRatio <= 0 || tr->minLevelArea < 1) return st | STATUS_BAD_ARGUMENT;
  // The multi-level driver pools the lists of a level and the coarser ones; the full-resolution list
  // belongs to no level, so the refinement cannot run with it.
  if (tr->solverMode == 5 && tr->fullResEnabled) return st | STATUS_BAD_ARGUMENT;
  int32_t levels = 0;
  st |= qrv_istab4_KinetraUtil_calcResoNum(&levels, tr->minLevelArea, rw / tr->shrinkRatio,
                                           rh / tr->shrinkRatio);
  // The level sizes shrink by (w - 2) >> 1; a level must keep at least one pixel.
  int32_t w = rw / tr->shrinkRatio, h = rh / tr->shrinkRatio, usable = 0;
  // For 160 x 120 the sizes run 79 x 59, 38 x 28, 18 x 13, 8 x 5, 3 x 1 and then reach zero, so
  // six levels at most are usable whatever calcResoNum asked for.
  while (usable < levels && w >= 1 && h >= 1) {
    ++usable;
    w = (w - 2) >> 1;
    h = (h - 2) >> 1;
  }
  if (usable < 1) return st | STATUS_BAD_ARGUMENT;  // the frame is below the smallest level area
  // Set before the arrays are taken, because both takeLevels and the clean-up on failure go by it.
  tr->levelNum = usable;
  if (failed(takeLevels(tr))) return qrv_istab4_Kinetra_memClear(tr) | st | STATUS_NO_MEMORY;
  w = rw / tr->shrinkRatio;
  h = rh / tr->shrinkRatio;
  for (int32_t l = 0; l < tr->levelNum; ++l) {
    st |= qrv_istab4_Image_init(&tr->basePyramid[l], w, h, nullptr, FORMAT_UINT8);
    st |= qrv_istab4_Image_init(&tr->curPyramid[l], w, h, nullptr, FORMAT_UINT8);
    st |= qrv_istab4_MILsm_init(&tr->solvers[l], tr->solverKind, 2);
    // Each solver is given its own level's size with the same field of view.
    st |= qrv_istab4_MILsm_setCameraParam(&tr->solvers[l], w, h, tr->fovDeg);
    w = (w - 2) >> 1;
    h = (h - 2) >> 1;
  }
  const qrv_istab4_Image& coarse = tr->basePyramid[tr->levelNum - 1];
  st |= qrv_istab4_Image_init(&tr->prevCoarse, coarse.width, coarse.height, nullptr, FORMAT_UINT8);
  tr->seed = kInitialSeed;
  if (tr->fullResEnabled)
    st |= qrv_istab4_MILsm_init(&tr->fullResSolver, tr->fullResSolverKind, 2) |
          qrv_istab4_MILsm_setCameraParam(&tr->fullResSolver, width, height, tr->fovDeg);
  // A failure in any of the steps above gives everything back, and the original status is kept in
  // the result.
  if (failed(st)) return qrv_istab4_Kinetra_memClear(tr) | st;
  qrv_istab4_Mvec8Real_setIdentity(&tr->mvec);
  tr->state = KINETRA_INITIALISED;
  tr->failureCode = 0;
  return st;
}

// Without a frame the base pyramid is taken as it stands, or its coarser levels are prepared again
// from level 0 when reuseBasePyramid is set. The motion returns to identity, since it is measured
// from the base image.
KitStatus qrv_istab4_Kinetra_setBaseImage(qrv_istab4_Kinetra* tr, const qrv_istab4_Image* frame) {
  if (!tr) return STATUS_BAD_ARGUMENT;
  tr->failureCode = 0;
  if (tr->state == KINETRA_CONSTRUCTED || tr->levelNum < 1) return STATUS_BAD_STATE;
  if (frame && !sameSize(tr, frame)) return STATUS_BAD_ARGUMENT;
  const int32_t top = tr->levelNum - 1;
  KitStatus st = STATUS_OK;
  if (frame)
    st = qrv_istab4_KinetraUtil_shrinkImage(&tr->basePyramid[0], frame, &tr->roi, tr->shrinkRatio * 32768,
                                            tr->executor) |
         qrv_istab4_Kinetra_prepPyramid(tr, tr->basePyramid, tr->levelNum);
  else if (tr->reuseBasePyramid)
    st = qrv_istab4_Kinetra_prepPyramid(tr, tr->basePyramid, tr->levelNum);
  // One list serves all levels in turn, so it is sized once for maxPoints.
  qrv_istab4_FeatPntList list;
  st |= qrv_istab4_construct_FeatPntList(&list, tr->maxPoints, tr->heap);
  for (int32_t l = 0; l < tr->levelNum; ++l) {
    if (l == top && tr->prealignMode && tr->gaussianCoarse) continue;  // not an 8-bit picture
    st |= detectLevel(tr, &list, l, frame);
  }
  qrv_istab4_destruct_FeatPntList(&list);
  qrv_istab4_Mvec8Real_setIdentity(&tr->mvec);
  tr->fullResValid = 0;
  // Initialised again rather than just copied into, because the coarsest level may have another
  // format than the 8-bit one that init assumed.
  st |= qrv_istab4_Image_init(&tr->prevCoarse, tr->basePyramid[top].width, tr->basePyramid[top].height,
                              nullptr, tr->basePyramid[top].format) |
        qrv_istab4_Image_copy(&tr->prevCoarse, &tr->basePyramid[top]);
  // Right after a base image, the base is also the previous frame, so the first added image is
  // prealigned against it.
  tr->prevCoarseValid = 1;
  tr->baseCoarseValid = 1;
  const qrv_istab4_Image& p = tr->basePyramid[0];
  // Without pixels there is nothing to draw a seed from, and the state is not advanced.
  if (!p.planes[0].data) return st | STATUS_BAD_STATE;
  auto px = [&](int32_t x, int32_t y) {
    return static_cast<uint32_t>(p.planes[0].data[y * static_cast<ptrdiff_t>(p.planes[0].pitch) + x]);
  };
  const int32_t hx = p.width >> 1, hy = p.height >> 1;
  // Four level-0 pixels, at the corner, the middle of the top and left edges and the centre, form
  // the four bytes: values 1, 2, 3, 4 give 0x01020304. The seed thus follows from the base image
  // alone. The shifts are done unsigned because a first byte of 128 or more would overflow a
  // signed shift.
  tr->seed = static_cast<int32_t>(px(0, 0) << 24 | px(hx, 0) << 16 | px(0, hy) << 8 | px(hx, hy));
  tr->state = KINETRA_BASE_SET;
  return st;
}

// Scales the last motion down to the coarsest level, corrects it there by prealignment, then lets
// each finer level refine it and hand it on. Without a frame the current pyramid is used as it
// stands.
KitStatus qrv_istab4_Kinetra_addImage(qrv_istab4_Kinetra* tr, const qrv_istab4_Image* frame) {
  if (!tr) return STATUS_BAD_ARGUMENT;
  if (tr->state != KINETRA_BASE_SET || tr->levelNum < 1) return STATUS_BAD_STATE;
  if (frame && !sameSize(tr, frame)) return STATUS_BAD_ARGUMENT;
  const int32_t top = tr->levelNum - 1;
  qrv_istab4_Mvec8Real mv = tr->mvec;
  tr->failureCode = 0;
  // With resetMvec the search starts from no motion instead of the last one; tr->mvec itself is
  // replaced only at the end.
  KitStatus st = tr->resetMvec ? qrv_istab4_Mvec8Real_setIdentity(&mv) : STATUS_OK;
  if (frame)
    st |= qrv_istab4_KinetraUtil_shrinkImage(&tr->curPyramid[0], frame, &tr->roi, tr->shrinkRatio * 32768,
                                             tr->executor) |
          qrv_istab4_Kinetra_prepPyramid(tr, tr->curPyramid, tr->levelNum);
  st |= qrv_istab4_KinetraUtil_scaleMvec(&mv, &mv, levelWidth(tr, 0), levelHeight(tr, 0), 0,
                                         levelWidth(tr, top), levelHeight(tr, top), top, tr->fovDeg,
                                         tr->solverKind);
  tr->levelMvecIn[top] = mv;
  // The coarsest level is normally left to prealignment. With four levels, trackLevel runs on 2, 1
  // and 0; a negative prealignMode adds level 3, and mode 0 passes the scaled prediction down
  // untouched.
  int32_t start = top - 1;
  if (tr->prealignMode < 0) {
    start = top;
  } else if (tr->prealignMode > 0 && !tr->prealignWithPrev) {
    // A load without pixels leaves no base frame to compare with until one is set.
    if (tr->baseCoarseValid)
      st |= qrv_istab4_Kinetra_prealign(tr, &mv, &tr->basePyramid[top], &tr->curPyramid[top]);
  } else if (tr->prealignMode > 0) {
    qrv_istab4_Mvec8Real t;
    qrv_istab4_Mvec8Real_setIdentity(&t);
    // Without a previous frame (after a load) there is nothing to compare with yet.
    if (tr->prevCoarseValid) st |= qrv_istab4_Kinetra_prealign(tr, &t, &tr->prevCoarse, &tr->curPyramid[top]);
    // The current coarse picture replaces the previous one only after the comparison has used it.
    st |= qrv_istab4_Image_copy(&tr->prevCoarse, &tr->curPyramid[top]) |
          qrv_istab4_Mvec8Real_mult(&mv, &mv, &t);
    tr->prevCoarseValid = 1;
  }
  tr->levelMvecOut[top] = mv;
  for (int32_t l = start; l >= 0; --l) {
    // At the coarsest level the motion is already in that level's pixels, so scaling it would
    // apply the step twice.
    if (l != top)
      st |= qrv_istab4_KinetraUtil_scaleMvec(&mv, &mv, levelWidth(tr, l + 1), levelHeight(tr, l + 1), l + 1,
                                             levelWidth(tr, l), levelHeight(tr, l), l, tr->fovDeg,
                                             tr->solverKind);
    tr->levelMvecIn[l] = mv;
    st |= trackLevel(tr, l, &mv);
  }
  tr->mvec = mv;
  tr->fullResValid = 0;
  // The refinement aligns against full-resolution pixels, which a call without a frame does not
  // have.
  if (tr->fullResEnabled && frame) st |= refineFullResolution(tr, frame, &mv);
  return st;
}

// Reports the pyramid's motion even when a full-resolution one exists; only the Real variant
// returns that.
KitStatus qrv_istab4_Kinetra_outputMvec(const qrv_istab4_Kinetra* tr, qrv_istab4_Mvec8F32* out) {
  if (!tr || !out) return STATUS_BAD_ARGUMENT;
  if (tr->state != KINETRA_BASE_SET) return STATUS_BAD_STATE;
  qrv_istab4_Mvec8Real t;
  const KitStatus st = fullFrameMotion(tr, &tr->mvec, &t);
  // Fixed point with 15 fraction bits: an entry of 1.0 becomes 32768.
  for (int k = 0; k < 9; ++k) out->m[k] = roundToInt32(t.m[k] * 32768.0);
  return st;
}

// Prefers the refined full-resolution motion while it is valid. It may also be called between init
// and the first base image, when the motion is still the identity.
KitStatus qrv_istab4_Kinetra_outputMvecReal(const qrv_istab4_Kinetra* tr, qrv_istab4_Mvec8Real* out) {
  if (!tr || !out) return STATUS_BAD_ARGUMENT;
  if (tr->state == KINETRA_CONSTRUCTED) return STATUS_BAD_STATE;
  if (tr->fullResValid) {
    *out = tr->fullResMvec;
    return STATUS_OK;
  }
  const KitStatus st = fullFrameMotion(tr, &tr->mvec, out);
  // For the rotation kinds the angles are carried over directly from the tracked motion.
  if (tr->solverKind == MILSM_KIND_ROTATION || tr->solverKind == MILSM_KIND_ROTATION_FIXED_POINT)
    std::memcpy(out->angle, tr->mvec.angle, sizeof(out->angle));
  return st;
}

// Puts back a full-frame motion, and optionally the coarse picture it belongs with, so that
// tracking can resume. It has to follow setBaseImage, which would overwrite both.
KitStatus qrv_istab4_Kinetra_setState(qrv_istab4_Kinetra* tr, const qrv_istab4_Image* coarse,
                                      const qrv_istab4_Mvec8Real* mv) {
  if (!tr || !mv) return STATUS_BAD_ARGUMENT;
  if (tr->state == KINETRA_CONSTRUCTED) return STATUS_BAD_STATE;
  KitStatus st = STATUS_OK;
  if (coarse) {
    st = qrv_istab4_Image_copy(&tr->prevCoarse, coarse);
    // If the copy fails, the flag keeps its earlier value.
    if (!failed(st)) tr->prevCoarseValid = 1;
  }
  tr->fullResValid = 0;
  return st | qrv_istab4_KinetraUtil_similarTransform(&tr->mvec, mv, &tr->roi,
                                                      static_cast<double>(tr->shrinkRatio), 1);
}

// With reportFailures off the code always reads 0, though it is still gathered inside.
KitStatus qrv_istab4_Kinetra_getFailureCode(const qrv_istab4_Kinetra* tr, int32_t* code) {
  if (!tr || !code) return STATUS_BAD_ARGUMENT;
  *code = tr->reportFailures ? tr->failureCode : 0;
  return STATUS_OK;
}

}  // extern "C"
