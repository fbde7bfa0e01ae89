#pragma once
// The kit's condition variable, bound to a kind 0 lock that the waiter holds. Operations on a
// condition that is not initialised answer STATUS_BAD_STATE, except signalAll, which answers 0.

#include <cstdint>

#include "common/runtime/condition.h"
#include "common/status.h"
#include "kit/runtime/env.h"
#include "kit/runtime/lock.h"

extern "C" {

struct qrv_istab4_Condition
    : praxon::rt::ConditionRecord<qrv_istab4_Condition, qrv_istab4_Env, qrv_istab4_Lock> {};

static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_Condition) == 32, "eight 32-bit words on the target");

// Arena bytes of the platform condition (the C library's), without block headers.
int32_t qrv_istab4_Condition_getBufferSize(void);
int32_t qrv_istab4_ConditionImpl_getBufferSize(void);

// Zeroes the object and stores the Env; 0.
praxon::KitStatus qrv_istab4_construct_Condition(qrv_istab4_Condition* condition, qrv_istab4_Env* env);
// Recycles, then makes the platform condition bound to `lock`: STATUS_BAD_ARGUMENT for a NULL
// condition or lock, STATUS_NO_MEMORY, STATUS_SYSTEM_ERROR.
praxon::KitStatus qrv_istab4_Condition_init(qrv_istab4_Condition* condition, qrv_istab4_Lock* lock);
// Destroys the platform condition and empties the object down to its Env; a failed destroy is
// returned with the object unchanged.
praxon::KitStatus qrv_istab4_Condition_recycle(qrv_istab4_Condition* condition);
// Recycles, then zeroes the object.
praxon::KitStatus qrv_istab4_destruct_Condition(qrv_istab4_Condition* condition);
// Waits, releasing the partner lock meanwhile. A return says nothing of the awaited state.
praxon::KitStatus qrv_istab4_Condition_await(qrv_istab4_Condition* condition);
// As await, at most `milliseconds` (a negative time as 0); STATUS_TIMEOUT when the time passed.
praxon::KitStatus qrv_istab4_Condition_awaitMillis(qrv_istab4_Condition* condition, int32_t milliseconds);
praxon::KitStatus qrv_istab4_Condition_signal(qrv_istab4_Condition* condition);
praxon::KitStatus qrv_istab4_Condition_signalAll(qrv_istab4_Condition* condition);

}  // extern "C"
