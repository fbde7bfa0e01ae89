// How the participants of the scheduler share an event's work items, and how a waiting caller takes
// part in the work.

#include <atomic>

#include "common/runtime/system.h"
#include "kit/runtime/pel.h"
#include "kit/runtime/pel_core.h"

namespace praxon::pel {
namespace {

using Range = qrv_istab4_PelRange;

// Below this remainder a failed steal ends the search: the range is nearly done.
constexpr int32_t kWorthRetrying = 6;
constexpr int32_t kStealAttempts = 3;

std::atomic_ref<int32_t> cursorOf(Range* r) { return std::atomic_ref<int32_t>(r->cursor); }
std::atomic_ref<int32_t> endOf(Range* r) { return std::atomic_ref<int32_t>(r->end); }
int32_t remainder(Range* r) { return endOf(r).load() - cursorOf(r).load(); }

// Takes the lower half of the victim's remaining items (the larger half when odd) into the thief's own
// pair. The victim keeps claiming meanwhile, so its cursor moves by compare-and-swap from what was read.
bool steal(Pel* pel, Range* victim, Range* own) {
  if (qrv_istab4_Lock_lock(&pel->stealLock) != STATUS_OK) return false;
  bool stolen = false;
  int32_t c = cursorOf(victim).load();
  const int32_t e = endOf(victim).load();
  for (int32_t attempt = 0; attempt < kStealAttempts && c < e && !stolen; ++attempt) {
    const int32_t mid = static_cast<int32_t>((int64_t{c} + e + 1) / 2);
    if (cursorOf(victim).compare_exchange_strong(c, mid)) {
      cursorOf(own).store(c);
      endOf(own).store(mid);
      stolen = true;
    }
  }
  return qrv_istab4_Lock_unlock(&pel->stealLock) == STATUS_OK && stolen;
}

struct Call {
  qrv_istab4_PelKernelFunction kernel;
  const qrv_istab4_PelContext* context;
  void* argument;
  uint32_t mask;
  int32_t* pinned;
  KitStatus on(Range* r) const {
    return kernel(context, argument, &r->cursor, endOf(r).load(), mask, pinned);
  }
};

KitStatus runStealing(const Call& call, Range* pairs, int32_t participant, int32_t participants) {
  Range* own = &pairs[participant];
  for (;;) {
    if (remainder(own) > 0) PRAXON_TRY(call.on(own));
    for (;;) {
      Range* victim = nullptr;
      int32_t largest = 0;
      for (int32_t k = 1; k < participants; ++k) {
        Range* r = &pairs[(participant + k) % participants];
        const int32_t left = remainder(r);
        if (left > largest) {
          largest = left;
          victim = r;
        }
      }
      if (!victim) return STATUS_OK;
      if (steal(call.context->pel, victim, own)) break;
      if (largest < kWorthRetrying) return STATUS_OK;
    }
  }
}

// The caller's share of the waiting: the awaited state, and whether working still helps it.
struct Awaited {
  enum Kind { kOne, kList, kAll } kind;
  int32_t count;
  const uint32_t* ids;

  // Under the event lock.
  bool done(Pel* pel) const {
    if (kind == kAll) return pel->completedEvents == pel->enqueuedEvents;
    for (int32_t i = 0; i < count; ++i)
      if (isLive(pel, ids[i]) && !isComplete(slotOf(pel, ids[i]))) return false;
    return true;
  }
  // Whether an awaited event may still be waiting for a participant; under either lock.
  bool worthWorking(Pel* pel) const {
    if (kind == kAll) return takenOf(pel).load() < std::atomic_ref<uint32_t>(pel->enqueuedEvents).load();
    for (int32_t i = 0; i < count; ++i)
      if (isLive(pel, ids[i]) && !isTaken(slotOf(pel, ids[i]))) return true;
    return false;
  }
};

// The caller as participant 0, while an awaited event may still need it. Waits for ready events with
// the time-out; STATUS_TIMEOUT when none came in time.
KitStatus participate(Pel* pel, const Awaited& awaited, const Masks& masks) {
  for (;;) {
    PRAXON_TRY(qrv_istab4_Lock_lock(&pel->readyLock));
    KitStatus s = STATUS_OK;
    Event* e = nullptr;
    // Every wake-up tests the awaited state again before anything else.
    while (s == STATUS_OK && awaited.worthWorking(pel)) {
      if (pel->readyHead) {
        e = claimHead(pel);
        break;
      }
      s = qrv_istab4_Condition_awaitMillis(&pel->readyCondition, pel->active.timeoutMillis);
    }
    s |= qrv_istab4_Lock_unlock(&pel->readyLock);
    if (s != STATUS_OK || !e) return s;
    PRAXON_TRY(runAndLeave(pel, e, 0, masks));
  }
}

// Waits under the event lock until the awaited state holds, taking part in the work when the caller
// may. With `untilDone` a time-out is reported but the wait goes on.
KitStatus wait(Pel* pel, const Awaited& awaited, bool untilDone) {
  const qrv_istab4_PelParams& p = pel->active;
  const Masks masks = masksOf(pel, 0);
  bool pinned = false;
  KitStatus timedOut = STATUS_OK;
  KitStatus s = qrv_istab4_Lock_lock(&pel->eventLock);
  if (s != STATUS_OK) return s;
  while (!awaited.done(pel)) {
    KitStatus w = STATUS_OK;
    int32_t acquired = 0;
    if (p.callerParticipates && awaited.worthWorking(pel) &&
        qrv_istab4_Lock_tryLock(&pel->callerLock, &acquired) == STATUS_OK && acquired) {
      s = qrv_istab4_Lock_unlock(&pel->eventLock);
      const uint32_t callerCpus = p.pinOneCpuEach ? 1u << pel->cpuList[0] : p.cpuMask;
      if (callerCpus) {
        rt::pinCallingThread(callerCpus);
        pinned = true;
      }
      w = participate(pel, awaited, masks);
      s |= qrv_istab4_Lock_unlock(&pel->callerLock);
      s |= qrv_istab4_Lock_lock(&pel->eventLock);
      // Another caller that found the caller lock taken may take its turn now.
      if (s == STATUS_OK) s = qrv_istab4_Condition_signalAll(&pel->completedCondition);
      if (s != STATUS_OK) break;
    } else {
      w = qrv_istab4_Condition_awaitMillis(&pel->completedCondition, p.timeoutMillis);
    }
    if (w == STATUS_TIMEOUT) {
      timedOut = STATUS_TIMEOUT;
      if (!untilDone) break;
    } else if (w != STATUS_OK) {
      s |= w;
      break;
    }
  }
  s |= qrv_istab4_Lock_unlock(&pel->eventLock);
  if (pinned) rt::pinCallingThread(p.callerMask ? p.callerMask : rt::kAllCpus);
  return s | timedOut;
}

}  // namespace

void fillRange(const Pel* pel, Range* pairs, int32_t n) {
  const int32_t participants = pel->active.participants;
  if (pel->active.workStealing) {
    pairs[0] = {0, n};
    for (int32_t i = 1; i < participants; ++i) pairs[i] = {0, 0};
    return;
  }
  // A static division: the r surplus items go one each to the pairs at which the running sum of r
  // reaches the participant count.
  const int32_t q = n / participants;
  const int32_t r = n % participants;
  int32_t begin = 0;
  int32_t sum = 0;
  for (int32_t i = 0; i < participants; ++i) {
    sum += r;
    int32_t items = q;
    if (sum >= participants) {
      sum -= participants;
      ++items;
    }
    pairs[i] = {begin, begin + items};
    begin += items;
  }
}

KitStatus runEvent(Pel* pel, Event* e, int32_t participant, uint32_t mask) {
  int32_t pinned = mask == 0 || rt::pinCallingThread(mask) == STATUS_OK ? 1 : 0;
  const qrv_istab4_PelContext context{pel->env, pel, participant, e->itemCount, idOf(e).load()};
  const Call call{e->kernel, &context, e->argument, mask, &pinned};
  if (!e->range) {
    int32_t cursor = 0;
    return e->kernel(&context, e->argument, &cursor, e->itemCount, mask, &pinned);
  }
  const int32_t participants = pel->active.participants;
  if (pel->active.workStealing) return runStealing(call, e->range, participant, participants);
  for (int32_t k = 0; k < participants; ++k) PRAXON_TRY(call.on(&e->range[(participant + k) % participants]));
  return STATUS_OK;
}

}  // namespace praxon::pel

using praxon::KitStatus;
using praxon::STATUS_BAD_ARGUMENT;
using praxon::STATUS_BAD_STATE;
using praxon::STATUS_OK;
using namespace praxon::pel;

namespace {

// Under the event lock: the or of the kernel statuses of the listed events that are still live.
KitStatus statusOf(Pel* pel, int32_t count, const uint32_t* ids) {
  PRAXON_TRY(qrv_istab4_Lock_lock(&pel->eventLock));
  KitStatus s = STATUS_OK;
  for (int32_t i = 0; i < count; ++i)
    if (isLive(pel, ids[i])) s |= slotOf(pel, ids[i])->status;
  return s | qrv_istab4_Lock_unlock(&pel->eventLock);
}

}  // namespace

extern "C" {

KitStatus qrv_istab4_Pel_execute(Pel* pel, const qrv_istab4_PelKernel* kernel, void* argument,
                                 int32_t itemCount) {
  if (!pel || !kernel || !kernel->function || itemCount < 0) return STATUS_BAD_ARGUMENT;
  if (!(pel->flags & kInitialised)) return STATUS_BAD_STATE;
  uint32_t id = 0;
  KitStatus s = enqueue(pel, kernel->function, argument, itemCount, 0, nullptr, &id);
  if (s != STATUS_OK) return s;
  // Until the kernel has left every participant, even past a time-out: they use the caller's argument.
  s = wait(pel, Awaited{Awaited::kOne, 1, &id}, true);
  if (praxon::failed(s)) return s;
  s |= statusOf(pel, 1, &id);
  return s | qrv_istab4_Pel_releaseEvent(pel, id);
}

KitStatus qrv_istab4_Pel_waitForEvents(Pel* pel, int32_t count, const uint32_t* ids) {
  if (!pel || !ids || count < 1) return STATUS_BAD_ARGUMENT;
  if (!(pel->flags & kInitialised)) return STATUS_BAD_STATE;
  const KitStatus s = wait(pel, Awaited{Awaited::kList, count, ids}, false);
  if (s != STATUS_OK) return s;
  return statusOf(pel, count, ids);
}

KitStatus qrv_istab4_Pel_finish(Pel* pel) {
  if (!pel) return STATUS_BAD_ARGUMENT;
  if (!(pel->flags & kInitialised)) return STATUS_BAD_STATE;
  return wait(pel, Awaited{Awaited::kAll, 0, nullptr}, false);
}

}  // extern "C"
