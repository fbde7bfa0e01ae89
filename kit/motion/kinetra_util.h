#pragma once
// The tracker's pyramid geometry, the shrink of a frame's luma into the finest level, and the
// conversion of motions between coordinate frames and pyramid levels.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"
#include "kit/motion/mvec.h"
#include "kit/runtime/executor.h"

extern "C" {

// Band job of the integer shrink tasks.
typedef struct qrv_istab4_KinetraShrinkJob {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  int32_t x0;  // column offset into the source's plane 0
  int32_t y0;  // row offset
  int32_t firstRow;
  int32_t endRow;
} qrv_istab4_KinetraShrinkJob;

// The largest k >= 2 with (w / k) (h / k) >= budget, or 1 when the budget exceeds (w / 2) (h / 2).
praxon::KitStatus qrv_istab4_KinetraUtil_calcShrinkRatio(int32_t* ratio, int32_t budget, int32_t w,
                                                         int32_t h);
// The smallest n with (w >> n) (h >> n) < minArea.
praxon::KitStatus qrv_istab4_KinetraUtil_calcResoNum(int32_t* levels, int32_t minArea, int32_t w, int32_t h);
// The luma of the rectangle of src shrunk by the Q15 ratio into a UINT8 dst.
praxon::KitStatus qrv_istab4_KinetraUtil_shrinkImage(qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                                                     const qrv_istab4_Rect* rect, int32_t ratio,
                                                     qrv_istab4_ParallelExecutor* executor);
praxon::KitStatus qrv_istab4_KinetraUtil_shrinkImageWorker2(void* job);
praxon::KitStatus qrv_istab4_KinetraUtil_shrinkImageWorker3(void* job);
praxon::KitStatus qrv_istab4_KinetraUtil_shrinkImageWorker4(void* job);
// inverse 0: S in S^-1 with S = [s 0 x0; 0 s y0; 0 0 1], a motion of the shrunk region as a full-frame
// motion; otherwise the reverse. Normalised by the diagonal. rect may be NULL for no offset.
praxon::KitStatus qrv_istab4_KinetraUtil_similarTransform(qrv_istab4_Mvec8Real* out,
                                                          const qrv_istab4_Mvec8Real* in,
                                                          const qrv_istab4_Rect* rect, double scale,
                                                          int32_t inverse);
// A motion of one pyramid level (or image size) as a motion of another.
praxon::KitStatus qrv_istab4_KinetraUtil_scaleMvec(qrv_istab4_Mvec8Real* out, const qrv_istab4_Mvec8Real* in,
                                                   int32_t srcW, int32_t srcH, int32_t srcLevel, int32_t dstW,
                                                   int32_t dstH, int32_t dstLevel, double fov,
                                                   int32_t solverKind);
// A rotational motion re-rendered after its view direction moved by (dx, dy) pixels.
praxon::KitStatus qrv_istab4_KinetraUtil_shift8R(qrv_istab4_Mvec8Real* out, const qrv_istab4_Mvec8Real* in,
                                                 double dx, double dy, int32_t w, int32_t h, double fov);
// R = Rz(c) Rx(b) Ry(a).
void qrv_istab4_KinetraUtil_rotationFromAngles(double r[9], double a, double b, double c);

}  // extern "C"
