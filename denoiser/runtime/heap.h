#pragma once
// The spatial kit's first-fit heap over a caller's work buffer.
//
// Every block, free or allocated, starts with a 16-byte header of four 32-bit links: previous and next
// on the free list, previous and next in address order. Links are offsets from `start` plus one, so 0
// means none and the header has the same size on every build. An allocated block carries a marker in
// both free-list links. The free list is kept in ascending address order and neighbouring free blocks
// are merged on release.

#include <cstdint>

#include "common/status.h"

extern "C" {

struct qrv_nr_Heap {
  uint8_t* start;      // buffer address rounded up to 4
  uint8_t* end;        // buffer end rounded down to 4
  uint8_t* highWater;  // highest block end ever handed out
  uint8_t* freeHead;   // header of the first free block, or NULL
  uint32_t lock;       // spin word: 0 free, 1 held
};

// Builds a heap over [buffer, buffer + size): one free block covering it. A NULL buffer gives an
// empty heap from which every allocation fails. Returns 0.
praxon::KitStatus qrv_nr_construct_Heap(qrv_nr_Heap* heap, void* buffer, uint32_t size);
// Nothing to release: the memory is the caller's. Returns 0.
praxon::KitStatus qrv_nr_destruct_Heap(qrv_nr_Heap* heap);
// A payload of at least `size` bytes, 4-byte aligned and not cleared; NULL for 0 bytes, for a size
// whose block would not fit in 32 bits, or when no free block fits. Any thread may call.
void* qrv_nr_Heap_malloc(qrv_nr_Heap* heap, uint32_t size);
// Gives a block back: 0, or STATUS_FAILED (heap untouched) for an address that is no live block of
// this heap. NULL gives 0. Any thread may call.
praxon::KitStatus qrv_nr_Heap_free(qrv_nr_Heap* heap, void* payload);
// Bytes from start to the highest block end ever handed out.
uint32_t qrv_nr_Heap_getMaxUsedSize(const qrv_nr_Heap* heap);
// 1 when the links and markers are consistent, 0 at the first damage found. For a quiescent heap.
int32_t qrv_nr_Heap_checks(const qrv_nr_Heap* heap);

}  // extern "C"
