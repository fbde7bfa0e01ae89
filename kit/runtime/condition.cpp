/*
 * Binds the shared condition template to the kit's runtime policy and exposes it as C functions.
 * Construction, init and recycle check their pointers here, while waiting and signalling hand
 * theirs straight to the template. Init and destruct both go through recycle, so the platform
 * condition is torn down in one place.
 */
#include "kit/runtime/condition.h"

#include "kit/runtime/runtime_policy.h"

using praxon::KitStatus;
using praxon::STATUS_BAD_ARGUMENT;
using praxon::STATUS_OK;
using Conditions = praxon::rt::Conditions<praxon::KitRuntime>;

extern "C" {

int32_t qrv_istab4_Condition_getBufferSize(void) { return Conditions::bufferSize(); }
int32_t qrv_istab4_ConditionImpl_getBufferSize(void) { return Conditions::bufferSize(); }

KitStatus qrv_istab4_construct_Condition(qrv_istab4_Condition* condition, qrv_istab4_Env* env) {
  if (!condition) return STATUS_BAD_ARGUMENT;
  Conditions::clear(condition, env);
  return STATUS_OK;
}

KitStatus qrv_istab4_Condition_init(qrv_istab4_Condition* condition, qrv_istab4_Lock* lock) {
  if (!condition || !lock) return STATUS_BAD_ARGUMENT;
  // Recycling first lets a condition that is already initialised be bound to another lock; if the
  // old one cannot be destroyed, the call ends before anything new is made.
  PRAXON_TRY(qrv_istab4_Condition_recycle(condition));
  return Conditions::init(condition, lock);
}

KitStatus qrv_istab4_Condition_recycle(qrv_istab4_Condition* condition) {
  if (!condition) return STATUS_BAD_ARGUMENT;
  return Conditions::reset(condition);
}

KitStatus qrv_istab4_destruct_Condition(qrv_istab4_Condition* condition) {
  // Recycle also rejects NULL, so the assignment below has a valid target. That assignment clears
  // the Env too, which recycle keeps, so the object must be constructed again before another init.
  PRAXON_TRY(qrv_istab4_Condition_recycle(condition));
  *condition = qrv_istab4_Condition{};
  return STATUS_OK;
}

KitStatus qrv_istab4_Condition_await(qrv_istab4_Condition* condition) { return Conditions::await(condition); }
KitStatus qrv_istab4_Condition_awaitMillis(qrv_istab4_Condition* condition, int32_t milliseconds) {
  return Conditions::awaitMillis(condition, milliseconds);
}
KitStatus qrv_istab4_Condition_signal(qrv_istab4_Condition* condition) {
  return Conditions::signal(condition);
}
KitStatus qrv_istab4_Condition_signalAll(qrv_istab4_Condition* condition) {
  return Conditions::signalAll(condition);
}

}  // extern "C"
