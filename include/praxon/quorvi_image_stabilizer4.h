#ifndef PRAXON_QUORVI_IMAGE_STABILIZER4_H
#define PRAXON_QUORVI_IMAGE_STABILIZER4_H
/* The multi-frame noise reduction, as a C interface: a burst of up to 10 frames of one scene becomes
 * one registered, merged, denoised and sharpened frame.
 *
 * Order of calls: getBufferSize; initialize with a buffer of that size and a handle cell; setters;
 * start (or startEx) with the output frame; addImage (or addImageEx) once per frame; getResult; then
 * getters such as getAutoScalingRatio; then reset, which goes back to adding frames with the same
 * settings, frame count and output, or finalize. Settings change only between initialize and start;
 * a caller that wants others finalizes and initializes again.
 *
 * Ownership: the caller owns the work buffer, the handle cell and every frame. The instance lives at
 * the front of the buffer from initialize to a successful finalize, and every engine object in the
 * rest of it; nothing is allocated from the system. Frames are described, never copied: the output
 * must stay valid from start to finalize, each input from its addImage to the end of getResult. With
 * a tone curve set (setGain), addImage changes the caller's input frame in place, and getResult changes
 * every frame that it merges once more (see Tone curve).
 *
 * Threads: one thread at a time calls an instance; separate instances share nothing. start creates
 * the engine's worker threads (a fork/join pool and a kernel scheduler), finalize stops them; the
 * calling thread works with them during addImage and getResult and is given all CPUs back.
 *
 * Codes (uint32_t): 0 success; 0x80000000 nothing could be made (no frame usable); 0x80000001 a bad
 * argument (a NULL pointer, a cell without instance, a value out of range, a frame that does not
 * match the request); 0x80000002 a call in the wrong state; 0x80000004 the work buffer is exhausted;
 * 0x80000010 an unsupported format or setting; 0xC0000000 a buffer smaller than the instance, a damaged
 * or leaking arena at finalize, no format yet, or a result that the scheduler failed after the base
 * frame was placed. Getters write through their pointers only on success. A setter that refuses a
 * value keeps the old one.
 *
 * Formats: frames are "YVU420_SEMIPLANAR" (luma, then half-height rows of V,U pairs) unless
 * setImageFormat chose "YUV420_SEMIPLANAR"; the setter accepts further YUV and Bayer names, but frames
 * of those are refused by addImage (0x80000010). Widths and heights are even. The engine tracks each
 * frame's quarter-size copy (width / 4 x height / 4, rounded down), which must hold at least 8,640
 * pixels, and keeps its ghost maps at about width / 8 x height / 8, each side rounded down to a
 * multiple of 4, which must have rows and columns: 480 x 288 is the smallest 5:3 frame, and no frame
 * with a side of 24 pixels or less is taken. With auto sorting on, the quarter-size copies are scored
 * for sharpness too, which needs them 7 pixels wide: frames narrower than 28 pixels are then refused.
 * No side may be longer than quorvi_ImageStabilizer4_MAX_SIDE, 65,534 pixels: the warps that register
 * the frames reach their pixels through 32-bit positions with 15 fraction bits, and the end of a row
 * of 65,536 pixels is beyond them.
 *
 * Tone curve: with a gain above 0 set, G = gain / 100 and C = gamma / 100 (a gamma never set counts
 * as 100), every pixel is turned into RGB, each of R, G and B goes through the curve
 * x -> 255 G (x / 255)^C, and the result is turned back into YUV. The curve is sampled at every eighth
 * level, truncated to whole levels and interpolated between the samples. It is applied twice: by
 * addImage, in place on the caller's frame, and by getResult once more on every frame that it merges
 * (those that getFrameStatus reports merged after a result; the others keep the first pass). A grey
 * level y of a merged frame and of the output thus becomes about 255 G^(1 + C) (y / 255)^(C^2),
 * limited to 255: with gamma 100 a gain of g percent scales a mid-grey by about (g / 100)^2 (gain 200
 * turns 50 into 200, gain 150 turns 60 into 134, gain 50 turns 100 into 25), and with gain 100 a gamma
 * of 200 raises the level, as a share of 255, to the fourth power (64 becomes 1). The sampling and the
 * truncation may leave a level one below the figure (gain 120 turns 100 into 143, not 144). Grey stays
 * grey. A gain of 0 or never set, or gain and gamma both 100, leave the frames as they are. */

#include <stdint.h>

#include "praxon/quorvi_image_data.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The handle cell: one word that initialize fills with the instance and finalize clears. */
typedef void* quorvi_ImageStabilizer4;

/* The longest side of a frame, in pixels (see Formats). */
enum { quorvi_ImageStabilizer4_MAX_SIDE = 65534 };

/* "Quorvi Trivane Ver.4.0.0 KR-07 2015/09/17"; a static text. */
const char* quorvi_ImageStabilizer4_getVersion(void);

/* Bytes of work buffer for a burst of numImages frames of width x height in the named format; 0 for
 * sizes that give no frame or a figure beyond 2^31 - 1. */
uint32_t quorvi_ImageStabilizer4_getBufferSize(int32_t width, int32_t height, int32_t numImages,
                                               const char* format);

/* Builds an instance in the buffer and writes it into *cell. 0x80000001 for a NULL cell or buffer or a
 * size below 1 (the cell untouched); 0xC0000000 for a buffer smaller than the instance (the cell
 * cleared). */
uint32_t quorvi_ImageStabilizer4_initialize(quorvi_ImageStabilizer4* cell, void* buffer, int32_t size);
/* Stops the threads, checks the arena and clears the cell; the buffer is the caller's again. With a
 * leak or damage found: 0xC0000000 and the cell still holds the instance. */
uint32_t quorvi_ImageStabilizer4_finalize(quorvi_ImageStabilizer4* cell);

/* Starts a request: the output frame (width, height and planes; the Ex form with pitches), numImages
 * frames (1 to 10), numThreads workers (0 or less: one per processor) and a CPU mask (0: no pinning).
 * 0x80000001, with nothing changed, for a count outside 1 to 10, more than 17 threads (the tile
 * scheduler's 16 workers and the caller; with 0 or less, more than 17 processors), missing planes, an
 * odd, too small or too long size (see Formats), or a pitch below the width or so large that a plane
 * spans more than 2^31 - 1 bytes. Past these checks the request counts as started whatever the engine
 * reports (its code is returned); a second start is then 0x80000002. */
uint32_t quorvi_ImageStabilizer4_start(quorvi_ImageStabilizer4* cell, quorvi_ImageData* output,
                                       int32_t numImages, int32_t numThreads, uint32_t cpuMask);
uint32_t quorvi_ImageStabilizer4_startEx(quorvi_ImageStabilizer4* cell, quorvi_ImageDataEx* output,
                                         int32_t numImages, int32_t numThreads, uint32_t cpuMask);
/* Back to adding frames from the first, with the settings, frame count, threads and output of start. */
uint32_t quorvi_ImageStabilizer4_reset(quorvi_ImageStabilizer4* cell);

/* The next frame of the request. 0x80000001 beyond numImages, for missing planes, a size other than
 * the output's or a pitch refused by start; 0x80000010 for a format that the engine does not process.
 * A frame that the tracker cannot follow is no failure: it is left out of the merge. A frame that the
 * engine does not take (any other failure, whose code is returned) is not counted, by choice: the next
 * call fills the same place, so that the frames counted are always the engine's frames in order. */
uint32_t quorvi_ImageStabilizer4_addImage(quorvi_ImageStabilizer4* cell, quorvi_ImageData* frame);
uint32_t quorvi_ImageStabilizer4_addImageEx(quorvi_ImageStabilizer4* cell, quorvi_ImageDataEx* frame);

/* Writes the output frame from the frames added so far. The first failing step's code; the result
 * cannot be asked again without reset. 0x80000000 when no frame could be used (output unwritten). Any
 * other failure may come after the base frame was placed: the output then holds part of a result,
 * not one; a step that fails there without a code of its own (the scheduler did not take the
 * denoiser's tiles in time) gives 0xC0000000. */
uint32_t quorvi_ImageStabilizer4_getResult(quorvi_ImageStabilizer4* cell);

/* Settings, between initialize and start (0x80000002 otherwise). Ranges are checked unsigned, so
 * every negative value is out of range (0x80000001). */
uint32_t quorvi_ImageStabilizer4_setImageFormat(quorvi_ImageStabilizer4* cell, const char* format);
/* How many of the best frames are merged: 1 or more (0x80000001 below), 11 until set; start limits it
 * to the frame count. */
uint32_t quorvi_ImageStabilizer4_setNumberOfMergeImages(quorvi_ImageStabilizer4* cell, int32_t count);
uint32_t quorvi_ImageStabilizer4_setAutoScaling(quorvi_ImageStabilizer4* cell, int32_t enable);
uint32_t quorvi_ImageStabilizer4_setAutoSorting(quorvi_ImageStabilizer4* cell, int32_t enable);
/* Levels 0 to 7; they override the matching _internal settings. 0 switches the step off. */
uint32_t quorvi_ImageStabilizer4_setObjBlurCorrectionLevel(quorvi_ImageStabilizer4* cell, int32_t level);
uint32_t quorvi_ImageStabilizer4_setLumaNoiseReductionLevel(quorvi_ImageStabilizer4* cell, int32_t level);
uint32_t quorvi_ImageStabilizer4_setChromaNoiseReductionLevel(quorvi_ImageStabilizer4* cell, int32_t level);
/* 0 to 4096, 1024 leaves the chroma as it is. */
uint32_t quorvi_ImageStabilizer4_setSaturationLevel(quorvi_ImageStabilizer4* cell, int32_t level);
/* Tone curve, percent, 0 to 1000 each: a gain above 0 switches it on (gain and gamma both 100: off).
 * What it does to a pixel, twice: see Tone curve at the top. */
uint32_t quorvi_ImageStabilizer4_setGain(quorvi_ImageStabilizer4* cell, int32_t gain);
uint32_t quorvi_ImageStabilizer4_setGamma(quorvi_ImageStabilizer4* cell, int32_t gamma);
/* Sharpening amount 0 to 10000 in 1/256; 0 switches it off. */
uint32_t quorvi_ImageStabilizer4_setSharpnessEnhanceLevel(quorvi_ImageStabilizer4* cell, int32_t level);
uint32_t quorvi_ImageStabilizer4_setObjBlurCorrectionLevel_internal(quorvi_ImageStabilizer4* cell,
                                                                    double level);
uint32_t quorvi_ImageStabilizer4_setLumaNoiseReductionLevel_internal(quorvi_ImageStabilizer4* cell,
                                                                     double level);
uint32_t quorvi_ImageStabilizer4_setChromaNoiseReductionLevel_internal(quorvi_ImageStabilizer4* cell,
                                                                       double level);
uint32_t quorvi_ImageStabilizer4_setLumaNoiseReductionTimes_internal(quorvi_ImageStabilizer4* cell,
                                                                     int32_t times);
uint32_t quorvi_ImageStabilizer4_setChromaNoiseReductionTimes_internal(quorvi_ImageStabilizer4* cell,
                                                                       int32_t times);
uint32_t quorvi_ImageStabilizer4_setRemoveSpikeNoiseLevel_internal(quorvi_ImageStabilizer4* cell,
                                                                   int32_t level);
uint32_t quorvi_ImageStabilizer4_setSharpnessEnhanceSigma_internal(quorvi_ImageStabilizer4* cell,
                                                                   double sigma1, double sigma2);

/* Getters, at any time after initialize. The level getters give -1 until a level is set. */
/* The output's format name, at most size - 1 characters and a NUL (size below 1 writes nothing);
 * 0xC0000000 before start. */
uint32_t quorvi_ImageStabilizer4_getImageFormat(quorvi_ImageStabilizer4* cell, char* buffer, int32_t size);
uint32_t quorvi_ImageStabilizer4_getNumberOfMergeImages(quorvi_ImageStabilizer4* cell, int32_t* count);
uint32_t quorvi_ImageStabilizer4_getAutoScaling(quorvi_ImageStabilizer4* cell, int32_t* enable);
uint32_t quorvi_ImageStabilizer4_getAutoSorting(quorvi_ImageStabilizer4* cell, int32_t* enable);
uint32_t quorvi_ImageStabilizer4_getObjBlurCorrectionLevel(quorvi_ImageStabilizer4* cell, int32_t* level);
uint32_t quorvi_ImageStabilizer4_getLumaNoiseReductionLevel(quorvi_ImageStabilizer4* cell, int32_t* level);
uint32_t quorvi_ImageStabilizer4_getChromaNoiseReductionLevel(quorvi_ImageStabilizer4* cell, int32_t* level);
uint32_t quorvi_ImageStabilizer4_getSaturationLevel(quorvi_ImageStabilizer4* cell, int32_t* level);
uint32_t quorvi_ImageStabilizer4_getGain(quorvi_ImageStabilizer4* cell, int32_t* gain);
uint32_t quorvi_ImageStabilizer4_getGamma(quorvi_ImageStabilizer4* cell, int32_t* gamma);
uint32_t quorvi_ImageStabilizer4_getSharpnessEnhanceLevel(quorvi_ImageStabilizer4* cell, int32_t* level);
uint32_t quorvi_ImageStabilizer4_getObjBlurCorrectionLevel_internal(quorvi_ImageStabilizer4* cell,
                                                                    double* level);
uint32_t quorvi_ImageStabilizer4_getLumaNoiseReductionLevel_internal(quorvi_ImageStabilizer4* cell,
                                                                     double* level);
uint32_t quorvi_ImageStabilizer4_getChromaNoiseReductionLevel_internal(quorvi_ImageStabilizer4* cell,
                                                                       double* level);
uint32_t quorvi_ImageStabilizer4_getLumaNoiseReductionTimes_internal(quorvi_ImageStabilizer4* cell,
                                                                     int32_t* times);
uint32_t quorvi_ImageStabilizer4_getChromaNoiseReductionTimes_internal(quorvi_ImageStabilizer4* cell,
                                                                       int32_t* times);
uint32_t quorvi_ImageStabilizer4_getRemoveSpikeNoiseLevel_internal(quorvi_ImageStabilizer4* cell,
                                                                   int32_t* level);
uint32_t quorvi_ImageStabilizer4_getSharpnessEnhanceSigma_internal(quorvi_ImageStabilizer4* cell,
                                                                   double* sigma1, double* sigma2);

/* After getResult: the zoom of the auto-scaling crop (1.0 or more). 0x80000002 before getResult,
 * 0x80000010 with auto scaling off. */
uint32_t quorvi_ImageStabilizer4_getAutoScalingRatio(quorvi_ImageStabilizer4* cell, double* ratio);

/* After getResult, until reset or finalize: what became of frame `index` (0 for the first added).
 * *merged is 1 when the frame went into the output, else 0 (for every frame after a getResult that
 * failed). *trackerBits holds the tracker's failure bits for the frame, 0 when it was followed: 1 too
 * few or weak feature points matched, 2 a low match score, 4 the motion could not be solved, 8 the
 * rough pre-alignment found no fit, 16 the fit was not confirmed (aligned again from it, most of its
 * points moved). A frame that was followed and is still not merged covers too little of the base
 * frame. 0x80000001 for an index outside the frames added or a NULL pointer, 0x80000002 before
 * getResult. */
uint32_t quorvi_ImageStabilizer4_getFrameStatus(quorvi_ImageStabilizer4* cell, int32_t index, int32_t* merged,
                                                uint32_t* trackerBits);

#ifdef __cplusplus
}
#endif

#endif /* PRAXON_QUORVI_IMAGE_STABILIZER4_H */
