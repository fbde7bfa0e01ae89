// The scheduler's life cycle, its events and dependencies, and its worker threads.

#include "kit/runtime/pel.h"

#include <cstring>

#include "common/runtime/system.h"
#include "kit/runtime/pel_core.h"
#include "kit/runtime/syscall.h"

namespace praxon::pel {
namespace {

constexpr int32_t kDefaultTimeoutMillis = 3000;

int32_t participantsOf(const Pel* pel) { return pel->active.participants; }
int32_t callerFlag(const qrv_istab4_PelParams& p) { return p.callerParticipates ? 1 : 0; }

// Range records: floor(1024 / participants) records of one pair per participant, chained through the
// first word of each.
void chainRanges(Pel* pel) {
  // With 3 participants there are 341 records, starting at pairs 0, 3, 6 and so on; pair 1023
  // stays unused. The first record's cursor is 4, meaning the next record starts at pair 3, and
  // the last one's is 0.
  const int32_t p = participantsOf(pel);
  const int32_t records = qrv_istab4_PEL_RANGE_PAIRS / p;
  pel->freeRanges = records > 0 ? &pel->ranges[0] : nullptr;
  for (int32_t r = 0; r < records; ++r) pel->ranges[r * p].cursor = r + 1 < records ? (r + 1) * p + 1 : 0;
}
qrv_istab4_PelRange* popRange(Pel* pel) {
  qrv_istab4_PelRange* record = pel->freeRanges;
  // The link is stored as index + 1 so that 0 can end the chain; pair 0 is itself a valid record.
  if (record) pel->freeRanges = record->cursor > 0 ? &pel->ranges[record->cursor - 1] : nullptr;
  return record;
}
void pushRange(Pel* pel, qrv_istab4_PelRange* record) {
  record->cursor = pel->freeRanges ? static_cast<int32_t>(pel->freeRanges - pel->ranges) + 1 : 0;
  pel->freeRanges = record;
}

void freeSlot(Pel* pel, Event* e) {
  // The changed id no longer matches the slot's position in its low 12 bits, which is how
  // claimSlot recognises a free slot.
  e->references = -1;
  idOf(e).store(e->id - kFreedIdStep);
  ++pel->freeSlots;
}

// Under the event lock (or with no other thread about): appends a ready event, waking every waiting
// participant when the list was empty.
KitStatus appendReady(Pel* pel, Event* e) {
  // This nests the ready lock inside the event lock. Code that holds the ready lock must therefore
  // release it before taking the event lock, or two threads could block each other.
  PRAXON_TRY(qrv_istab4_Lock_lock(&pel->readyLock));
  const bool wasEmpty = pel->readyHead == nullptr;
  linkOf(e).store(nullptr);
  // Once the stop event is listed, a newly readied event is linked behind it and is never reached
  // by a worker.
  if (wasEmpty) {
    pel->readyHead = e;
  } else {
    linkOf(pel->readyTail).store(e);
  }
  pel->readyTail = e;
  // Participants sleep only while the list is empty, so an append to a non-empty list needs no
  // signal. All are woken because several may join one multi-item event.
  const KitStatus s = wasEmpty ? qrv_istab4_Condition_signalAll(&pel->readyCondition) : STATUS_OK;
  return s | qrv_istab4_Lock_unlock(&pel->readyLock);
}

// Under the ready lock.
void takeOff(Pel* pel, Event* e) {
  // `e` must be the head, since its link becomes the new head. The marker stored afterwards tells
  // a taken event from a listed tail, whose link is null.
  pel->readyHead = linkOf(e).load();
  if (!pel->readyHead) pel->readyTail = nullptr;
  linkOf(e).store(marker<Event>());
  takenOf(pel).fetch_add(1);
}

// Under the event lock: readies the dependants, frees what the event held and wakes every waiter.
KitStatus complete(Pel* pel, Event* e) {
  KitStatus s = STATUS_OK;
  qrv_istab4_PelDependency* last = nullptr;
  for (qrv_istab4_PelDependency* d = e->dependantsHead; d; d = d->next) {
    // `pending` changes meaning here: until it reaches 0 it counts unfinished dependencies under
    // the event lock, and once the event is listed it counts runners under the ready lock.
    if (--d->event->pending == 0) s |= appendReady(pel, d->event);
    last = d;
  }
  // The whole list goes back to the pool in one splice: its last node is linked to the old free
  // list and its head becomes the new one.
  if (last) {
    last->next = pel->freeDependencies;
    pel->freeDependencies = e->dependantsHead;
  }
  // From here on enqueue sees this event as complete and adds no node to its list, so no later
  // dependant can be left waiting for it.
  e->dependantsHead = marker<qrv_istab4_PelDependency>();
  e->dependantsTail = nullptr;
  ++pel->completedEvents;
  // The range can be reused only now, because runners claim their items from it until the last one
  // has left.
  if (e->range) pushRange(pel, e->range);
  e->range = nullptr;
  // Enqueues short of a slot, a range record or a dependency node sleep on this condition too.
  // They cannot look before the caller releases the event lock, so freeing the slot after the
  // signal is in time.
  s |= qrv_istab4_Condition_signalAll(&pel->completedCondition);
  // An event that a caller still references keeps its slot, and with it its status, until
  // releaseEvent drops the last reference.
  if (e->references == 0) freeSlot(pel, e);
  return s;
}

// Takes back the dependency nodes that name `e` from the lists of the first `count` listed events.
void withdrawDependencies(Pel* pel, Event* e, int32_t count, const uint32_t* waitIds) {
  for (int32_t i = count - 1; i >= 0; --i) {
    Event* d = slotOf(pel, waitIds[i]);
    // The event lock has been held since enqueue added its nodes, so a node for `e` can only be
    // the tail. An id listed twice has one node; the second visit finds another tail and skips it.
    qrv_istab4_PelDependency* tail = d->dependantsTail;
    if (!isLive(pel, waitIds[i]) || isComplete(d) || !tail || tail->event != e) continue;
    qrv_istab4_PelDependency* before = nullptr;
    // The list is singly linked, so the node before the tail has to be found by walking from the
    // head.
    for (qrv_istab4_PelDependency* n = d->dependantsHead; n != tail; n = n->next) before = n;
    if (before) {
      before->next = nullptr;
    } else {
      d->dependantsHead = nullptr;
    }
    d->dependantsTail = before;
    tail->next = pel->freeDependencies;
    pel->freeDependencies = tail;
  }
  e->pending = 0;
}

// Under the event lock: claims a slot, and a range record when needed; NULL when there is none.
Event* claimSlot(Pel* pel, bool needsRange) {
  // Both resources are checked before either is taken, so a refusal leaves nothing to undo.
  if (pel->freeSlots < 1 || (needsRange && !pel->freeRanges)) return nullptr;
  // Ids whose slot is in use are skipped. If the counter is 4096 and slot 0 still holds id 0, the
  // low 12 bits match and 4097 is tried, which is slot 1. The search ends because at least one
  // slot is free.
  uint32_t id = pel->idCounter;
  while ((slotOf(pel, id)->id & kSlotMask) == (id & kSlotMask)) ++id;
  Event* e = slotOf(pel, id);
  // Field by field: the id word is read by participants without the event lock.
  linkOf(e).store(nullptr);
  e->references = 0;
  e->pending = 0;
  e->itemCount = 0;
  e->kernel = nullptr;
  e->argument = nullptr;
  e->range = needsRange ? popRange(pel) : nullptr;
  e->dependantsHead = e->dependantsTail = nullptr;
  e->status = STATUS_OK;
  idOf(e).store(id);
  pel->idCounter = id + 1;
  --pel->freeSlots;
  return e;
}

KitStatus workerMain(void* argument) {
  auto* pel = static_cast<Pel*>(argument);
  // Init starts this counter at 1 when the caller participates, which keeps 0 for the caller. With
  // 4 participants the workers then become 1 to 3, and their start hooks receive 2 to 4.
  const int32_t participant = std::atomic_ref<int32_t>(pel->nextParticipant).fetch_add(1);
  const qrv_istab4_PelParams& params = pel->active;
  if (params.startHook) params.startHook(params.hookUserData, participant + 1, 0);
  const Masks masks = masksOf(pel, participant);
  if (masks.own) rt::pinCallingThread(masks.own);
  KitStatus s = STATUS_OK;
  for (;;) {
    // The wait below is a loop because another participant may have emptied the list again before
    // this one gets the lock back.
    s = qrv_istab4_Lock_lock(&pel->readyLock);
    if (s != STATUS_OK) break;
    while (!pel->readyHead && s == STATUS_OK) s = qrv_istab4_Condition_await(&pel->readyCondition);
    Event* e = s == STATUS_OK ? claimHead(pel) : nullptr;
    s |= qrv_istab4_Lock_unlock(&pel->readyLock);
    if (s != STATUS_OK || !e) break;  // a failure, or the stop event
    // A kernel's own failure is recorded in the event and not returned here, so it does not end
    // the worker; a failing lock or condition call does.
    s = runAndLeave(pel, e, participant, masks);
    if (s != STATUS_OK) break;
  }
  if (params.exitHook) params.exitHook(params.hookUserData);
  return s;
}

// Puts the stop event at the head of the list, dropping whatever is listed, and wakes every worker.
KitStatus stopWorkers(Pel* pel, int32_t started) {
  KitStatus s = qrv_istab4_Lock_lock(&pel->readyLock);
  if (s == STATUS_OK) {
    // claimHead never takes the stop event off, so it stays at the head for every worker to see.
    // The tail must change too, or a later append would write to a dropped event.
    pel->readyHead = pel->readyTail = &pel->stop;
    s = qrv_istab4_Condition_signalAll(&pel->readyCondition) | qrv_istab4_Lock_unlock(&pel->readyLock);
  }
  // Joining waits for kernels that are already running. Init passes the number of threads it
  // managed to start, so no unstarted thread is joined.
  for (int32_t i = 0; i < started; ++i) s |= qrv_istab4_Thread_join(&pel->workers[i]);
  return s;
}

}  // namespace

Masks masksOf(const Pel* pel, int32_t participant) {
  const qrv_istab4_PelParams& p = pel->active;
  // With a CPU mask of 12 the list runs 3, 2, 3, 2, so participants 0, 1 and 2 get the own masks
  // 8, 4 and 8. A single-item event is given the whole CPU mask instead.
  if (p.pinOneCpuEach) return {1u << pel->cpuList[participant % qrv_istab4_PEL_CPU_LIST], p.cpuMask};
  return {p.cpuMask, p.cpuMask ? p.cpuMask : rt::kAllCpus};
}

// Call with the ready lock held. A multi-item event stays at the head after a claim, so further
// idle participants can join it; each claim adds one runner to `pending`.
Event* claimHead(Pel* pel) {
  Event* e = pel->readyHead;
  if (!e || e == &pel->stop) return nullptr;
  // A single-item event runs on one participant only.
  if (e->pending == 0 && !e->range) takeOff(pel, e);
  ++e->pending;
  return e;
}

KitStatus runAndLeave(Pel* pel, Event* e, int32_t participant, const Masks& masks) {
  const KitStatus r = runEvent(pel, e, participant, e->range ? masks.own : masks.shared);
  // Several runners of one event may fail at the same time without holding a lock, hence the
  // atomic or.
  if (r != STATUS_OK) std::atomic_ref<uint32_t>(e->status).fetch_or(r);
  PRAXON_TRY(qrv_istab4_Lock_lock(&pel->readyLock));
  // The first runner to leave a multi-item event lists it no longer, so that no idle participant
  // joins it again.
  if (pel->readyHead == e) takeOff(pel, e);
  // The event is off the list by now and can gain no runner, so exactly one participant brings the
  // count to 0 and completes it.
  const bool last = --e->pending == 0;
  PRAXON_TRY(qrv_istab4_Lock_unlock(&pel->readyLock));
  if (!last) return STATUS_OK;
  // The ready lock is already released here, because complete() takes it again inside the event
  // lock when it readies dependants.
  PRAXON_TRY(qrv_istab4_Lock_lock(&pel->eventLock));
  const KitStatus s = complete(pel, e);
  return s | qrv_istab4_Lock_unlock(&pel->eventLock);
}

KitStatus enqueue(Pel* pel, qrv_istab4_PelKernelFunction kernel, void* argument, int32_t itemCount,
                  int32_t waitCount, const uint32_t* waitIds, uint32_t* outId) {
  PRAXON_TRY(qrv_istab4_Lock_lock(&pel->eventLock));
  const int32_t timeout = pel->active.timeoutMillis;
  const bool needsRange = itemCount >= 2;
  Event* e = nullptr;
  KitStatus s = STATUS_OK;
  bool timedOut = false;
  // Each pass gets a slot, a range if needed and all dependency nodes, or gives everything back
  // and waits. Holding only part of them while waiting could starve the events whose completion it
  // needs.
  while (!e) {
    e = claimSlot(pel, needsRange);
    if (e) {
      e->itemCount = itemCount;
      e->kernel = kernel;
      e->argument = argument;
      if (e->range) fillRange(pel, e->range, itemCount);
      for (int32_t i = 0; i < waitCount && e; ++i) {
        Event* d = slotOf(pel, waitIds[i]);
        // A stale or complete id counts as met. The event lock keeps a dependency from completing
        // between this test and the linking below.
        if (!isLive(pel, waitIds[i]) || isComplete(d)) continue;
        // Catches an id listed twice: for the ids 7, 9, 7, all unfinished, the third finds this
        // event at the tail of 7's list, and `pending` ends at 2.
        if (d->dependantsTail && d->dependantsTail->event == e) continue;
        qrv_istab4_PelDependency* node = pel->freeDependencies;
        if (!node) {
          // Out of nodes: undo this event entirely and wait for completions to return some.
          withdrawDependencies(pel, e, i, waitIds);
          if (e->range) pushRange(pel, e->range);
          e->range = nullptr;
          freeSlot(pel, e);
          e = nullptr;
          break;
        }
        pel->freeDependencies = node->next;
        *node = {nullptr, e};
        if (d->dependantsTail) {
          d->dependantsTail->next = node;
        } else {
          d->dependantsHead = node;
        }
        d->dependantsTail = node;
        ++e->pending;
      }
    }
    if (!e) {
      if (timedOut) {
        const KitStatus u = qrv_istab4_Lock_unlock(&pel->eventLock);
        return STATUS_TIMEOUT | u;
      }
      // The time-out applies to each wait, not to the whole call: at 3000 ms, a completion every 2
      // seconds that frees too little keeps the loop going.
      s = qrv_istab4_Condition_awaitMillis(&pel->completedCondition, timeout);
      // A wait that timed out tries once more: a slot freed as the time ran out is taken.
      timedOut = s == STATUS_TIMEOUT;
      if (timedOut) s = STATUS_OK;
      if (s != STATUS_OK) {
        const KitStatus u = qrv_istab4_Lock_unlock(&pel->eventLock);
        return s | u;
      }
    }
  }
  std::atomic_ref<uint32_t>(pel->enqueuedEvents).fetch_add(1);
  // The reference is taken before the event lock is released, since complete() frees an event
  // without references at once.
  if (outId) {
    *outId = e->id;
    ++e->references;
  }
  // Decided under the event lock: once the lock is released a dependency may complete and list the
  // event itself.
  if (e->pending == 0) s = appendReady(pel, e);
  return s | qrv_istab4_Lock_unlock(&pel->eventLock);
}

}  // namespace praxon::pel

using praxon::KitStatus;
using praxon::STATUS_BAD_ARGUMENT;
using praxon::STATUS_BAD_STATE;
using praxon::STATUS_OK;
using namespace praxon::pel;

extern "C" {

int32_t qrv_istab4_Pel_getBufferSize(void) {
  return 4 * qrv_istab4_Lock_getBufferSize(praxon::rt::kReentrantLock) +
         2 * qrv_istab4_Condition_getBufferSize() +
         qrv_istab4_PEL_MAX_WORKERS * qrv_istab4_Thread_getBufferSize();
}

KitStatus qrv_istab4_construct_Pel(Pel* pel, qrv_istab4_Env* env) {
  if (!pel) return STATUS_BAD_ARGUMENT;
  std::memset(static_cast<void*>(pel), 0, sizeof *pel);  // far too large for a temporary
  pel->env = env;
  for (qrv_istab4_Lock* l : {&pel->eventLock, &pel->readyLock, &pel->stealLock, &pel->callerLock})
    qrv_istab4_construct_Lock(l, env);
  qrv_istab4_construct_Condition(&pel->readyCondition, env);
  qrv_istab4_construct_Condition(&pel->completedCondition, env);
  for (qrv_istab4_Thread& t : pel->workers) qrv_istab4_construct_Thread(&t, env);
  // Only `requested` gets the defaults. `active` stays zero until init copies it, so
  // getNumberOfWorkers answers 0 before then.
  return qrv_istab4_Pel_resetParams(&pel->requested);
}

KitStatus qrv_istab4_Pel_resetParams(qrv_istab4_PelParams* params) {
  if (!params) return STATUS_BAD_ARGUMENT;
  params->participants = 0;
  params->cpuMask = 0;
  params->callerMask = 0;
  params->callerParticipates = 1;
  params->pinOneCpuEach = 0;
  params->workStealing = 1;
  params->timeoutMillis = praxon::pel::kDefaultTimeoutMillis;
  return STATUS_OK;
}

KitStatus qrv_istab4_Pel_getParams(const Pel* pel, qrv_istab4_PelParams* out) {
  if (!out) return STATUS_BAD_ARGUMENT;
  if (pel) {
    *out = pel->active;
    return STATUS_OK;
  }
  // The hook members of `out` keep whatever they held before the call.
  qrv_istab4_Pel_resetParams(out);
  out->participants = 1;
  return STATUS_OK;
}

int32_t qrv_istab4_Pel_getNumberOfWorkers(const Pel* pel) { return pel ? pel->active.participants : 1; }

KitStatus qrv_istab4_Pel_init(Pel* pel) {
  if (!pel) return STATUS_BAD_ARGUMENT;
  PRAXON_TRY(qrv_istab4_Pel_recycle(pel));
  qrv_istab4_PelParams& p = pel->active;
  p = pel->requested;
  if (p.participants < 1) p.participants = qrv_istab4_Syscall_getNumberOfProcessors(pel->env);
  if (p.participants < 1) return STATUS_BAD_ARGUMENT;
  // A participating caller needs no thread, so 17 participants are accepted with it and refused
  // without it. One participant with the caller gives no workers at all.
  pel->workerCount = p.participants - callerFlag(p);
  if (pel->workerCount > qrv_istab4_PEL_MAX_WORKERS) return STATUS_BAD_ARGUMENT;

  // The CPU list runs from the highest CPU of the mask down, repeated to fill its 32 entries.
  const uint32_t mask = p.cpuMask              ? p.cpuMask
                        : p.participants >= 32 ? praxon::rt::kAllCpus
                                               : (1u << p.participants) - 1;
  // For 4 participants and no mask the bits are 15, giving 3, 2, 1, 0; entry 4 then copies entry
  // 0, and so on to the end.
  int32_t listed = 0;
  for (int32_t cpu = 31; cpu >= 0; --cpu)
    if (mask & (1u << cpu)) pel->cpuList[listed++] = static_cast<uint8_t>(cpu);
  for (int32_t i = listed; i < qrv_istab4_PEL_CPU_LIST; ++i) pel->cpuList[i] = pel->cpuList[i - listed];

  for (uint32_t j = 0; j < qrv_istab4_PEL_EVENTS; ++j) {
    pel->events[j] = Event{};
    pel->events[j].id = j + 1;  // free: its low 12 bits differ from j
  }
  pel->idCounter = 0;
  pel->freeSlots = qrv_istab4_PEL_EVENTS;
  pel->stop = Event{};
  pel->stop.range = marker<qrv_istab4_PelRange>();
  for (int32_t i = 0; i < qrv_istab4_PEL_DEPENDENCIES; ++i)
    pel->dependencies[i] = {i + 1 < qrv_istab4_PEL_DEPENDENCIES ? &pel->dependencies[i + 1] : nullptr,
                            nullptr};
  pel->freeDependencies = &pel->dependencies[0];
  // Needs the participant count settled above, because it fixes the size of a record.
  chainRanges(pel);
  pel->readyHead = pel->readyTail = nullptr;
  pel->enqueuedEvents = pel->takenEvents = pel->completedEvents = 0;

  for (qrv_istab4_Lock* l : {&pel->eventLock, &pel->readyLock, &pel->stealLock, &pel->callerLock})
    PRAXON_TRY(qrv_istab4_Lock_init(l, praxon::rt::kReentrantLock));
  PRAXON_TRY(qrv_istab4_Condition_init(&pel->readyCondition, &pel->readyLock));
  PRAXON_TRY(qrv_istab4_Condition_init(&pel->completedCondition, &pel->eventLock));
  // Must be set before the first thread starts, since each worker draws its number from it.
  pel->nextParticipant = callerFlag(p);

  for (int32_t i = 0; i < pel->workerCount; ++i) {
    const KitStatus s = qrv_istab4_Thread_start(&pel->workers[i], &workerMain, pel);
    // The workers started so far are stopped and joined before the error is returned.
    if (s != STATUS_OK) return s | stopWorkers(pel, i);
  }
  pel->flags |= kInitialised;
  return STATUS_OK;
}

KitStatus qrv_istab4_Pel_recycle(Pel* pel) {
  if (!pel) return STATUS_BAD_ARGUMENT;
  if (!(pel->flags & kInitialised)) return STATUS_OK;
  // Cleared before the workers stop, so that an enqueue coming after this is refused with
  // STATUS_BAD_STATE.
  pel->flags &= ~kInitialised;
  PRAXON_TRY(stopWorkers(pel, pel->workerCount));
  // The workers use these conditions and locks, so they must be joined first.
  KitStatus s = qrv_istab4_Condition_recycle(&pel->readyCondition);
  s |= qrv_istab4_Condition_recycle(&pel->completedCondition);
  for (qrv_istab4_Lock* l : {&pel->eventLock, &pel->readyLock, &pel->stealLock, &pel->callerLock})
    s |= qrv_istab4_Lock_recycle(l);
  return s;
}

KitStatus qrv_istab4_destruct_Pel(Pel* pel) {
  if (!pel) return STATUS_BAD_ARGUMENT;
  PRAXON_TRY(qrv_istab4_Pel_recycle(pel));
  // Any failure returns before the final zeroing, which would otherwise erase the records of
  // platform objects that still exist.
  for (qrv_istab4_Thread& t : pel->workers) PRAXON_TRY(qrv_istab4_destruct_Thread(&t));
  PRAXON_TRY(qrv_istab4_destruct_Condition(&pel->readyCondition));
  PRAXON_TRY(qrv_istab4_destruct_Condition(&pel->completedCondition));
  for (qrv_istab4_Lock* l : {&pel->eventLock, &pel->readyLock, &pel->stealLock, &pel->callerLock})
    PRAXON_TRY(qrv_istab4_destruct_Lock(l));
  std::memset(static_cast<void*>(pel), 0, sizeof *pel);
  return STATUS_OK;
}

KitStatus qrv_istab4_Pel_enqueueKernel(Pel* pel, const qrv_istab4_PelKernel* kernel, void* argument,
                                       int32_t itemCount, int32_t waitCount, const uint32_t* waitIds,
                                       uint32_t* outId) {
  // Zero items are allowed: the event still waits for its list and completes like any other.
  if (!pel || !kernel || !kernel->function || itemCount < 0 || waitCount < 0 || (waitCount > 0 && !waitIds))
    return STATUS_BAD_ARGUMENT;
  if (!(pel->flags & kInitialised)) return STATUS_BAD_STATE;
  return enqueue(pel, kernel->function, argument, itemCount, waitCount, waitIds, outId);
}

KitStatus qrv_istab4_Pel_enqueueTask(Pel* pel, const qrv_istab4_PelKernel* kernel, void* argument,
                                     int32_t waitCount, const uint32_t* waitIds, uint32_t* outId) {
  return qrv_istab4_Pel_enqueueKernel(pel, kernel, argument, 1, waitCount, waitIds, outId);
}

KitStatus qrv_istab4_Pel_retainEvent(Pel* pel, uint32_t id) {
  if (!pel) return STATUS_BAD_ARGUMENT;
  PRAXON_TRY(qrv_istab4_Lock_lock(&pel->eventLock));
  Event* e = slotOf(pel, id);
  // An event enqueued without `outId` has no reference and cannot be retained, even while it is
  // unfinished.
  const bool held = isLive(pel, id) && e->references > 0;
  if (held) ++e->references;
  return (held ? STATUS_OK : STATUS_BAD_STATE) | qrv_istab4_Lock_unlock(&pel->eventLock);
}

KitStatus qrv_istab4_Pel_releaseEvent(Pel* pel, uint32_t id) {
  if (!pel) return STATUS_BAD_ARGUMENT;
  PRAXON_TRY(qrv_istab4_Lock_lock(&pel->eventLock));
  Event* e = slotOf(pel, id);
  const bool held = isLive(pel, id) && e->references > 0;
  KitStatus s = held ? STATUS_OK : STATUS_BAD_STATE;
  // If the event is still unfinished, the slot is left for complete() to free. Both places hold
  // the event lock, so only one of them frees it.
  if (held && --e->references == 0 && isComplete(e)) {
    freeSlot(pel, e);
    // An enqueue may be waiting for a slot.
    s |= qrv_istab4_Condition_signalAll(&pel->completedCondition);
  }
  return s | qrv_istab4_Lock_unlock(&pel->eventLock);
}

KitStatus qrv_istab4_Pel_getEventProfilingInfo(const Pel* pel, uint32_t, int32_t what, double* out) {
  if (!pel || !out || what < 0 || what > 3) return STATUS_BAD_ARGUMENT;
  *out = 0.0;
  return STATUS_OK;
}

}  // extern "C"
