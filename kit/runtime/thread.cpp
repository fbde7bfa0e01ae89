/*
 * Runs one platform thread per object and hands back its function's status at the join. The join
 * pointer doubles as the state: start sets it, a successful join clears it, and the other calls
 * test it to refuse a second start or to skip the wait.
 */
#include "kit/runtime/thread.h"

#include "common/runtime/thread_body.h"

using praxon::KitStatus;
using praxon::STATUS_BAD_ARGUMENT;
using praxon::STATUS_BAD_STATE;
using praxon::STATUS_OK;

namespace {

KitStatus joinStarted(qrv_istab4_Thread* thread, KitStatus* result) {
  const KitStatus s = praxon::rt::joinThreadBody(&thread->body);
  if (result) *result = thread->body.result;
  // On a failed wait the handle and the join pointer stay set, so that a later join can try again.
  if (s != STATUS_OK) return s;
  thread->body.handle = 0;
  thread->join = nullptr;
  return STATUS_OK;
}

}  // namespace

extern "C" {

int32_t qrv_istab4_Thread_getBufferSize(void) { return qrv_istab4_ThreadImpl_getBufferSize(); }
int32_t qrv_istab4_ThreadImpl_getBufferSize(void) { return 0; }
pthread_t qrv_istab4_Thread_getId(void) { return pthread_self(); }

KitStatus qrv_istab4_construct_Thread(qrv_istab4_Thread* thread, qrv_istab4_Env* env) {
  if (!thread) return STATUS_BAD_ARGUMENT;
  *thread = qrv_istab4_Thread{};
  thread->env = env;
  return STATUS_OK;
}

KitStatus qrv_istab4_Thread_start(qrv_istab4_Thread* thread, praxon::rt::ThreadFunction function,
                                  void* argument) {
  if (!thread || !function) return STATUS_BAD_ARGUMENT;
  if (thread->join) return STATUS_BAD_STATE;
  const KitStatus s = praxon::rt::startThreadBody(&thread->body, function, argument);
  if (s != STATUS_OK) {
    thread->body.handle = 0;
    return s;
  }
  thread->join = &joinStarted;
  return STATUS_OK;
}

KitStatus qrv_istab4_Thread_join2(qrv_istab4_Thread* thread, KitStatus* result) {
  if (!thread) return STATUS_BAD_ARGUMENT;
  return thread->join ? thread->join(thread, result) : STATUS_OK;
}

KitStatus qrv_istab4_Thread_join(qrv_istab4_Thread* thread) {
  KitStatus result = STATUS_OK;
  // The initial STATUS_OK matters for a thread never started, whose join leaves result untouched.
  return qrv_istab4_Thread_join2(thread, &result) | result;
}

KitStatus qrv_istab4_destruct_Thread(qrv_istab4_Thread* thread) {
  if (!thread) return STATUS_BAD_ARGUMENT;
  // A non-zero function status also ends here, but the join has already cleared the pointer, so a
  // second destruct succeeds.
  const KitStatus s = qrv_istab4_Thread_join(thread);
  if (s != STATUS_OK) return s;
  *thread = qrv_istab4_Thread{};
  return STATUS_OK;
}

}  // extern "C"
