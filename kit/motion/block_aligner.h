#pragma once
// Block aligners: a small template cut around a feature point of one image and searched for in another,
// from a predicted position. Five kinds over three templates:
//   0 gradient template, inverse-compositional translation to 1/32 pixel
//   1 7 x 7 patch, zero-mean block matching in whole pixels
//   2 hybrid of 0 and 1 by feature score (1 up to 30)
//   3 7 x 7 patch, block matching with a reliability
//   4 hybrid of 0 and 3 by feature score (3 up to 50)
// Positions handed to and returned by the searches are Q15; FPLIST_NOT_ALIGNED in both coordinates
// marks a failed gradient search. The searches read only width, height and plane 0 of the image.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"

extern "C" {

enum {
  FPLIST_NOT_ALIGNED = static_cast<int32_t>(0xC0000000u),
  FPLIST_OUTSIDE = static_cast<int32_t>(0xE0000000u)
};

typedef struct qrv_istab4_KinetraBlockFuncTbl {
  // 0, or STATUS_FAILED when the point is refused.
  praxon::KitStatus (*init)(void* tpl, const qrv_istab4_Image* img, int32_t x, int32_t y, int32_t score);
  // Always 0; radius points to the search radius in pixels (two radii for the hybrids); reliability
  // (0 .. 255) is written by the block matcher with reliability only.
  praxon::KitStatus (*alignment)(void* tpl, const qrv_istab4_Image* img, int32_t* xQ15, int32_t* yQ15,
                                 const int32_t* radius, int32_t* reliability);
  int32_t (*getPackedSize)(const void* tpl);
  praxon::KitStatus (*pack)(void* tpl, uint8_t* out, int32_t x, int32_t y, int32_t score);
  praxon::KitStatus (*unpack)(void* tpl, int32_t* x, int32_t* y, int32_t* score, const uint8_t* in);
} qrv_istab4_KinetraBlockFuncTbl;

typedef struct qrv_istab4_KinetraBlockBM7x7 {
  uint8_t patch[49];  // rows y - 3 .. y + 3, columns x - 3 .. x + 3
  uint8_t padding[3];
  int32_t x, y, score;  // written by pack only
  int32_t mean;         // mean of the patch, 16 fraction bits
} qrv_istab4_KinetraBlockBM7x7;

typedef struct qrv_istab4_KinetraBlockICIA7x7 {
  int32_t gradients[98];  // per template pixel, row-major: left minus right, top minus bottom
  int32_t templateGx;     // 32 x sum of template times x gradient
  int32_t templateGy;
  int32_t halfSxx;  // half the sums of the squared gradients
  int32_t halfSyy;
} qrv_istab4_KinetraBlockICIA7x7;

typedef struct qrv_istab4_KinetraBlockHybrid {
  int32_t subKind;  // 0 or 1 (kind 2), 0 or 3 (kind 4)
  qrv_istab4_KinetraBlockFuncTbl table;
  union {
    qrv_istab4_KinetraBlockICIA7x7 gradient;
    qrv_istab4_KinetraBlockBM7x7 block;
  } sub;
} qrv_istab4_KinetraBlockHybrid;

static_assert(sizeof(qrv_istab4_KinetraBlockBM7x7) == 68, "the packed size");

// Clears the table and fills it for kinds 0 .. 4; any other kind gives STATUS_BAD_ARGUMENT.
praxon::KitStatus qrv_istab4_KinetraBlock_getFuncTbl(qrv_istab4_KinetraBlockFuncTbl* table, int32_t kind);

praxon::KitStatus qrv_istab4_KinetraBlockBM7x7_init(qrv_istab4_KinetraBlockBM7x7* tpl,
                                                    const qrv_istab4_Image* img, int32_t x, int32_t y,
                                                    int32_t score);
// Zero-mean cost of the 7 x 7 pixels centred on (x, y), 16.16; replaces the best only when strictly
// lower, stopping as soon as a row's running sum reaches best.
void qrv_istab4_KinetraBlockBM7x7_evalSad(const qrv_istab4_KinetraBlockBM7x7* tpl,
                                          const qrv_istab4_Image* img, int32_t x, int32_t y, int32_t best,
                                          int32_t* bestX, int32_t* bestY, int32_t* bestCost);
praxon::KitStatus qrv_istab4_KinetraBlockBM7x7_alignment(qrv_istab4_KinetraBlockBM7x7* tpl,
                                                         const qrv_istab4_Image* img, int32_t* xQ15,
                                                         int32_t* yQ15, const int32_t* radius,
                                                         int32_t* reliability);
praxon::KitStatus qrv_istab4_KinetraBlockBM7x7_alignmentWithRel(qrv_istab4_KinetraBlockBM7x7* tpl,
                                                                const qrv_istab4_Image* img, int32_t* xQ15,
                                                                int32_t* yQ15, const int32_t* radius,
                                                                int32_t* reliability);
int32_t qrv_istab4_KinetraBlockBM7x7_getPackedSize(const qrv_istab4_KinetraBlockBM7x7* tpl);
praxon::KitStatus qrv_istab4_KinetraBlockBM7x7_pack(qrv_istab4_KinetraBlockBM7x7* tpl, uint8_t* out,
                                                    int32_t x, int32_t y, int32_t score);
praxon::KitStatus qrv_istab4_KinetraBlockBM7x7_unpack(qrv_istab4_KinetraBlockBM7x7* tpl, int32_t* x,
                                                      int32_t* y, int32_t* score, const uint8_t* in);

praxon::KitStatus qrv_istab4_KinetraBlockICIA7x7_init(qrv_istab4_KinetraBlockICIA7x7* tpl,
                                                      const qrv_istab4_Image* img, int32_t x, int32_t y,
                                                      int32_t score);
praxon::KitStatus qrv_istab4_KinetraBlockICIA7x7_alignment(qrv_istab4_KinetraBlockICIA7x7* tpl,
                                                           const qrv_istab4_Image* img, int32_t* xQ15,
                                                           int32_t* yQ15, const int32_t* radius,
                                                           int32_t* reliability);
int32_t qrv_istab4_KinetraBlockICIA7x7_getPackedSize(const qrv_istab4_KinetraBlockICIA7x7* tpl);
praxon::KitStatus qrv_istab4_KinetraBlockICIA7x7_pack(qrv_istab4_KinetraBlockICIA7x7* tpl, uint8_t* out,
                                                      int32_t x, int32_t y, int32_t score);
praxon::KitStatus qrv_istab4_KinetraBlockICIA7x7_unpack(qrv_istab4_KinetraBlockICIA7x7* tpl, int32_t* x,
                                                        int32_t* y, int32_t* score, const uint8_t* in);

praxon::KitStatus qrv_istab4_KinetraBlockHybrid_init(qrv_istab4_KinetraBlockHybrid* tpl,
                                                     const qrv_istab4_Image* img, int32_t x, int32_t y,
                                                     int32_t score);
praxon::KitStatus qrv_istab4_KinetraBlockHybrid_init2(qrv_istab4_KinetraBlockHybrid* tpl,
                                                      const qrv_istab4_Image* img, int32_t x, int32_t y,
                                                      int32_t score);
praxon::KitStatus qrv_istab4_KinetraBlockHybrid_alignment(qrv_istab4_KinetraBlockHybrid* tpl,
                                                          const qrv_istab4_Image* img, int32_t* xQ15,
                                                          int32_t* yQ15, const int32_t* radius,
                                                          int32_t* reliability);
int32_t qrv_istab4_KinetraBlockHybrid_getPackedSize(const qrv_istab4_KinetraBlockHybrid* tpl);
praxon::KitStatus qrv_istab4_KinetraBlockHybrid_pack(qrv_istab4_KinetraBlockHybrid* tpl, uint8_t* out,
                                                     int32_t x, int32_t y, int32_t score);
// STATUS_BAD_ARGUMENT for a stored sub-kind that is not a plain template (2, 4 or above).
praxon::KitStatus qrv_istab4_KinetraBlockHybrid_unpack(qrv_istab4_KinetraBlockHybrid* tpl, int32_t* x,
                                                       int32_t* y, int32_t* score, const uint8_t* in);

}  // extern "C"

namespace praxon {

// Little-endian fields of the packed forms, the same on every build.
inline void putLe32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}
inline int32_t getLe32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace praxon
