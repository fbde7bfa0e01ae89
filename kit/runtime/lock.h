#pragma once
// The kit's lock: kind 0 a recursive platform mutex in the arena, kind 1 a spin lock on a word. Every
// lock that the runtime itself makes is of kind 0. Operations on a lock that is not initialised
// answer STATUS_BAD_STATE.

#include <cstdint>

#include "common/runtime/lock.h"
#include "common/status.h"
#include "kit/runtime/env.h"

extern "C" {

struct qrv_istab4_Lock : praxon::rt::LockRecord<qrv_istab4_Lock, qrv_istab4_Env> {};

static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_Lock) == 24, "six 32-bit words on the target");

// Arena bytes of the platform object of a lock of `kind` (the C library's mutex for kind 0, nothing
// for kind 1), without block headers; -1 for an unknown kind.
int32_t qrv_istab4_Lock_getBufferSize(int32_t kind);
int32_t qrv_istab4_ReentrantLockImpl_getBufferSize(void);
int32_t qrv_istab4_SpinLockImpl_getBufferSize(void);

// Zeroes the object and stores the Env; 0.
praxon::KitStatus qrv_istab4_construct_Lock(qrv_istab4_Lock* lock, qrv_istab4_Env* env);
// Recycles, then makes a lock of `kind`: STATUS_NO_MEMORY without arena room, STATUS_SYSTEM_ERROR
// when the platform refuses, STATUS_UNSUPPORTED for a kind other than 0 and 1.
praxon::KitStatus qrv_istab4_Lock_init(qrv_istab4_Lock* lock, int32_t kind);
// Destroys a kind 0 lock's mutex and empties the object down to its Env; a spin lock is left as it
// is. A failed destroy is returned with the object unchanged.
praxon::KitStatus qrv_istab4_Lock_recycle(qrv_istab4_Lock* lock);
// Recycles, then zeroes the object, Env included.
praxon::KitStatus qrv_istab4_destruct_Lock(qrv_istab4_Lock* lock);
// `*acquired` = 1 when the lock was taken, 0 when it is held elsewhere.
praxon::KitStatus qrv_istab4_Lock_tryLock(qrv_istab4_Lock* lock, int32_t* acquired);
praxon::KitStatus qrv_istab4_Lock_lock(qrv_istab4_Lock* lock);
praxon::KitStatus qrv_istab4_Lock_unlock(qrv_istab4_Lock* lock);

}  // extern "C"
