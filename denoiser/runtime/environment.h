#pragma once
// The environment that every object of the spatial kit keeps: the heap over the caller's work buffer,
// and aligned allocation from it for records that hold pointers or platform objects.

#include <cstddef>
#include <cstdint>

#include "common/status.h"
#include "denoiser/runtime/heap.h"

extern "C" {

struct qrv_nr_Environment {
  qrv_nr_Heap heap;  // first member: an environment is used as its heap
};

// Clears the environment and builds its heap over the buffer; returns 0.
praxon::KitStatus qrv_nr_construct_Environment(qrv_nr_Environment* env, void* buffer, uint32_t size);
// Returns 0; the buffer stays the caller's.
praxon::KitStatus qrv_nr_destruct_Environment(qrv_nr_Environment* env);
// Exchanges the whole contents of two environments; neither may be in use.
void qrv_nr_swap_Environment(qrv_nr_Environment* a, qrv_nr_Environment* b);

// `size` bytes aligned to the smallest power of two from 4 up that is at least `alignment`; NULL when
// the heap has no room. The block is `size` + the alignment + 4 bytes (`size` + 8 at alignment 4), and
// the 32-bit word just before the result holds the result's distance from the block rather than the
// block's address: a 64-bit build cannot keep an address in that word, and a wider word would change the
// block sizes and with them the heap's layout and the work-buffer figures that both builds share. Only
// qrv_nr_Env_freeAlignment reads the word.
void* qrv_nr_Env_mallocAlignment(qrv_nr_Environment* env, uint32_t size, uint32_t alignment);
// Frees a result of qrv_nr_Env_mallocAlignment; NULL gives 0.
praxon::KitStatus qrv_nr_Env_freeAlignment(qrv_nr_Environment* env, void* aligned);

}  // extern "C"

namespace praxon {

// Aligned to what a T needs: for records that hold pointers, atomics or platform objects.
template <class T>
T* allocateRecord(qrv_nr_Environment* env, uint32_t count = 1) {
  const uint64_t bytes = uint64_t{sizeof(T)} * count;
  if (bytes > UINT32_MAX) return nullptr;
  return static_cast<T*>(qrv_nr_Env_mallocAlignment(env, static_cast<uint32_t>(bytes), alignof(T)));
}

inline KitStatus freeRecord(qrv_nr_Environment* env, void* record) {
  return qrv_nr_Env_freeAlignment(env, record);
}

}  // namespace praxon
