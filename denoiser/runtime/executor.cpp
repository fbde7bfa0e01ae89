/*
 * Exposes the Executor template, bound to DenoiserRuntime, as the C interface of the thread pool.
 * Most functions forward directly; the others add a NULL or state check, a default for a missing
 * pool, or the choice of a queue timeout. All state lives in the caller's pool record, which is
 * constructed first and then initialised before tasks are queued and joined. Tasks enter through
 * fork or the direct submissions and come back through join or the direct removals.
 */
#include "denoiser/runtime/executor.h"

#include <atomic>

#include "denoiser/runtime/runtime_policy.h"

using praxon::KitStatus;
using praxon::STATUS_BAD_ARGUMENT;
using praxon::STATUS_OK;
using Pool = qrv_nr_ParallelExecutor;
using Task = qrv_nr_ParallelExecutorTask;
using Executor = praxon::rt::Executor<praxon::DenoiserRuntime>;
using Queue = praxon::rt::BlockingQueue<praxon::DenoiserRuntime>;

extern "C" {

int32_t qrv_nr_ParallelExecutor_getBufferSize(int32_t threads, int32_t queueCapacity, int32_t payloadBytes,
                                              int32_t tasks) {
  return Executor::bufferSize(threads, queueCapacity, payloadBytes, tasks);
}

KitStatus qrv_nr_construct_ParallelExecutor(Pool* pool, qrv_nr_Environment* env) {
  if (!pool) return STATUS_BAD_ARGUMENT;
  Executor::construct(pool, env);
  return STATUS_OK;
}

KitStatus qrv_nr_ParallelExecutor_init(Pool* pool, int32_t threadCapacity, int32_t queueCapacity) {
  return Executor::init(pool, threadCapacity, queueCapacity);
}
KitStatus qrv_nr_destruct_ParallelExecutor(Pool* pool) { return Executor::destruct(pool); }
KitStatus qrv_nr_ParallelExecutor_shutdown(Pool* pool) { return Executor::shutdown(pool); }

KitStatus qrv_nr_ParallelExecutor_fork(Pool* pool, praxon::rt::TaskFunction function, const void* payload,
                                       int32_t payloadBytes) {
  return Executor::fork(pool, function, payload, payloadBytes);
}
KitStatus qrv_nr_ParallelExecutor_fork_v1(Pool* pool, Task* task) {
  // Submit reports through this flag whether the queue took the task. It is dropped here, so a
  // caller has only the status to tell whether the task is still its own.
  bool queued = false;
  return Executor::submit(pool, task, &queued);
}
Task* qrv_nr_ParallelExecutor_newTask(Pool* pool, praxon::rt::TaskFunction function, const void* payload,
                                      int32_t payloadBytes) {
  return Executor::newTask(pool, function, payload, payloadBytes);
}
Task* qrv_nr_ParallelExecutor_newTask_v1(Pool* pool, praxon::rt::TaskFunction function,
                                         int32_t payloadBytes) {
  return Executor::newBlankTask(pool, function, payloadBytes);
}
KitStatus qrv_nr_ParallelExecutor_deleteTask(Pool* pool, Task* task) {
  return Executor::deleteTask(pool, task);
}
KitStatus qrv_nr_ParallelExecutor_join(Pool* pool) { return Executor::join(pool); }
KitStatus qrv_nr_ParallelExecutor_join2(Pool* pool, KitStatus* results) {
  return Executor::join2(pool, results);
}
KitStatus qrv_nr_ParallelExecutor_execute(Pool* pool, praxon::rt::KernelFunction kernel, void* argument,
                                          int32_t count, KitStatus* results) {
  return Executor::execute(pool, kernel, argument, count, results);
}

int32_t qrv_nr_ParallelExecutor_getNumberOfWorkers(Pool* pool) {
  // Counts the workers started, plus one when the caller joins in: 3 started workers and a joining
  // caller give 4. Without a pool, work runs on the calling thread, hence 1.
  return pool ? pool->started + Executor::joinFlag(pool) : 1;
}
int32_t qrv_nr_ParallelExecutor_getNumberOfActualWorkers(Pool* pool) {
  // Read atomically because workers change the count as they enter and leave their loop. The value
  // may be out of date by the time the caller uses it.
  return pool ? std::atomic_ref<int32_t>(pool->workerIndex).load() : 1;
}
int32_t qrv_nr_ParallelExecutor_getNumberOfTasks(Pool* pool) { return Executor::numberOfTasks(pool); }
int32_t qrv_nr_ParallelExecutor_getNumberOfWaitingTasks(Pool* pool) {
  return Executor::numberOfWaitingTasks(pool);
}
int32_t qrv_nr_ParallelExecutor_getNumberOfFinishedTasks(Pool* pool) {
  return Executor::numberOfFinishedTasks(pool);
}

// Waits without limit for room in the queue, so it must not be called where nothing else can drain
// that queue.
int32_t qrv_nr_ParallelExecutor_put(Pool* pool, Task* task) {
  return Executor::submitWith(pool, task, Queue::kForever);
}
int32_t qrv_nr_ParallelExecutor_offer(Pool* pool, Task* task) {
  return Executor::submitWith(pool, task, Queue::kNoWait);
}
int32_t qrv_nr_ParallelExecutor_offerMillis(Pool* pool, Task* task, int32_t milliseconds) {
  // Only a positive time is passed on as it stands. Both 0 and -5 become kNoWait, which makes the
  // call behave as offer and keeps a negative number from being read as one of the queue's own
  // timeout constants.
  return Executor::submitWith(pool, task, milliseconds > 0 ? milliseconds : Queue::kNoWait);
}
// Blocks until a finished task arrives. A task taken here is no longer there for a later join to
// collect, so its status has to be read by the caller.
Task* qrv_nr_ParallelExecutor_take(Pool* pool) { return Executor::collectWith(pool, Queue::kForever); }
Task* qrv_nr_ParallelExecutor_poll(Pool* pool) { return Executor::collectWith(pool, Queue::kNoWait); }
Task* qrv_nr_ParallelExecutor_pollMillis(Pool* pool, int32_t milliseconds) {
  // Same rule as offerMillis: a time of 0 or less makes this a poll.
  return Executor::collectWith(pool, milliseconds > 0 ? milliseconds : Queue::kNoWait);
}

KitStatus qrv_nr_ParallelExecutor_startThreads(Pool* pool) {
  if (!pool) return STATUS_BAD_ARGUMENT;
  // The thread table serves as the sign that init has run; without it there are no records to
  // start workers in.
  return pool->threads ? Executor::startWorkers(pool) : praxon::STATUS_BAD_STATE;
}
KitStatus qrv_nr_ParallelExecutor_workerMain(void* pool) {
  // Takes void* so that it has the shape of a thread entry point; the argument must be the pool
  // itself.
  return pool ? Executor::workerMain(pool) : STATUS_BAD_ARGUMENT;
}
void qrv_nr_ParallelExecutor_applyAffinity(Pool* pool, int32_t index) {
  if (pool && index >= 0) Executor::pinAsWorker(pool, index);
}
void qrv_nr_ParallelExecutor_runKernelStep(Pool* pool) {
  // The kernel is set only while an execute is under way, so a call outside one does nothing.
  if (pool && pool->kernel) Executor::runKernelStep(pool);
}
KitStatus qrv_nr_ParallelExecutor_stopWorkers(Pool* pool) {
  if (!pool) return STATUS_BAD_ARGUMENT;
  return pool->threads ? Executor::stopWorkers(pool) : praxon::STATUS_BAD_STATE;
}

}  // extern "C"
