// Bands on the pool or on the calling thread.

#include "denoiser/filters/band_scheme.h"

#include "denoiser/runtime/executor.h"

namespace praxon::nr {

int32_t bandCount(const qrv_nr_ImageProc* ctx) {
  return ctx->executor ? std::max(ctx->executor->started, 1) : 1;
}

namespace {

KitStatus runPass(qrv_nr_ImageProc* ctx, BandTask task, uint8_t* payloads, int32_t stride, int32_t count) {
  KitStatus status = STATUS_OK;
  if (!ctx->executor) {
    for (int32_t b = 0; b < count; ++b) status |= task(payloads + b * stride);
    return status;
  }
  for (int32_t b = 0; b < count; ++b) {
    status |= qrv_nr_ParallelExecutor_fork(ctx->executor, task, payloads + b * stride, stride);
  }
  return status | qrv_nr_ParallelExecutor_join(ctx->executor);
}

}  // namespace

KitStatus runTwoPasses(qrv_nr_ImageProc* ctx, BandTask pass1, BandTask pass2, void* payloads, int32_t stride,
                       int32_t count) {
  auto* p = static_cast<uint8_t*>(payloads);
  const KitStatus first = runPass(ctx, pass1, p, stride, count);
  // Pass 2 overwrites rows that a missing pass-1 band has not saved: stop rather than corrupt.
  if (failed(first)) return first;
  return runPass(ctx, pass2, p, stride, count);
}

}  // namespace praxon::nr
