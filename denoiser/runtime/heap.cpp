// The first-fit heap: headers of offsets, an address-ordered free list, merging on release. Under the
// address sanitizer only the bytes asked for of an allocated block are addressable: headers, the slack
// of a block and free blocks are poisoned, and the heap's own functions, which read and write
// headers, are not instrumented.

#include "denoiser/runtime/heap.h"

#include <cstring>

#include "common/asan_poison.h"
#include "denoiser/runtime/spin_guard.h"

#define HEAP_FN PRAXON_NO_SANITIZE_ADDRESS

namespace praxon {
namespace {

// Both free-list links of an allocated block hold this. Links are odd (offset + 1 of a 4-aligned
// block), so the even marker is never a link.
constexpr uint32_t kAllocatedMarker = 0xA110CA7Eu;
constexpr uint32_t kHeaderBytes = 16;
// A remainder smaller than a header and one word stays inside the block handed out.
constexpr uint32_t kSmallestSplit = kHeaderBytes + 4;

struct Header {
  uint32_t freePrev;
  uint32_t freeNext;
  uint32_t addrPrev;
  uint32_t addrNext;
};
static_assert(sizeof(Header) == kHeaderBytes);

class HeapView {
 public:
  HEAP_FN explicit HeapView(qrv_nr_Heap* heap) : heap_(heap) {}

  HEAP_FN Header* at(uint32_t link) const {
    return link ? reinterpret_cast<Header*>(heap_->start + link - 1) : nullptr;
  }
  HEAP_FN uint32_t link(const Header* h) const {
    return h ? static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(h) - heap_->start) + 1 : 0;
  }
  HEAP_FN uint8_t* blockEnd(const Header* h) const {
    return h->addrNext ? reinterpret_cast<uint8_t*>(at(h->addrNext)) : heap_->end;
  }
  HEAP_FN static bool allocated(const Header* h) {
    return h->freePrev == kAllocatedMarker && h->freeNext == kAllocatedMarker;
  }
  HEAP_FN bool inside(const void* p) const {
    auto* b = static_cast<const uint8_t*>(p);
    return b >= heap_->start && b < heap_->end;
  }
  HEAP_FN bool linkInside(uint32_t l) const {
    return l == 0 || (l - 1 < uint32_t(heap_->end - heap_->start));
  }

  HEAP_FN void unlinkFree(Header* h) const {
    if (h->freePrev)
      at(h->freePrev)->freeNext = h->freeNext;
    else
      heap_->freeHead = reinterpret_cast<uint8_t*>(at(h->freeNext));
    if (h->freeNext) at(h->freeNext)->freePrev = h->freePrev;
    h->freePrev = h->freeNext = 0;
  }

  // `h` absorbs its address-order successor.
  HEAP_FN void absorbNext(Header* h) const {
    Header* next = at(h->addrNext);
    h->addrNext = next->addrNext;
    if (h->addrNext) at(h->addrNext)->addrPrev = link(h);
  }

  HEAP_FN void insertFreeSorted(Header* h) const {
    Header* before = nullptr;
    for (Header* f = head(); f && f < h; f = at(f->freeNext)) before = f;
    h->freePrev = link(before);
    h->freeNext = before ? before->freeNext : link(head());
    if (h->freeNext) at(h->freeNext)->freePrev = link(h);
    if (before)
      before->freeNext = link(h);
    else
      heap_->freeHead = reinterpret_cast<uint8_t*>(h);
  }

  HEAP_FN Header* head() const { return reinterpret_cast<Header*>(heap_->freeHead); }

 private:
  qrv_nr_Heap* heap_;
};

}  // namespace
}  // namespace praxon

using praxon::Header;
using praxon::HeapView;
using praxon::KitStatus;

extern "C" {

HEAP_FN KitStatus qrv_nr_construct_Heap(qrv_nr_Heap* heap, void* buffer, uint32_t size) {
  *heap = qrv_nr_Heap{};
  if (!buffer) return praxon::STATUS_OK;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(buffer) + 3) & ~uintptr_t{3};
  const uintptr_t last = (reinterpret_cast<uintptr_t>(buffer) + size) & ~uintptr_t{3};
  heap->start = reinterpret_cast<uint8_t*>(first);
  heap->end = last > first ? reinterpret_cast<uint8_t*>(last) : heap->start;
  heap->highWater = heap->start;
  // Too small for a header: an empty heap.
  if (heap->end - heap->start < ptrdiff_t{praxon::kHeaderBytes}) return praxon::STATUS_OK;
  std::memset(heap->start, 0, sizeof(Header));
  heap->freeHead = heap->start;
  praxon::asanPoison(heap->start, static_cast<size_t>(heap->end - heap->start));
  return praxon::STATUS_OK;
}

HEAP_FN KitStatus qrv_nr_destruct_Heap(qrv_nr_Heap* heap) {
  // The bytes go back to the caller, whatever blocks are still handed out.
  if (heap->start) praxon::asanUnpoison(heap->start, static_cast<size_t>(heap->end - heap->start));
  return praxon::STATUS_OK;
}

HEAP_FN void* qrv_nr_Heap_malloc(qrv_nr_Heap* heap, uint32_t size) {
  if (size == 0) return nullptr;
  const uint64_t wanted = (uint64_t{size} + 19) & ~uint64_t{3};
  if (wanted > UINT32_MAX) return nullptr;
  const auto needed = static_cast<uint32_t>(wanted);
  const praxon::nr::SpinGuard guard(heap->lock);
  const HeapView v(heap);
  Header* h = v.head();
  while (h && needed > uint64_t(v.blockEnd(h) - reinterpret_cast<uint8_t*>(h))) h = v.at(h->freeNext);
  if (!h) return nullptr;
  const auto extent = static_cast<uint32_t>(v.blockEnd(h) - reinterpret_cast<uint8_t*>(h));
  if (extent - needed >= praxon::kSmallestSplit) {
    auto* rest = reinterpret_cast<Header*>(reinterpret_cast<uint8_t*>(h) + needed);
    *rest = Header{};
    rest->addrPrev = v.link(h);
    rest->addrNext = h->addrNext;
    if (rest->addrNext) v.at(rest->addrNext)->addrPrev = v.link(rest);
    h->addrNext = v.link(rest);
    rest->freePrev = v.link(h);
    rest->freeNext = h->freeNext;
    if (rest->freeNext) v.at(rest->freeNext)->freePrev = v.link(rest);
    h->freeNext = v.link(rest);
  }
  v.unlinkFree(h);
  h->freePrev = h->freeNext = praxon::kAllocatedMarker;
  if (v.blockEnd(h) > heap->highWater) heap->highWater = v.blockEnd(h);
  uint8_t* payload = reinterpret_cast<uint8_t*>(h) + praxon::kHeaderBytes;
  praxon::asanUnpoison(payload, size);
  return payload;
}

HEAP_FN KitStatus qrv_nr_Heap_free(qrv_nr_Heap* heap, void* payload) {
  if (!payload) return praxon::STATUS_OK;
  const praxon::nr::SpinGuard guard(heap->lock);
  const HeapView v(heap);
  auto* bytes = static_cast<uint8_t*>(payload);
  // Compare addresses as integers: a foreign pointer may lie anywhere.
  const auto address = reinterpret_cast<uintptr_t>(bytes);
  const auto start = reinterpret_cast<uintptr_t>(heap->start);
  if (address < start + praxon::kHeaderBytes || address > reinterpret_cast<uintptr_t>(heap->end) ||
      (address - start) % 4 != 0) {
    return praxon::STATUS_FAILED;
  }
  auto* h = reinterpret_cast<Header*>(bytes - praxon::kHeaderBytes);
  if (!v.inside(h) || !HeapView::allocated(h)) return praxon::STATUS_FAILED;
  praxon::asanPoison(bytes, static_cast<size_t>(v.blockEnd(h) - bytes));
  h->freePrev = h->freeNext = 0;
  if (Header* prev = v.at(h->addrPrev); prev && !HeapView::allocated(prev)) {
    v.unlinkFree(prev);
    v.absorbNext(prev);
    h = prev;
  }
  if (Header* next = v.at(h->addrNext); next && !HeapView::allocated(next)) {
    v.unlinkFree(next);
    v.absorbNext(h);
  }
  v.insertFreeSorted(h);
  return praxon::STATUS_OK;
}

uint32_t qrv_nr_Heap_getMaxUsedSize(const qrv_nr_Heap* heap) {
  return static_cast<uint32_t>(heap->highWater - heap->start);
}

HEAP_FN int32_t qrv_nr_Heap_checks(const qrv_nr_Heap* heap) {
  const HeapView v(const_cast<qrv_nr_Heap*>(heap));
  if (!heap->start) return 1;
  if (heap->freeHead && !v.inside(heap->freeHead)) return 0;
  // Bounded walks: a damaged list must not loop for ever.
  const uint64_t most = uint64_t(heap->end - heap->start) / praxon::kHeaderBytes + 1;
  uint64_t steps = 0;
  for (const Header* f = v.head(); f; f = v.at(f->freeNext)) {
    if (!v.inside(f) || !v.linkInside(f->freePrev) || !v.linkInside(f->freeNext) || ++steps > most) return 0;
  }
  if (heap->end - heap->start < ptrdiff_t{praxon::kHeaderBytes}) return 1;
  steps = 0;
  for (const Header* b = v.at(1);; b = v.at(b->addrNext)) {
    if (!v.inside(b) || ++steps > most) return 0;
    bool onFreeList = false;
    for (const Header* f = v.head(); f && !onFreeList; f = v.at(f->freeNext)) onFreeList = f == b;
    if (!onFreeList && !HeapView::allocated(b)) return 0;
    if (!v.linkInside(b->addrPrev) || !v.linkInside(b->addrNext)) return 0;
    if (b->addrNext && v.at(b->addrNext) <= b) return 0;
    if (!b->addrNext) return 1;
  }
}

}  // extern "C"
