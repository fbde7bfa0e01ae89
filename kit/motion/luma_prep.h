#pragma once
// 8-bit luma operations of the tracker's pyramid: contrast normalisation to a mean of 128 and a
// deviation of 64, the 2:1 shrink with the detection kernel, and the removal of the 5 x 5 local mean.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"
#include "kit/runtime/executor.h"

extern "C" {

typedef struct qrv_istab4_Shrink2Job {
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* src;
  int32_t firstRow;
  int32_t endRow;
} qrv_istab4_Shrink2Job;

// dst may be src. mean and deviation, when given, receive the measured mean and deviation (after the
// floor of minDeviation). Runs on the calling thread whatever the executor.
praxon::KitStatus qrv_istab4_KinetraUtil_normalizeImage(qrv_istab4_Image* dst, const qrv_istab4_Image* src,
                                                        int32_t* mean, int32_t* deviation,
                                                        int32_t minDeviation,
                                                        qrv_istab4_ParallelExecutor* executor);
// The same with a two-pass deviation and no floor.
praxon::KitStatus qrv_istab4_ImageUint8_normForMvecDetect(qrv_istab4_Image* dst, const qrv_istab4_Image* src);
// dst becomes ((w - 2) >> 1) x ((h - 2) >> 1); in quarter bands on the executor when it is given.
praxon::KitStatus qrv_istab4_KinetraUtil_shrink2ForMvecDetect(qrv_istab4_Image* dst,
                                                              const qrv_istab4_Image* src,
                                                              qrv_istab4_ParallelExecutor* executor);
praxon::KitStatus qrv_istab4_ImageUint8_shrink2ForMvecDetect(qrv_istab4_Image* dst,
                                                             const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_KinetraUtil_shrink2ForMvecDetectWorker(void* job);
// Each pixel minus the mean of its (clipped) 5 x 5 window, around 128; dst is a UINT8 image of src's size
// and may be src.
praxon::KitStatus qrv_istab4_ImageUint8_calcLocalY(qrv_istab4_Image* dst, const qrv_istab4_Image* src);

}  // extern "C"
