/*
 * Exposes the shared lock template, instantiated for the kit's runtime, as C functions that keep
 * no state outside the lock object. A lock must be constructed before init, because init recycles
 * first and recycling reads `destroy`.
 */
#include "kit/runtime/lock.h"

#include "kit/runtime/runtime_policy.h"

using praxon::KitStatus;
using praxon::STATUS_BAD_ARGUMENT;
using praxon::STATUS_OK;
using Locks = praxon::rt::Locks<praxon::KitRuntime>;

extern "C" {

int32_t qrv_istab4_Lock_getBufferSize(int32_t kind) { return Locks::bufferSize(kind); }
int32_t qrv_istab4_ReentrantLockImpl_getBufferSize(void) {
  return Locks::bufferSize(praxon::rt::kReentrantLock);
}
int32_t qrv_istab4_SpinLockImpl_getBufferSize(void) { return Locks::bufferSize(praxon::rt::kSpinLock); }

KitStatus qrv_istab4_construct_Lock(qrv_istab4_Lock* lock, qrv_istab4_Env* env) {
  if (!lock) return STATUS_BAD_ARGUMENT;
  Locks::clear(lock, env);
  return STATUS_OK;
}

KitStatus qrv_istab4_Lock_init(qrv_istab4_Lock* lock, int32_t kind) {
  // A failed recycle returns here, before the clear below can wipe a mutex that still exists.
  PRAXON_TRY(qrv_istab4_Lock_recycle(lock));
  Locks::clear(lock, lock->env);  // a spin lock survives recycling; a new kind replaces it
  return Locks::init(lock, kind);
}

KitStatus qrv_istab4_Lock_recycle(qrv_istab4_Lock* lock) {
  if (!lock) return STATUS_BAD_ARGUMENT;
  // A null `destroy` means there is nothing to tear down, so a constructed lock, or one already
  // recycled, answers STATUS_OK.
  return lock->destroy ? Locks::reset(lock) : STATUS_OK;
}

KitStatus qrv_istab4_destruct_Lock(qrv_istab4_Lock* lock) {
  PRAXON_TRY(qrv_istab4_Lock_recycle(lock));
  *lock = qrv_istab4_Lock{};
  return STATUS_OK;
}

KitStatus qrv_istab4_Lock_tryLock(qrv_istab4_Lock* lock, int32_t* acquired) {
  return Locks::tryLock(lock, acquired);
}
KitStatus qrv_istab4_Lock_lock(qrv_istab4_Lock* lock) { return Locks::lock(lock); }
KitStatus qrv_istab4_Lock_unlock(qrv_istab4_Lock* lock) { return Locks::unlock(lock); }

}  // extern "C"
