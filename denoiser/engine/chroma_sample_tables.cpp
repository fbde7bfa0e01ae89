// The compiled-in sample tables of the chroma filter.

#include "denoiser/engine/chroma_filters.h"

extern "C" {

// Holds the sample offsets that the chroma kernel adds to a pixel's cross: runInner hands tables 0
// to 3 to successive inner passes, and processPadding uses the one-sided variants along the
// border.
const qrv_nr_ChromaSample qrv_nr_chromaSampleTable0[8] = {{0, 0},   {-20, -16}, {20, 20},  {-20, 8},
                                                          {4, -16}, {12, 4},    {20, -16}, {0, 20}};
// Turning (-20, -16) to the positive side makes it equal to (20, -16), so that sample stands here
// twice and weighs double when accepted.
const qrv_nr_ChromaSample qrv_nr_chromaSampleTable0XPos[8] = {{0, 0},   {20, -16}, {20, 20},  {20, 8},
                                                              {4, -16}, {12, 4},   {20, -16}, {0, 20}};
const qrv_nr_ChromaSample qrv_nr_chromaSampleTable0YPos[8] = {{0, 0},  {-20, 16}, {20, 20}, {-20, 8},
                                                              {4, 16}, {12, 4},   {20, 16}, {0, 20}};
const qrv_nr_ChromaSample qrv_nr_chromaSampleTable0XNeg[8] = {{0, 0},    {-20, -16}, {-20, 20},  {-20, 8},
                                                              {-4, -16}, {-12, 4},   {-20, -16}, {0, 20}};
const qrv_nr_ChromaSample qrv_nr_chromaSampleTable0YNeg[8] = {{0, 0},   {-20, -16}, {20, -20}, {-20, -8},
                                                              {4, -16}, {12, -4},   {20, -16}, {0, -20}};
const qrv_nr_ChromaSample qrv_nr_chromaSampleTable1[8] = {{0, 0},   {-20, -20}, {20, 16},  {20, -8},
                                                          {-4, 16}, {-12, -4},  {-20, 16}, {0, -20}};
// Offsets have to be even, because the kernel halves them for the chroma planes, and within 20,
// the margin that the inner passes keep from the frame's edge.
const qrv_nr_ChromaSample qrv_nr_chromaSampleTable2[8] = {{0, 0},   {20, 4},  {12, 20},   {12, 12},
                                                          {-8, -8}, {-12, 8}, {-16, -20}, {-16, 20}};
const qrv_nr_ChromaSample qrv_nr_chromaSampleTable3[8] = {{0, 0}, {-20, -4}, {-12, -20}, {-12, -12},
                                                          {8, 8}, {12, -8},  {16, 20},   {16, -20}};

}  // extern "C"
