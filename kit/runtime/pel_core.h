#pragma once
// What the scheduler's life cycle and events (pel.cpp) share with its work and waits (pel_run.cpp).

#include <atomic>
#include <cstdint>

#include "kit/runtime/pel.h"

namespace praxon::pel {

using Event = qrv_istab4_PelEvent;
using Pel = qrv_istab4_Pel;

inline constexpr uint32_t kSlotMask = qrv_istab4_PEL_EVENTS - 1;
// Lowering a freed slot's id word by this changes its low 12 bits, so no old id matches it again.
inline constexpr uint32_t kFreedIdStep = qrv_istab4_PEL_EVENTS + 1;
inline constexpr uint32_t kInitialised = 1;

// The address 1 marks an event taken off the ready list (link), a complete one (dependants) and the
// stop event (range), which must never be taken off.
template <class T>
T* marker() {
  return reinterpret_cast<T*>(uintptr_t{1});
}

// Fields that a participant reads without the lock that guards their writes.
inline std::atomic_ref<uint32_t> idOf(Event* e) { return std::atomic_ref<uint32_t>(e->id); }
inline std::atomic_ref<Event*> linkOf(Event* e) { return std::atomic_ref<Event*>(e->link); }
inline std::atomic_ref<uint32_t> takenOf(Pel* pel) { return std::atomic_ref<uint32_t>(pel->takenEvents); }

inline Event* slotOf(Pel* pel, uint32_t id) { return &pel->events[id & kSlotMask]; }
inline bool isLive(Pel* pel, uint32_t id) { return idOf(slotOf(pel, id)).load() == id; }
inline bool isComplete(const Event* e) { return e->dependantsHead == marker<qrv_istab4_PelDependency>(); }
inline bool isTaken(Event* e) { return linkOf(e).load() == marker<Event>(); }

// The participant's masks: `own` for kernels of multi-item events, `shared` for single-item ones.
struct Masks {
  uint32_t own;
  uint32_t shared;
};
Masks masksOf(const Pel* pel, int32_t participant);

// Under the ready lock: takes the head event for a participant, counting it as a runner. NULL when the
// list is empty or headed by the stop event.
Event* claimHead(Pel* pel);
// Runs `e` as `participant`, then leaves it, completing it when the last runner.
KitStatus runAndLeave(Pel* pel, Event* e, int32_t participant, const Masks& masks);
// Runs the kernel of `e` on the participant's share of its items (pel_run.cpp).
KitStatus runEvent(Pel* pel, Event* e, int32_t participant, uint32_t mask);
// Fills the range record of a new event of n items.
void fillRange(const Pel* pel, qrv_istab4_PelRange* pairs, int32_t n);

// The enqueue behind enqueueKernel, enqueueTask and execute; with `outId` the enqueuer holds one
// reference.
KitStatus enqueue(Pel* pel, qrv_istab4_PelKernelFunction kernel, void* argument, int32_t itemCount,
                  int32_t waitCount, const uint32_t* waitIds, uint32_t* outId);

}  // namespace praxon::pel
