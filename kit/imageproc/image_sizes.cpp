// Output sizes: an aspect ratio fitted inside or around a box, and the smallest scale that reaches a
// pixel budget.

#include "kit/imageproc/image_proc.h"

using praxon::KitStatus;
using praxon::STATUS_BAD_ARGUMENT;
using praxon::STATUS_FAILED;
using praxon::STATUS_OK;

namespace {

// Fit (cover = false) or cover the box with the aspect w : h. Products are formed in 64 bits.
KitStatus sizeInBox(int32_t* outW, int32_t* outH, int32_t w, int32_t h, int32_t boxW, int32_t boxH,
                    bool cover) {
  if (!outW || !outH) return STATUS_BAD_ARGUMENT;
  if (w == 0 || h == 0 || boxW == 0 || boxH == 0) return STATUS_FAILED;
  const int64_t p = int64_t{w} * boxH, q = int64_t{h} * boxW;
  if (cover ? p > q : p < q) {
    *outH = boxH;
    *outW = static_cast<int32_t>(p / h);
  } else {
    *outW = boxW;
    *outH = static_cast<int32_t>(q / w);
  }
  return STATUS_OK;
}

}  // namespace

extern "C" {

KitStatus qrv_istab4_ImageProc_getSizeFit(int32_t* outW, int32_t* outH, int32_t w, int32_t h, int32_t boxW,
                                          int32_t boxH) {
  return sizeInBox(outW, outH, w, h, boxW, boxH, false);
}

KitStatus qrv_istab4_ImageProc_getSizeMax(int32_t* outW, int32_t* outH, int32_t w, int32_t h, int32_t boxW,
                                          int32_t boxH) {
  return sizeInBox(outW, outH, w, h, boxW, boxH, true);
}

KitStatus qrv_istab4_ImageProc_getSizeArea(int32_t* outW, int32_t* outH, int32_t w, int32_t h, int32_t area) {
  if (!outW || !outH) return STATUS_BAD_ARGUMENT;
  if (w == 0 || h == 0 || area == 0) return STATUS_FAILED;
  // A bisection over Q15 scales up to 32.0; 30 steps, of which the last ten re-evaluate the top once
  // the interval has closed.
  int64_t lo = 0, hi = 0x100000;
  int32_t width = 0, height = 0;
  for (int step = 0; step < 30; ++step) {
    const int64_t mid = (lo + hi + 1) >> 1;
    width = static_cast<int32_t>((w * mid + 0x7FFF) >> 15);
    height = static_cast<int32_t>((h * mid + 0x7FFF) >> 15);
    const int64_t pixels = int64_t{width} * height;
    if (pixels >= area) {
      hi = mid;
      if (static_cast<uint32_t>(pixels) == static_cast<uint32_t>(area)) break;
    } else {
      lo = mid;
    }
  }
  *outW = width;
  *outH = height;
  return STATUS_OK;
}

}  // extern "C"
