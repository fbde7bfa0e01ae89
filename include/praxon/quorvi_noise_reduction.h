#ifndef PRAXON_QUORVI_NOISE_REDUCTION_H
#define PRAXON_QUORVI_NOISE_REDUCTION_H
/* The single-frame spatial denoiser, as a C interface.
 *
 * Order of calls: getBufferSize, then initialize with a buffer of that size and a handle cell; the
 * setters; start with the frame's geometry; reduceNoise (and enhanceImage) on frames of that format and
 * size, any number of times; finalize. An instance starts once: for another frame size, finalize and
 * initialize again.
 *
 * Ownership: the caller owns the work buffer, the handle cell and every frame. The instance lives
 * inside the buffer from initialize to finalize; nothing is allocated from the system. The buffer and
 * the cell must stay in place and untouched until finalize has returned: the instance's threads wait
 * inside the buffer. A frame is only read and written during the call that receives it.
 *
 * Threads: one thread at a time calls an instance. The engine's pool starts at initialize, and pins the
 * thread that calls initialize to CPU 0 until finalize, which allows it every CPU again.
 *
 * Codes (uint32_t): 0 success; 0x80000000 a failure inside an operation; 0x80000001 a bad argument (a
 * NULL pointer, a cell without instance, a value out of range); 0x80000002 the wrong state (a cell that
 * is not the one given to initialize, or a call out of order); 0x80000004 a work buffer too small for
 * the instance; 0x80000010 an unsupported format; 0xC0000000 a failure of the system, or no format set.
 * Getters write through their pointers only on success.
 *
 * Formats: "YUV420_PLANAR" (planes Y, U, V), "YUV420_SEMIPLANAR" (Y and interleaved U,V) and
 * "YVU420_SEMIPLANAR" (Y and interleaved V,U), with packed rows. */

#include <stdint.h>

#include "praxon/quorvi_image_data.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The zoomed part of the frame, in pixels of the frame given to start; right and bottom inclusive. */
typedef struct quorvi_NoiseReductionRect {
  int32_t left, top, right, bottom;
} quorvi_NoiseReductionRect;

/* "Quorvi Denoiser Ver.1.2.1 2014/02/27"; a static text. */
const char* quorvi_NoiseReduction_getVersion(void);

/* Bytes of work buffer for frames of width x height in the named format; 0 for a size below 1, an
 * unknown or unsupported format, or a size too large for the interface's int. */
int32_t quorvi_NoiseReduction_getBufferSize(int32_t width, int32_t height, const char* format);

/* Builds an instance in the buffer and writes it into *handle. 0x80000001 for a NULL handle or buffer
 * or a size below 1; 0x80000004 when the buffer cannot hold the instance, 0x80000000 when it cannot
 * hold the rest. On failure *handle is untouched. */
uint32_t quorvi_NoiseReduction_initialize(void** handle, void* buffer, int32_t size);
/* Stops the threads, releases everything and clears *handle; the buffer is the caller's again. */
uint32_t quorvi_NoiseReduction_finalize(void** handle);

/* Before start: the frame format by name. 0x80000010 for a format other than the three above. */
uint32_t quorvi_NoiseReduction_setImageFormat(void** handle, const char* format);
/* The format's name, at most size - 1 characters and a NUL; size at least 1. 0xC0000000 when none set. */
uint32_t quorvi_NoiseReduction_getImageFormat(void** handle, char* text, int32_t size);

/* Before start: settings kept for the tone enhancement; no call of this interface applies them. Gain and
 * saturation 1 ... 25500 percent; gamma 0 ... 500 with 0 <= low < high <= 100. */
uint32_t quorvi_NoiseReduction_setGain(void** handle, int32_t gain);
uint32_t quorvi_NoiseReduction_getGain(void** handle, int32_t* gain);
uint32_t quorvi_NoiseReduction_setSaturationCorrection(void** handle, int32_t saturation);
uint32_t quorvi_NoiseReduction_getSaturationCorrection(void** handle, int32_t* saturation);
uint32_t quorvi_NoiseReduction_setGammaCorrection(void** handle, int32_t gamma, int32_t low, int32_t high);
uint32_t quorvi_NoiseReduction_getGammaCorrection(void** handle, int32_t* gamma, int32_t* low, int32_t* high);

/* At any time after initialize, for the next frame: luma level 0 ... 4 (0 none), chroma level 0 ... 3,
 * spike removal 0 or 1, unsharp-mask threshold 0 ... 255 (in 1/32 grey level) and weight 0 ... 1200
 * (percent; 100, the default, leaves the frame as it is). */
uint32_t quorvi_NoiseReduction_setLumaNoiseReductionLevel(void** handle, int32_t level);
uint32_t quorvi_NoiseReduction_getLumaNoiseReductionLevel(void** handle, int32_t* level);
uint32_t quorvi_NoiseReduction_setChromaNoiseReductionLevel(void** handle, int32_t level);
uint32_t quorvi_NoiseReduction_getChromaNoiseReductionLevel(void** handle, int32_t* level);
uint32_t quorvi_NoiseReduction_setRemoveSpikeNoise(void** handle, int32_t flag);
uint32_t quorvi_NoiseReduction_getRemoveSpikeNoise(void** handle, int32_t* flag);
uint32_t quorvi_NoiseReduction_setUnSharpMaskThreshold(void** handle, int32_t threshold);
uint32_t quorvi_NoiseReduction_getUnSharpMaskThreshold(void** handle, int32_t* threshold);
uint32_t quorvi_NoiseReduction_setUnSharpMaskWeight(void** handle, int32_t weight);
uint32_t quorvi_NoiseReduction_getUnSharpMaskWeight(void** handle, int32_t* weight);

/* After start: 0 <= left, 0 <= top, right < width, bottom < height of the started frame, else
 * 0x80000001; before start every rectangle is refused so, the frame's size being unknown. A rectangle
 * that is inverted (right < left or bottom < top), or that lies inside the frame's margins, is accepted
 * and leaves the inside unfiltered: only the border band is then denoised. */
uint32_t quorvi_NoiseReduction_setZoomRect(void** handle, quorvi_NoiseReductionRect rect);

/* Once: the frame's geometry (and planes, which are not written). 0x80000010 when no supported format
 * was set; 0x80000002 when already started. 0x80000001 for a frame whose width or height is below the
 * least side that the filters need with the levels set at this moment: 40 pixels while the chroma level
 * is above 0, 10 with the chroma level at 0. */
uint32_t quorvi_NoiseReduction_start(void** handle, const quorvi_ImageData* frame);
/* Filters the frame in place with the current levels; the frame has the started format and size.
 * 0x80000001 for missing planes; 0x80000000 for a frame that cannot be filtered, such as one of a
 * negative size, or one under 40 pixels on a side after the chroma level was raised above 0 since
 * start. */
uint32_t quorvi_NoiseReduction_reduceNoise(void** handle, const quorvi_ImageData* frame);
/* Sharpens the frame's luma in place when the unsharp-mask weight is not 100. Codes as reduceNoise. */
uint32_t quorvi_NoiseReduction_enhanceImage(void** handle, const quorvi_ImageData* frame);

#ifdef __cplusplus
}
#endif

#endif /* PRAXON_QUORVI_NOISE_REDUCTION_H */
