#pragma once
// The spatial kit's lock: kind 0 a recursive platform mutex in a heap block, kind 1 a spin lock on a
// word (not recursive; only its holder unlocks it). A lock that is not initialised does nothing and
// answers 0.

#include <cstdint>

#include "common/runtime/lock.h"
#include "common/status.h"
#include "denoiser/runtime/environment.h"

extern "C" {

struct qrv_nr_Lock : praxon::rt::LockRecord<qrv_nr_Lock, qrv_nr_Environment> {};

static_assert(sizeof(void*) != 4 || sizeof(qrv_nr_Lock) == 24, "six 32-bit words on the target");

// Heap bytes of the platform object of a lock of `kind` (the C library's mutex for kind 0, nothing for
// kind 1), without block headers; -1 for an unknown kind.
int32_t qrv_nr_Lock_getBufferSize(int32_t kind);
int32_t qrv_nr_ReentrantLockImpl_getBufferSize(void);
int32_t qrv_nr_SpinLockImpl_getBufferSize(void);

// Clears the record and stores env; 0.
praxon::KitStatus qrv_nr_construct_Lock(qrv_nr_Lock* lock, qrv_nr_Environment* env);
// Destroys the platform object and clears the record; a failed destroy is returned, record untouched.
praxon::KitStatus qrv_nr_destruct_Lock(qrv_nr_Lock* lock);
// Destructs and constructs again with the same env, then makes a lock of `kind`. STATUS_UNSUPPORTED for
// a kind other than 0 and 1 (the record stays empty), STATUS_NO_MEMORY, STATUS_SYSTEM_ERROR.
praxon::KitStatus qrv_nr_Lock_init(qrv_nr_Lock* lock, int32_t kind);
praxon::KitStatus qrv_nr_Lock_lock(qrv_nr_Lock* lock);
praxon::KitStatus qrv_nr_Lock_unlock(qrv_nr_Lock* lock);
// `*acquired` = 1 when the lock was taken, 0 when it is held elsewhere; unchanged on an empty record.
praxon::KitStatus qrv_nr_Lock_tryLock(qrv_nr_Lock* lock, int32_t* acquired);

// The two implementations, as the slots hold them.
praxon::KitStatus qrv_nr_ReentrantLockImpl_init(qrv_nr_Lock* lock);
praxon::KitStatus qrv_nr_ReentrantLockImpl_lock(qrv_nr_Lock* lock);
praxon::KitStatus qrv_nr_ReentrantLockImpl_unlock(qrv_nr_Lock* lock);
praxon::KitStatus qrv_nr_ReentrantLockImpl_tryLock(qrv_nr_Lock* lock, int32_t* acquired);
praxon::KitStatus qrv_nr_ReentrantLockImpl_destroy(qrv_nr_Lock* lock);
praxon::KitStatus qrv_nr_SpinLockImpl_init(qrv_nr_Lock* lock);
praxon::KitStatus qrv_nr_SpinLockImpl_lock(qrv_nr_Lock* lock);
praxon::KitStatus qrv_nr_SpinLockImpl_unlock(qrv_nr_Lock* lock);
praxon::KitStatus qrv_nr_SpinLockImpl_tryLock(qrv_nr_Lock* lock, int32_t* acquired);

}  // extern "C"
