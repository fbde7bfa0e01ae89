#pragma once
// The band work of the tone enhancement: tables applied to luma and chroma, plain copies, and the
// edge-aware 5 x 5 filter that smooths details up to a threshold and amplifies larger ones.

#include <cstdint>

#include "common/status.h"
#include "denoiser/image/image.h"

extern "C" {

// Modes of a band: what happens to luma and to chroma.
enum qrv_nr_ToneMode : int32_t {
  qrv_nr_ToneSharpen = 0,        // luma: smoothing or sharpening from source into destination
  qrv_nr_ToneTables = 1,         // destination = table[source], both
  qrv_nr_ToneTablesInPlace = 2,  // source luma = table[source luma]; destination chroma = table[source]
  qrv_nr_ToneCopy = 3,           // both copied
  qrv_nr_ToneCopyChroma = 4,     // chroma copied, luma left for a sharpening pass
};

using qrv_nr_ToneWorker = int32_t (*)(qrv_nr_Image* dst, qrv_nr_Image* src, const uint8_t* lumaTable,
                                      const uint8_t* chromaTable, int32_t threshold, int32_t weight,
                                      const int32_t* rect, int32_t mode);

struct qrv_nr_Denoise_EnhanceBandArgs {
  int32_t half;  // 0 upper, 1 lower
  qrv_nr_Image* dst;
  qrv_nr_Image* src;
  const uint8_t* lumaTable;
  const uint8_t* chromaTable;
  int32_t threshold;    // detail up to which a pixel is smoothed
  int32_t weight;       // sharpening in 1/256
  const int32_t* rect;  // the frame: {0, 0, width, height}
  int32_t mode;
  qrv_nr_ToneWorker worker;
};

// One half of the frame: rows [0, h) and [h, height) with h half the height rounded down to even; a
// sharpening half 1 starts 4 rows earlier so that the filtered rows of both halves meet.
praxon::KitStatus qrv_nr_Denoise_enhanceImageHalfBandTask(void* band);

// The workers for format 25 and for formats 26 and 28, over rows [rect[1], rect[3]). The band that
// ends at the frame's last row also writes the chroma row that an odd height leaves over.
int32_t qrv_nr_Denoise_enhaceImage_Yuv420P(qrv_nr_Image* dst, qrv_nr_Image* src, const uint8_t* lumaTable,
                                           const uint8_t* chromaTable, int32_t threshold, int32_t weight,
                                           const int32_t* rect, int32_t mode);
int32_t qrv_nr_Denoise_enhaceImage_Yuv420SP(qrv_nr_Image* dst, qrv_nr_Image* src, const uint8_t* lumaTable,
                                            const uint8_t* chromaTable, int32_t threshold, int32_t weight,
                                            const int32_t* rect, int32_t mode);

}  // extern "C"

namespace praxon::nr {

// table[i] = clamp(pivot + ((16384 + (i - pivot) x factor) >> 15), 0, 255); factor in Q15.
void fillLinearTable(uint8_t* table, int32_t pivot, int32_t factorQ15);

// The levels-and-gamma curve from a histogram of luma samples: 0 up to the level below which lie
// `low` percent of the samples, 255 above the one that `high` percent reach, a power of 100 / gamma in
// between. False (table untouched) when those levels are 110 or fewer apart.
bool fillAutomaticCurve(uint8_t* table, const uint32_t* histogram, uint32_t samples, int32_t gamma,
                        int32_t low, int32_t high);

}  // namespace praxon::nr
