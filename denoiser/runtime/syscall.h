#pragma once
// The processor count and the pinning of the calling thread. The environment is not used.

#include <cstdint>

#include "common/status.h"
#include "denoiser/runtime/environment.h"

extern "C" {

// Online processors, at least 1.
int32_t qrv_nr_Syscall_getNumberOfProcessors(qrv_nr_Environment* env);
// Restricts the calling thread to the CPUs of `mask`, bit i = CPU i; 0xFFFFFFFF allows every CPU.
// STATUS_SYSTEM_ERROR when the system refuses (an empty mask among others); the affinity is then
// unchanged.
praxon::KitStatus qrv_nr_Syscall_setThreadAffinityMask(qrv_nr_Environment* env, uint32_t mask);

}  // extern "C"
