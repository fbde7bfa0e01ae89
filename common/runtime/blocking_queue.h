#pragma once
// The bounded first-in first-out queue of both kits: non-null pointers on a ring of capacity + 2 nodes,
// with one lock for the putting end and one for the taking end, so that a putter and a taker never
// wait for each other. Only the item count is shared between the ends, and it changes atomically.
//
// Besides what common/runtime/condition.h asks of the policy P: `using Queue`, the kit's record,
// which derives from QueueRecord.

#include <atomic>
#include <cstdint>
#include <limits>

#include "common/runtime/condition.h"
#include "common/runtime/lock.h"

namespace praxon::rt {

struct QueueNode {
  void* item;
  QueueNode* next;
};

template <class Env, class Lock, class Condition>
struct QueueRecord {
  Env* env;
  int32_t capacity;  // at least 1 once initialised
  QueueNode* nodes;  // ring of capacity + 2 nodes
  QueueNode* head;   // the dummy node; the oldest item is in its successor
  QueueNode* tail;   // the newest node; the dummy when the queue is empty
  int32_t count;     // atomic
  int32_t cursor;    // atomic; the ring position of the next node to claim
  Lock putLock;
  Lock takeLock;
  Condition notFull;   // partner: putLock
  Condition notEmpty;  // partner: takeLock
};

template <class P>
struct BlockingQueue {
  using Env = typename P::Env;
  using Queue = typename P::Queue;
  using L = Locks<P>;
  using C = Conditions<P>;

  // How long an insertion or a removal waits for room or for an item.
  static constexpr int32_t kForever = -1;
  static constexpr int32_t kNoWait = 0;

  // Heap bytes of a queue of `capacity`, without block headers; -1 when it cannot be made.
  static int32_t bufferSize(int32_t capacity) {
    const int64_t fixed = 2 * int64_t{L::bufferSize(kReentrantLock)} + 2 * int64_t{C::bufferSize()};
    const int64_t bytes = fixed + (int64_t{capacity} + 2) * int64_t{sizeof(QueueNode)};
    if (capacity < 1 || bytes > std::numeric_limits<int32_t>::max()) return -1;
    return static_cast<int32_t>(bytes);
  }

  static void construct(Queue* q, Env* env) {
    *q = Queue{};
    q->env = env;
    L::clear(&q->putLock, env);
    L::clear(&q->takeLock, env);
    C::clear(&q->notFull, env);
    C::clear(&q->notEmpty, env);
  }

  // Only an empty queue is destroyed; one that still holds items answers STATUS_BAD_STATE and stays
  // usable.
  static KitStatus destruct(Queue* q) {
    if (!q) return STATUS_BAD_ARGUMENT;
    if (q->head != q->tail) return STATUS_BAD_STATE;
    if (q->nodes) {
      const KitStatus s = P::release(q->env, q->nodes, alignof(QueueNode));
      if (s != STATUS_OK) return s;
      q->nodes = nullptr;
    }
    PRAXON_TRY(L::reset(&q->putLock));
    PRAXON_TRY(L::reset(&q->takeLock));
    PRAXON_TRY(C::reset(&q->notFull));
    PRAXON_TRY(C::reset(&q->notEmpty));
    *q = Queue{};
    return STATUS_OK;
  }

  static KitStatus init(Queue* q, int32_t capacity) {
    if (!q || capacity < 1 || bufferSize(capacity) < 0) return STATUS_BAD_ARGUMENT;
    Env* env = q->env;
    PRAXON_TRY(destruct(q));
    construct(q, env);
    PRAXON_TRY(L::init(&q->putLock, kReentrantLock));
    PRAXON_TRY(L::init(&q->takeLock, kReentrantLock));
    PRAXON_TRY(C::init(&q->notFull, &q->putLock));
    PRAXON_TRY(C::init(&q->notEmpty, &q->takeLock));
    const size_t ringBytes = (static_cast<size_t>(capacity) + 2) * sizeof(QueueNode);
    q->nodes = static_cast<QueueNode*>(P::allocate(env, ringBytes, alignof(QueueNode)));
    if (!q->nodes) return STATUS_NO_MEMORY;
    QueueNode* dummy = claimNode(q, capacity);
    *dummy = QueueNode{};
    q->head = q->tail = dummy;
    q->capacity = capacity;
    return STATUS_OK;
  }

  static int32_t capacity(const Queue* q) { return q ? q->capacity : -1; }
  static int32_t size(Queue* q) { return q ? count(q).load() : -1; }

  // 1 when the item went in, 0 when it did not. `wait` is kForever, kNoWait or milliseconds, each wait
  // restarting the full time after a wake-up that finds the queue still full.
  static int32_t enqueue(Queue* q, void* item, int32_t wait) {
    if (!q || !item || q->capacity < 1) return 0;
    if (failed(L::lock(&q->putLock))) return 0;
    while (count(q).load() >= q->capacity) {
      const KitStatus s = wait == kNoWait ? STATUS_TIMEOUT
                          : wait < 0      ? C::await(&q->notFull)
                                          : C::awaitMillis(&q->notFull, wait);
      // A timed wait looks at the count once more before giving up: room made as the time ran out
      // may have signalled nobody else.
      if (s == STATUS_TIMEOUT && wait > 0 && count(q).load() < q->capacity) break;
      if (s != STATUS_OK) {
        L::unlock(&q->putLock);
        return 0;
      }
    }
    QueueNode* node = claimNode(q, q->capacity);
    node->item = item;
    node->next = nullptr;
    q->tail->next = node;
    q->tail = node;
    const int32_t before = count(q).fetch_add(1);
    if (before + 1 < q->capacity) C::signal(&q->notFull);
    L::unlock(&q->putLock);
    if (before == 0) wake(&q->takeLock, &q->notEmpty);
    // Once linked the item is in the queue, whatever a later signal reported: answering 0 would have
    // the caller free or resubmit something that a consumer is about to take.
    return 1;
  }

  // The oldest item, or nullptr when none was taken; `wait` as for enqueue.
  static void* dequeue(Queue* q, int32_t wait) {
    if (!q || q->capacity < 1) return nullptr;
    if (failed(L::lock(&q->takeLock))) return nullptr;
    while (count(q).load() <= 0) {
      const KitStatus s = wait == kNoWait ? STATUS_TIMEOUT
                          : wait < 0      ? C::await(&q->notEmpty)
                                          : C::awaitMillis(&q->notEmpty, wait);
      if (s == STATUS_TIMEOUT && wait > 0 && count(q).load() > 0) break;
      if (s != STATUS_OK) {
        L::unlock(&q->takeLock);
        return nullptr;
      }
    }
    QueueNode* first = q->head->next;
    void* item = first->item;
    first->item = nullptr;
    q->head = first;
    const int32_t before = count(q).fetch_sub(1);
    if (before > 1) C::signal(&q->notEmpty);
    L::unlock(&q->takeLock);
    if (before == q->capacity) wake(&q->putLock, &q->notFull);
    // Unlinked, the item is the caller's whatever a later signal reported.
    return item;
  }

  static int32_t put(Queue* q, void* item) { return enqueue(q, item, kForever); }
  static int32_t offer(Queue* q, void* item) { return enqueue(q, item, kNoWait); }
  static int32_t offerMillis(Queue* q, void* item, int32_t ms) {
    return enqueue(q, item, ms > 0 ? ms : kNoWait);
  }
  static void* take(Queue* q) { return dequeue(q, kForever); }
  static void* poll(Queue* q) { return dequeue(q, kNoWait); }
  static void* pollMillis(Queue* q, int32_t ms) { return dequeue(q, ms > 0 ? ms : kNoWait); }

 private:
  static std::atomic_ref<int32_t> count(Queue* q) { return std::atomic_ref<int32_t>(q->count); }

  // Nodes are claimed in ring order, positions 0 to capacity + 1. With at most capacity items and the
  // dummy linked, the node at the cursor is always free.
  static QueueNode* claimNode(Queue* q, int32_t capacity) {
    std::atomic_ref<int32_t> cursor(q->cursor);
    int32_t c = cursor.load();
    while (!cursor.compare_exchange_weak(c, c > capacity ? 0 : c + 1)) {
    }
    return &q->nodes[c];
  }

  // Wakes the other end's next waiter under that end's lock, never while holding the own one.
  static void wake(typename P::Lock* lock, typename P::Condition* condition) {
    if (failed(L::lock(lock))) return;
    C::signal(condition);
    L::unlock(lock);
  }
};

}  // namespace praxon::rt
