#pragma once
// Memory storages, sequences and the partition of a sequence into classes.
//
// A storage is a chain of big blocks from which small objects are cut; a child storage borrows blocks
// from its parent and gives them back when it is cleared or destroyed. A sequence keeps fixed-size
// elements in a ring of sequence blocks cut from a storage, grows by blocks and keeps emptied blocks
// for reuse. None of it frees single objects: clearing a storage makes all of its memory reusable.

#include <plinth/mmem.h>

#include <cstddef>
#include <cstdint>

extern "C" {

struct AGEGENDER_qvkMemBlock {
  AGEGENDER_qvkMemBlock* prev;
  AGEGENDER_qvkMemBlock* next;
};

struct AGEGENDER_qvkMemStorage {
  uint32_t signature;
  AGEGENDER_qvkMemBlock* bottom;
  AGEGENDER_qvkMemBlock* top;
  AGEGENDER_qvkMemStorage* parent;
  int32_t blockSize;  // bytes per block, its header included; a multiple of 8
  int32_t freeSpace;  // bytes left at the end of the top block
};

struct AGEGENDER_qvkSeqBlock {
  AGEGENDER_qvkSeqBlock* prev;
  AGEGENDER_qvkSeqBlock* next;
  int32_t startIndex;  // index of the block's first element
  int32_t count;       // elements in a used block, data bytes in a free one
  int8_t* data;
};

struct AGEGENDER_qvkSeq {
  uint32_t flags;
  int32_t headerSize;
  int32_t total;
  int32_t elementSize;
  int8_t* blockEnd;    // end of the room of the last block
  int8_t* writePtr;    // next free slot
  int32_t growthStep;  // elements per new block
  AGEGENDER_qvkMemStorage* storage;
  AGEGENDER_qvkSeqBlock* freeBlocks;
  AGEGENDER_qvkSeqBlock* first;
};

struct AGEGENDER_qvkSeqWriter {
  int32_t headerSize;
  AGEGENDER_qvkSeq* seq;
  AGEGENDER_qvkSeqBlock* block;
  int8_t* writePtr;
  int8_t* blockEnd;
};

struct AGEGENDER_qvkSeqReader {
  int32_t headerSize;
  AGEGENDER_qvkSeq* seq;
  AGEGENDER_qvkSeqBlock* block;
  int8_t* readPtr;
  int8_t* blockStart;
  int8_t* blockEnd;
  int32_t deltaIndex;
  int8_t* prevElement;
};

// The predicate of a partition: non-zero when the two elements belong to one class.
typedef int32_t (*AGEGENDER_qvkCmpFunc)(const void* a, const void* b, void* userData);

}  // extern "C"

namespace praxon::agegender {

inline constexpr uint32_t kStorageSignature = 0x42890000u;
inline constexpr uint32_t kSeqSignature = 0x42990000u;
inline constexpr int32_t kDefaultBlockSize = 8064;
inline constexpr int32_t kSeqFlagsMask = 0xFFFF;

#if defined(__arm__)
static_assert(sizeof(AGEGENDER_qvkMemBlock) == 8 && sizeof(AGEGENDER_qvkSeqBlock) == 20);
static_assert(sizeof(AGEGENDER_qvkMemStorage) == 24 && sizeof(AGEGENDER_qvkSeq) == 40);
#endif

AGEGENDER_qvkMemStorage* createMemStorage(int32_t blockSize, MHandle manager);
AGEGENDER_qvkMemStorage* createChildMemStorage(AGEGENDER_qvkMemStorage* parent, MHandle manager);
void* memStorageAlloc(AGEGENDER_qvkMemStorage* storage, size_t size, MHandle manager);
int32_t goNextMemBlock(AGEGENDER_qvkMemStorage* storage, MHandle manager);
void clearMemStorage(AGEGENDER_qvkMemStorage* storage, MHandle manager);
int32_t destroyMemStorage(AGEGENDER_qvkMemStorage* storage, MHandle manager);
int32_t releaseMemStorage(AGEGENDER_qvkMemStorage** cell, MHandle manager);

// Null also for elements too large for one block of the storage.
AGEGENDER_qvkSeq* createSeq(uint32_t flags, int32_t headerSize, int32_t elementSize,
                            AGEGENDER_qvkMemStorage* storage, MHandle manager);
void* seqPush(AGEGENDER_qvkSeq* seq, const void* element, MHandle manager);
void* getSeqElem(const AGEGENDER_qvkSeq* seq, int32_t index, AGEGENDER_qvkSeqBlock** block);
void clearSeq(AGEGENDER_qvkSeq* seq);
int32_t growSeq(AGEGENDER_qvkSeq* seq, MHandle manager);

int32_t startAppendToSeq(AGEGENDER_qvkSeq* seq, AGEGENDER_qvkSeqWriter* writer);
int32_t createSeqBlock(AGEGENDER_qvkSeqWriter* writer, MHandle manager);
// Appends one element through the writer; false when the sequence cannot grow.
bool writeSeqElem(AGEGENDER_qvkSeqWriter* writer, const void* element, MHandle manager);
AGEGENDER_qvkSeq* endWriteSeq(AGEGENDER_qvkSeqWriter* writer);
int32_t startReadSeq(const AGEGENDER_qvkSeq* seq, AGEGENDER_qvkSeqReader* reader);
void nextSeqElem(AGEGENDER_qvkSeqReader* reader);

// The number of classes; *labels receives a sequence of one class number (or -1 for an excluded
// element) per element. On failure (no memory) the result is 0 and *labels is null.
int32_t partitionSeq(const AGEGENDER_qvkSeq* seq, AGEGENDER_qvkMemStorage* storage, AGEGENDER_qvkSeq** labels,
                     AGEGENDER_qvkCmpFunc isEqual, void* userData, int32_t skipExcluded, MHandle manager);

}  // namespace praxon::agegender
