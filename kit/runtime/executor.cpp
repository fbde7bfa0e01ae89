/*
 * Gives the shared executor template, instantiated with the kit's runtime policy, a C interface;
 * the functions add little beyond a NULL check or a choice of waiting time. A pool is constructed,
 * initialised, used and destructed in that order. Work goes one of two ways: fork with a later
 * join, or execute, leave the task blocks to the pool, while newTask, a put or offer, a take or
 * poll and deleteTask let the caller carry each block through the queues itself.
 */
#include "kit/runtime/executor.h"

#include "kit/runtime/runtime_policy.h"

using praxon::KitStatus;
using praxon::STATUS_BAD_ARGUMENT;
using praxon::STATUS_OK;
using Pool = qrv_istab4_ParallelExecutor;
using Task = qrv_istab4_ParallelExecutorTask;
using Executor = praxon::rt::Executor<praxon::KitRuntime>;
using Queue = praxon::rt::BlockingQueue<praxon::KitRuntime>;

extern "C" {

int32_t qrv_istab4_ParallelExecutor_getBufferSize(int32_t threads, int32_t queueCapacity,
                                                  int32_t payloadBytes, int32_t tasks) {
  // The answer needs no pool, so a caller can size its work buffer before constructing an Env;
  // room for the arena's block headers comes on top.
  return Executor::bufferSize(threads, queueCapacity, payloadBytes, tasks);
}

KitStatus qrv_istab4_construct_ParallelExecutor(Pool* pool, qrv_istab4_Env* env) {
  if (!pool) return STATUS_BAD_ARGUMENT;
  Executor::construct(pool, env);
  return STATUS_OK;
}

KitStatus qrv_istab4_ParallelExecutor_init(Pool* pool, int32_t threadCapacity, int32_t queueCapacity) {
  return Executor::init(pool, threadCapacity, queueCapacity);
}

KitStatus qrv_istab4_ParallelExecutor_recycle(Pool* pool) {
  if (!pool) return STATUS_BAD_ARGUMENT;
  return Executor::reset(pool);
}

KitStatus qrv_istab4_destruct_ParallelExecutor(Pool* pool) { return Executor::destruct(pool); }
KitStatus qrv_istab4_ParallelExecutor_shutdown(Pool* pool) { return Executor::shutdown(pool); }

KitStatus qrv_istab4_ParallelExecutor_fork(Pool* pool, praxon::rt::TaskFunction function, const void* payload,
                                           int32_t payloadBytes) {
  // A NULL pool is passed on rather than rejected, because it is a valid call that runs the
  // function on the calling thread.
  return Executor::fork(pool, function, payload, payloadBytes);
}
KitStatus qrv_istab4_ParallelExecutor_join(Pool* pool) { return Executor::join(pool); }
KitStatus qrv_istab4_ParallelExecutor_join2(Pool* pool, KitStatus* results) {
  return Executor::join2(pool, results);
}
KitStatus qrv_istab4_ParallelExecutor_execute(Pool* pool, praxon::rt::KernelFunction kernel, void* argument,
                                              int32_t count, KitStatus* results) {
  return Executor::execute(pool, kernel, argument, count, results);
}

Task* qrv_istab4_ParallelExecutor_newTask(Pool* pool, praxon::rt::TaskFunction function, const void* payload,
                                          int32_t payloadBytes) {
  return Executor::newTask(pool, function, payload, payloadBytes);
}
Task* qrv_istab4_ParallelExecutor_newTask_v1(Pool* pool, praxon::rt::TaskFunction function,
                                             int32_t payloadBytes) {
  // The payload has to be filled before the task is submitted, since a worker may run it as soon
  // as it is queued.
  return Executor::newBlankTask(pool, function, payloadBytes);
}
KitStatus qrv_istab4_ParallelExecutor_deleteTask(Pool* pool, Task* task) {
  return Executor::deleteTask(pool, task);
}

int32_t qrv_istab4_ParallelExecutor_put(Pool* pool, Task* task) {
  return Executor::submitWith(pool, task, Queue::kForever);
}
int32_t qrv_istab4_ParallelExecutor_offer(Pool* pool, Task* task) {
  return Executor::submitWith(pool, task, Queue::kNoWait);
}
int32_t qrv_istab4_ParallelExecutor_offerMillis(Pool* pool, Task* task, int32_t milliseconds) {
  // Zero and negative times become kNoWait, which makes the call the same as offer: 0 and -5 do
  // not wait, while 20 is passed on as 20.
  return Executor::submitWith(pool, task, milliseconds > 0 ? milliseconds : Queue::kNoWait);
}
Task* qrv_istab4_ParallelExecutor_take(Pool* pool) { return Executor::collectWith(pool, Queue::kForever); }
Task* qrv_istab4_ParallelExecutor_poll(Pool* pool) { return Executor::collectWith(pool, Queue::kNoWait); }
Task* qrv_istab4_ParallelExecutor_pollMillis(Pool* pool, int32_t milliseconds) {
  // The same mapping as in offerMillis, on the side of the finished tasks: a time of 0 or below
  // behaves as poll.
  return Executor::collectWith(pool, milliseconds > 0 ? milliseconds : Queue::kNoWait);
}

int32_t qrv_istab4_ParallelExecutor_getNumberOfTasks(Pool* pool) { return Executor::numberOfTasks(pool); }
int32_t qrv_istab4_ParallelExecutor_getNumberOfWaitingTasks(Pool* pool) {
  return Executor::numberOfWaitingTasks(pool);
}
int32_t qrv_istab4_ParallelExecutor_getNumberOfFinishedTasks(Pool* pool) {
  return Executor::numberOfFinishedTasks(pool);
}

}  // extern "C"
