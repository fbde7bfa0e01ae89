#pragma once
// The condition variable of both kits, bound to a kind 0 lock whose mutex its waits release and take
// again. A wake-up says nothing about the awaited state: callers test it again after every wait.
//
// Besides what common/runtime/lock.h asks of the policy P: `using Condition`, the kit's record.

#include <errno.h>
#include <pthread.h>
#include <time.h>

#include <cstdint>

#include "common/runtime/lock.h"
#include "common/runtime/system.h"

namespace praxon::rt {

template <class Self, class Env, class Lock>
struct ConditionRecord {
  Env* env;
  pthread_cond_t* cond;  // in a block of the kit's heap
  Lock* lock;            // the partner lock
  KitStatus (*await)(Self* condition);
  KitStatus (*awaitMillis)(Self* condition, uint32_t milliseconds);
  KitStatus (*signal)(Self* condition);
  KitStatus (*signalAll)(Self* condition);
  KitStatus (*destroy)(Self* condition);
};

template <class P>
struct Conditions {
  using Env = typename P::Env;
  using Lock = typename P::Lock;
  using Condition = typename P::Condition;

  static int32_t bufferSize() { return static_cast<int32_t>(sizeof(pthread_cond_t)); }

  static void clear(Condition* c, Env* env) {
    *c = Condition{};
    c->env = env;
  }

  // As Locks::reset: a failed destroy is returned with the record left whole.
  static KitStatus reset(Condition* c) {
    if (c->destroy) {
      const KitStatus s = c->destroy(c);
      if (s != STATUS_OK) return s;
    }
    clear(c, c->env);
    return STATUS_OK;
  }

  // Fills an empty record: a platform condition with default attributes, bound to `partner`.
  static KitStatus init(Condition* c, Lock* partner) {
    void* block = P::allocate(c->env, sizeof(pthread_cond_t), alignof(pthread_cond_t));
    if (!block) return STATUS_NO_MEMORY;
    auto* cond = static_cast<pthread_cond_t*>(block);
    if (pthread_cond_init(cond, nullptr) != 0)
      return STATUS_SYSTEM_ERROR | P::release(c->env, block, alignof(pthread_cond_t));
    c->cond = cond;
    c->lock = partner;
    c->await = &awaitSlot;
    c->awaitMillis = &awaitMillisSlot;
    c->signal = &signalSlot;
    c->signalAll = &signalAllSlot;
    c->destroy = &destroySlot;
    return STATUS_OK;
  }

  static KitStatus await(Condition* c) {
    if (!c) return STATUS_BAD_ARGUMENT;
    return c->await ? c->await(c) : P::kEmptySlot;
  }
  // A negative time waits as 0 does: not at all when nobody has signalled.
  static KitStatus awaitMillis(Condition* c, int32_t milliseconds) {
    if (!c) return STATUS_BAD_ARGUMENT;
    if (!c->awaitMillis) return P::kEmptySlot;
    return c->awaitMillis(c, milliseconds < 0 ? 0u : static_cast<uint32_t>(milliseconds));
  }
  static KitStatus signal(Condition* c) {
    if (!c) return STATUS_BAD_ARGUMENT;
    return c->signal ? c->signal(c) : P::kEmptySlot;
  }
  // Waking nobody is no error in either kit.
  static KitStatus signalAll(Condition* c) {
    if (!c) return STATUS_BAD_ARGUMENT;
    return c->signalAll ? c->signalAll(c) : STATUS_OK;
  }

  // A partner that is not a kind 0 lock has no mutex to hand over; waiting on it is refused.
  static KitStatus awaitSlot(Condition* c) {
    pthread_mutex_t* m = Locks<P>::mutexOf(c->lock);
    if (!m) return STATUS_BAD_STATE;
    return pthread_cond_wait(c->cond, m) == 0 ? STATUS_OK : STATUS_SYSTEM_ERROR;
  }
  // Waits until the real-time clock passes now + `milliseconds`; STATUS_TIMEOUT when it did.
  static KitStatus awaitMillisSlot(Condition* c, uint32_t milliseconds) {
    pthread_mutex_t* m = Locks<P>::mutexOf(c->lock);
    if (!m) return STATUS_BAD_STATE;
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return STATUS_SYSTEM_ERROR;
    const timespec deadline = deadlineAfter(now, milliseconds);
    const int r = pthread_cond_timedwait(c->cond, m, &deadline);
    if (r == 0) return STATUS_OK;
    return r == ETIMEDOUT ? STATUS_TIMEOUT : STATUS_SYSTEM_ERROR;
  }
  static KitStatus signalSlot(Condition* c) {
    return pthread_cond_signal(c->cond) == 0 ? STATUS_OK : STATUS_SYSTEM_ERROR;
  }
  static KitStatus signalAllSlot(Condition* c) {
    return pthread_cond_broadcast(c->cond) == 0 ? STATUS_OK : STATUS_SYSTEM_ERROR;
  }
  static KitStatus destroySlot(Condition* c) {
    if (!c->cond) return STATUS_OK;
    if (pthread_cond_destroy(c->cond) != 0) return STATUS_SYSTEM_ERROR;
    const KitStatus s = P::release(c->env, c->cond, alignof(pthread_cond_t));
    if (s == STATUS_OK) c->cond = nullptr;
    return s;
  }
};

}  // namespace praxon::rt
