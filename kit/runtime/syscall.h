#pragma once
// The processor count and the pinning of the calling thread. The Env argument is not used.

#include <cstdint>

#include "common/status.h"
#include "kit/runtime/env.h"

extern "C" {

// Online processors, at least 1.
int32_t qrv_istab4_Syscall_getNumberOfProcessors(qrv_istab4_Env* env);
// Restricts the calling thread to the CPUs of `mask`, bit i = CPU i. STATUS_SYSTEM_ERROR when the
// system refuses (an empty mask, or one without a CPU that the thread may use); the affinity is then
// unchanged. No caller in the kit fails for that.
praxon::KitStatus qrv_istab4_Syscall_setThreadAffinityMask(qrv_istab4_Env* env, uint32_t mask);

}  // extern "C"
