#pragma once
// The chroma filter of the noise-reduction engine, in place on the chroma planes of a 4:2:0 frame: each
// chroma pixel, both channels at once, becomes the mean of itself, its four cross neighbours and those
// of seven sparse samples (up to 10 chroma pixels away, from a table) whose two chroma values and whose
// luma all lie within the threshold of the pixel's. The luma plane is only read.
//
// Chroma pixel (cx, cy) covers luma columns 2cx, 2cx + 1 and rows 2cy, 2cy + 1; its luma is the luma
// pixel (2cx, 2cy). Rows are swept as in the luma filters: groups of eight chroma pixels, each read
// before it is written, then one pixel at a time. Every routine returns 0.

#include <cstdint>

#include "denoiser/engine/denoise_args.h"

extern "C" {

// The sample tables, as (dx, dy) in luma pixels. Table 1 mirrors table 0 through the pixel and table 3
// mirrors table 2; the four variants of table 0 keep their samples on one side, for the border bands.
extern const qrv_nr_ChromaSample qrv_nr_chromaSampleTable0[8];
extern const qrv_nr_ChromaSample qrv_nr_chromaSampleTable0XPos[8];
extern const qrv_nr_ChromaSample qrv_nr_chromaSampleTable0YPos[8];
extern const qrv_nr_ChromaSample qrv_nr_chromaSampleTable0XNeg[8];
extern const qrv_nr_ChromaSample qrv_nr_chromaSampleTable0YNeg[8];
extern const qrv_nr_ChromaSample qrv_nr_chromaSampleTable1[8];
extern const qrv_nr_ChromaSample qrv_nr_chromaSampleTable2[8];
extern const qrv_nr_ChromaSample qrv_nr_chromaSampleTable3[8];

// Chroma columns [x0/2, x1/2) of chroma rows [y0/2, y1/2), luma coordinates given, with the table in
// args->sampleTable. The rectangle widened by 10 chroma pixels (20 luma) stays inside the frame.
int32_t qrv_nr_DeNoiseYcc420P_process(qrv_nr_DeNoiseYccArgs* args, int32_t x0, int32_t y0, int32_t x1,
                                      int32_t y1);
int32_t qrv_nr_DeNoiseYcc420Sp_process(qrv_nr_DeNoiseYccArgs* args, int32_t x0, int32_t y0, int32_t x1,
                                       int32_t y1);

// The band outside marginRect (20 pixels inside a frame of at least 40 x 40): four bands and four
// corners, each with a table whose samples stay inside the frame, then the outermost chroma ring
// smoothed without threshold. The caller's block is left as it is.
int32_t qrv_nr_DeNoiseYcc420P_processPadding(qrv_nr_DeNoiseYccArgs* args);
int32_t qrv_nr_DeNoiseYcc420Sp_processPadding(qrv_nr_DeNoiseYccArgs* args);

}  // extern "C"
