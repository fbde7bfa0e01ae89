#pragma once
// The kernel scheduler: kernels over numbered work items, run by a fixed set of participants (worker
// threads of its own and, when allowed, the thread that waits). Every enqueued kernel becomes an event;
// an event is ready when the events it waits for are complete; all idle participants run a ready event
// together, each claiming work items, and the last one to leave completes it, which readies the events
// that wait for it.
//
// Event ids: the slot of id x is x mod 4096, and a slot gets a new id each time it is reused, so an old
// id is never live again until the 32-bit counter wraps. An id that is not live counts as complete.
//
// The CPU list holds the CPUs of the mask from the highest down, repeated to 32 entries; participant i
// uses entry i, and a participating caller (participant 0) the first. A participating caller is given
// the caller mask back when its wait ends (all CPUs when it is 0).
//
// A waiting caller never waits longer than the time-out at once; a wait that passes it reports
// STATUS_TIMEOUT. `execute` goes on waiting until its kernel has left every participant, since they
// work on the caller's argument; it then reports the time-out. A kernel's failure completes its event
// all the same and is reported to whoever waits for the event.

#include <cstdint>

#include "common/status.h"
#include "kit/runtime/condition.h"
#include "kit/runtime/env.h"
#include "kit/runtime/lock.h"
#include "kit/runtime/thread.h"

extern "C" {

struct qrv_istab4_Pel;

// What a kernel learns of its call.
struct qrv_istab4_PelContext {
  qrv_istab4_Env* env;
  qrv_istab4_Pel* pel;
  int32_t participant;  // 0 for a participating caller
  int32_t itemCount;    // of the event
  uint32_t eventId;
};

// A kernel claims items one at a time by an atomic increment of `*cursor`, stops at the first index at
// or beyond `end`, processes every claimed index below it once, and returns the or of their statuses.
// When `*pinned` is 0 and `cpuMask` is not, it pins itself to the mask before its items (retrying with
// each further item) and then sets `*pinned` to 1. Any number of participants may claim from one
// cursor at once.
typedef praxon::KitStatus (*qrv_istab4_PelKernelFunction)(const qrv_istab4_PelContext* context,
                                                          void* argument, int32_t* cursor, int32_t end,
                                                          uint32_t cpuMask, int32_t* pinned);

// The kernel descriptor; the scheduler reads only the function.
struct qrv_istab4_PelKernel {
  qrv_istab4_PelKernelFunction function;
  uintptr_t reserved;  // 0
};

struct qrv_istab4_PelParams {
  int32_t participants;        // 0: the online processors; the caller counts when it participates
  uint32_t cpuMask;            // 0: CPUs 0 to participants - 1
  uint32_t callerMask;         // given back to a participating caller; 0: all CPUs
  int32_t callerParticipates;  // 1: the waiting thread works as participant 0
  int32_t pinOneCpuEach;       // 1: each participant on its own CPU of the list
  int32_t workStealing;        // 1: idle participants take half of the largest remaining range
  int32_t timeoutMillis;       // of every single wait of a caller
  void* hookUserData;
  void (*startHook)(void* userData, int32_t participantPlusOne, int32_t zero);  // on each worker thread
  void (*exitHook)(void* userData);
};

// One {cursor, end} pair per participant for an event of two items or more.
struct qrv_istab4_PelRange {
  int32_t cursor;  // while the record is free: 1 + the index of the next free record's first pair
  int32_t end;
};

struct qrv_istab4_PelEvent;

struct qrv_istab4_PelDependency {
  qrv_istab4_PelDependency* next;
  qrv_istab4_PelEvent* event;  // the dependant
};

struct qrv_istab4_PelEvent {
  qrv_istab4_PelEvent* link;  // next ready event; the address 1 once taken off the ready list
  uint32_t id;                // the id while in use; otherwise low 12 bits that differ from the slot's
  int32_t references;         // held by callers; -1 once the slot is freed
  int32_t pending;            // before ready: unfinished events waited for; once ready: its runners
  int32_t itemCount;
  qrv_istab4_PelKernelFunction kernel;
  void* argument;
  qrv_istab4_PelRange* range;                // NULL for 0 or 1 item
  qrv_istab4_PelDependency* dependantsHead;  // the address 1 once complete
  qrv_istab4_PelDependency* dependantsTail;
  uint32_t status;  // or of its kernels' statuses
};

enum : int32_t {
  qrv_istab4_PEL_EVENTS = 4096,
  qrv_istab4_PEL_DEPENDENCIES = 4096,
  qrv_istab4_PEL_RANGE_PAIRS = 1024,
  qrv_istab4_PEL_MAX_WORKERS = 16,
  qrv_istab4_PEL_CPU_LIST = 32,
};

struct qrv_istab4_Pel {
  qrv_istab4_PelParams requested;  // what the owner sets before init
  qrv_istab4_Env* env;
  uint32_t flags;               // bit 0: initialised
  qrv_istab4_PelParams active;  // init's completed copy
  qrv_istab4_PelEvent events[qrv_istab4_PEL_EVENTS];
  qrv_istab4_PelEvent stop;  // never completes; on the ready list, it ends every worker
  qrv_istab4_PelEvent* readyHead;
  qrv_istab4_PelEvent* readyTail;
  qrv_istab4_PelDependency* freeDependencies;
  qrv_istab4_PelDependency dependencies[qrv_istab4_PEL_DEPENDENCIES];
  qrv_istab4_PelRange* freeRanges;
  qrv_istab4_PelRange ranges[qrv_istab4_PEL_RANGE_PAIRS];
  int32_t workerCount;
  int32_t nextParticipant;  // atomic
  int32_t freeSlots;
  uint32_t idCounter;
  uint32_t enqueuedEvents;
  uint32_t takenEvents;  // atomic
  uint32_t completedEvents;
  uint8_t cpuList[qrv_istab4_PEL_CPU_LIST];
  qrv_istab4_Lock eventLock;                // slots, ids, pools, dependencies, counters
  qrv_istab4_Lock readyLock;                // the ready list and the runners
  qrv_istab4_Lock stealLock;                // one thief at a time
  qrv_istab4_Lock callerLock;               // one participating caller at a time
  qrv_istab4_Condition readyCondition;      // partner: readyLock; the list stopped being empty
  qrv_istab4_Condition completedCondition;  // partner: eventLock; an event completed
  qrv_istab4_Thread workers[qrv_istab4_PEL_MAX_WORKERS];
};

static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_PelContext) == 20, "five words on the target");
static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_PelKernel) == 8, "two words on the target");
static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_PelParams) == 40, "ten words on the target");
static_assert(sizeof(qrv_istab4_PelRange) == 8, "a pair of 32-bit words");
static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_PelEvent) == 44, "eleven words on the target");

// Arena bytes: four mutexes and two conditions, without block headers.
int32_t qrv_istab4_Pel_getBufferSize(void);
// Clears the scheduler, stores the Env, constructs its locks, conditions and threads and writes the
// default parameters. STATUS_BAD_ARGUMENT for NULL.
praxon::KitStatus qrv_istab4_construct_Pel(qrv_istab4_Pel* pel, qrv_istab4_Env* env);
// The defaults of participants to time-out (0, 0, 0, 1, 0, 1, 3000); the hooks are left alone.
praxon::KitStatus qrv_istab4_Pel_resetParams(qrv_istab4_PelParams* params);
// The active parameters; for a NULL scheduler those of one participant, the caller.
praxon::KitStatus qrv_istab4_Pel_getParams(const qrv_istab4_Pel* pel, qrv_istab4_PelParams* out);
int32_t qrv_istab4_Pel_getNumberOfWorkers(const qrv_istab4_Pel* pel);  // active participants; 1 for NULL
// Activates the requested parameters and starts the workers. STATUS_BAD_ARGUMENT when more than 16
// workers would be needed.
praxon::KitStatus qrv_istab4_Pel_init(qrv_istab4_Pel* pel);
// Stops and joins the workers, dropping listed events, and releases the locks' platform objects.
praxon::KitStatus qrv_istab4_Pel_recycle(qrv_istab4_Pel* pel);
praxon::KitStatus qrv_istab4_destruct_Pel(qrv_istab4_Pel* pel);

// Enqueues kernel(items) to run once the listed events are complete. With `outId` the caller gets
// the id and one reference, to be released. A scheduler without room waits for completions, at most
// a time-out each: STATUS_TIMEOUT.
praxon::KitStatus qrv_istab4_Pel_enqueueKernel(qrv_istab4_Pel* pel, const qrv_istab4_PelKernel* kernel,
                                               void* argument, int32_t itemCount, int32_t waitCount,
                                               const uint32_t* waitIds, uint32_t* outId);
// enqueueKernel with one work item.
praxon::KitStatus qrv_istab4_Pel_enqueueTask(qrv_istab4_Pel* pel, const qrv_istab4_PelKernel* kernel,
                                             void* argument, int32_t waitCount, const uint32_t* waitIds,
                                             uint32_t* outId);
// STATUS_BAD_STATE for an id that is not live or holds no reference.
praxon::KitStatus qrv_istab4_Pel_retainEvent(qrv_istab4_Pel* pel, uint32_t id);
// The last reference of a complete event frees its slot; the id is then stale.
praxon::KitStatus qrv_istab4_Pel_releaseEvent(qrv_istab4_Pel* pel, uint32_t id);
// Writes 0.0; `what` from 0 to 3.
praxon::KitStatus qrv_istab4_Pel_getEventProfilingInfo(const qrv_istab4_Pel* pel, uint32_t id, int32_t what,
                                                       double* out);

// Runs kernel(items) and returns when it is over, with the or of its kernels' statuses.
praxon::KitStatus qrv_istab4_Pel_execute(qrv_istab4_Pel* pel, const qrv_istab4_PelKernel* kernel,
                                         void* argument, int32_t itemCount);
// Returns when every listed event is complete, with the or of their kernels' statuses; references are
// left to the caller. STATUS_TIMEOUT when a single wait passed the time-out.
praxon::KitStatus qrv_istab4_Pel_waitForEvents(qrv_istab4_Pel* pel, int32_t count, const uint32_t* ids);
// Returns when every enqueued event is complete.
praxon::KitStatus qrv_istab4_Pel_finish(qrv_istab4_Pel* pel);

}  // extern "C"
