#pragma once
// The spatial kit's thread record: the platform thread lives in a heap block that each start makes
// and the join releases. Operations on a record never started do nothing and answer 0.

#include <pthread.h>

#include <cstdint>

#include "common/runtime/thread_body.h"
#include "common/status.h"
#include "denoiser/runtime/environment.h"

extern "C" {

struct qrv_nr_Thread {
  qrv_nr_Environment* env;
  praxon::rt::ThreadBody* impl;                                                 // while a thread exists
  praxon::KitStatus (*join)(qrv_nr_Thread* thread, praxon::KitStatus* result);  // set by a start
  praxon::KitStatus (*destroy)(qrv_nr_Thread* thread);                          // set by a start
};

static_assert(sizeof(void*) != 4 || sizeof(qrv_nr_Thread) == 16, "four 32-bit words on the target");
static_assert(sizeof(void*) != 4 || sizeof(praxon::rt::ThreadBody) == 16, "four 32-bit words on the target");

// Heap bytes of the block that a start makes, without its header.
int32_t qrv_nr_Thread_getBufferSize(void);
int32_t qrv_nr_ThreadImpl_getBufferSize(void);
pthread_t qrv_nr_Thread_getId(void);  // the calling thread's
pthread_t qrv_nr_ThreadImpl_getId(void);

// Clears the record and stores env; 0.
praxon::KitStatus qrv_nr_construct_Thread(qrv_nr_Thread* thread, qrv_nr_Environment* env);
// Joins a thread still attached and clears the record. A join failure, or the non-zero status of
// the joined thread's function, is returned with the record left as it is.
praxon::KitStatus qrv_nr_destruct_Thread(qrv_nr_Thread* thread);
// Destructs (a thread started earlier is joined first; its non-zero status is returned and nothing
// starts), then runs function(argument) on a new thread. STATUS_NO_MEMORY, STATUS_SYSTEM_ERROR.
praxon::KitStatus qrv_nr_Thread_start(qrv_nr_Thread* thread, praxon::rt::ThreadFunction function,
                                      void* argument);
// Waits for the thread and writes its function's status to `result` (which may be NULL). Never
// started, or joined already: 0, and a result of 0.
praxon::KitStatus qrv_nr_Thread_join2(qrv_nr_Thread* thread, praxon::KitStatus* result);
// join2's status ORed with the function's.
praxon::KitStatus qrv_nr_Thread_join(qrv_nr_Thread* thread);

// The slots and what fills them.
praxon::KitStatus qrv_nr_ThreadImpl_start(qrv_nr_Thread* thread, praxon::rt::ThreadFunction function,
                                          void* argument);
void* qrv_nr_ThreadImpl_run(void* block);
praxon::KitStatus qrv_nr_ThreadImpl_join(qrv_nr_Thread* thread, praxon::KitStatus* result);
praxon::KitStatus qrv_nr_ThreadImpl_destroy(qrv_nr_Thread* thread);

}  // extern "C"
