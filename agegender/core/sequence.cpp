#include "agegender/core/codes.h"
#include "agegender/core/storage.h"

#include <algorithm>
#include <cstring>

namespace praxon::agegender {
namespace {

constexpr int32_t kStructAlign = 8;
constexpr int32_t alignDown(int32_t v) { return v & ~(kStructAlign - 1); }
constexpr int32_t alignUp(int32_t v) { return (v + kStructAlign - 1) & ~(kStructAlign - 1); }

// A sequence block's record, padded so that the elements behind it are aligned.
constexpr int32_t kSeqBlockRecord = alignUp(sizeof(AGEGENDER_qvkSeqBlock));
// What one storage block loses to its own header and one sequence block record.
constexpr int32_t kBlockOverhead = sizeof(AGEGENDER_qvkMemBlock) + sizeof(AGEGENDER_qvkSeqBlock);
constexpr int32_t kGrowthBytes = 1024;

int8_t* freePtr(const AGEGENDER_qvkMemStorage* s) {
  return reinterpret_cast<int8_t*>(s->top) + s->blockSize - s->freeSpace;
}

void linkLast(AGEGENDER_qvkSeq* seq, AGEGENDER_qvkSeqBlock* block) {
  if (!seq->first) {
    seq->first = block;
    block->prev = block->next = block;
  } else {
    block->prev = seq->first->prev;
    block->next = seq->first;
    block->prev->next = block->next->prev = block;
  }
}

// Moves the emptied last block (or the only one) to the free list.
void freeLastBlock(AGEGENDER_qvkSeq* seq) {
  AGEGENDER_qvkSeqBlock* block = seq->first;
  if (block == block->prev) {
    block->count = static_cast<int32_t>(seq->blockEnd - block->data) + block->startIndex * seq->elementSize;
    block->data = seq->blockEnd - block->count;
    seq->first = nullptr;
    seq->writePtr = seq->blockEnd = nullptr;
    seq->total = 0;
  } else {
    block = block->prev;
    block->count = static_cast<int32_t>(seq->blockEnd - seq->writePtr);
    seq->blockEnd = seq->writePtr = block->prev->data + block->prev->count * seq->elementSize;
    block->prev->next = block->next;
    block->next->prev = block->prev;
  }
  block->next = seq->freeBlocks;
  seq->freeBlocks = block;
}

}  // namespace

AGEGENDER_qvkSeq* createSeq(uint32_t flags, int32_t headerSize, int32_t elementSize,
                            AGEGENDER_qvkMemStorage* storage, MHandle manager) {
  if (!storage || headerSize < static_cast<int32_t>(sizeof(AGEGENDER_qvkSeq)) || elementSize <= 0)
    return nullptr;
  const int32_t useful = alignDown(storage->blockSize - kBlockOverhead);
  int32_t step = std::max(kGrowthBytes / elementSize, 1);
  if (static_cast<int64_t>(step) * elementSize > useful) step = useful / elementSize;
  if (step < 1) return nullptr;  // an element larger than a block could never be stored
  auto* seq =
      static_cast<AGEGENDER_qvkSeq*>(memStorageAlloc(storage, static_cast<size_t>(headerSize), manager));
  if (!seq) return nullptr;
  std::memset(seq, 0, static_cast<size_t>(headerSize));
  seq->headerSize = headerSize;
  seq->flags = (flags & kSeqFlagsMask) | kSeqSignature;
  seq->elementSize = elementSize;
  seq->storage = storage;
  seq->growthStep = step;
  return seq;
}

int32_t growSeq(AGEGENDER_qvkSeq* seq, MHandle manager) {
  if (!seq) return 0;
  AGEGENDER_qvkSeqBlock* block = seq->freeBlocks;
  if (block) {
    seq->freeBlocks = block->next;
  } else {
    AGEGENDER_qvkMemStorage* storage = seq->storage;
    if (!storage || !storage->top) return 0;
    const int32_t elem = seq->elementSize;
    const int32_t step = seq->growthStep;
    // Room right behind the last block: enlarge it in place.
    if (static_cast<uintptr_t>(freePtr(storage) - seq->blockEnd) < static_cast<uintptr_t>(kStructAlign) &&
        storage->freeSpace >= elem) {
      const int32_t delta = std::min(storage->freeSpace / elem, step) * elem;
      seq->blockEnd += delta;
      storage->freeSpace = alignDown(
          static_cast<int32_t>(reinterpret_cast<int8_t*>(storage->top) + storage->blockSize - seq->blockEnd));
      return 1;
    }
    int32_t size = elem * step + kSeqBlockRecord;
    if (storage->freeSpace < size) {
      const int32_t smallSize = std::max(1, step / 3) * elem + kSeqBlockRecord;
      if (storage->freeSpace >= smallSize + kStructAlign) {
        size = (storage->freeSpace - kSeqBlockRecord) / elem * elem + kSeqBlockRecord;
      } else {
        if (goNextMemBlock(storage, manager) != kOk || storage->freeSpace < size) return 0;
      }
    }
    block = static_cast<AGEGENDER_qvkSeqBlock*>(memStorageAlloc(storage, static_cast<size_t>(size), manager));
    if (!block) return 0;
    block->data = reinterpret_cast<int8_t*>(block) + kSeqBlockRecord;
    block->count = size - kSeqBlockRecord;
    block->prev = block->next = nullptr;
  }
  linkLast(seq, block);
  seq->writePtr = block->data;
  seq->blockEnd = block->data + block->count;
  block->startIndex = block == block->prev ? 0 : block->prev->startIndex + block->prev->count;
  block->count = 0;
  return 1;
}

void* seqPush(AGEGENDER_qvkSeq* seq, const void* element, MHandle manager) {
  if (!seq) return nullptr;
  if (seq->writePtr >= seq->blockEnd && !growSeq(seq, manager)) return nullptr;
  int8_t* slot = seq->writePtr;
  if (element) std::memcpy(slot, element, static_cast<size_t>(seq->elementSize));
  seq->writePtr = slot + seq->elementSize;
  seq->first->prev->count++;
  seq->total++;
  return slot;
}

void* getSeqElem(const AGEGENDER_qvkSeq* seq, int32_t index, AGEGENDER_qvkSeqBlock** outBlock) {
  if (!seq) return nullptr;
  const int32_t total = seq->total;
  if (index < 0)
    index += total;
  else if (index >= total)
    index -= total;
  if (index < 0 || index >= total) return nullptr;
  AGEGENDER_qvkSeqBlock* block = seq->first;
  while (index >= block->count) {
    index -= block->count;
    block = block->next;
  }
  if (outBlock) *outBlock = block;
  return block->data + index * seq->elementSize;
}

void clearSeq(AGEGENDER_qvkSeq* seq) {
  if (!seq) return;
  while (seq->total > 0) {
    AGEGENDER_qvkSeqBlock* last = seq->first->prev;
    const int32_t delta = std::min(last->count, seq->total);
    last->count -= delta;
    seq->total -= delta;
    seq->writePtr -= delta * seq->elementSize;
    if (last->count == 0) freeLastBlock(seq);
  }
}

int32_t startAppendToSeq(AGEGENDER_qvkSeq* seq, AGEGENDER_qvkSeqWriter* writer) {
  if (!seq || !writer) return kBadArgument;
  writer->headerSize = sizeof(AGEGENDER_qvkSeqWriter);
  writer->seq = seq;
  writer->block = seq->first ? seq->first->prev : nullptr;
  writer->writePtr = seq->writePtr;
  writer->blockEnd = seq->blockEnd;
  return kOk;
}

namespace {

void flushSeqWriter(AGEGENDER_qvkSeqWriter* writer) {
  AGEGENDER_qvkSeq* seq = writer->seq;
  seq->writePtr = writer->writePtr;
  if (writer->block) {
    writer->block->count = static_cast<int32_t>((writer->writePtr - writer->block->data) / seq->elementSize);
    int32_t total = 0;
    const AGEGENDER_qvkSeqBlock* b = seq->first;
    do {
      total += b->count;
      b = b->next;
    } while (b != seq->first);
    seq->total = total;
  }
}

}  // namespace

int32_t createSeqBlock(AGEGENDER_qvkSeqWriter* writer, MHandle manager) {
  if (!writer || !writer->seq) return kBadArgument;
  AGEGENDER_qvkSeq* seq = writer->seq;
  flushSeqWriter(writer);
  if (!growSeq(seq, manager)) return kNoMemory;
  writer->block = seq->first->prev;
  writer->writePtr = seq->writePtr;
  writer->blockEnd = seq->blockEnd;
  return kOk;
}

bool writeSeqElem(AGEGENDER_qvkSeqWriter* writer, const void* element, MHandle manager) {
  if (writer->writePtr >= writer->blockEnd && createSeqBlock(writer, manager) != kOk) return false;
  std::memcpy(writer->writePtr, element, static_cast<size_t>(writer->seq->elementSize));
  writer->writePtr += writer->seq->elementSize;
  return true;
}

AGEGENDER_qvkSeq* endWriteSeq(AGEGENDER_qvkSeqWriter* writer) {
  if (!writer || !writer->seq) return nullptr;
  AGEGENDER_qvkSeq* seq = writer->seq;
  flushSeqWriter(writer);
  writer->writePtr = nullptr;
  // Give the unused end of the last block back to the storage when nothing was cut behind it.
  if (writer->block && seq->storage && seq->storage->top) {
    AGEGENDER_qvkMemStorage* storage = seq->storage;
    int8_t* storageEnd = reinterpret_cast<int8_t*>(storage->top) + storage->blockSize;
    if (static_cast<uintptr_t>((storageEnd - storage->freeSpace) - seq->blockEnd) <
        static_cast<uintptr_t>(kStructAlign)) {
      storage->freeSpace = alignDown(static_cast<int32_t>(storageEnd - seq->writePtr));
      seq->blockEnd = seq->writePtr;
    }
  }
  return seq;
}

int32_t startReadSeq(const AGEGENDER_qvkSeq* seq, AGEGENDER_qvkSeqReader* reader) {
  if (!seq || !reader) return kBadArgument;
  *reader = {};
  reader->headerSize = sizeof(AGEGENDER_qvkSeqReader);
  reader->seq = const_cast<AGEGENDER_qvkSeq*>(seq);
  if (AGEGENDER_qvkSeqBlock* first = seq->first) {
    const AGEGENDER_qvkSeqBlock* last = first->prev;
    reader->block = first;
    reader->readPtr = reader->blockStart = first->data;
    reader->blockEnd = first->data + first->count * seq->elementSize;
    reader->deltaIndex = first->startIndex;
    reader->prevElement = last->data + (last->count - 1) * seq->elementSize;
  }
  return kOk;
}

void nextSeqElem(AGEGENDER_qvkSeqReader* reader) {
  reader->readPtr += reader->seq->elementSize;
  if (reader->readPtr >= reader->blockEnd) {
    reader->block = reader->block->next;
    reader->readPtr = reader->blockStart = reader->block->data;
    reader->blockEnd = reader->block->data + reader->block->count * reader->seq->elementSize;
  }
}

}  // namespace praxon::agegender
