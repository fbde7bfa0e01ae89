#pragma once
// The kit's thread object: one platform thread started on a function and an argument, and joined for
// the status that the function returned. A thread takes no arena memory.

#include <pthread.h>

#include <cstdint>

#include "common/runtime/thread_body.h"
#include "common/status.h"
#include "kit/runtime/env.h"

extern "C" {

struct qrv_istab4_Thread {
  qrv_istab4_Env* env;
  // Set exactly while a thread has been started and not yet joined.
  praxon::KitStatus (*join)(qrv_istab4_Thread* thread, praxon::KitStatus* result);
  praxon::rt::ThreadBody body;  // handle (0 when none), result, function, argument
};

static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_Thread) == 24, "six 32-bit words on the target");

int32_t qrv_istab4_Thread_getBufferSize(void);      // 0
int32_t qrv_istab4_ThreadImpl_getBufferSize(void);  // 0
pthread_t qrv_istab4_Thread_getId(void);            // the calling thread's

// Zeroes the object and stores the Env; 0.
praxon::KitStatus qrv_istab4_construct_Thread(qrv_istab4_Thread* thread, qrv_istab4_Env* env);
// Runs function(argument) on a new thread. STATUS_BAD_ARGUMENT for a NULL thread or function,
// STATUS_BAD_STATE when a thread was started and not joined (no second one is made),
// STATUS_SYSTEM_ERROR when the platform refuses.
praxon::KitStatus qrv_istab4_Thread_start(qrv_istab4_Thread* thread, praxon::rt::ThreadFunction function,
                                          void* argument);
// Waits for the started thread and writes its function's status to `result` (which may be NULL).
// A thread never started: 0, `result` untouched. A failed wait: STATUS_SYSTEM_ERROR, the thread stays
// to be joined again.
praxon::KitStatus qrv_istab4_Thread_join2(qrv_istab4_Thread* thread, praxon::KitStatus* result);
// Thread_join2's status ORed with the function's status, so that a failing thread fails its join.
praxon::KitStatus qrv_istab4_Thread_join(qrv_istab4_Thread* thread);
// Joins, then zeroes the object. A non-zero join is returned and the object kept.
praxon::KitStatus qrv_istab4_destruct_Thread(qrv_istab4_Thread* thread);

}  // extern "C"
