/*
 * Runs one platform thread at a time per record, through function slots that a start fills in. A
 * start allocates the body from the environment's heap, and the join copies the function's status
 * out before it gives the block back. Destruct goes through the destroy slot, which joins, so
 * neither a restart nor a destruct leaves a running thread behind.
 */
#include "denoiser/runtime/thread.h"

#include "denoiser/runtime/runtime_policy.h"

using praxon::DenoiserRuntime;
using praxon::KitStatus;
using praxon::STATUS_BAD_ARGUMENT;
using praxon::STATUS_NO_MEMORY;
using praxon::STATUS_OK;
using Body = praxon::rt::ThreadBody;

extern "C" {

int32_t qrv_nr_Thread_getBufferSize(void) { return qrv_nr_ThreadImpl_getBufferSize(); }
int32_t qrv_nr_ThreadImpl_getBufferSize(void) { return static_cast<int32_t>(sizeof(Body)); }
pthread_t qrv_nr_Thread_getId(void) { return qrv_nr_ThreadImpl_getId(); }
pthread_t qrv_nr_ThreadImpl_getId(void) { return pthread_self(); }

KitStatus qrv_nr_construct_Thread(qrv_nr_Thread* thread, qrv_nr_Environment* env) {
  if (!thread) return STATUS_BAD_ARGUMENT;
  *thread = qrv_nr_Thread{};
  thread->env = env;
  return STATUS_OK;
}

KitStatus qrv_nr_destruct_Thread(qrv_nr_Thread* thread) {
  if (!thread) return STATUS_BAD_ARGUMENT;
  // Empty until a first start succeeds, so a record that was only constructed is just cleared.
  if (thread->destroy) {
    const KitStatus s = thread->destroy(thread);
    // If the function ended with 5, this returns 5 with the thread already joined and impl null. A
    // second destruct then finds nothing to join, answers 0 and clears the record.
    if (s != STATUS_OK) return s;
  }
  *thread = qrv_nr_Thread{};
  return STATUS_OK;
}

KitStatus qrv_nr_Thread_start(qrv_nr_Thread* thread, praxon::rt::ThreadFunction function, void* argument) {
  if (!thread || !function) return STATUS_BAD_ARGUMENT;
  // Kept aside because the destruct wipes the record.
  qrv_nr_Environment* env = thread->env;
  PRAXON_TRY(qrv_nr_destruct_Thread(thread));
  qrv_nr_construct_Thread(thread, env);
  return qrv_nr_ThreadImpl_start(thread, function, argument);
}

KitStatus qrv_nr_Thread_join2(qrv_nr_Thread* thread, KitStatus* result) {
  if (!thread) return STATUS_BAD_ARGUMENT;
  return thread->join ? thread->join(thread, result) : STATUS_OK;
}

KitStatus qrv_nr_Thread_join(qrv_nr_Thread* thread) {
  // Preset because join2 writes no result when the join slot is empty.
  KitStatus result = STATUS_OK;
  return qrv_nr_Thread_join2(thread, &result) | result;
}

KitStatus qrv_nr_ThreadImpl_start(qrv_nr_Thread* thread, praxon::rt::ThreadFunction function,
                                  void* argument) {
  void* block = DenoiserRuntime::allocate(thread->env, sizeof(Body), alignof(Body));
  if (!block) return STATUS_NO_MEMORY;
  auto* body = static_cast<Body*>(block);
  const KitStatus s = praxon::rt::startThreadBody(body, function, argument);
  // No thread exists on this path, so the block is returned at once; a failing release adds its
  // bits to the status.
  if (s != STATUS_OK) return s | DenoiserRuntime::release(thread->env, block, alignof(Body));
  // The record is filled in only after the thread has started, so a failed start leaves it as
  // constructed.
  thread->impl = body;
  thread->join = &qrv_nr_ThreadImpl_join;
  thread->destroy = &qrv_nr_ThreadImpl_destroy;
  return STATUS_OK;
}

void* qrv_nr_ThreadImpl_run(void* block) { return praxon::rt::runThreadBody(block); }

KitStatus qrv_nr_ThreadImpl_join(qrv_nr_Thread* thread, KitStatus* result) {
  KitStatus r = STATUS_OK;
  KitStatus s = STATUS_OK;
  if (thread->impl) {
    s = praxon::rt::joinThreadBody(thread->impl);
    if (s == STATUS_OK) {
      // Read before the release, since the result lives inside the block being freed.
      r = thread->impl->result;
      s = DenoiserRuntime::release(thread->env, thread->impl, alignof(Body));
      if (s == STATUS_OK) thread->impl = nullptr;
    }
  }
  if (result) *result = r;
  return s;
}

KitStatus qrv_nr_ThreadImpl_destroy(qrv_nr_Thread* thread) {
  if (!thread->impl) return STATUS_OK;
  KitStatus result = STATUS_OK;
  const KitStatus s = qrv_nr_ThreadImpl_join(thread, &result);
  // A failure of the join itself outranks the function's status; the two are not ORed as in
  // Thread_join.
  return s != STATUS_OK ? s : result;
}

}  // extern "C"
