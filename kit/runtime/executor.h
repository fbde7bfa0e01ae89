#pragma once
// The kit's fork/join thread pool. A caller forks tasks and joins once, which waits for every forked
// task and answers the or of their statuses; `execute` runs one kernel a given number of times in
// parallel. One owner thread at a time forks, joins and executes.
//
// The owner may set numWorkers, callerJoins, affinity, cpuMask and settings.callerMask between
// construction and init. With affinity on, worker k runs on the (k mod n)-th of the n CPUs of the mask
// in increasing order, and a joining caller runs queued work on the first of them, then gets the
// caller mask back (all CPUs when it is 0). Pinning that the system refuses is ignored.
//
// Band operations ask the task queue's capacity for their band count: a pool holds that many queued
// tasks and that many finished ones.

#include <cstdint>

#include "common/runtime/executor.h"
#include "common/status.h"
#include "kit/runtime/env.h"
#include "kit/runtime/queue.h"
#include "kit/runtime/thread.h"

extern "C" {

struct qrv_istab4_ParallelExecutorSettings {
  uint32_t callerMask;   // the affinity a joining caller gets back; 0 = all CPUs
  uint32_t reserved[6];  // kept across recycling, not read by the pool
};

struct qrv_istab4_ParallelExecutor
    : praxon::rt::ExecutorRecord<qrv_istab4_Env, qrv_istab4_LinkedBlockingQueue, qrv_istab4_Thread,
                                 qrv_istab4_ParallelExecutorSettings> {};

static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_ParallelExecutor) == 68 + 2 * 140 + 4 + 32 + 24,
              "seventeen words, two queues, the table, the CPU list and six words on the target");

// A task block: the header, then a copy of the caller's argument block.
struct qrv_istab4_ParallelExecutorTask : praxon::rt::TaskRecord {};

static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_ParallelExecutorTask) == 8, "two words on the target");

// Arena bytes of a pool of `threads` thread objects, two queues of `queueCapacity` and `tasks` tasks of
// `payloadBytes`, without block headers; -1 for a capacity below 1 or a negative size or count.
int32_t qrv_istab4_ParallelExecutor_getBufferSize(int32_t threads, int32_t queueCapacity,
                                                  int32_t payloadBytes, int32_t tasks);
// Zeroes the pool, stores the Env and constructs both queues: automatic worker count (-1), the caller
// not joining, affinity on. STATUS_BAD_ARGUMENT for NULL.
praxon::KitStatus qrv_istab4_construct_ParallelExecutor(qrv_istab4_ParallelExecutor* pool,
                                                        qrv_istab4_Env* env);
// Makes the queues and the thread table and starts the workers. STATUS_BAD_ARGUMENT for a capacity
// below 1 or for no worker with the caller not joining; on any failure the pool is back in its
// constructed state, settings kept.
praxon::KitStatus qrv_istab4_ParallelExecutor_init(qrv_istab4_ParallelExecutor* pool, int32_t threadCapacity,
                                                   int32_t queueCapacity);
// Destructs and constructs again, keeping the Env and the settings, and returns what the destruction
// reported; a pool whose queues still hold items is left as it is, to be looked at.
praxon::KitStatus qrv_istab4_ParallelExecutor_recycle(qrv_istab4_ParallelExecutor* pool);
// Cancels what is queued, collects the outstanding tasks, stops and joins the workers and releases
// everything; the or of what it found (STATUS_CANCELLED among it when tasks were cancelled).
praxon::KitStatus qrv_istab4_destruct_ParallelExecutor(qrv_istab4_ParallelExecutor* pool);
// Cancels every queued task (each comes back to the join with STATUS_CANCELLED) and refuses later forks.
praxon::KitStatus qrv_istab4_ParallelExecutor_shutdown(qrv_istab4_ParallelExecutor* pool);

// Queues function(copy of the payload). The caller may reuse its block at once. A NULL pool runs the
// function here and now and answers its status. STATUS_CANCELLED after shutdown, STATUS_BAD_STATE for a
// pool not initialised or a full task queue (the task is then dropped), STATUS_NO_MEMORY.
praxon::KitStatus qrv_istab4_ParallelExecutor_fork(qrv_istab4_ParallelExecutor* pool,
                                                   praxon::rt::TaskFunction function, const void* payload,
                                                   int32_t payloadBytes);
// Waits for every outstanding task and answers the or of their statuses (with join2's own).
praxon::KitStatus qrv_istab4_ParallelExecutor_join(qrv_istab4_ParallelExecutor* pool);
// As join; the tasks' or goes to `*results`, the pool's own status is returned.
praxon::KitStatus qrv_istab4_ParallelExecutor_join2(qrv_istab4_ParallelExecutor* pool,
                                                    praxon::KitStatus* results);
// kernel(argument, i, n) for i = 0 .. n - 1 in parallel, n = `count`, or when that is below 1 the
// started workers plus the joining caller; `*results` gets the or of the kernel statuses. Returns when
// every invocation has ended. Not while forked tasks are outstanding; `count` at most the task
// queue's capacity (invocations beyond what the queue takes do not run: STATUS_BAD_STATE).
praxon::KitStatus qrv_istab4_ParallelExecutor_execute(qrv_istab4_ParallelExecutor* pool,
                                                      praxon::rt::KernelFunction kernel, void* argument,
                                                      int32_t count, praxon::KitStatus* results);

// A cleared task with a copy of the payload, or NULL. `newTask_v1` leaves the payload zeroed.
qrv_istab4_ParallelExecutorTask* qrv_istab4_ParallelExecutor_newTask(qrv_istab4_ParallelExecutor* pool,
                                                                     praxon::rt::TaskFunction function,
                                                                     const void* payload,
                                                                     int32_t payloadBytes);
qrv_istab4_ParallelExecutorTask* qrv_istab4_ParallelExecutor_newTask_v1(qrv_istab4_ParallelExecutor* pool,
                                                                        praxon::rt::TaskFunction function,
                                                                        int32_t payloadBytes);
praxon::KitStatus qrv_istab4_ParallelExecutor_deleteTask(qrv_istab4_ParallelExecutor* pool,
                                                         qrv_istab4_ParallelExecutorTask* task);

// Direct queue access for callers that manage their own tasks. Submissions count the task as
// outstanding and answer 1 when it was queued, 0 when not (it stays the caller's); removals take a
// finished task, count it collected and hand it to the caller to delete.
int32_t qrv_istab4_ParallelExecutor_put(qrv_istab4_ParallelExecutor* pool,
                                        qrv_istab4_ParallelExecutorTask* task);
int32_t qrv_istab4_ParallelExecutor_offer(qrv_istab4_ParallelExecutor* pool,
                                          qrv_istab4_ParallelExecutorTask* task);
int32_t qrv_istab4_ParallelExecutor_offerMillis(qrv_istab4_ParallelExecutor* pool,
                                                qrv_istab4_ParallelExecutorTask* task, int32_t milliseconds);
qrv_istab4_ParallelExecutorTask* qrv_istab4_ParallelExecutor_take(qrv_istab4_ParallelExecutor* pool);
qrv_istab4_ParallelExecutorTask* qrv_istab4_ParallelExecutor_poll(qrv_istab4_ParallelExecutor* pool);
qrv_istab4_ParallelExecutorTask* qrv_istab4_ParallelExecutor_pollMillis(qrv_istab4_ParallelExecutor* pool,
                                                                        int32_t milliseconds);

int32_t qrv_istab4_ParallelExecutor_getNumberOfTasks(qrv_istab4_ParallelExecutor* pool);  // -1 for NULL
int32_t qrv_istab4_ParallelExecutor_getNumberOfWaitingTasks(
    qrv_istab4_ParallelExecutor* pool);  // -1 for NULL
int32_t qrv_istab4_ParallelExecutor_getNumberOfFinishedTasks(
    qrv_istab4_ParallelExecutor* pool);  // -1 for NULL

}  // extern "C"
