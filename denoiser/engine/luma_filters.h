#pragma once
// The luma filters of the noise-reduction engine, in place on plane 0 of a packed frame: spike removal
// (the mean of the three middle values of a pixel's five-pixel cross) and the K3 and K5 sigma filters
// (a weighted mean of the pixel and eight sparse neighbours, each weighted 0 to 3 by closeness).
//
// A process routine filters columns [x0, x1) of rows [y0, y1), top to bottom and left to right, in
// groups of eight whole pixels from x0 and then one pixel at a time. A group is computed from the plane
// as it was before the group is written, so filtered pixels to the left of a group and in rows above
// are read back; this grouping fixes the result. The caller keeps the rectangle, widened by the
// routine's reach (spike 1, K3 3 up and left, 2 right and 1 down, K5 5 up and left, 4 right, 3 down),
// inside the frame. Every routine returns 0.

#include <cstdint>

#include "denoiser/engine/denoise_args.h"

extern "C" {

int32_t qrv_nr_DeNoiseYPacked_processRemoveSpikeNoise(qrv_nr_DeNoiseYPackedArgs* args, int32_t x0, int32_t y0,
                                                      int32_t x1, int32_t y1);
int32_t qrv_nr_DeNoiseYPacked_processK3(qrv_nr_DeNoiseYPackedArgs* args, int32_t x0, int32_t y0, int32_t x1,
                                        int32_t y1);
int32_t qrv_nr_DeNoiseYPacked_processK5(qrv_nr_DeNoiseYPackedArgs* args, int32_t x0, int32_t y0, int32_t x1,
                                        int32_t y1);

// The band between the frame's edge and marginRect. Spike removal leaves the outermost ring alone; the
// sigma filters rewrite a five-pixel frame with sample sets that stay inside the image, then run the
// process routine over the rest of the band. Frames of at least 10 x 10 pixels.
int32_t qrv_nr_DeNoiseYPacked_processPaddingRemoveSpikeNoise(qrv_nr_DeNoiseYPackedArgs* args);
int32_t qrv_nr_DeNoiseYPacked_processPaddingK3(qrv_nr_DeNoiseYPackedArgs* args);
int32_t qrv_nr_DeNoiseYPacked_processPaddingK5(qrv_nr_DeNoiseYPackedArgs* args);

}  // extern "C"
