#pragma once
// The spatial kit's bounded blocking queue of non-NULL pointers, first in first out, with separate
// locks for its two ends. Insertions answer 1 when the item went in and 0 when not; removals the item
// or NULL. A timed form waits at most its time again after each wake-up; a negative time is 0.

#include <cstdint>

#include "common/runtime/blocking_queue.h"
#include "common/status.h"
#include "denoiser/runtime/condition.h"
#include "denoiser/runtime/environment.h"
#include "denoiser/runtime/lock.h"

extern "C" {

struct qrv_nr_LinkedBlockingQueue
    : praxon::rt::QueueRecord<qrv_nr_Environment, qrv_nr_Lock, qrv_nr_Condition> {};

static_assert(sizeof(void*) != 4 || sizeof(qrv_nr_LinkedBlockingQueue) == 28 + 2 * 24 + 2 * 32,
              "seven words, two locks and two conditions on the target");

// Heap bytes of a queue of `capacity`: two mutexes, two conditions and capacity + 2 nodes of two
// pointers, without block headers; -1 for a capacity below 1.
int32_t qrv_nr_LinkedBlockingQueue_getBufferSize(int32_t capacity);
// Clears the queue, stores env and constructs its locks and conditions; 0.
praxon::KitStatus qrv_nr_construct_LinkedBlockingQueue(qrv_nr_LinkedBlockingQueue* queue,
                                                       qrv_nr_Environment* env);
// Destructs, constructs again and makes the locks, conditions and node ring. STATUS_BAD_ARGUMENT for a
// capacity below 1, STATUS_BAD_STATE while items are queued, STATUS_NO_MEMORY.
praxon::KitStatus qrv_nr_LinkedBlockingQueue_init(qrv_nr_LinkedBlockingQueue* queue, int32_t capacity);
// Releases everything; a queue that still holds items answers STATUS_BAD_STATE and stays usable.
praxon::KitStatus qrv_nr_destruct_LinkedBlockingQueue(qrv_nr_LinkedBlockingQueue* queue);
int32_t qrv_nr_LinkedBlockingQueue_getCapacity(const qrv_nr_LinkedBlockingQueue* queue);  // -1 for NULL
int32_t qrv_nr_LinkedBlockingQueue_size(qrv_nr_LinkedBlockingQueue* queue);               // -1 for NULL

// `wait`: -1 as long as it takes, 0 not at all, else milliseconds.
int32_t qrv_nr_LinkedBlockingQueue_enqueue(qrv_nr_LinkedBlockingQueue* queue, void* item, int32_t wait);
void* qrv_nr_LinkedBlockingQueue_dequeue(qrv_nr_LinkedBlockingQueue* queue, int32_t wait);

int32_t qrv_nr_LinkedBlockingQueue_put(qrv_nr_LinkedBlockingQueue* queue, void* item);
int32_t qrv_nr_LinkedBlockingQueue_offer(qrv_nr_LinkedBlockingQueue* queue, void* item);
int32_t qrv_nr_LinkedBlockingQueue_offerMillis(qrv_nr_LinkedBlockingQueue* queue, void* item,
                                               int32_t milliseconds);
void* qrv_nr_LinkedBlockingQueue_take(qrv_nr_LinkedBlockingQueue* queue);
void* qrv_nr_LinkedBlockingQueue_poll(qrv_nr_LinkedBlockingQueue* queue);
void* qrv_nr_LinkedBlockingQueue_pollMillis(qrv_nr_LinkedBlockingQueue* queue, int32_t milliseconds);

}  // extern "C"
