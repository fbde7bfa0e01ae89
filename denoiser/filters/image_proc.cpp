// The filter context and the filters' share of the work buffer.

#include "denoiser/filters/image_proc.h"

#include <algorithm>

using praxon::KitStatus;

extern "C" {

KitStatus qrv_nr_construct_ImageProc(qrv_nr_ImageProc* ctx, qrv_nr_Environment* env) {
  if (!ctx) return praxon::STATUS_BAD_ARGUMENT;
  ctx->env = env;
  ctx->executor = nullptr;
  return praxon::STATUS_OK;
}

KitStatus qrv_nr_destruct_ImageProc(qrv_nr_ImageProc* ctx) {
  if (!ctx) return praxon::STATUS_BAD_ARGUMENT;
  ctx->executor = nullptr;
  return praxon::STATUS_OK;
}

KitStatus qrv_nr_ImageProc_init(qrv_nr_ImageProc*) { return praxon::STATUS_OK; }

KitStatus qrv_nr_ImageProc_setParallelExecutor(qrv_nr_ImageProc* ctx, qrv_nr_ParallelExecutor* executor) {
  if (!ctx) return praxon::STATUS_BAD_ARGUMENT;
  ctx->executor = executor;
  return praxon::STATUS_OK;
}

uint32_t qrv_nr_ImageProc_getBufferSize(int32_t width, int32_t height, int32_t format) {
  // The rank filters' work copy: one image of the format, plus 32.
  const uint64_t rank = uint64_t{qrv_nr_Image_getSize(width, height, format, praxon::nr::kTotalBytes)} + 32;
  // A quarter-size image, never smaller than that of a 2880 x 2160 frame, and a fixed reserve of
  // 1056256 bytes: the work-buffer formula that hosts size their buffers by.
  const uint64_t quarter = uint64_t(std::max(width, 2880) >> 1) * uint64_t(std::max(height, 2160) >> 1);
  const uint64_t total = 1056256 + rank + quarter;
  return total <= UINT32_MAX ? static_cast<uint32_t>(total) : 0;
}

}  // extern "C"
