// Q15 taps of a sampled Gaussian.

#include "common/saturate.h"
#include "kit/imageproc/image_proc.h"
#include "kit/runtime/kit_math.h"

extern "C" praxon::KitStatus qrv_istab4_ImageProc_makeGaussianKernelQ15(int16_t* taps, const int32_t* count,
                                                                        double sigma) {
  using namespace praxon;
  if (!taps || !count || *count < 1 || *count > 7 || (*count & 1) == 0) return STATUS_BAD_ARGUMENT;
  const int32_t n = *count, c = n >> 1;
  const double v = sigma * (sigma + sigma);
  // No width left: the samples off the centre vanish and the centre is 0 / 0.
  if (!(v > 0.0)) {
    for (int32_t k = 0; k < n; ++k) taps[k] = 0;
    taps[c] = static_cast<int16_t>(0x8000);
    return STATUS_OK;
  }
  double g[8] = {};
  for (int32_t i = 0; i <= c; ++i) g[c - i] = g[c + i] = qrv_istab4_RawDouble_exp(-(i * i) / v);
  double s = 0.0;
  for (int32_t k = 0; k < n; ++k) s += g[k];
  int32_t total = 0;
  for (int32_t k = 0; k < n; ++k) {
    taps[k] = static_cast<int16_t>(static_cast<uint16_t>(saturateCast<int32_t>(g[k] * 32768.0 / s + 0.5)));
    total += taps[k];
  }
  // The centre takes what the rounding of all taps left over, modulo 65536.
  taps[c] = static_cast<int16_t>(
      static_cast<uint16_t>(static_cast<uint32_t>(taps[c]) + 32768u - static_cast<uint32_t>(total)));
  return STATUS_OK;
}
