/*
 * Gives the Conditions template, bound here to DenoiserRuntime, a C interface over a record the
 * caller owns. Construct clears the record and stores its environment, init then ties it to a
 * lock, and destruct leaves it empty again. The plain wait and signal calls and their
 * ConditionImpl counterparts enter the template at different functions, the latter at the slot
 * versions.
 */
#include "denoiser/runtime/condition.h"

#include "denoiser/runtime/runtime_policy.h"

using praxon::KitStatus;
using praxon::STATUS_BAD_ARGUMENT;
using praxon::STATUS_OK;
using Conditions = praxon::rt::Conditions<praxon::DenoiserRuntime>;

extern "C" {

int32_t qrv_nr_Condition_getBufferSize(void) { return Conditions::bufferSize(); }
int32_t qrv_nr_ConditionImpl_getBufferSize(void) { return Conditions::bufferSize(); }

KitStatus qrv_nr_construct_Condition(qrv_nr_Condition* condition, qrv_nr_Environment* env) {
  if (!condition) return STATUS_BAD_ARGUMENT;
  Conditions::clear(condition, env);
  return STATUS_OK;
}

KitStatus qrv_nr_destruct_Condition(qrv_nr_Condition* condition) {
  if (!condition) return STATUS_BAD_ARGUMENT;
  // A failed reset returns from here, so the clearing below is reached only once the platform
  // condition has been given up.
  PRAXON_TRY(Conditions::reset(condition));
  *condition = qrv_nr_Condition{};
  return STATUS_OK;
}

KitStatus qrv_nr_Condition_init(qrv_nr_Condition* condition, qrv_nr_Lock* lock) {
  if (!condition || !lock) return STATUS_BAD_ARGUMENT;
  // Saved first, because destruct wipes the record, env included, and construct has to put it
  // back. The record is read here, so it must have been constructed before its first init.
  qrv_nr_Environment* env = condition->env;
  PRAXON_TRY(qrv_nr_destruct_Condition(condition));
  // The status can be dropped: its only failure is a NULL condition, ruled out above.
  qrv_nr_construct_Condition(condition, env);
  return qrv_nr_ConditionImpl_init(condition, lock);
}

KitStatus qrv_nr_Condition_await(qrv_nr_Condition* condition) { return Conditions::await(condition); }
KitStatus qrv_nr_Condition_awaitMillis(qrv_nr_Condition* condition, int32_t milliseconds) {
  return Conditions::awaitMillis(condition, milliseconds);
}
KitStatus qrv_nr_Condition_signal(qrv_nr_Condition* condition) { return Conditions::signal(condition); }
KitStatus qrv_nr_Condition_signalAll(qrv_nr_Condition* condition) { return Conditions::signalAll(condition); }

KitStatus qrv_nr_ConditionImpl_init(qrv_nr_Condition* condition, qrv_nr_Lock* lock) {
  return Conditions::init(condition, lock);
}
KitStatus qrv_nr_ConditionImpl_await(qrv_nr_Condition* condition) { return Conditions::awaitSlot(condition); }
KitStatus qrv_nr_ConditionImpl_awaitMillis(qrv_nr_Condition* condition, uint32_t milliseconds) {
  return Conditions::awaitMillisSlot(condition, milliseconds);
}
KitStatus qrv_nr_ConditionImpl_signal(qrv_nr_Condition* condition) {
  return Conditions::signalSlot(condition);
}
KitStatus qrv_nr_ConditionImpl_signalAll(qrv_nr_Condition* condition) {
  return Conditions::signalAllSlot(condition);
}
KitStatus qrv_nr_ConditionImpl_destroy(qrv_nr_Condition* condition) {
  return Conditions::destroySlot(condition);
}

}  // extern "C"
