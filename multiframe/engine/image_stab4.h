#pragma once
// The multi-frame engine: one object that holds what a burst needs between its first frame and the
// output (quarter-size copies, motions, scores, exclusion marks, the crop rectangle, the ghost maps
// and the views of the output), its parameter block, and the stages that run on it: frame intake,
// ordering and motion solving, merge, and the noise-reduction stage.
//
// Order of calls: construct once; setParallelExecutor and the `pel` field; init for a burst;
// setOutput; addImage per frame; getRecommendedOrder, solve with the first frame of that order;
// merge; noiseReduction; destruct. Every object lives in the engine's Env; frames and the output
// belong to the caller and are only read or written during the calls that receive them.
//
// Motions map a point of the base frame to the corresponding point of their frame. One thread at a
// time drives an engine; band tasks and scheduler kernels of a stage are complete when it returns.

#include <cstdint>

#include "common/status.h"
#include "kit/image/image.h"
#include "kit/imageproc/image_proc.h"
#include "kit/motion/kinetra.h"
#include "kit/motion/mvec.h"
#include "kit/runtime/env.h"
#include "kit/runtime/executor.h"
#include "kit/runtime/pel.h"

extern "C" {

enum : int32_t {
  qrv_istab4_ImageStab4_MAX_FRAMES = 32,  // per-frame arrays of the engine
};

struct qrv_istab4_ImageStab4Params {
  int32_t diffLimitSet;     // 0: difference limits (16383, 32767, 16383); else (32767, 29490, 4095)
  int32_t saturation;       // chroma gain in 1/1024
  double objBlurStrength;   // slope of the merge's ghost-weight curve
  int32_t chromaCurveMode;  // non-zero: the chroma curve instead of plain saturation scaling
  double lumaStrength;
  double chromaStrength;
  double strengthMapBase;  // base of the curve from merge weights to denoising strength
  int32_t lumaPasses;
  int32_t lumaSteps[3];
  int32_t chromaPasses;
  int32_t sharpness;  // Q8 amount of the adaptive sharpening; 0 = none
  int32_t spikeLevel;
  double sharpSigmaFine;
  double sharpSigmaCoarse;
  double sharpMapFloor;  // share of the full sharpening gain where only the reference contributed
  double gammaGain;      // tone curve, on when the gain is above 0
  double gammaExponent;
  double gammaOffset;
  int32_t autoSorting;  // non-zero: frames scored at intake and ordered by score
  double blurSigma;
  int32_t mergeMode;         // 0, 1 or 2 (luminance correction before the difference map)
  int32_t autoScaling;       // non-zero: crop to what every valid frame covers, scaled up
  int32_t scalingSeparate;   // non-zero: the scaling is not folded into the motions
  int32_t trackerAreaShift;  // k >= 0: tracker budget ((w h) >> k) >> 2; 0 tracks full-size frames
  int32_t mapDivisor;        // the ghost maps are about 1/d of the frame's width and height
  int32_t coveragePercent;   // share of the frame a valid frame must cover
  double zoomRatio;          // above 1: initial crop of 1/zoom of the frame, auto scaling forced on
};

struct qrv_istab4_ImageStab4 {
  qrv_istab4_Env* env;
  qrv_istab4_ParallelExecutor* executor;  // may be NULL: band tasks then run on the calling thread
  qrv_istab4_Pel* pel;                    // stored by the owner after construction
  qrv_istab4_ImageProc imageProcContext;
  qrv_istab4_ImageProc* imageProc;  // &imageProcContext once init has run
  int32_t width;
  int32_t height;
  int32_t frameCount;
  int32_t addedCount;
  int32_t mergedCount;   // frames merged, the reference included
  int32_t visitedCount;  // order entries examined by the merge with a successful motion query
  qrv_istab4_Kinetra kinetra;
  qrv_istab4_Mvec8Real motions[qrv_istab4_ImageStab4_MAX_FRAMES];
  int32_t excluded[qrv_istab4_ImageStab4_MAX_FRAMES];
  int32_t trackStatus[qrv_istab4_ImageStab4_MAX_FRAMES];  // tracker failure bits, 0 when tracked
  int32_t merged[qrv_istab4_ImageStab4_MAX_FRAMES];       // 1: the merge took the frame
  int32_t blurScores[qrv_istab4_ImageStab4_MAX_FRAMES];
  qrv_istab4_Image smallImages[qrv_istab4_ImageStab4_MAX_FRAMES];
  qrv_istab4_ImageStab4Params params;
  double invMapDivisor;
  int32_t mapWidth;  // multiples of 4
  int32_t mapHeight;
  int32_t diffLimits[3];  // Q15 channel weights of the difference map
  int32_t allAdded;       // 1 once every announced frame was added: motions relative to frame 0
  int32_t cropLeft;       // crop rectangle in frame pixels, right and bottom exclusive
  int32_t cropTop;
  int32_t cropRight;
  int32_t cropBottom;
  qrv_istab4_Image* output;  // the caller's output, NULL before setOutput
  qrv_istab4_Image mergeTarget;
  qrv_istab4_Image outputView;
  qrv_istab4_Image outputLumaView;
  qrv_istab4_Image outputChromaView;  // "UINT88"
  qrv_istab4_Image* currentOutput;
  qrv_istab4_Mvec8Real scaling;
  qrv_istab4_Image strengthMapFull;  // "UINT8", frame size
  qrv_istab4_Image strengthMap;      // "UINT8", map size
  qrv_istab4_Image mapReference;
  qrv_istab4_Image mapFrame;
  qrv_istab4_Image warpedSmall;
  qrv_istab4_Image weightSums;  // "UINT16", map size: 128 plus the ghost weights of the merged frames
  qrv_istab4_Image diffMap;     // "UINT8", map size
};

// ---- Object and parameter block ------------------------------------------------------------------

// The defaults; STATUS_FAILED for NULL.
praxon::KitStatus qrv_istab4_ImageStab4Params_setDefault(qrv_istab4_ImageStab4Params* params);
// Arena bytes for one burst (params NULL: the defaults); 0 when the sizes give no image or the figure
// does not fit 32 bits.
int32_t qrv_istab4_ImageStab4_getBufferSize(int32_t width, int32_t height, int32_t frameCount, int32_t format,
                                            const qrv_istab4_ImageStab4Params* params);
praxon::KitStatus qrv_istab4_construct_ImageStab4(qrv_istab4_ImageStab4* engine, qrv_istab4_Env* env);
// Releases every image the engine owns; the caller's output and frames are not touched.
praxon::KitStatus qrv_istab4_destruct_ImageStab4(qrv_istab4_ImageStab4* engine);
praxon::KitStatus qrv_istab4_ImageStab4_setParallelExecutor(qrv_istab4_ImageStab4* engine,
                                                            qrv_istab4_ParallelExecutor* executor);
// The per-burst state: counters, marks, identity motions, the initial crop rectangle, empty views.
praxon::KitStatus qrv_istab4_ImageStab4_clean(qrv_istab4_ImageStab4* engine);
// Prepares a burst of frameCount frames (at most 32) of width x height; params NULL keeps the block.
// The status of the first map allocation that fails; STATUS_BAD_ARGUMENT for a count outside 0 to 32.
praxon::KitStatus qrv_istab4_ImageStab4_init(qrv_istab4_ImageStab4* engine, int32_t width, int32_t height,
                                             int32_t frameCount, const qrv_istab4_ImageStab4Params* params);

// ---- Frame intake --------------------------------------------------------------------------------

// The next frame ("YUV420_SEMIPLANAR" or "YVU420_SEMIPLANAR", the burst's size): its quarter-size
// copy, its blur score when sorting is on, its motion against frame 0. A frame the tracker cannot
// follow keeps the identity and its failure bits. STATUS_BAD_STATE when every frame was added;
// STATUS_UNSUPPORTED for another format; STATUS_BAD_ARGUMENT for another size.
praxon::KitStatus qrv_istab4_ImageStab4_addImage(qrv_istab4_ImageStab4* engine,
                                                 const qrv_istab4_Image* image);
// Stores and scores a frame at slot index without tracking it.
praxon::KitStatus qrv_istab4_ImageStab4_setImage(qrv_istab4_ImageStab4* engine, const qrv_istab4_Image* image,
                                                 int32_t index);

// ---- Ordering and motion solving -----------------------------------------------------------------

// 1 when a frame with that motion covers coveragePercent of the base frame, else 0.
int32_t qrv_istab4_ImageStab4_checkCoverage(const qrv_istab4_ImageStab4* engine,
                                            const qrv_istab4_Mvec8Real* motion);
// The added frames, best first (valid frames by decreasing blur score, then the others by index),
// and their scores; either array may be NULL. STATUS_NO_MEMORY when the key block cannot be taken.
praxon::KitStatus qrv_istab4_ImageStab4_getRecommendedOrder(qrv_istab4_ImageStab4* engine, int32_t* order,
                                                            int32_t* scores);
praxon::KitStatus qrv_istab4_ImageStab4_getRecommendedID(const qrv_istab4_ImageStab4* engine, int32_t* id);
// Re-bases every motion on frame `base` (negative: 0), excludes frames that failed or do not cover
// enough, narrows the crop rectangle and folds the auto scaling into the motions. Once per burst.
praxon::KitStatus qrv_istab4_ImageStab4_solve(qrv_istab4_ImageStab4* engine, int32_t base);
// The caller's output image, at least the burst's size; the status of its view.
praxon::KitStatus qrv_istab4_ImageStab4_setOutput(qrv_istab4_ImageStab4* engine, qrv_istab4_Image* image);
// The frame's motion, or NULL for a frame left out; index negative: the last frame.
// STATUS_FAILED with NULL for an index outside the frames.
praxon::KitStatus qrv_istab4_ImageStab4_getMotion(qrv_istab4_ImageStab4* engine,
                                                  qrv_istab4_Mvec8Real** motion, int32_t index);

// ---- Difference map ------------------------------------------------------------------------------

// One band of the difference map: row pairs starting from firstRow below endRow.
struct qrv_istab4_ImageStab4ImageFunc_DiffJob {
  int32_t firstRow;
  int32_t endRow;
  int32_t w0;
  int32_t w1;
  int32_t w2;
  qrv_istab4_Image* dst;
  const qrv_istab4_Image* a;
  const qrv_istab4_Image* b;
};

// dst ("UINT8", w x h) = the colour difference of a and b (4:2:0 semiplanar, at least w x h, one
// format) at each pixel, in at most four bands. weights: three Q15 channel weights, read by the
// "YVU420_SEMIPLANAR" form. STATUS_UNSUPPORTED for other formats, STATUS_BAD_ARGUMENT for images that
// do not match; dst unchanged then.
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_diff(qrv_istab4_ParallelExecutor* executor,
                                                      qrv_istab4_Image* dst, const qrv_istab4_Image* a,
                                                      const qrv_istab4_Image* b, const int32_t* weights);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_diffBandYuv420sp(void* job);
praxon::KitStatus qrv_istab4_ImageStab4ImageFunc_diffBandYvu420sp(void* job);

// ---- Merge ---------------------------------------------------------------------------------------

// Warps the frames of `order` onto the first with a usable motion and blends them into the output,
// with ghost weights from map-size difference maps; leaves the weight sums. STATUS_FAILED when count
// is below 1 or no frame could be used.
praxon::KitStatus qrv_istab4_ImageStab4_merge(qrv_istab4_ImageStab4* engine, qrv_istab4_Image* images,
                                              const int32_t* order, int32_t count);
// dst (initialised) = src reduced in quarter and half steps and a final resize.
praxon::KitStatus qrv_istab4_ImageStab4_shrinkToSize(qrv_istab4_ImageStab4* engine, qrv_istab4_Image* dst,
                                                     const qrv_istab4_Image* src);
praxon::KitStatus qrv_istab4_ImageStab4_accumClippedDiffBand(void* job);
praxon::KitStatus qrv_istab4_ImageStab4_weightRatioBand(void* job);

// ---- Noise-reduction stage -----------------------------------------------------------------------

// One band of the chroma steps: columns count chroma pairs, rows chroma rows.
struct qrv_istab4_ImageStab4_ChromaBandArgs {
  qrv_istab4_Image* image;  // written
  union {
    int32_t saturation;
    const qrv_istab4_Image* source;  // of the copy
  } value;
  int32_t x0;
  int32_t y0;
  int32_t x1;
  int32_t y1;
};

// Denoises the merged output with a strength that follows the merge's weights, adjusts the chroma
// and sharpens the luma; gives back the quarter-size copies and the tracker's memory.
praxon::KitStatus qrv_istab4_ImageStab4_noiseReduction(qrv_istab4_ImageStab4* engine);
praxon::KitStatus qrv_istab4_ImageStab4_chromaCurveBand(void* args);
praxon::KitStatus qrv_istab4_ImageStab4_saturationBand(void* args);
praxon::KitStatus qrv_istab4_ImageStab4_copyUVBand(void* args);

}  // extern "C"

namespace praxon {

// Gives back the block an image owns and leaves it empty, as each of the engine's images ends.
inline void releaseImage(qrv_istab4_Image* image) {
  qrv_istab4_Image_init(image, 0, 0, nullptr, FORMAT_NONE);
}

// A side of the quarter-size copy that intake makes of every frame.
inline int32_t quarterSide(int32_t side) { return side >> 2; }

// Whether the engine can make a result from frames of width x height with these parameters: no side is
// longer than the warps reach (quorvi_ImageStabilizer4_MAX_SIDE), the ghost maps have rows and columns,
// the blur score takes the quarter-size copies when frames are sorted, and the tracker follows them.
// Other frames are refused by the interface before a request starts; the engine itself would take
// them and fail in intake, merge or the noise-reduction stage.
bool frameSizeGivesResult(const qrv_istab4_ImageStab4Params& params, int32_t width, int32_t height);

}  // namespace praxon
