#pragma once
// The affine outputs of the rigid and similarity kinds: the motion of image k carries its points into
// image 0 as (c x - s y + tx, s x + c y + ty); the outputs give its inverse, image 0 to image k.

#include <cstdint>

#include "common/status.h"
#include "kit/motion/mvec.h"

namespace praxon {

// STATUS_FAILED when c^2 + s^2 < 1e-8.
KitStatus inverseAffine(double c, double s, double tx, double ty, double out[6]);
KitStatus writeAffine(const double a[6], int32_t out[6]);
KitStatus writeAffine(const double a[6], qrv_istab4_Mvec8F32* out);
KitStatus writeAffine(const double a[6], qrv_istab4_Mvec8Real* out);

}  // namespace praxon
