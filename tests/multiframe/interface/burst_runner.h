#pragma once
// Runs a burst through the programming interface, as a caller would: size, initialize, settings,
// startEx, one addImageEx a frame, getResult, finalize.

#include <cstdint>
#include <functional>
#include <vector>

#include "praxon/quorvi_image_stabilizer4.h"
#include "support/burst.h"

namespace praxon::test {

struct BurstRun {
  uint32_t status = 0;    // the first failure, or 0
  uint32_t finalize = 0;  // finalize's own status
  std::vector<uint8_t> output;
};

// Settings of merging alone: no denoising, spike removal or sharpening, no auto scaling or sorting.
void mergeAlone(quorvi_ImageStabilizer4* cell);

// `settings` runs between initialize and startEx. The frames are copied first: a tone curve may
// change them in place.
BurstRun runBurst(const Burst& burst, int32_t threads,
                  const std::function<void(quorvi_ImageStabilizer4*)>& settings);

}  // namespace praxon::test
