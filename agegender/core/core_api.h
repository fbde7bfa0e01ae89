#pragma once
// The C names of the image and container core. The core exists once; every function is exported
// under its fine-path name (AGEGENDER_qvk...) and, as the same code, under its coarse-path name
// (AGEGENDER_ecl_vk...), for the two eye detectors that were written against either set.

#include "agegender/core/image.h"
#include "agegender/core/storage.h"

extern "C" {

#define PRAXON_CORE_TWINS(X)                                                                              \
  X(void*, Alloc, (size_t size, MHandle manager))                                                         \
  X(void, Free, (void** cell, MHandle manager))                                                           \
  X(AGEGENDER_qvkImage*, CreateImageHeader,                                                               \
    (AGEGENDER_qvkSize size, uint32_t depth, int32_t channels, void* data, MHandle manager))              \
  X(AGEGENDER_qvkImage*, CreateImage,                                                                     \
    (AGEGENDER_qvkSize size, uint32_t depth, int32_t channels, MHandle manager))                          \
  X(void, ReleaseImageHeader, (AGEGENDER_qvkImage * *cell, MHandle manager))                              \
  X(void, ReleaseImage, (AGEGENDER_qvkImage * *cell, MHandle manager))                                    \
  X(AGEGENDER_qvkSize, GetSize, (const void* imageOrMat))                                                 \
  X(AGEGENDER_qvkMat*, GetMat, (void* imageOrMat, AGEGENDER_qvkMat* header, int32_t* coi))                \
  X(void, Integral, (const void* source, void* sum, void* squaredSum))                                    \
  X(AGEGENDER_qvkMemStorage*, CreateMemStorage, (int32_t blockSize, MHandle manager))                     \
  X(AGEGENDER_qvkMemStorage*, CreateChildMemStorage, (AGEGENDER_qvkMemStorage * parent, MHandle manager)) \
  X(void*, MemStorageAlloc, (AGEGENDER_qvkMemStorage * storage, size_t size, MHandle manager))            \
  X(int32_t, GoNextMemBlock, (AGEGENDER_qvkMemStorage * storage, MHandle manager))                        \
  X(void, ClearMemStorage, (AGEGENDER_qvkMemStorage * storage, MHandle manager))                          \
  X(int32_t, DestroyMemStorage, (AGEGENDER_qvkMemStorage * storage, MHandle manager))                     \
  X(int32_t, ReleaseMemStorage, (AGEGENDER_qvkMemStorage * *cell, MHandle manager))                       \
  X(AGEGENDER_qvkSeq*, CreateSeq,                                                                         \
    (uint32_t flags, int32_t headerSize, int32_t elementSize, AGEGENDER_qvkMemStorage * storage,          \
     MHandle manager))                                                                                    \
  X(void*, SeqPush, (AGEGENDER_qvkSeq * seq, const void* element, MHandle manager))                       \
  X(void*, GetSeqElem, (const AGEGENDER_qvkSeq* seq, int32_t index, AGEGENDER_qvkSeqBlock** block))       \
  X(void, ClearSeq, (AGEGENDER_qvkSeq * seq))                                                             \
  X(int32_t, GrowSeq, (AGEGENDER_qvkSeq * seq, MHandle manager))                                          \
  X(int32_t, StartAppendToSeq, (AGEGENDER_qvkSeq * seq, AGEGENDER_qvkSeqWriter * writer))                 \
  X(int32_t, CreateSeqBlock, (AGEGENDER_qvkSeqWriter * writer, MHandle manager))                          \
  X(AGEGENDER_qvkSeq*, EndWriteSeq, (AGEGENDER_qvkSeqWriter * writer))                                    \
  X(int32_t, StartReadSeq, (const AGEGENDER_qvkSeq* seq, AGEGENDER_qvkSeqReader* reader))

#define PRAXON_DECLARE_TWIN(ret, name, params) \
  ret AGEGENDER_qvk##name params;              \
  ret AGEGENDER_ecl_vk##name params;
PRAXON_CORE_TWINS(PRAXON_DECLARE_TWIN)
#undef PRAXON_DECLARE_TWIN

int32_t AGEGENDER_qvkPartitionSeq(const AGEGENDER_qvkSeq* seq, AGEGENDER_qvkMemStorage* storage,
                                  AGEGENDER_qvkSeq** labels, AGEGENDER_qvkCmpFunc isEqual, void* userData,
                                  int32_t skipExcluded, MHandle manager);
// The coarse path's partition takes the manager first.
int32_t AGEGENDER_ecl_vkPartitionSeq(MHandle manager, const AGEGENDER_qvkSeq* seq,
                                     AGEGENDER_qvkMemStorage* storage, AGEGENDER_qvkSeq** labels,
                                     AGEGENDER_qvkCmpFunc isEqual, void* userData, int32_t skipExcluded);

// Coarse path only.
AGEGENDER_qvkMat* AGEGENDER_ecl_vkInitMatHeader(AGEGENDER_qvkMat* header, int32_t rows, int32_t cols,
                                                uint32_t type, void* data, int32_t step);
AGEGENDER_qvkMat* AGEGENDER_ecl_vkCreateMatHeader(int32_t rows, int32_t cols, uint32_t type, MHandle manager);

}  // extern "C"
