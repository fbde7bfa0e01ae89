// Q15 Gaussian kernels and the 7-tap row convolution of 8-bit rows.

#include <algorithm>
#include <cmath>

#include "common/saturate.h"
#include "common/simd.h"
#include "denoiser/filters/image_proc.h"

using praxon::KitStatus;

extern "C" {

KitStatus qrv_nr_ImageProc_makeGaussianKernelQ15(int16_t* taps, const int32_t* n, double sigma) {
  if (!taps || !n || (*n != 3 && *n != 5 && *n != 7)) return praxon::STATUS_BAD_ARGUMENT;
  const int32_t count = *n, r = count >> 1;
  const double s = (sigma + sigma) * sigma;
  double w[8] = {};
  for (int32_t i = 0; i <= r; ++i) w[r - i] = w[r + i] = std::exp(-double(i * i) / s);
  double total = 0.0;
  for (int32_t j = 0; j < count; ++j) total += w[j];
  int32_t sum = 0;
  for (int32_t j = 0; j < count; ++j) {
    taps[j] = static_cast<int16_t>(praxon::saturateCast<int32_t>(w[j] * 32768.0 / total + 0.5));
    sum += taps[j];
  }
  const int32_t centre = taps[r] + (32768 - sum);
  // A centre of 32768 wraps to -32768 in the filters' signed 16-bit multiplies.
  if (centre >= 32768 || centre <= 0) return praxon::STATUS_BAD_ARGUMENT;
  taps[r] = static_cast<int16_t>(centre);
  return praxon::STATUS_OK;
}

void qrv_nr_ImageProc_convolveRow7_uint8(int16_t* out, const uint8_t* in, int32_t width, const int16_t* k) {
  using namespace praxon::simd;
  auto exact = [&](int32_t x) {
    int32_t sum = 0;
    for (int32_t j = -3; j <= 3; ++j) sum += k[j] * in[std::clamp(x + j, 0, width - 1)];
    out[x] = static_cast<int16_t>((sum + 512) >> 10);
  };
  int32_t x = 0;
  for (; x < 4 && x < width; ++x) exact(x);
  // Groups of eight whose taps all lie inside the row, the bound formed without passing INT32_MAX; each
  // term truncates on its own.
  const i16x8 k0 = splat<i16x8>(k[0]), k1 = splat<i16x8>(k[1]), k2 = splat<i16x8>(k[2]),
              k3 = splat<i16x8>(k[3]);
  auto q = [&](int32_t at) { return widenSigned(load<u8x8>(in + at)) << 5; };
  for (; x <= int64_t{width} - 11; x += 8) {
    const i16x8 v = mulHighTrunc(q(x), k0) + mulHighTrunc(q(x - 1) + q(x + 1), k1) +
                    mulHighTrunc(q(x - 2) + q(x + 2), k2) + mulHighTrunc(q(x - 3) + q(x + 3), k3);
    store(out + x, v);
  }
  for (; x < width; ++x) exact(x);
}

}  // extern "C"
