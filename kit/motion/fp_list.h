#pragma once
// The tracked points of one pyramid level: each base-frame point with its aligner template and, after
// each new frame, where it was found in that frame (Q15) or a marker (FPLIST_NOT_ALIGNED, FPLIST_OUTSIDE).
// A point counts as inside the frame unless marked outside, and as matched when mx >= 0.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"
#include "kit/motion/block_aligner.h"
#include "kit/motion/feat_points.h"
#include "kit/motion/mvec.h"
#include "kit/runtime/executor.h"

extern "C" {

typedef struct qrv_istab4_KinetraFPList {
  int32_t count;
  int32_t kind;  // aligner kind of the last set or load
  int32_t* x;    // base-frame position, whole pixels of the level
  int32_t* y;
  int32_t* mx;  // position in the current frame, Q15, or a marker
  int32_t* my;
  int32_t* score;   // feature strength; the reliability aligner overwrites it with its reliability
  int32_t* inlier;  // 1 when the last solver driver kept the match
  int32_t updateCount;
  int32_t* residualStats;  // per point: sum of squared residuals (32 per square pixel), their count
  qrv_istab4_KinetraBlockFuncTbl blockTbl;
  qrv_istab4_KinetraBlockHybrid* templates;  // one slot per point, each as large as the largest template
  qrv_istab4_Env* heap;
} qrv_istab4_KinetraFPList;

// Job of one of the two parallel halves of updatePos.
typedef struct qrv_istab4_KinetraFPListJob {
  qrv_istab4_KinetraFPList* list;
  const qrv_istab4_Image* img;
  const qrv_istab4_Mvec8Real* mv;
  const int32_t* radius;
  int32_t first;
  int32_t end;
} qrv_istab4_KinetraFPListJob;

praxon::KitStatus qrv_istab4_construct_KinetraFPList(qrv_istab4_KinetraFPList* list, qrv_istab4_Env* heap);
praxon::KitStatus qrv_istab4_destruct_KinetraFPList(qrv_istab4_KinetraFPList* list);
praxon::KitStatus qrv_istab4_KinetraFPList_clear(qrv_istab4_KinetraFPList* list);
// One template per accepted feature point of img (more than three pixels inside every edge).
praxon::KitStatus qrv_istab4_KinetraFPList_set(qrv_istab4_KinetraFPList* list,
                                               const qrv_istab4_FeatPntList* points,
                                               const qrv_istab4_Image* img, int32_t kind);
// Predicts every point through mv and aligns its template in img; radius points to two radii.
praxon::KitStatus qrv_istab4_KinetraFPList_updatePos(qrv_istab4_KinetraFPList* list,
                                                     const qrv_istab4_Image* img,
                                                     const qrv_istab4_Mvec8Real* mv, const int32_t* radius,
                                                     qrv_istab4_ParallelExecutor* exec);
// The same, each point aligned in a small window of img passed through the 256-entry table lut.
praxon::KitStatus qrv_istab4_KinetraFPList_updatePos2(qrv_istab4_KinetraFPList* list,
                                                      const qrv_istab4_Image* img,
                                                      const qrv_istab4_Mvec8Real* mv, const int32_t* radius,
                                                      const int32_t* lut);
praxon::KitStatus qrv_istab4_KinetraFPList_updateSt(qrv_istab4_KinetraFPList* list,
                                                    const qrv_istab4_Mvec8Real* mv);
praxon::KitStatus qrv_istab4_KinetraFPList_copy(qrv_istab4_KinetraFPList* dst,
                                                const qrv_istab4_KinetraFPList* src);
praxon::KitStatus qrv_istab4_KinetraFPList_getDumpSize(const qrv_istab4_KinetraFPList* list, int32_t* size);
praxon::KitStatus qrv_istab4_KinetraFPList_dumpPacked(const qrv_istab4_KinetraFPList* list, uint8_t* out);
// Rebuilds the list from count packed templates of the kind, every point not aligned. The bytes are
// outside input: a negative count or an unknown kind is refused, and a template that does not unpack
// empties the list.
praxon::KitStatus qrv_istab4_KinetraFPList_loadPacked(qrv_istab4_KinetraFPList* list, int32_t count,
                                                      const uint8_t* in, int32_t kind);
// Task: the point step over [first, end) of a qrv_istab4_KinetraFPListJob.
praxon::KitStatus qrv_istab4_KinetraFPList_updatePosWorker(void* job);

}  // extern "C"

namespace praxon {
// Whether a prediction (Q15) lies three pixels inside img: only there is a point's template aligned.
bool predictionInside(const qrv_istab4_Image* img, int32_t x, int32_t y);
}  // namespace praxon
