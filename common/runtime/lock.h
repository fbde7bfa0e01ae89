#pragma once
// The lock of both kits: a record of operation slots that its initialiser fills for a recursive
// platform mutex (kind 0) or for a spin lock on a word (kind 1).
//
// The kits differ in what an operation on an empty slot answers, in where the mutex is allocated and
// in their names; a policy P supplies those:
//   using Env, Lock                                  the kit's environment and its lock record
//   static constexpr KitStatus kEmptySlot            the answer of lock, unlock and tryLock when empty
//   static void* allocate(Env*, size_t bytes, size_t alignment)   nullptr when the heap is full
//   static KitStatus release(Env*, void* block, size_t alignment)

#include <errno.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "common/status.h"

namespace praxon::rt {

enum LockKind : int32_t { kReentrantLock = 0, kSpinLock = 1 };

// The record, laid out alike in both kits. `Self` is the kit's record type, which derives from this.
template <class Self, class Env>
struct LockRecord {
  Env* env;
  union Impl {
    pthread_mutex_t* mutex;  // kind 0: the platform mutex, in a block of the kit's heap
    uint32_t flag;           // kind 1: 0 free, 1 held
  } impl;
  KitStatus (*tryLock)(Self* lock, int32_t* acquired);
  KitStatus (*lock)(Self* lock);
  KitStatus (*unlock)(Self* lock);
  KitStatus (*destroy)(Self* lock);  // empty for the spin lock
};

template <class P>
struct Locks {
  using Env = typename P::Env;
  using Lock = typename P::Lock;

  // Heap bytes of a lock of `kind`, without block headers; -1 for an unknown kind.
  static int32_t bufferSize(int32_t kind) {
    if (kind == kReentrantLock) return static_cast<int32_t>(sizeof(pthread_mutex_t));
    return kind == kSpinLock ? 0 : -1;
  }

  static void clear(Lock* l, Env* env) {
    *l = Lock{};
    l->env = env;
  }

  // Destroys the platform object and empties the record down to its Env. A failed destroy is
  // returned with the record left whole, so that the owner can report it or try again.
  static KitStatus reset(Lock* l) {
    if (l->destroy) {
      const KitStatus s = l->destroy(l);
      if (s != STATUS_OK) return s;
    }
    clear(l, l->env);
    return STATUS_OK;
  }

  // Fills an empty record with the implementation of `kind`.
  static KitStatus init(Lock* l, int32_t kind) {
    switch (kind) {
      case kReentrantLock:
        return initReentrant(l);
      case kSpinLock:
        return initSpin(l);
      default:
        return STATUS_UNSUPPORTED;
    }
  }

  static KitStatus lock(Lock* l) {
    if (!l) return STATUS_BAD_ARGUMENT;
    return l->lock ? l->lock(l) : P::kEmptySlot;
  }
  static KitStatus unlock(Lock* l) {
    if (!l) return STATUS_BAD_ARGUMENT;
    return l->unlock ? l->unlock(l) : P::kEmptySlot;
  }
  static KitStatus tryLock(Lock* l, int32_t* acquired) {
    if (!l || !acquired) return STATUS_BAD_ARGUMENT;
    return l->tryLock ? l->tryLock(l, acquired) : P::kEmptySlot;
  }

  static KitStatus initReentrant(Lock* l) {
    void* block = P::allocate(l->env, sizeof(pthread_mutex_t), alignof(pthread_mutex_t));
    if (!block) return STATUS_NO_MEMORY;
    auto* m = static_cast<pthread_mutex_t*>(block);
    pthread_mutexattr_t attributes;
    bool made = pthread_mutexattr_init(&attributes) == 0;
    if (made) {
      made = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
             pthread_mutex_init(m, &attributes) == 0;
      pthread_mutexattr_destroy(&attributes);
    }
    if (!made) return STATUS_SYSTEM_ERROR | P::release(l->env, block, alignof(pthread_mutex_t));
    l->impl.mutex = m;
    l->tryLock = &reentrantTryLock;
    l->lock = &reentrantLock;
    l->unlock = &reentrantUnlock;
    l->destroy = &reentrantDestroy;
    return STATUS_OK;
  }

  static KitStatus initSpin(Lock* l) {
    flag(l).store(0);
    l->tryLock = &spinTryLock;
    l->lock = &spinLock;
    l->unlock = &spinUnlock;
    l->destroy = nullptr;
    return STATUS_OK;
  }

  // The mutex of a kind 0 lock, which a condition hands to the platform; nullptr for any other lock.
  static pthread_mutex_t* mutexOf(const Lock* l) {
    return l && l->tryLock == &reentrantTryLock ? l->impl.mutex : nullptr;
  }

  static KitStatus reentrantTryLock(Lock* l, int32_t* acquired) {
    const int r = pthread_mutex_trylock(l->impl.mutex);
    if (r != 0 && r != EBUSY) return STATUS_SYSTEM_ERROR;
    *acquired = r == 0 ? 1 : 0;
    return STATUS_OK;
  }
  static KitStatus reentrantLock(Lock* l) {
    return pthread_mutex_lock(l->impl.mutex) == 0 ? STATUS_OK : STATUS_SYSTEM_ERROR;
  }
  static KitStatus reentrantUnlock(Lock* l) {
    return pthread_mutex_unlock(l->impl.mutex) == 0 ? STATUS_OK : STATUS_SYSTEM_ERROR;
  }
  static KitStatus reentrantDestroy(Lock* l) {
    if (!l->impl.mutex) return STATUS_OK;
    if (pthread_mutex_destroy(l->impl.mutex) != 0) return STATUS_SYSTEM_ERROR;
    const KitStatus s = P::release(l->env, l->impl.mutex, alignof(pthread_mutex_t));
    if (s == STATUS_OK) l->impl.mutex = nullptr;
    return s;
  }

  static std::atomic_ref<uint32_t> flag(Lock* l) { return std::atomic_ref<uint32_t>(l->impl.flag); }
  // Sequentially consistent exchanges give the full barriers on either side.
  static KitStatus spinTryLock(Lock* l, int32_t* acquired) {
    uint32_t expected = 0;
    *acquired = flag(l).compare_exchange_strong(expected, 1) ? 1 : 0;
    return STATUS_OK;
  }
  static KitStatus spinLock(Lock* l) {
    for (uint32_t expected = 0; !flag(l).compare_exchange_weak(expected, 1); expected = 0) {
    }
    return STATUS_OK;
  }
  static KitStatus spinUnlock(Lock* l) {
    uint32_t expected = 1;
    flag(l).compare_exchange_strong(expected, 0);
    return STATUS_OK;
  }
};

}  // namespace praxon::rt
