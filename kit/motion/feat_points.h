#pragma once
// Harris feature points: a corner response sampled on a coarse grid of an 8-bit luma image, the
// strongest sample of each square cell as its candidate with a score 0 .. 255, ordered by score.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"
#include "kit/runtime/executor.h"

extern "C" {

typedef struct qrv_istab4_FeatPnt {
  int32_t x0, y0, x1, y1;  // the cell, in source pixels, x1 and y1 exclusive
  int32_t x, y;            // the chosen sample, in source pixels
  int32_t reserved0, reserved1;
  int32_t score;  // 0 .. 255 as computed; a user of a finished list may overwrite it
  int32_t reserved2, reserved3;
} qrv_istab4_FeatPnt;

typedef struct qrv_istab4_FeatPntList {
  qrv_istab4_FeatPnt* points;  // capacity records in the arena; NULL for capacity 0
  int32_t count;
  int32_t capacity;
  qrv_istab4_Env* heap;
} qrv_istab4_FeatPntList;

// Band job of the parallel response.
typedef struct qrv_istab4_FeatImageJob {
  qrv_istab4_Image* response;
  const qrv_istab4_Image* source;
  int32_t step;
  int32_t margin;
  int32_t window;
  int32_t band;       // 0 .. bandCount - 1
  int32_t bandCount;  // 4
} qrv_istab4_FeatImageJob;

static_assert(sizeof(qrv_istab4_FeatPnt) == 44, "eleven words");

praxon::KitStatus qrv_istab4_construct_FeatPntList(qrv_istab4_FeatPntList* list, int32_t capacity,
                                                   qrv_istab4_Env* heap);
praxon::KitStatus qrv_istab4_FeatPntList_init(qrv_istab4_FeatPntList* list);
praxon::KitStatus qrv_istab4_destruct_FeatPntList(qrv_istab4_FeatPntList* list);
// The new count, or STATUS_BAD_STATE for a full list.
praxon::KitStatus qrv_istab4_FeatPntList_add(qrv_istab4_FeatPntList* list, const qrv_istab4_FeatPnt* point);
// Appends the strongest sample of the cell; scale is a Q15 multiplier of the fourth root of the
// response. STATUS_BAD_STATE when the cell has no usable maximum (or, with requireStrong, a score
// below 6).
praxon::KitStatus qrv_istab4_FeatPntList_addFeatPnt(qrv_istab4_FeatPntList* list, const qrv_istab4_Rect* cell,
                                                    const qrv_istab4_Image* response, int32_t step,
                                                    int32_t requireStrong, int32_t scale);
// Stable sort by descending score, then at most maxPoints records.
praxon::KitStatus qrv_istab4_FeatPntList_strip(qrv_istab4_FeatPntList* list, int32_t maxPoints);
// Replaces record index by the points of its cell's quadrants.
praxon::KitStatus qrv_istab4_FeatPntList_div(qrv_istab4_FeatPntList* list, int32_t index,
                                             const qrv_istab4_Image* response, int32_t step, int32_t scale);
// The response of a UINT8 source into an INT32 image of ((w - 1) / step + 1) x ((h - 1) / step + 1)
// samples; window must be 4, margin at least 2.
praxon::KitStatus qrv_istab4_calcFeatImage(qrv_istab4_Image* response, const qrv_istab4_Image* source,
                                           int32_t step, int32_t margin, int32_t window);
praxon::KitStatus qrv_istab4_calcFeatPntList(qrv_istab4_FeatPntList* list, const qrv_istab4_Image* source,
                                             int32_t maxPoints, int32_t margin, int32_t subdivide,
                                             int32_t scale, int32_t window);
// The same, with the response in four bands on the executor when it is given.
praxon::KitStatus qrv_istab4_KinetraFeatPntList_calc(qrv_istab4_FeatPntList* list,
                                                     const qrv_istab4_Image* source, int32_t maxPoints,
                                                     int32_t margin, int32_t subdivide, int32_t scale,
                                                     int32_t window, qrv_istab4_ParallelExecutor* executor);
// Task: one band of the response (a qrv_istab4_FeatImageJob); returns 0.
praxon::KitStatus qrv_istab4_KinetraFeatPntList_calcFeatImageWorker(void* job);

}  // extern "C"
