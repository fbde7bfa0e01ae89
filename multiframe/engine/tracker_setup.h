#pragma once
// The tracker's settings for a burst's base frame, written before every tracker init.

#include "multiframe/engine/image_stab4.h"

namespace praxon {

// Writes the settings and inits the tracker for base images of width x height; the executor is stored
// into the tracker again after its init.
KitStatus prepareTracker(qrv_istab4_ImageStab4& engine, int32_t width, int32_t height);

// Whether the tracker can follow frames of width x height: the image it is given (the quarter-size
// copy, or the frame with a tracker area shift of 0), reduced to its pixel budget, holds its smallest
// level.
bool trackerFollows(const qrv_istab4_ImageStab4Params& params, int32_t width, int32_t height);

// The tracker's current motion, re-expressed for frames `scale` times larger than the tracked images.
KitStatus trackedMotion(qrv_istab4_ImageStab4& engine, qrv_istab4_Mvec8Real* motion, double scale);

}  // namespace praxon
