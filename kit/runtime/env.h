#pragma once
// The arena that every object of the multi-frame kit allocates from, and the environment that carries
// it. Nothing in the kit allocates from the system: the caller's work buffer becomes one arena, whose
// blocks carry guarded headers so that damage, double releases and leaks are reported.
//
// An Env begins with its heap, so the heap of an environment is `&env->heap`.

#include <cstdint>

#include "common/status.h"

extern "C" {

struct qrv_istab4_Heap2 {
  int32_t lock;            // spin word: 0 free, 1 held
  uint8_t* start;          // first block header; start + 8 is 16-byte aligned
  int32_t size;            // bytes from start to the end header, a multiple of 16
  void* root;              // payload of the root of the free-block tree, or NULL
  int32_t bytesInUse;      // sizes of the allocated blocks, headers included
  int32_t peakBytesInUse;  //
  int32_t blockCount;      // free and allocated blocks
  int32_t peakBlockCount;  //
};

struct qrv_istab4_Env {
  qrv_istab4_Heap2 heap;
  uint32_t spare;  // zero; no user
};

static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_Heap2) == 32, "eight 32-bit words on the target");
static_assert(sizeof(void*) != 4 || sizeof(qrv_istab4_Env) == 36, "heap and one word on the target");

// Clears the Env and builds its arena over `size` bytes at `buffer`; the status of
// qrv_istab4_construct_Heap2.
praxon::KitStatus qrv_istab4_construct_Env(qrv_istab4_Env* env, void* buffer, int32_t size);
// Checks the arena, releasing nothing (the buffer stays the caller's): STATUS_OK when every block is
// free and intact, STATUS_BAD_STATE for a leak or damage, STATUS_BAD_ARGUMENT for NULL.
praxon::KitStatus qrv_istab4_destruct_Env(qrv_istab4_Env* env);
// Exchanges the whole contents of two Envs. Neither may be in use by another thread.
void qrv_istab4_swap_Env(qrv_istab4_Env* a, qrv_istab4_Env* b);
// Nanoseconds of the raw monotonic clock; 0 when it cannot be read.
int64_t qrv_istab4_Env_getTick(void);

// Builds an arena over the buffer. A buffer too small for one block gives an empty arena, from which
// every allocation fails; that is not an error. STATUS_BAD_ARGUMENT for a NULL heap, a negative size,
// or a NULL buffer with a non-zero size.
praxon::KitStatus qrv_istab4_construct_Heap2(qrv_istab4_Heap2* heap, void* buffer, int32_t size);
// STATUS_OK when every block is free and every header intact, else STATUS_BAD_STATE; the arena is left
// as it is. STATUS_BAD_ARGUMENT for NULL.
praxon::KitStatus qrv_istab4_destruct_Heap2(qrv_istab4_Heap2* heap);
// At least n bytes, 16-byte aligned, not cleared; NULL when no block fits, for a NULL heap, or when the
// chosen block is damaged. A count below 1 gives one fixed read-only address that every arena accepts
// back. Any thread may call.
void* qrv_istab4_Heap2_malloc(qrv_istab4_Heap2* heap, int32_t n);
// Gives a block back. NULL and the zero-size address: STATUS_OK. A damaged block, one already free or
// an address that is no block: STATUS_BAD_STATE, nothing changed. An address outside the arena or a
// NULL heap: STATUS_BAD_ARGUMENT. Any thread may call.
praxon::KitStatus qrv_istab4_Heap2_free(qrv_istab4_Heap2* heap, void* p);
// 1 when every block header is intact, 0 when one is damaged or the heap is NULL.
int32_t qrv_istab4_Heap2_checks(const qrv_istab4_Heap2* heap);
// Nothing to show; 0.
int32_t qrv_istab4_Heap2_dump(const qrv_istab4_Heap2* heap);

}  // extern "C"
