#pragma once
// The spatial kit's fork/join thread pool. A caller forks tasks and joins once, which waits for every
// forked task and answers the or of their statuses; `execute` runs one kernel a given number of times
// in parallel and allocates nothing per invocation. One owner thread at a time initialises, forks,
// joins, executes and destroys; a task may fork further tasks onto the same pool.
//
// The owner may set numWorkers, callerJoins, affinity and cpuMask between construction and init.
// With affinity on, worker i pins itself to the i-th CPU of the mask's list in increasing order
// (cyclically), or to CPU i when the mask is 0; a joining caller counts as worker 0 and is pinned so
// by a successful init, until the pool is destroyed, which gives it every CPU back. Pinning that the
// system refuses is ignored.

#include <cstdint>

#include "common/runtime/executor.h"
#include "common/status.h"
#include "denoiser/runtime/environment.h"
#include "denoiser/runtime/queue.h"
#include "denoiser/runtime/thread.h"

extern "C" {

// This kit has only the four common settings.
struct qrv_nr_ParallelExecutor : praxon::rt::ExecutorRecord<qrv_nr_Environment, qrv_nr_LinkedBlockingQueue,
                                                            qrv_nr_Thread, praxon::rt::NoSettings> {};

static_assert(sizeof(void*) != 4 || sizeof(qrv_nr_ParallelExecutor) == 40 + 2 * 140 + 4 + 32 + 24,
              "ten words, two queues, the table, the CPU list and six words on the target");

// A task block: the header, then a copy of the caller's argument block.
struct qrv_nr_ParallelExecutorTask : praxon::rt::TaskRecord {};

static_assert(sizeof(void*) != 4 || sizeof(qrv_nr_ParallelExecutorTask) == 8, "two words on the target");

// Heap bytes for `threads` thread records, two queues of `queueCapacity` and `tasks` tasks of
// `payloadBytes`, without block headers; -1 for a capacity below 1 or a negative size or count.
int32_t qrv_nr_ParallelExecutor_getBufferSize(int32_t threads, int32_t queueCapacity, int32_t payloadBytes,
                                              int32_t tasks);
// Clears the pool, stores env and constructs both queues: automatic worker count (-1), the caller not
// joining, affinity on. STATUS_BAD_ARGUMENT for NULL.
praxon::KitStatus qrv_nr_construct_ParallelExecutor(qrv_nr_ParallelExecutor* pool, qrv_nr_Environment* env);
// Destroys what the pool held (settings kept), makes the queues and the thread records and starts the
// workers. STATUS_BAD_ARGUMENT for a capacity below 1 or for no worker with the caller not joining; on
// any failure the pool is back in its constructed state.
praxon::KitStatus qrv_nr_ParallelExecutor_init(qrv_nr_ParallelExecutor* pool, int32_t threadCapacity,
                                               int32_t queueCapacity);
// Cancels what is queued, collects the outstanding tasks (STATUS_CANCELLED among the statuses when
// tasks were cancelled), stops and joins the workers, releases and clears everything.
praxon::KitStatus qrv_nr_destruct_ParallelExecutor(qrv_nr_ParallelExecutor* pool);
// Cancels every queued task (each comes back to the join with STATUS_CANCELLED) and refuses later forks.
praxon::KitStatus qrv_nr_ParallelExecutor_shutdown(qrv_nr_ParallelExecutor* pool);

// Queues function(copy of the payload); the caller may reuse its block at once. A NULL pool runs the
// function here and now and answers its status. STATUS_CANCELLED after shutdown, STATUS_BAD_STATE for a
// pool not initialised or a full task queue (the task is then dropped), STATUS_NO_MEMORY.
praxon::KitStatus qrv_nr_ParallelExecutor_fork(qrv_nr_ParallelExecutor* pool,
                                               praxon::rt::TaskFunction function, const void* payload,
                                               int32_t payloadBytes);
// Queues a task made by newTask. A task that the full queue refuses (STATUS_BAD_STATE) stays the caller's.
praxon::KitStatus qrv_nr_ParallelExecutor_fork_v1(qrv_nr_ParallelExecutor* pool,
                                                  qrv_nr_ParallelExecutorTask* task);
qrv_nr_ParallelExecutorTask* qrv_nr_ParallelExecutor_newTask(qrv_nr_ParallelExecutor* pool,
                                                             praxon::rt::TaskFunction function,
                                                             const void* payload, int32_t payloadBytes);
// As newTask, with a zeroed payload.
qrv_nr_ParallelExecutorTask* qrv_nr_ParallelExecutor_newTask_v1(qrv_nr_ParallelExecutor* pool,
                                                                praxon::rt::TaskFunction function,
                                                                int32_t payloadBytes);
praxon::KitStatus qrv_nr_ParallelExecutor_deleteTask(qrv_nr_ParallelExecutor* pool,
                                                     qrv_nr_ParallelExecutorTask* task);
// Waits for every task forked since the last join and answers the or of their statuses (with join2's).
praxon::KitStatus qrv_nr_ParallelExecutor_join(qrv_nr_ParallelExecutor* pool);
// As join; the tasks' or goes to `*results` when given, the pool's own status is returned.
praxon::KitStatus qrv_nr_ParallelExecutor_join2(qrv_nr_ParallelExecutor* pool, praxon::KitStatus* results);
// kernel(argument, i, n) for i = 0 .. n - 1 in parallel, n = `count`, or when that is below 1 the
// number of workers; `*results` gets the or of the kernel statuses. Returns when every invocation has
// ended. Not while forked tasks are outstanding; `count` at most the task queue's capacity
// (invocations beyond what the queue takes do not run: STATUS_BAD_STATE).
praxon::KitStatus qrv_nr_ParallelExecutor_execute(qrv_nr_ParallelExecutor* pool,
                                                  praxon::rt::KernelFunction kernel, void* argument,
                                                  int32_t count, praxon::KitStatus* results);

int32_t qrv_nr_ParallelExecutor_getNumberOfWorkers(
    qrv_nr_ParallelExecutor* pool);  // started (+ 1); 1 for NULL
// The joining caller plus the workers now inside their loop; 1 for NULL.
int32_t qrv_nr_ParallelExecutor_getNumberOfActualWorkers(qrv_nr_ParallelExecutor* pool);
int32_t qrv_nr_ParallelExecutor_getNumberOfTasks(qrv_nr_ParallelExecutor* pool);          // -1 for NULL
int32_t qrv_nr_ParallelExecutor_getNumberOfWaitingTasks(qrv_nr_ParallelExecutor* pool);   // -1 for NULL
int32_t qrv_nr_ParallelExecutor_getNumberOfFinishedTasks(qrv_nr_ParallelExecutor* pool);  // -1 for NULL

// Direct queue access for callers that manage their own tasks. Submissions count the task as
// outstanding and answer 1 when it was queued, 0 when not (it stays the caller's); removals take a
// finished task, count it collected and hand it to the caller to delete.
int32_t qrv_nr_ParallelExecutor_put(qrv_nr_ParallelExecutor* pool, qrv_nr_ParallelExecutorTask* task);
int32_t qrv_nr_ParallelExecutor_offer(qrv_nr_ParallelExecutor* pool, qrv_nr_ParallelExecutorTask* task);
int32_t qrv_nr_ParallelExecutor_offerMillis(qrv_nr_ParallelExecutor* pool, qrv_nr_ParallelExecutorTask* task,
                                            int32_t milliseconds);
qrv_nr_ParallelExecutorTask* qrv_nr_ParallelExecutor_take(qrv_nr_ParallelExecutor* pool);
qrv_nr_ParallelExecutorTask* qrv_nr_ParallelExecutor_poll(qrv_nr_ParallelExecutor* pool);
qrv_nr_ParallelExecutorTask* qrv_nr_ParallelExecutor_pollMillis(qrv_nr_ParallelExecutor* pool,
                                                                int32_t milliseconds);

// The pool's own steps: the start rule, the body of a worker thread, the pinning of the calling thread as
// worker `index`, one kernel invocation of the current execute, and stopping every worker (STATUS_BAD_STATE
// when the stop marker did not come back alone).
praxon::KitStatus qrv_nr_ParallelExecutor_startThreads(qrv_nr_ParallelExecutor* pool);
praxon::KitStatus qrv_nr_ParallelExecutor_workerMain(void* pool);
void qrv_nr_ParallelExecutor_applyAffinity(qrv_nr_ParallelExecutor* pool, int32_t index);
void qrv_nr_ParallelExecutor_runKernelStep(qrv_nr_ParallelExecutor* pool);
praxon::KitStatus qrv_nr_ParallelExecutor_stopWorkers(qrv_nr_ParallelExecutor* pool);

}  // extern "C"
