/*
 * Forwards the processor count and the calling thread's pinning to the shared runtime, without
 * using the Env.
 */
#include "kit/runtime/syscall.h"

#include "common/runtime/system.h"

extern "C" {

int32_t qrv_istab4_Syscall_getNumberOfProcessors(qrv_istab4_Env*) { return praxon::rt::onlineProcessors(); }

praxon::KitStatus qrv_istab4_Syscall_setThreadAffinityMask(qrv_istab4_Env*, uint32_t mask) {
  return praxon::rt::pinCallingThread(mask);
}

}  // extern "C"
