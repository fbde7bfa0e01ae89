#pragma once
// Runs a burst through the programming interface, as a caller would: size, initialize, settings,
// startEx, one addImageEx a frame, getResult (a reset before each further burst of the request),
// finalize.

#include <cstdint>
#include <functional>
#include <vector>

#include "praxon/quorvi_image_stabilizer4.h"
#include "support/burst.h"

namespace praxon::test {

struct BurstRequest {
  int32_t threads = 1;
  uint32_t cpuMask = 0;
  int32_t bufferBytes = 0;  // 0: what getBufferSize asks for
  int32_t bursts = 1;       // the same frames this often on one request
  // Between initialize and startEx.
  std::function<void(quorvi_ImageStabilizer4*)> settings = nullptr;
  // After each getResult that succeeded, with that burst's output.
  std::function<void(quorvi_ImageStabilizer4*, const std::vector<uint8_t>&)> merged = nullptr;
};

struct BurstRun {
  uint32_t status = 0;          // the first failure, or 0
  uint32_t finalize = 0;        // finalize's own status; 0 when initialize failed
  std::vector<uint8_t> output;  // the last burst's
};

// Settings of merging alone: no denoising, spike removal or sharpening, no auto scaling or sorting.
void mergeAlone(quorvi_ImageStabilizer4* cell);

// The frames are copied for each burst: a tone curve may change them in place. A failed initialize
// must leave the cell empty.
BurstRun runBurst(const Burst& burst, const BurstRequest& request);

}  // namespace praxon::test
