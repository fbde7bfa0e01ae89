#pragma once
// The argument blocks that the noise-reduction engine builds for its luma and chroma filters. The
// filters only read them; the tables they point at live for one noise-reduction call.

#include <cstdint>

#include "denoiser/image/image.h"

extern "C" {

// Left, top, right, bottom; right and bottom exclusive.
struct qrv_nr_Rect {
  int32_t left, top, right, bottom;
};

struct qrv_nr_DeNoiseYPackedArgs {
  qrv_nr_Image* src;               // width and height of the frame
  qrv_nr_Image* dst;               // the plane read and written (the same image as src)
  qrv_nr_Rect marginRect;          // the border routines filter the band outside it
  qrv_nr_Rect innerRect;           // what the engine's inner passes filter
  int32_t threshold;               // 8-bit luma difference at which a neighbour's weight reaches 0
  int32_t shift;                   // a weight falls by one every 2^shift levels
  const int32_t* weightTable;      // [d] = clamp((threshold - d) >> shift, 0, 3)
  const int32_t* reciprocalTable;  // [n] = 32768 / max(n, 1)
  uint8_t reciprocalHigh[32];      // low byte of reciprocalTable[n] >> 7
  uint8_t reciprocalLow[32];       // reciprocalTable[n] & 127
};

// One chroma sample, in luma pixels (both even); entry 0 of a table is the pixel itself.
struct qrv_nr_ChromaSample {
  int32_t dx, dy;
};

struct qrv_nr_DeNoiseYccArgs {
  qrv_nr_Image* src;
  qrv_nr_Image* dst;
  qrv_nr_Rect marginRect;  // 20 pixels inside the frame
  qrv_nr_Rect innerRect;
  int32_t threshold;                           // a sample counts when all three differences are below it
  const qrv_nr_ChromaSample* sampleTable;      // eight entries, for the process routine
  const qrv_nr_ChromaSample* sampleTableXPos;  // the border variants of table 0
  const qrv_nr_ChromaSample* sampleTableYPos;
  const qrv_nr_ChromaSample* sampleTableXNeg;
  const qrv_nr_ChromaSample* sampleTableYNeg;
  const int32_t* reciprocalTable;
  int32_t unused;
  uint8_t reciprocalHigh5[8];  // reciprocalTable[5 + i] >> 8
  uint8_t reciprocalLow5[8];   // reciprocalTable[5 + i] & 255
};

}  // extern "C"
