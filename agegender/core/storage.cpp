#include "agegender/core/storage.h"
#include "agegender/core/aligned_alloc.h"
#include "agegender/core/codes.h"

namespace praxon::agegender {
namespace {

constexpr int32_t kStructAlign = 8;
constexpr int32_t kBlockHeader = sizeof(AGEGENDER_qvkMemBlock);

constexpr int32_t alignDown(int32_t v) { return v & ~(kStructAlign - 1); }
constexpr int32_t alignUp(int32_t v) { return (v + kStructAlign - 1) & ~(kStructAlign - 1); }

void initStorage(AGEGENDER_qvkMemStorage* s, int32_t blockSize) {
  *s = {};
  s->signature = kStorageSignature;
  s->blockSize = blockSize;
}

}  // namespace

AGEGENDER_qvkMemStorage* createMemStorage(int32_t blockSize, MHandle manager) {
  if (blockSize < 1) blockSize = kDefaultBlockSize;
  if (blockSize > (1 << 30)) return nullptr;
  auto* s = allocCleared<AGEGENDER_qvkMemStorage>(sizeof(AGEGENDER_qvkMemStorage), manager);
  if (s) initStorage(s, alignUp(blockSize));
  return s;
}

AGEGENDER_qvkMemStorage* createChildMemStorage(AGEGENDER_qvkMemStorage* parent, MHandle manager) {
  if (!parent) return nullptr;
  AGEGENDER_qvkMemStorage* s = createMemStorage(parent->blockSize, manager);
  if (s) s->parent = parent;
  return s;
}

int32_t goNextMemBlock(AGEGENDER_qvkMemStorage* storage, MHandle manager) {
  if (!storage) return kBadArgument;
  if (!storage->top || !storage->top->next) {
    AGEGENDER_qvkMemBlock* block;
    if (AGEGENDER_qvkMemStorage* parent = storage->parent) {
      // Borrow the parent's next block, leaving the parent's allocation position where it was.
      AGEGENDER_qvkMemBlock* const savedTop = parent->top;
      const int32_t savedFree = parent->freeSpace;
      const int32_t code = goNextMemBlock(parent, manager);
      if (code != kOk) return code;
      block = parent->top;
      parent->top = savedTop;
      parent->freeSpace = savedFree;
      // A parent that had no block at all holds only the one just taken.
      if (!savedTop || block == savedTop || savedFree > parent->blockSize) {
        parent->top = parent->bottom = nullptr;
        parent->freeSpace = 0;
      } else {
        savedTop->next = block->next;
        if (block->next) block->next->prev = savedTop;
      }
    } else {
      block =
          static_cast<AGEGENDER_qvkMemBlock*>(alignedAlloc(static_cast<size_t>(storage->blockSize), manager));
      if (!block) return kNoMemory;
    }
    block->next = nullptr;
    block->prev = storage->top;
    if (storage->top)
      storage->top->next = block;
    else
      storage->top = storage->bottom = block;
  }
  if (storage->top->next) storage->top = storage->top->next;
  storage->freeSpace = storage->blockSize - kBlockHeader;
  return kOk;
}

void* memStorageAlloc(AGEGENDER_qvkMemStorage* storage, size_t size, MHandle manager) {
  if (!storage) return nullptr;
  if (!storage->top || static_cast<size_t>(storage->freeSpace) < size) {
    if (size > static_cast<size_t>(alignDown(storage->blockSize - kBlockHeader))) return nullptr;
    if (goNextMemBlock(storage, manager) != kOk) return nullptr;
  }
  int8_t* p = reinterpret_cast<int8_t*>(storage->top) + storage->blockSize - storage->freeSpace;
  storage->freeSpace = alignDown(storage->freeSpace - static_cast<int32_t>(size));
  return p;
}

int32_t destroyMemStorage(AGEGENDER_qvkMemStorage* storage, MHandle manager) {
  if (!storage) return kBadArgument;
  AGEGENDER_qvkMemStorage* parent = storage->parent;
  AGEGENDER_qvkMemBlock* dstTop = parent ? parent->top : nullptr;
  for (AGEGENDER_qvkMemBlock* block = storage->bottom; block;) {
    AGEGENDER_qvkMemBlock* b = block;
    block = block->next;
    if (parent) {
      if (dstTop) {
        b->prev = dstTop;
        b->next = dstTop->next;
        if (b->next) b->next->prev = b;
        dstTop = dstTop->next = b;
      } else {
        dstTop = parent->bottom = parent->top = b;
        b->prev = b->next = nullptr;
        parent->freeSpace = parent->blockSize - kBlockHeader;
      }
    } else {
      alignedFree(reinterpret_cast<void**>(&b), manager);
    }
  }
  storage->top = storage->bottom = nullptr;
  storage->freeSpace = 0;
  return kOk;
}

void clearMemStorage(AGEGENDER_qvkMemStorage* storage, MHandle manager) {
  if (!storage) return;
  if (storage->parent) {
    destroyMemStorage(storage, manager);
  } else {
    storage->top = storage->bottom;
    storage->freeSpace = storage->bottom ? storage->blockSize - kBlockHeader : 0;
  }
}

int32_t releaseMemStorage(AGEGENDER_qvkMemStorage** cell, MHandle manager) {
  if (!cell) return kBadArgument;
  AGEGENDER_qvkMemStorage* s = *cell;
  *cell = nullptr;
  if (s) {
    destroyMemStorage(s, manager);
    freeCell(&s, manager);
  }
  return kOk;
}

}  // namespace praxon::agegender
