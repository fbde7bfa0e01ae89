#pragma once
// The spatial kit's condition variable, bound to a kind 0 lock that the waiter holds. A condition that
// is not initialised does nothing and answers 0.

#include <cstdint>

#include "common/runtime/condition.h"
#include "common/status.h"
#include "denoiser/runtime/environment.h"
#include "denoiser/runtime/lock.h"

extern "C" {

struct qrv_nr_Condition : praxon::rt::ConditionRecord<qrv_nr_Condition, qrv_nr_Environment, qrv_nr_Lock> {};

static_assert(sizeof(void*) != 4 || sizeof(qrv_nr_Condition) == 32, "eight 32-bit words on the target");

// Heap bytes of the platform condition (the C library's), without block headers.
int32_t qrv_nr_Condition_getBufferSize(void);
int32_t qrv_nr_ConditionImpl_getBufferSize(void);

// Clears the record and stores env; 0.
praxon::KitStatus qrv_nr_construct_Condition(qrv_nr_Condition* condition, qrv_nr_Environment* env);
// Destroys the platform condition and clears the record; a failed destroy is returned, record untouched.
praxon::KitStatus qrv_nr_destruct_Condition(qrv_nr_Condition* condition);
// Destructs and constructs again, then makes the platform condition bound to `lock`.
praxon::KitStatus qrv_nr_Condition_init(qrv_nr_Condition* condition, qrv_nr_Lock* lock);
// Waits, releasing the partner lock meanwhile. A return says nothing of the awaited state.
praxon::KitStatus qrv_nr_Condition_await(qrv_nr_Condition* condition);
// As await, at most `milliseconds` (a negative time as 0); STATUS_TIMEOUT when the time passed.
praxon::KitStatus qrv_nr_Condition_awaitMillis(qrv_nr_Condition* condition, int32_t milliseconds);
praxon::KitStatus qrv_nr_Condition_signal(qrv_nr_Condition* condition);
praxon::KitStatus qrv_nr_Condition_signalAll(qrv_nr_Condition* condition);

// The implementation, as the slots hold it.
praxon::KitStatus qrv_nr_ConditionImpl_init(qrv_nr_Condition* condition, qrv_nr_Lock* lock);
praxon::KitStatus qrv_nr_ConditionImpl_await(qrv_nr_Condition* condition);
praxon::KitStatus qrv_nr_ConditionImpl_awaitMillis(qrv_nr_Condition* condition, uint32_t milliseconds);
praxon::KitStatus qrv_nr_ConditionImpl_signal(qrv_nr_Condition* condition);
praxon::KitStatus qrv_nr_ConditionImpl_signalAll(qrv_nr_Condition* condition);
praxon::KitStatus qrv_nr_ConditionImpl_destroy(qrv_nr_Condition* condition);

}  // extern "C"
