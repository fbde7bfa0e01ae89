// The operation context and the library's work-memory estimate.

#include <cstdint>

#include "kit/imageproc/image_proc.h"

using praxon::KitStatus;
using praxon::STATUS_BAD_ARGUMENT;
using praxon::STATUS_OK;

extern "C" {

KitStatus qrv_istab4_construct_ImageProc(qrv_istab4_ImageProc* ctx, qrv_istab4_Env* env) {
  if (!ctx) return STATUS_BAD_ARGUMENT;
  ctx->arena = env;
  ctx->executor = nullptr;
  return STATUS_OK;
}

KitStatus qrv_istab4_destruct_ImageProc(qrv_istab4_ImageProc* ctx) {
  if (!ctx) return STATUS_BAD_ARGUMENT;
  ctx->executor = nullptr;
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageProc_setParallelExecutor(qrv_istab4_ImageProc* ctx,
                                                   qrv_istab4_ParallelExecutor* executor) {
  if (!ctx) return STATUS_BAD_ARGUMENT;
  ctx->executor = executor;
  return STATUS_OK;
}

KitStatus qrv_istab4_ImageProc_init(qrv_istab4_ImageProc*) { return STATUS_OK; }

int32_t qrv_istab4_ImageProc_filterRank_getBufferSize(int32_t width, int32_t height, int32_t format) {
  // A rank filter's copy of the source and the descriptor that holds it; a size beyond 32 bits stays
  // INT32_MAX, as the image size itself does.
  const int32_t image = qrv_istab4_Image_getSize(width, height, format, 0);
  return image > INT32_MAX - 44 ? INT32_MAX : image + 44;
}

uint32_t qrv_istab4_ImageProc_getBufferSize(int32_t width, int32_t height, int32_t format) {
  const int32_t rank = qrv_istab4_ImageProc_filterRank_getBufferSize(width, height, format);
  const uint32_t image = rank > 0 ? static_cast<uint32_t>(rank) : 0u;
  // Four bytes a pixel of a frame with ten columns of margin.
  const uint32_t bands = 4u * static_cast<uint32_t>(height) * (static_cast<uint32_t>(width) + 10u);
  const uint32_t halfW = width > 2880 ? static_cast<uint32_t>(width >> 1) : 1440u;
  const uint32_t halfH = height > 2160 ? static_cast<uint32_t>(height >> 1) : 1080u;
  constexpr uint32_t kFixedReserve = 1056256u;
  return (image > bands ? image : bands) + halfW * halfH + kFixedReserve;
}

}  // extern "C"
