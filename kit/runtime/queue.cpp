/*
 * Gives the shared blocking queue template a C interface, with KitRuntime supplying its lock,
 * condition and arena types. A queue is constructed with its Env, then init makes the node ring
 * for a capacity; recycle brings it back to the constructed state and destruct ends its use.
 * Waiting and ordering are left to the template, whose answers to insertions and removals pass
 * through unchanged.
 */
#include "kit/runtime/queue.h"

#include "kit/runtime/runtime_policy.h"

using praxon::KitStatus;
using praxon::STATUS_BAD_ARGUMENT;
using praxon::STATUS_OK;
using Queue = praxon::rt::BlockingQueue<praxon::KitRuntime>;

extern "C" {

int32_t qrv_istab4_LinkedBlockingQueue_getBufferSize(int32_t capacity) { return Queue::bufferSize(capacity); }

KitStatus qrv_istab4_construct_LinkedBlockingQueue(qrv_istab4_LinkedBlockingQueue* queue,
                                                   qrv_istab4_Env* env) {
  // NULL is caught here because the construct call below yields no status to pass on.
  if (!queue) return STATUS_BAD_ARGUMENT;
  Queue::construct(queue, env);
  return STATUS_OK;
}

KitStatus qrv_istab4_LinkedBlockingQueue_init(qrv_istab4_LinkedBlockingQueue* queue, int32_t capacity) {
  return Queue::init(queue, capacity);
}

KitStatus qrv_istab4_LinkedBlockingQueue_recycle(qrv_istab4_LinkedBlockingQueue* queue) {
  if (!queue) return STATUS_BAD_ARGUMENT;
  // Read before the teardown, since construct needs the same Env again.
  qrv_istab4_Env* env = queue->env;
  // A queue that still holds items returns here; constructing over it would zero the record and
  // lose its nodes with the items in them.
  PRAXON_TRY(Queue::destruct(queue));
  Queue::construct(queue, env);
  return STATUS_OK;
}

KitStatus qrv_istab4_destruct_LinkedBlockingQueue(qrv_istab4_LinkedBlockingQueue* queue) {
  return Queue::destruct(queue);
}

int32_t qrv_istab4_LinkedBlockingQueue_getCapacity(const qrv_istab4_LinkedBlockingQueue* queue) {
  return Queue::capacity(queue);
}
int32_t qrv_istab4_LinkedBlockingQueue_size(qrv_istab4_LinkedBlockingQueue* queue) {
  return Queue::size(queue);
}

int32_t qrv_istab4_LinkedBlockingQueue_put(qrv_istab4_LinkedBlockingQueue* queue, void* item) {
  return Queue::put(queue, item);
}
int32_t qrv_istab4_LinkedBlockingQueue_offer(qrv_istab4_LinkedBlockingQueue* queue, void* item) {
  return Queue::offer(queue, item);
}
int32_t qrv_istab4_LinkedBlockingQueue_offerMillis(qrv_istab4_LinkedBlockingQueue* queue, void* item,
                                                   int32_t milliseconds) {
  return Queue::offerMillis(queue, item, milliseconds);
}
void* qrv_istab4_LinkedBlockingQueue_take(qrv_istab4_LinkedBlockingQueue* queue) {
  return Queue::take(queue);
}
void* qrv_istab4_LinkedBlockingQueue_poll(qrv_istab4_LinkedBlockingQueue* queue) {
  return Queue::poll(queue);
}
void* qrv_istab4_LinkedBlockingQueue_pollMillis(qrv_istab4_LinkedBlockingQueue* queue, int32_t milliseconds) {
  return Queue::pollMillis(queue, milliseconds);
}

}  // extern "C"
