// Reaches each kind of interface of the installed library: a C interface, a class, a stand-in header.
#include <praxon/TellanAgeGenderPreview.h>
#include <praxon/quorvi_image_stabilizer4.h>
#include <praxon/quorvi_noise_reduction.h>

#include <cstdio>

int main() {
  android::TellanAgeGenderPreview estimator;
  const bool started = estimator.init() == 0 && estimator.uninit() == 0;
  const uint32_t bytes = quorvi_ImageStabilizer4_getBufferSize(640, 480, 4, "YVU420_SEMIPLANAR");
  std::printf("%s; %s; %u bytes for a burst\n", quorvi_ImageStabilizer4_getVersion(),
              quorvi_NoiseReduction_getVersion(), bytes);
  return started && bytes > 0 ? 0 : 1;
}
