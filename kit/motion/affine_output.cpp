/*
 * Inverts a scaled rotation with a shift and stores the resulting 2 x 3 matrix row by row, as Q15
 * integers or as unscaled reals.
 */
#include "kit/motion/affine_output.h"

#include <cmath>

namespace praxon {

KitStatus inverseAffine(double c, double s, double tx, double ty, double out[6]) {
  const double det = c * c + s * s;
  if (std::fabs(det) < 1e-8) return STATUS_FAILED;
  out[0] = c / det;
  out[1] = s / det;
  // The inverse's linear part applied to (-tx, -ty): c = 2, s = 0, tx = 4 gives -8 / 4 = -2.
  out[2] = -(c * tx + s * ty) / det;
  out[3] = -s / det;
  out[4] = c / det;
  out[5] = (s * tx - c * ty) / det;
  return STATUS_OK;
}

KitStatus writeAffine(const double a[6], int32_t out[6]) {
  for (int k = 0; k < 6; ++k) out[k] = roundToInt32(a[k] * 32768.0);
  return STATUS_OK;
}

KitStatus writeAffine(const double a[6], qrv_istab4_Mvec8F32* out) {
  // Must come first: it would overwrite the six values, and it supplies the remaining entries.
  qrv_istab4_Mvec8F32_setIdentity(out);
  return writeAffine(a, out->m);
}

KitStatus writeAffine(const double a[6], qrv_istab4_Mvec8Real* out) {
  for (int k = 0; k < 6; ++k) out->m[k] = a[k];
  out->m[6] = out->m[7] = 0;
  out->m[8] = 1.0;
  return STATUS_OK;
}

}  // namespace praxon
