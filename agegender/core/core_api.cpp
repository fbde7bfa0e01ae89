#include "agegender/core/core_api.h"

#include "agegender/core/aligned_alloc.h"

using namespace praxon::agegender;

extern "C" {

void* AGEGENDER_qvkAlloc(size_t size, MHandle manager) { return alignedAlloc(size, manager); }
void AGEGENDER_qvkFree(void** cell, MHandle manager) { alignedFree(cell, manager); }
AGEGENDER_qvkImage* AGEGENDER_qvkCreateImageHeader(AGEGENDER_qvkSize size, uint32_t depth, int32_t channels,
                                                   void* data, MHandle manager) {
  return createImageHeader(size, depth, channels, data, manager);
}
AGEGENDER_qvkImage* AGEGENDER_qvkCreateImage(AGEGENDER_qvkSize size, uint32_t depth, int32_t channels,
                                             MHandle manager) {
  return createImage(size, depth, channels, manager);
}
void AGEGENDER_qvkReleaseImageHeader(AGEGENDER_qvkImage** cell, MHandle manager) {
  releaseImage(cell, manager);
}
void AGEGENDER_qvkReleaseImage(AGEGENDER_qvkImage** cell, MHandle manager) { releaseImage(cell, manager); }
AGEGENDER_qvkSize AGEGENDER_qvkGetSize(const void* p) { return getSize(p); }
AGEGENDER_qvkMat* AGEGENDER_qvkGetMat(void* p, AGEGENDER_qvkMat* header, int32_t* coi) {
  return getMat(p, header, coi);
}
void AGEGENDER_qvkIntegral(const void* source, void* sum, void* squaredSum) {
  integral(source, sum, squaredSum);
}

AGEGENDER_qvkMemStorage* AGEGENDER_qvkCreateMemStorage(int32_t blockSize, MHandle manager) {
  return createMemStorage(blockSize, manager);
}
AGEGENDER_qvkMemStorage* AGEGENDER_qvkCreateChildMemStorage(AGEGENDER_qvkMemStorage* parent,
                                                            MHandle manager) {
  return createChildMemStorage(parent, manager);
}
void* AGEGENDER_qvkMemStorageAlloc(AGEGENDER_qvkMemStorage* storage, size_t size, MHandle manager) {
  return memStorageAlloc(storage, size, manager);
}
int32_t AGEGENDER_qvkGoNextMemBlock(AGEGENDER_qvkMemStorage* storage, MHandle manager) {
  return goNextMemBlock(storage, manager);
}
void AGEGENDER_qvkClearMemStorage(AGEGENDER_qvkMemStorage* storage, MHandle manager) {
  clearMemStorage(storage, manager);
}
int32_t AGEGENDER_qvkDestroyMemStorage(AGEGENDER_qvkMemStorage* storage, MHandle manager) {
  return destroyMemStorage(storage, manager);
}
int32_t AGEGENDER_qvkReleaseMemStorage(AGEGENDER_qvkMemStorage** cell, MHandle manager) {
  return releaseMemStorage(cell, manager);
}
AGEGENDER_qvkSeq* AGEGENDER_qvkCreateSeq(uint32_t flags, int32_t headerSize, int32_t elementSize,
                                         AGEGENDER_qvkMemStorage* storage, MHandle manager) {
  return createSeq(flags, headerSize, elementSize, storage, manager);
}
void* AGEGENDER_qvkSeqPush(AGEGENDER_qvkSeq* seq, const void* element, MHandle manager) {
  return seqPush(seq, element, manager);
}
void* AGEGENDER_qvkGetSeqElem(const AGEGENDER_qvkSeq* seq, int32_t index, AGEGENDER_qvkSeqBlock** block) {
  return getSeqElem(seq, index, block);
}
void AGEGENDER_qvkClearSeq(AGEGENDER_qvkSeq* seq) { clearSeq(seq); }
int32_t AGEGENDER_qvkGrowSeq(AGEGENDER_qvkSeq* seq, MHandle manager) { return growSeq(seq, manager); }
int32_t AGEGENDER_qvkStartAppendToSeq(AGEGENDER_qvkSeq* seq, AGEGENDER_qvkSeqWriter* writer) {
  return startAppendToSeq(seq, writer);
}
int32_t AGEGENDER_qvkCreateSeqBlock(AGEGENDER_qvkSeqWriter* writer, MHandle manager) {
  return createSeqBlock(writer, manager);
}
AGEGENDER_qvkSeq* AGEGENDER_qvkEndWriteSeq(AGEGENDER_qvkSeqWriter* writer) { return endWriteSeq(writer); }
int32_t AGEGENDER_qvkStartReadSeq(const AGEGENDER_qvkSeq* seq, AGEGENDER_qvkSeqReader* reader) {
  return startReadSeq(seq, reader);
}

int32_t AGEGENDER_qvkPartitionSeq(const AGEGENDER_qvkSeq* seq, AGEGENDER_qvkMemStorage* storage,
                                  AGEGENDER_qvkSeq** labels, AGEGENDER_qvkCmpFunc isEqual, void* userData,
                                  int32_t skipExcluded, MHandle manager) {
  return partitionSeq(seq, storage, labels, isEqual, userData, skipExcluded, manager);
}
int32_t AGEGENDER_ecl_vkPartitionSeq(MHandle manager, const AGEGENDER_qvkSeq* seq,
                                     AGEGENDER_qvkMemStorage* storage, AGEGENDER_qvkSeq** labels,
                                     AGEGENDER_qvkCmpFunc isEqual, void* userData, int32_t skipExcluded) {
  return partitionSeq(seq, storage, labels, isEqual, userData, skipExcluded, manager);
}

AGEGENDER_qvkMat* AGEGENDER_ecl_vkInitMatHeader(AGEGENDER_qvkMat* header, int32_t rows, int32_t cols,
                                                uint32_t type, void* data, int32_t step) {
  return initMatHeader(header, rows, cols, type, data, step);
}
AGEGENDER_qvkMat* AGEGENDER_ecl_vkCreateMatHeader(int32_t rows, int32_t cols, uint32_t type,
                                                  MHandle manager) {
  return createMatHeader(rows, cols, type, manager);
}

// The coarse names: the same code under a second symbol.
#define PRAXON_ALIAS_TWIN(ret, name, params) \
  ret AGEGENDER_ecl_vk##name params __attribute__((alias("AGEGENDER_qvk" #name)));
PRAXON_CORE_TWINS(PRAXON_ALIAS_TWIN)
#undef PRAXON_ALIAS_TWIN

}  // extern "C"
