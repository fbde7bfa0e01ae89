#pragma once
// The kit's bounded blocking queue of non-NULL pointers, first in first out. Producers and consumers
// take separate locks, so one insertion and one removal proceed at once; any number of each may use
// a queue. Insertions answer 1 when the item went in and 0 when not; removals the item or NULL.
// Timed forms wait at most their time again after each wake-up; a time of 0 or less does not wait.

#include <cstdint>

#include "common/runtime/blocking_queue.h"
#include "common/status.h"
#include "kit/runtime/condition.h"
#include "kit/runtime/env.h"
#include "kit/runtime/lock.h"

extern "C" {

struct qrv_istab4_LinkedBlockingQueue
    : praxon::rt::QueueRecord<qrv_istab4_Env, qrv_istab4_Lock, qrv_istab4_Condition> {};

static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_LinkedBlockingQueue) == 28 + 2 * 24 + 2 * 32,
              "seven words, two locks and two conditions on the target");

// Arena bytes of a queue of `capacity`: two mutexes, two conditions and capacity + 2 nodes of two
// pointers, without block headers; -1 for a capacity below 1.
int32_t qrv_istab4_LinkedBlockingQueue_getBufferSize(int32_t capacity);
// Zeroes the queue, stores the Env and constructs its locks and conditions; 0.
praxon::KitStatus qrv_istab4_construct_LinkedBlockingQueue(qrv_istab4_LinkedBlockingQueue* queue,
                                                           qrv_istab4_Env* env);
// Recycles, then makes the locks, the conditions and the node ring. STATUS_BAD_ARGUMENT for a capacity
// below 1, STATUS_BAD_STATE while items are queued, STATUS_NO_MEMORY.
praxon::KitStatus qrv_istab4_LinkedBlockingQueue_init(qrv_istab4_LinkedBlockingQueue* queue,
                                                      int32_t capacity);
// Destructs and constructs again with the same Env.
praxon::KitStatus qrv_istab4_LinkedBlockingQueue_recycle(qrv_istab4_LinkedBlockingQueue* queue);
// Releases everything; a queue that still holds items answers STATUS_BAD_STATE and stays as it is.
praxon::KitStatus qrv_istab4_destruct_LinkedBlockingQueue(qrv_istab4_LinkedBlockingQueue* queue);
int32_t qrv_istab4_LinkedBlockingQueue_getCapacity(
    const qrv_istab4_LinkedBlockingQueue* queue);                                    // -1 for NULL
int32_t qrv_istab4_LinkedBlockingQueue_size(qrv_istab4_LinkedBlockingQueue* queue);  // -1 for NULL

int32_t qrv_istab4_LinkedBlockingQueue_put(qrv_istab4_LinkedBlockingQueue* queue, void* item);
int32_t qrv_istab4_LinkedBlockingQueue_offer(qrv_istab4_LinkedBlockingQueue* queue, void* item);
int32_t qrv_istab4_LinkedBlockingQueue_offerMillis(qrv_istab4_LinkedBlockingQueue* queue, void* item,
                                                   int32_t milliseconds);
void* qrv_istab4_LinkedBlockingQueue_take(qrv_istab4_LinkedBlockingQueue* queue);
void* qrv_istab4_LinkedBlockingQueue_poll(qrv_istab4_LinkedBlockingQueue* queue);
void* qrv_istab4_LinkedBlockingQueue_pollMillis(qrv_istab4_LinkedBlockingQueue* queue, int32_t milliseconds);

}  // extern "C"
