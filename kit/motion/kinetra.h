#pragma once
// The feature tracker: how each frame of a burst moved against a base frame. The region of interest of
// a frame's luma is shrunk into the finest level of an 8-bit pyramid; Harris points of every base level
// keep a template each; every later frame's pyramid is aligned coarse to fine, from the motion found so
// far, with one least-squares fit per level. The result carries points of the base frame to the new
// frame in full-frame pixels, with failure bits that tell how far it can be trusted.
//
// Order of calls: construct; settings; init; setBaseImage; then addImage and outputMvecReal per frame;
// init again for another frame size or for settings that init reads; destruct.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"
#include "kit/motion/fp_list.h"
#include "kit/motion/milsm.h"
#include "kit/motion/mvec.h"
#include "kit/runtime/executor.h"

extern "C" {

enum {
  KINETRA_FAIL_WEAK = 1,          // too few points, matches or inliers on a level
  KINETRA_FAIL_SCORE = 2,         // a fitted level's mean score below minMeanScore
  KINETRA_FAIL_SOLVER = 4,        // a solver found no valid estimate
  KINETRA_FAIL_PREALIGN = 8,      // the pre-alignment cost reached prealignCostLimit
  KINETRA_FAIL_UNCONFIRMED = 16,  // aligned again from the finest level's fit, most inliers moved;
                                  // not looked at with useLut (those frames are not confirmed)
  KINETRA_NOT_INITIALISED = 0x40000000,
};

enum { KINETRA_CONSTRUCTED = 0, KINETRA_INITIALISED = 1, KINETRA_BASE_SET = 2 };

// Settings are marked S; they may be changed between construction and init (those that init reads)
// or between calls.
typedef struct qrv_istab4_Kinetra {
  int32_t width;        // S, frame size, written by init
  int32_t height;       // S
  int32_t shrinkRatio;  // S, region to level 0; <= 0: computed by init from pixelBudget
  int32_t levelNum;
  int32_t pixelBudget;       // S, level-0 area aimed at
  int32_t minLevelArea;      // S, area below which no further level is added
  int32_t maxPoints;         // S, feature points per level
  int32_t solverKind;        // S, MILsm kind of the level solvers
  int32_t resetMvec;         // S, nonzero: every frame starts from the identity
  int32_t solverMode;        // S, solver driver 0 .. 5
  int32_t prealignMode;      // S, < 0 all levels tracked; 0 coarsest untracked; > 0 coarsest pre-aligned
  int32_t alignerKind;       // S, 0 .. 4
  int32_t prealignWithPrev;  // S, nonzero: pre-align against the previous frame, else the base frame
  qrv_istab4_Rect roi;       // S, region of interest; the whole frame unless a valid part of it
  int32_t prealignRange;     // S, Q15 fraction of the coarsest level's smaller side
  int32_t searchRadius[2];   // S, radii of the level aligners
  qrv_istab4_Image* basePyramid;
  qrv_istab4_Image* curPyramid;
  qrv_istab4_Image prevCoarse;  // coarsest level of the frame last pre-aligned
  qrv_istab4_MILsm* solvers;
  double fovDeg;              // S, diagonal field of view in degrees
  int32_t prealignCostLimit;  // S
  int32_t minMeanScore;       // S, 7 fraction bits
  int32_t state;
  int32_t reportFailures;  // S, 0 makes getFailureCode report 0
  int32_t failureCode;     // KINETRA_FAIL_* bits of the last setBaseImage or addImage
  int32_t* levelStats;     // per level: matched / all, inliers / inside (Q15), mean matched score (Q7)
  qrv_istab4_KinetraFPList* pointLists;
  int32_t seed;               // state of the random sampling of driver 2
  qrv_istab4_Mvec8Real mvec;  // the current motion in level-0 coordinates
  int32_t fullResEnabled;     // S
  int32_t fullResSolverKind;  // S
  int32_t fullResValid;
  qrv_istab4_KinetraFPList fullResList;
  qrv_istab4_MILsm fullResSolver;
  qrv_istab4_Mvec8Real fullResMvec;  // full-frame coordinates, with its rotation angles
  int32_t fullResRadius[2];          // S
  int32_t normalizeLevel0;           // S
  int32_t useLut;                    // S; the finest level's fit is then not confirmed (bit 16)
  int32_t lutMean;
  int32_t lutDeviation;
  int32_t lut[256];
  int32_t reuseBasePyramid;               // S
  qrv_istab4_ParallelExecutor* executor;  // S
  qrv_istab4_Mvec8Real* levelMvecIn;      // per level, the motion the points were predicted with
  qrv_istab4_Mvec8Real* levelMvecOut;     // per level, the motion after the fit
  double prealignShift[2];
  int32_t gaussianCoarse;  // S
  qrv_istab4_Env* heap;
  int32_t prevCoarseValid;  // 1 once prevCoarse holds the pixels of a frame
  int32_t baseCoarseValid;  // 1 once the coarsest base level holds the pixels of a frame
  int32_t roiIsFrame;  // 1 when init made roi the whole frame; a later init does so again unless it was set
} qrv_istab4_Kinetra;

praxon::KitStatus qrv_istab4_construct_Kinetra(qrv_istab4_Kinetra* tr, qrv_istab4_Env* heap);
praxon::KitStatus qrv_istab4_destruct_Kinetra(qrv_istab4_Kinetra* tr);
praxon::KitStatus qrv_istab4_Kinetra_memClear(qrv_istab4_Kinetra* tr);
// STATUS_BAD_ARGUMENT when the frame gives no pyramid level or when solver driver 5 (several levels
// pooled) is asked for together with the full-resolution refinement; STATUS_NO_MEMORY; all leave state 0.
praxon::KitStatus qrv_istab4_Kinetra_init(qrv_istab4_Kinetra* tr, int32_t width, int32_t height);
// frame NULL: the present pyramid (rebuilt from level 0 with reuseBasePyramid).
praxon::KitStatus qrv_istab4_Kinetra_setBaseImage(qrv_istab4_Kinetra* tr, const qrv_istab4_Image* frame);
// frame NULL: the present current pyramid. A frame of another size than init's: STATUS_BAD_ARGUMENT.
praxon::KitStatus qrv_istab4_Kinetra_addImage(qrv_istab4_Kinetra* tr, const qrv_istab4_Image* frame);
praxon::KitStatus qrv_istab4_Kinetra_outputMvec(const qrv_istab4_Kinetra* tr, qrv_istab4_Mvec8F32* out);
praxon::KitStatus qrv_istab4_Kinetra_outputMvecReal(const qrv_istab4_Kinetra* tr, qrv_istab4_Mvec8Real* out);
praxon::KitStatus qrv_istab4_Kinetra_setState(qrv_istab4_Kinetra* tr, const qrv_istab4_Image* coarse,
                                              const qrv_istab4_Mvec8Real* mv);
praxon::KitStatus qrv_istab4_Kinetra_getFailureCode(const qrv_istab4_Kinetra* tr, int32_t* code);

// The pyramid after level 0 was filled.
praxon::KitStatus qrv_istab4_Kinetra_prepPyramid(qrv_istab4_Kinetra* tr, qrv_istab4_Image* pyramid,
                                                 int32_t levels);
// Solver drivers: the list's matches into mv (base pixels of the level to current ones).
praxon::KitStatus qrv_istab4_Kinetra_solveInt(int32_t* failureCode, qrv_istab4_Mvec8Real* mv,
                                              qrv_istab4_KinetraFPList* list, qrv_istab4_MILsm* solver);
praxon::KitStatus qrv_istab4_Kinetra_solveF32(int32_t* failureCode, qrv_istab4_Mvec8Real* mv,
                                              qrv_istab4_KinetraFPList* list, qrv_istab4_MILsm* solver);
praxon::KitStatus qrv_istab4_Kinetra_solveRansac(int32_t* failureCode, int32_t* seed,
                                                 qrv_istab4_Mvec8Real* mv, qrv_istab4_KinetraFPList* list,
                                                 qrv_istab4_MILsm* solver);
praxon::KitStatus qrv_istab4_Kinetra_solveF32Reweight(int32_t* failureCode, qrv_istab4_Mvec8Real* mv,
                                                      qrv_istab4_KinetraFPList* list,
                                                      qrv_istab4_MILsm* solver);
praxon::KitStatus qrv_istab4_Kinetra_solveReal(int32_t* failureCode, qrv_istab4_Mvec8Real* mv,
                                               qrv_istab4_KinetraFPList* list, qrv_istab4_MILsm* solver);
praxon::KitStatus qrv_istab4_Kinetra_solveMultiLevel(qrv_istab4_Kinetra* tr, qrv_istab4_Mvec8Real* mv,
                                                     qrv_istab4_KinetraFPList* list,
                                                     qrv_istab4_MILsm* solver);
// A global shift of the coarsest level by a spiral search of the mean absolute difference; always 0.
praxon::KitStatus qrv_istab4_Kinetra_prealign(qrv_istab4_Kinetra* tr, qrv_istab4_Mvec8Real* mv,
                                              const qrv_istab4_Image* ref, const qrv_istab4_Image* cur);
// The cost of one offset (dx, dy) replaces the best when its mean is lower: 0, or STATUS_BAD_ARGUMENT
// with the best unchanged for NULL pointers or an image whose plane 0 does not hold elements of the
// cost's type (bytes, or aligned 32-bit numbers), whatever its format's name.
praxon::KitStatus qrv_istab4_Kinetra_prealignCostUint8(const qrv_istab4_Image* ref,
                                                       const qrv_istab4_Image* cur, int32_t dx, int32_t dy,
                                                       int32_t* bestDx, int32_t* bestDy, uint32_t* bestSum,
                                                       uint32_t* bestCount);
praxon::KitStatus qrv_istab4_Kinetra_prealignCostInt32(const qrv_istab4_Image* ref,
                                                       const qrv_istab4_Image* cur, int32_t dx, int32_t dy,
                                                       int32_t* bestDx, int32_t* bestDy, uint32_t* bestSum,
                                                       uint32_t* bestCount);

// Feature-data blob: the base features of every level (and of the full-resolution list), optionally
// the coarsest base level's pixels; little-endian words and packed templates.
praxon::KitStatus qrv_istab4_Kinetra_getFeatDataSize(const qrv_istab4_Kinetra* tr, int32_t* size,
                                                     int32_t withImage);
praxon::KitStatus qrv_istab4_Kinetra_dumpFeatData(const qrv_istab4_Kinetra* tr, uint8_t* buf,
                                                  int32_t withImage);
// The blob is outside input: size is its length in bytes, and anything that does not fit the tracker
// is refused with STATUS_BAD_ARGUMENT, the tracker's state unchanged: more levels than init made, lists
// or pixels beyond size, templates that do not unpack, and template positions outside their level (the
// full-resolution list's outside the frame). The length is a third parameter that the two-argument
// form of this call did not have: callers built against that form must be built again.
praxon::KitStatus qrv_istab4_Kinetra_loadFeatData(qrv_istab4_Kinetra* tr, const uint8_t* buf, int32_t size);

// The level-0 motion fitted again from the inliers of the last addImage with another solver kind.
praxon::KitStatus qrv_istab4_Kinetra_recalcMvec(qrv_istab4_Kinetra* tr, qrv_istab4_Mvec8Real* out,
                                                int32_t solverKind);
// Mean squared luma difference of a level under mv (that level's pixels), after removing each cell's
// mean difference; step = 1 << shift is the cell size.
praxon::KitStatus qrv_istab4_Kinetra_calcYDiff(const qrv_istab4_Kinetra* tr, int32_t* out,
                                               const qrv_istab4_Mvec8Real* mv, int32_t level, int32_t step,
                                               int32_t shift);

}  // extern "C"
