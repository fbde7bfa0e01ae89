/*
 * Gives the shared lock templates C names for this kit, with the runtime policy as their
 * parameter. The generic entries choose the implementation by the record's kind, while the
 * ReentrantLockImpl and SpinLockImpl entries go straight to one of them. A record is constructed
 * first, since that stores the environment that a later init reads back from it.
 */
#include "denoiser/runtime/lock.h"

#include "denoiser/runtime/runtime_policy.h"

using praxon::KitStatus;
using praxon::STATUS_BAD_ARGUMENT;
using praxon::STATUS_OK;
using Locks = praxon::rt::Locks<praxon::DenoiserRuntime>;

extern "C" {

int32_t qrv_nr_Lock_getBufferSize(int32_t kind) { return Locks::bufferSize(kind); }
int32_t qrv_nr_ReentrantLockImpl_getBufferSize(void) { return Locks::bufferSize(praxon::rt::kReentrantLock); }
int32_t qrv_nr_SpinLockImpl_getBufferSize(void) { return Locks::bufferSize(praxon::rt::kSpinLock); }

KitStatus qrv_nr_construct_Lock(qrv_nr_Lock* lock, qrv_nr_Environment* env) {
  if (!lock) return STATUS_BAD_ARGUMENT;
  Locks::clear(lock, env);
  return STATUS_OK;
}

KitStatus qrv_nr_destruct_Lock(qrv_nr_Lock* lock) {
  if (!lock) return STATUS_BAD_ARGUMENT;
  // The platform object goes first: if that fails, the early return skips the clearing below, so
  // the record still refers to the object and the destruct can be tried again.
  PRAXON_TRY(Locks::reset(lock));
  *lock = qrv_nr_Lock{};
  return STATUS_OK;
}

KitStatus qrv_nr_Lock_init(qrv_nr_Lock* lock, int32_t kind) {
  if (!lock) return STATUS_BAD_ARGUMENT;
  // Saved before the destruct, which zeroes the whole record, env included.
  qrv_nr_Environment* env = lock->env;
  PRAXON_TRY(qrv_nr_destruct_Lock(lock));
  // The status can be dropped, as construct refuses nothing but a null lock and that is ruled out
  // above.
  qrv_nr_construct_Lock(lock, env);
  return Locks::init(lock, kind);
}

KitStatus qrv_nr_Lock_lock(qrv_nr_Lock* lock) { return Locks::lock(lock); }
KitStatus qrv_nr_Lock_unlock(qrv_nr_Lock* lock) { return Locks::unlock(lock); }
KitStatus qrv_nr_Lock_tryLock(qrv_nr_Lock* lock, int32_t* acquired) { return Locks::tryLock(lock, acquired); }

KitStatus qrv_nr_ReentrantLockImpl_init(qrv_nr_Lock* lock) { return Locks::initReentrant(lock); }
KitStatus qrv_nr_ReentrantLockImpl_lock(qrv_nr_Lock* lock) { return Locks::reentrantLock(lock); }
KitStatus qrv_nr_ReentrantLockImpl_unlock(qrv_nr_Lock* lock) { return Locks::reentrantUnlock(lock); }
KitStatus qrv_nr_ReentrantLockImpl_tryLock(qrv_nr_Lock* lock, int32_t* acquired) {
  return Locks::reentrantTryLock(lock, acquired);
}
KitStatus qrv_nr_ReentrantLockImpl_destroy(qrv_nr_Lock* lock) { return Locks::reentrantDestroy(lock); }
KitStatus qrv_nr_SpinLockImpl_init(qrv_nr_Lock* lock) { return Locks::initSpin(lock); }
KitStatus qrv_nr_SpinLockImpl_lock(qrv_nr_Lock* lock) { return Locks::spinLock(lock); }
KitStatus qrv_nr_SpinLockImpl_unlock(qrv_nr_Lock* lock) { return Locks::spinUnlock(lock); }
KitStatus qrv_nr_SpinLockImpl_tryLock(qrv_nr_Lock* lock, int32_t* acquired) {
  return Locks::spinTryLock(lock, acquired);
}

}  // extern "C"
