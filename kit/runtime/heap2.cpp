// The arena: blocks laid end to end from the arena start to an end header, each with an 8-byte
// guarded header; free blocks in an address-ordered tree, allocated first fit by address.

#include <atomic>
#include <cstring>

#include "common/asan_poison.h"
#include "kit/runtime/env.h"
#include "kit/runtime/free_tree.h"

#define ARENA_FN PRAXON_NO_SANITIZE_ADDRESS

namespace praxon {
namespace {

// Any fixed value; a header whose guard word is not its size word XOR this is damaged.
constexpr uint32_t kGuard = 0x5AC3E19Bu;
constexpr uint32_t kAllocated = 1;
constexpr uint32_t kMustBeZero = 0xE;
constexpr int32_t kHeaderBytes = 8;
constexpr int32_t kAlignment = 16;
constexpr int32_t kMinBlock = 32;  // 20 bytes rounded up: a header and a tree node on 32 bits
// A remainder smaller than this stays with the allocated block.
constexpr int32_t kMinSplit = 20;

// The zero-size block: read-only and outside every arena.
constexpr uint32_t kZeroSizeBlock = 0;

struct Header {
  uint32_t sizeWord;
  uint32_t guard;
};

ARENA_FN uint32_t blockSize(const Header* h) { return h->sizeWord & ~kAllocated; }
ARENA_FN bool isAllocated(const Header* h) { return (h->sizeWord & kAllocated) != 0; }
ARENA_FN bool isDamaged(const Header* h) {
  return (h->sizeWord & kMustBeZero) != 0 || h->guard != (h->sizeWord ^ kGuard);
}
ARENA_FN void writeHeader(Header* h, uint32_t sizeWord) {
  h->sizeWord = sizeWord;
  h->guard = sizeWord ^ kGuard;
}

Header* headerAt(uint8_t* p) { return reinterpret_cast<Header*>(p); }
FreeNode* nodeOf(Header* h) {
  return reinterpret_cast<FreeNode*>(reinterpret_cast<uint8_t*>(h) + kHeaderBytes);
}
Header* headerOf(void* payload) {
  return reinterpret_cast<Header*>(static_cast<uint8_t*>(payload) - kHeaderBytes);
}
uint8_t* endOf(Header* h) { return reinterpret_cast<uint8_t*>(h) + blockSize(h); }

// The heap's spin word: a busy compare-and-swap from 0 to 1, no yield. Both the exchange and the store
// that frees the word are sequentially consistent, which puts a full barrier on either side.
class SpinGuard {
 public:
  explicit SpinGuard(int32_t& word) : word_(word) {
    int32_t expected = 0;
    while (!word_.compare_exchange_weak(expected, 1, std::memory_order_seq_cst)) expected = 0;
  }
  SpinGuard(const SpinGuard&) = delete;
  SpinGuard& operator=(const SpinGuard&) = delete;
  ~SpinGuard() { word_.store(0, std::memory_order_seq_cst); }

 private:
  std::atomic_ref<int32_t> word_;
};

void noteBlocks(qrv_istab4_Heap2* heap, int32_t delta) {
  heap->blockCount += delta;
  if (heap->blockCount > heap->peakBlockCount) heap->peakBlockCount = heap->blockCount;
}

void noteBytes(qrv_istab4_Heap2* heap, int32_t delta) {
  heap->bytesInUse += delta;
  if (heap->bytesInUse > heap->peakBytesInUse) heap->peakBytesInUse = heap->bytesInUse;
}

// Walks the blocks by their sizes. 1 intact and all free, 0 intact with a block in use, -1 damaged.
// A size that does not lead to the next header is damage too; following it would leave the arena or
// stand still.
ARENA_FN int walk(const qrv_istab4_Heap2* heap) {
  bool inUse = false;
  const uint8_t* end = heap->start + heap->size;
  for (const uint8_t* p = heap->start; p < end;) {
    const Header* h = reinterpret_cast<const Header*>(p);
    if (isDamaged(h) || blockSize(h) < kMinBlock || blockSize(h) > static_cast<uint32_t>(end - p)) return -1;
    inUse |= isAllocated(h);
    p += blockSize(h);
  }
  const Header* endHeader = reinterpret_cast<const Header*>(end);
  if (endHeader->sizeWord != 0 || isDamaged(endHeader)) return -1;
  return inUse ? 0 : 1;
}

void* zeroSizeBlock() { return const_cast<uint32_t*>(&kZeroSizeBlock); }

ARENA_FN KitStatus constructHeap(qrv_istab4_Heap2* heap, void* buffer, int32_t size) {
  if (!heap || size < 0 || (!buffer && size != 0)) return STATUS_BAD_ARGUMENT;
  *heap = qrv_istab4_Heap2{};
  if (!buffer) return STATUS_OK;
  const uintptr_t b = reinterpret_cast<uintptr_t>(buffer);
  const uintptr_t gap = (kAlignment - (b + kHeaderBytes) % kAlignment) % kAlignment;
  const int64_t usable = int64_t{size} - kHeaderBytes - static_cast<int64_t>(gap);
  // An arena with no room for a block stays empty; every allocation fails.
  if (usable < kMinBlock) return STATUS_OK;
  heap->start = static_cast<uint8_t*>(buffer) + gap;
  heap->size = static_cast<int32_t>(usable / kAlignment * kAlignment);
  Header* whole = headerAt(heap->start);
  writeHeader(whole, static_cast<uint32_t>(heap->size));
  writeHeader(headerAt(heap->start + heap->size), 0);
  FreeTree(heap->root).insert(nodeOf(whole), FreeTree::Slot{nullptr, false});
  noteBlocks(heap, 1);
  asanPoison(heap->start, static_cast<size_t>(heap->size) + kHeaderBytes);
  return STATUS_OK;
}

ARENA_FN KitStatus destructHeap(qrv_istab4_Heap2* heap) {
  if (!heap) return STATUS_BAD_ARGUMENT;
  if (heap->size == 0) return STATUS_OK;  // an empty arena has no header to read
  const int state = walk(heap);
  // The bytes go back to the caller: whatever comes next there is none of the arena's business.
  asanUnpoison(heap->start, static_cast<size_t>(heap->size) + kHeaderBytes);
  return state == 1 ? STATUS_OK : STATUS_BAD_STATE;
}

ARENA_FN int32_t checkHeap(const qrv_istab4_Heap2* heap) {
  if (!heap) return 0;
  if (heap->size == 0) return 1;
  return walk(heap) >= 0 ? 1 : 0;
}

ARENA_FN void* allocate(qrv_istab4_Heap2* heap, int32_t n) {
  if (n < 1) return zeroSizeBlock();
  if (!heap) return nullptr;
  // In 64 bits: a count near INT32_MAX must not wrap to a small block.
  int64_t need = (int64_t{n} + kHeaderBytes + kAlignment - 1) / kAlignment * kAlignment;
  if (need < kMinBlock) need = kMinBlock;
  if (need > heap->size) return nullptr;

  SpinGuard lock(heap->lock);
  FreeTree tree(heap->root);
  FreeNode* node = tree.first();
  Header* h = nullptr;
  for (; node; node = FreeTree::next(node)) {
    h = headerOf(node);
    if (blockSize(h) >= need) break;
  }
  if (!node || isDamaged(h) || isAllocated(h)) return nullptr;

  const uint32_t size = blockSize(h);
  uint32_t taken = size;
  if (size - need >= kMinSplit) {
    taken = static_cast<uint32_t>(need);
    Header* rest = headerAt(reinterpret_cast<uint8_t*>(h) + taken);
    writeHeader(rest, size - taken);
    tree.replace(node, nodeOf(rest));
    noteBlocks(heap, 1);
  } else {
    tree.erase(node);
  }
  writeHeader(h, taken | kAllocated);
  noteBytes(heap, static_cast<int32_t>(taken));
  asanUnpoison(node, static_cast<size_t>(n));
  return node;
}

// The header of the block whose payload is p into *out, or the status that refuses p: the header's
// place is checked first, so that nothing outside the arena is read, and only a whole, allocated,
// undamaged block is taken.
ARENA_FN KitStatus blockOf(const qrv_istab4_Heap2* heap, void* p, Header** out) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(heap->start);
  const uintptr_t end = start + static_cast<uint32_t>(heap->size);
  const uintptr_t payload = reinterpret_cast<uintptr_t>(p);
  if (heap->size == 0 || payload < start + kHeaderBytes || payload - kHeaderBytes >= end)
    return STATUS_BAD_ARGUMENT;
  // Every payload is 16-byte aligned; anything else is no block.
  if (payload % kAlignment != 0) return STATUS_BAD_STATE;
  Header* h = headerAt(static_cast<uint8_t*>(p) - kHeaderBytes);
  if (isDamaged(h) || !isAllocated(h) || blockSize(h) < kMinBlock) return STATUS_BAD_STATE;
  if (blockSize(h) > end - (payload - kHeaderBytes)) return STATUS_BAD_ARGUMENT;
  *out = h;
  return STATUS_OK;
}

// The free blocks just below and just above the place where the tree would insert a block (`slot`).
struct Neighbours {
  FreeNode* before = nullptr;
  FreeNode* after = nullptr;
};

ARENA_FN Neighbours neighboursOf(const FreeTree::Slot& slot) {
  if (!slot.parent) return {};
  if (slot.left) return {FreeTree::prev(slot.parent), slot.parent};
  return {slot.parent, FreeTree::next(slot.parent)};
}

// Block h of `size` bytes back among the free ones at `slot`, joined with the free block before it
// when that one ends where it starts and with the one after it when that one starts where it ends.
ARENA_FN void joinFree(qrv_istab4_Heap2* heap, FreeTree& tree, const FreeTree::Slot& slot,
                       const Neighbours& n, Header* h, uint32_t size) {
  uint8_t* const at = reinterpret_cast<uint8_t*>(h);
  FreeNode* const before = n.before;
  FreeNode* const after = n.after;
  const bool joinsAfter = after && reinterpret_cast<uint8_t*>(headerOf(after)) == at + size;
  if (before && endOf(headerOf(before)) == at) {
    Header* merged = headerOf(before);
    uint32_t grown = blockSize(merged) + size;
    // The block's own header now lies inside the free block; clear its flag so that a second
    // release of the same address is seen as one.
    writeHeader(h, size);
    noteBlocks(heap, -1);
    if (joinsAfter) {
      grown += blockSize(headerOf(after));
      tree.erase(after);
      noteBlocks(heap, -1);
    }
    writeHeader(merged, grown);
  } else if (joinsAfter) {
    writeHeader(h, size + blockSize(headerOf(after)));
    tree.replace(after, nodeOf(h));
    noteBlocks(heap, -1);
  } else {
    writeHeader(h, size);
    tree.insert(nodeOf(h), slot);
  }
}

ARENA_FN KitStatus release(qrv_istab4_Heap2* heap, void* p) {
  if (!p || p == zeroSizeBlock()) return STATUS_OK;
  if (!heap) return STATUS_BAD_ARGUMENT;
  Header* h = nullptr;
  PRAXON_TRY(blockOf(heap, p, &h));
  SpinGuard lock(heap->lock);
  const uint32_t size = blockSize(h);
  uint8_t* const at = reinterpret_cast<uint8_t*>(h);
  if (isDamaged(headerAt(at + size))) return STATUS_BAD_STATE;
  FreeTree tree(heap->root);
  const FreeTree::Slot slot = tree.find(p);
  const Neighbours n = neighboursOf(slot);
  noteBytes(heap, -static_cast<int32_t>(size));
  asanPoison(at, size);
  joinFree(heap, tree, slot, n, h, size);
  return STATUS_OK;
}

}  // namespace
}  // namespace praxon

using namespace praxon;

extern "C" {

KitStatus qrv_istab4_construct_Heap2(qrv_istab4_Heap2* heap, void* buffer, int32_t size) {
  return constructHeap(heap, buffer, size);
}
KitStatus qrv_istab4_destruct_Heap2(qrv_istab4_Heap2* heap) { return destructHeap(heap); }
void* qrv_istab4_Heap2_malloc(qrv_istab4_Heap2* heap, int32_t n) { return allocate(heap, n); }
KitStatus qrv_istab4_Heap2_free(qrv_istab4_Heap2* heap, void* p) { return release(heap, p); }
int32_t qrv_istab4_Heap2_checks(const qrv_istab4_Heap2* heap) { return checkHeap(heap); }
int32_t qrv_istab4_Heap2_dump(const qrv_istab4_Heap2*) { return 0; }

}  // extern "C"
