/*
 * Takes the engine through one whole request and records how it went. The first failing status is
 * kept and the remaining steps are skipped, but once initialize has succeeded finalize runs in any
 * case and reports into its own field. The work buffer is local to runBurst and lives until
 * finalize has returned.
 */
#include "support/burst_runner.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace praxon::test {

// Has the signature of BurstRequest::settings, so it can be passed there directly.
void mergeAlone(quorvi_ImageStabilizer4* cell) {
  quorvi_ImageStabilizer4_setLumaNoiseReductionLevel(cell, 0);
  quorvi_ImageStabilizer4_setChromaNoiseReductionLevel(cell, 0);
  quorvi_ImageStabilizer4_setRemoveSpikeNoiseLevel_internal(cell, 0);
  quorvi_ImageStabilizer4_setSharpnessEnhanceLevel(cell, 0);
  quorvi_ImageStabilizer4_setAutoScaling(cell, 0);
  quorvi_ImageStabilizer4_setAutoSorting(cell, 0);
}

BurstRun runBurst(const Burst& burst, const BurstRequest& request) {
  BurstRun run;
  const int32_t w = burst.width, h = burst.height;
  const auto n = static_cast<int32_t>(burst.noisy.size());
  std::vector<uint8_t> buffer(request.bufferBytes > 0
                                  ? static_cast<size_t>(request.bufferBytes)
                                  : quorvi_ImageStabilizer4_getBufferSize(w, h, n, "YVU420_SEMIPLANAR"));
  quorvi_ImageStabilizer4 cell = nullptr;
  run.status = quorvi_ImageStabilizer4_initialize(&cell, buffer.data(), static_cast<int32_t>(buffer.size()));
  if (run.status) {
    EXPECT_EQ(cell, nullptr);
    return run;
  }
  if (request.settings) request.settings(&cell);
  run.output.assign(burst.lumaBytes() * 3 / 2, 0);
  const auto describe = [&](uint8_t* bytes) {
    // Both planes have a stride of w: a chroma row holds w / 2 pairs of two bytes.
    return quorvi_ImageDataEx{w, h, {bytes, bytes + burst.lumaBytes(), nullptr}, {w, w, 0}};
  };
  quorvi_ImageDataEx out = describe(run.output.data());
  // The argument is evaluated before step looks at the status, so the calls after startEx need
  // their own check.
  auto step = [&](uint32_t status) {
    if (!run.status) run.status = status;
  };
  step(quorvi_ImageStabilizer4_startEx(&cell, &out, n, request.threads, request.cpuMask));
  for (int32_t b = 0; b < request.bursts && !run.status; ++b) {
    if (b > 0) step(quorvi_ImageStabilizer4_reset(&cell));
    // Cleared so that an earlier burst's result cannot pass for this one's.
    std::fill(run.output.begin(), run.output.end(), 0);
    std::vector<std::vector<uint8_t>> frames = burst.noisy;
    for (auto& frame : frames) {
      quorvi_ImageDataEx in = describe(frame.data());
      if (!run.status) step(quorvi_ImageStabilizer4_addImageEx(&cell, &in));
    }
    if (!run.status) step(quorvi_ImageStabilizer4_getResult(&cell));
    if (!run.status && request.merged) request.merged(&cell, run.output);
  }
  run.finalize = quorvi_ImageStabilizer4_finalize(&cell);
  return run;
}

}  // namespace praxon::test
