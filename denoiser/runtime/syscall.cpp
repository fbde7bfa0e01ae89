/*
 * Forwards the processor count and the pinning to the shared runtime, leaving the environment
 * parameter unnamed.
 */
#include "denoiser/runtime/syscall.h"

#include "common/runtime/system.h"

extern "C" {

int32_t qrv_nr_Syscall_getNumberOfProcessors(qrv_nr_Environment*) { return praxon::rt::onlineProcessors(); }

praxon::KitStatus qrv_nr_Syscall_setThreadAffinityMask(qrv_nr_Environment*, uint32_t mask) {
  return praxon::rt::pinCallingThread(mask);
}

}  // extern "C"
