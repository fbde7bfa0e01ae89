#pragma once
// Tone and colour enhancement of a YUV 4:2:0 frame with the engine's settings: a luma table (the gain,
// or an automatic levels-and-gamma curve from a histogram of a shrunk copy), a saturation table about
// 128 for chroma, and, when the unsharp-mask weight is not 256, an edge-aware smoothing or sharpening
// of the luma. The bands run on the engine's pool.

#include <cstdint>

#include "denoiser/engine/denoise.h"

extern "C" {

// dst and src have the same size and format (25, 26 or 28) and must be different images, with no plane
// in common, when a sharpening pass runs. STATUS_UNSUPPORTED for another format, STATUS_BAD_ARGUMENT for
// frames under 5 x 5, of different shapes or sharing planes for a sharpening pass (nothing written),
// STATUS_NO_MEMORY; the statuses of the pool otherwise.
praxon::KitStatus qrv_nr_Denoise_enhanceImage(qrv_nr_DeNoise* engine, qrv_nr_Image* dst, qrv_nr_Image* src);
// A 256-byte linear table from the engine's heap (see fillLinearTable), or NULL without memory.
uint8_t* qrv_nr_Denoise_makeLinearLut(qrv_nr_DeNoise* engine, int32_t pivot, int32_t factorQ15);

}  // extern "C"
