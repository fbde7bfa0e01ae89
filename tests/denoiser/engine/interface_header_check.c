/* The programming interface's header compiles as C. */
#include "praxon/quorvi_noise_reduction.h"

const char* denoiserVersionFromC(void) {
  quorvi_NoiseReductionRect r = {0, 0, 1, 1};
  (void)r;
  return quorvi_NoiseReduction_getVersion();
}
