#pragma once
// The least-squares solver family behind one object: MILsm holds a kind object (kinds 0 to 5, see
// milsm_kinds.h) and the table of its operations, and forwards every call to it, so that the kind is
// chosen by a number at run time.
//
// Order of calls: construct; init(kind, N); per estimation clear, add matches, optionally the starting
// motions, solve, outputs and getFailureCode (nonzero: no valid estimate); destruct. Without a kind
// object every forwarded call gives STATUS_BAD_STATE; so does an operation that the kind lacks, except
// the starting motions and the camera parameters, which then do nothing and give 0.

#include <cstdint>

#include "common/status.h"
#include "kit/motion/milsm_kinds.h"

extern "C" {

enum {
  MILSM_KIND_RIGID = 0,
  MILSM_KIND_SIMILARITY = 1,
  MILSM_KIND_HOMOGRAPHY = 2,
  MILSM_KIND_RESTRAINED_HOMOGRAPHY = 3,
  MILSM_KIND_ROTATION = 4,
  MILSM_KIND_ROTATION_FIXED_POINT = 5,
};

typedef struct qrv_istab4_MILsm {
  void* handle;  // the kind object, as taken by init
  void* lsm;     // the kind object through which every operation goes; NULL while none is held
  praxon::KitStatus (*construct)(void* obj, qrv_istab4_Env* heap);
  praxon::KitStatus (*destruct)(void* obj);
  praxon::KitStatus (*init)(void* obj, int32_t imageNum);
  praxon::KitStatus (*clear)(void* obj);
  praxon::KitStatus (*changeImageNum)(void* obj, int32_t imageNum);
  praxon::KitStatus (*copy)(void* dst, const void* src);
  praxon::KitStatus (*add)(void* obj, int32_t i, int32_t xi, int32_t yi, int32_t j, int32_t xj, int32_t yj,
                           int32_t w);
  praxon::KitStatus (*addF32)(void* obj, int32_t i, int32_t xi, int32_t yi, int32_t j, int32_t xj, int32_t yj,
                              int32_t w);
  praxon::KitStatus (*addReal)(void* obj, int32_t i, double xi, double yi, int32_t j, double xj, double yj,
                               double w);
  praxon::KitStatus (*solve)(void* obj);
  praxon::KitStatus (*outputMvec)(void* obj, qrv_istab4_Mvec8F32* out, int32_t image);
  praxon::KitStatus (*outputMvecReal)(void* obj, qrv_istab4_Mvec8Real* out, int32_t image);
  praxon::KitStatus (*setInitialMvec)(void* obj, const qrv_istab4_Mvec8F32* m, int32_t image);
  praxon::KitStatus (*setInitialMvecReal)(void* obj, const qrv_istab4_Mvec8Real* m, int32_t image);
  praxon::KitStatus (*setCameraParam)(void* obj, int32_t width, int32_t height, double fovDeg);
  praxon::KitStatus (*getFailureCode)(void* obj, int32_t* code);
  praxon::KitStatus (*clearBlock)(void* obj, int32_t i, int32_t j);
  int32_t kind;      // of the last init, even a refused one
  int32_t imageNum;  // of the last init or changeImageNum
  qrv_istab4_Env* heap;
} qrv_istab4_MILsm;

praxon::KitStatus qrv_istab4_construct_MILsm(qrv_istab4_MILsm* obj, qrv_istab4_Env* heap);
praxon::KitStatus qrv_istab4_destruct_MILsm(qrv_istab4_MILsm* obj);
// Gives the kind object and its arrays back.
praxon::KitStatus qrv_istab4_MILsm_memClear(qrv_istab4_MILsm* obj);
// STATUS_BAD_ARGUMENT for a kind outside 0 .. 5; STATUS_NO_MEMORY when the kind object or its arrays
// cannot be had, and then no kind object is held.
praxon::KitStatus qrv_istab4_MILsm_init(qrv_istab4_MILsm* obj, int32_t kind, int32_t imageNum);
praxon::KitStatus qrv_istab4_MILsm_clear(qrv_istab4_MILsm* obj);
praxon::KitStatus qrv_istab4_MILsm_changeImageNum(qrv_istab4_MILsm* obj, int32_t imageNum);
praxon::KitStatus qrv_istab4_MILsm_copy(qrv_istab4_MILsm* dst, const qrv_istab4_MILsm* src);
praxon::KitStatus qrv_istab4_MILsm_add(qrv_istab4_MILsm* obj, int32_t i, int32_t xi, int32_t yi, int32_t j,
                                       int32_t xj, int32_t yj, int32_t w);
praxon::KitStatus qrv_istab4_MILsm_addF32(qrv_istab4_MILsm* obj, int32_t i, int32_t xi, int32_t yi, int32_t j,
                                          int32_t xj, int32_t yj, int32_t w);
praxon::KitStatus qrv_istab4_MILsm_addReal(qrv_istab4_MILsm* obj, int32_t i, double xi, double yi, int32_t j,
                                           double xj, double yj, double w);
// 0 unless memory runs out; the failure code tells whether the estimate is valid.
praxon::KitStatus qrv_istab4_MILsm_solve(qrv_istab4_MILsm* obj);
praxon::KitStatus qrv_istab4_MILsm_outputMvec(qrv_istab4_MILsm* obj, qrv_istab4_Mvec8F32* out, int32_t image);
praxon::KitStatus qrv_istab4_MILsm_outputMvecReal(qrv_istab4_MILsm* obj, qrv_istab4_Mvec8Real* out,
                                                  int32_t image);
praxon::KitStatus qrv_istab4_MILsm_setInitialMvec(qrv_istab4_MILsm* obj, const qrv_istab4_Mvec8F32* m,
                                                  int32_t image);
praxon::KitStatus qrv_istab4_MILsm_setInitialMvecReal(qrv_istab4_MILsm* obj, const qrv_istab4_Mvec8Real* m,
                                                      int32_t image);
praxon::KitStatus qrv_istab4_MILsm_setCameraParam(qrv_istab4_MILsm* obj, int32_t width, int32_t height,
                                                  double fovDeg);
praxon::KitStatus qrv_istab4_MILsm_getFailureCode(qrv_istab4_MILsm* obj, int32_t* code);
praxon::KitStatus qrv_istab4_MILsm_clearBlock(qrv_istab4_MILsm* obj, int32_t i, int32_t j);

}  // extern "C"
