/*
 * Exposes the shared blocking queue template under the kit's C names, bound to its runtime policy.
 * Construct has to come before init, because init takes no environment and relies on the one
 * stored in the record. Items then pass through enqueue and dequeue or their named variants, and
 * destruct ends the cycle once the queue is empty.
 */
#include "denoiser/runtime/queue.h"

#include "denoiser/runtime/runtime_policy.h"

using praxon::KitStatus;
using praxon::STATUS_BAD_ARGUMENT;
using praxon::STATUS_OK;
using Queue = praxon::rt::BlockingQueue<praxon::DenoiserRuntime>;

extern "C" {

int32_t qrv_nr_LinkedBlockingQueue_getBufferSize(int32_t capacity) { return Queue::bufferSize(capacity); }

KitStatus qrv_nr_construct_LinkedBlockingQueue(qrv_nr_LinkedBlockingQueue* queue, qrv_nr_Environment* env) {
  if (!queue) return STATUS_BAD_ARGUMENT;
  // The template call yields no status here, so null is refused beforehand and the answer is
  // fixed.
  Queue::construct(queue, env);
  return STATUS_OK;
}

KitStatus qrv_nr_LinkedBlockingQueue_init(qrv_nr_LinkedBlockingQueue* queue, int32_t capacity) {
  return Queue::init(queue, capacity);
}
KitStatus qrv_nr_destruct_LinkedBlockingQueue(qrv_nr_LinkedBlockingQueue* queue) {
  return Queue::destruct(queue);
}

int32_t qrv_nr_LinkedBlockingQueue_getCapacity(const qrv_nr_LinkedBlockingQueue* queue) {
  return Queue::capacity(queue);
}
int32_t qrv_nr_LinkedBlockingQueue_size(qrv_nr_LinkedBlockingQueue* queue) { return Queue::size(queue); }

int32_t qrv_nr_LinkedBlockingQueue_enqueue(qrv_nr_LinkedBlockingQueue* queue, void* item, int32_t wait) {
  return Queue::enqueue(queue, item, wait);
}
// NULL is the answer for nothing removed, which is why a NULL item could not be told from an empty
// queue.
void* qrv_nr_LinkedBlockingQueue_dequeue(qrv_nr_LinkedBlockingQueue* queue, int32_t wait) {
  return Queue::dequeue(queue, wait);
}

int32_t qrv_nr_LinkedBlockingQueue_put(qrv_nr_LinkedBlockingQueue* queue, void* item) {
  return Queue::put(queue, item);
}
int32_t qrv_nr_LinkedBlockingQueue_offer(qrv_nr_LinkedBlockingQueue* queue, void* item) {
  return Queue::offer(queue, item);
}
int32_t qrv_nr_LinkedBlockingQueue_offerMillis(qrv_nr_LinkedBlockingQueue* queue, void* item,
                                               int32_t milliseconds) {
  return Queue::offerMillis(queue, item, milliseconds);
}
void* qrv_nr_LinkedBlockingQueue_take(qrv_nr_LinkedBlockingQueue* queue) { return Queue::take(queue); }
void* qrv_nr_LinkedBlockingQueue_poll(qrv_nr_LinkedBlockingQueue* queue) { return Queue::poll(queue); }
void* qrv_nr_LinkedBlockingQueue_pollMillis(qrv_nr_LinkedBlockingQueue* queue, int32_t milliseconds) {
  return Queue::pollMillis(queue, milliseconds);
}

}  // extern "C"
