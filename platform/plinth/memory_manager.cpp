// Stand-in for the device's memory library: a first-fit manager over the caller's block.
//
// Every block is preceded by a chunk header that links it with its neighbours in address order (by
// sizes) and, while it is free, with the other free chunks. Freeing merges a chunk with free
// neighbours, so the block never fragments into pieces that could have been one. Under the address
// sanitizer the bytes of a manager that are not handed out are poisoned, and so is the slack behind
// each block, so that a stray access inside the caller's block is reported like one on the heap.

#include <plinth/mmem.h>
#include <plinth/mmem_stats.h>

#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PLINTH_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define PLINTH_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define PLINTH_POISON(p, n) ((void)(p), (void)(n))
#define PLINTH_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t kAlign = 16;

constexpr size_t roundUp(size_t v) { return (v + kAlign - 1) & ~(kAlign - 1); }

struct alignas(kAlign) Chunk {
  size_t size;       // bytes from this header to the next one
  size_t prevSize;   // size of the chunk in front, 0 for the first
  size_t requested;  // bytes asked for; 0 while free
  Chunk* nextFree;
  Chunk* prevFree;
  bool used;
};

struct alignas(kAlign) Manager {
  uint32_t signature;
  pthread_mutex_t lock;
  uint8_t* block;  // the caller's block, as given
  size_t blockSize;
  Chunk* first;
  Chunk* end;  // a used sentinel of size 0 behind the last chunk
  Chunk* freeList;
  size_t usedBytes;
  size_t usedBlocks;
  size_t grantsLeft;  // SIZE_MAX: no limit
};

constexpr uint32_t kSignature = 0x504C4E54u;
constexpr size_t kHeader = sizeof(Chunk);
constexpr size_t kMinChunk = kHeader + kAlign;

uint8_t* payload(Chunk* c) { return reinterpret_cast<uint8_t*>(c) + kHeader; }
Chunk* chunkAt(void* p) { return reinterpret_cast<Chunk*>(p); }
Chunk* next(Chunk* c) { return chunkAt(reinterpret_cast<uint8_t*>(c) + c->size); }
Chunk* prev(Chunk* c) { return c->prevSize ? chunkAt(reinterpret_cast<uint8_t*>(c) - c->prevSize) : nullptr; }

void link(Manager* m, Chunk* c) {
  c->prevFree = nullptr;
  c->nextFree = m->freeList;
  if (m->freeList) m->freeList->prevFree = c;
  m->freeList = c;
}

void unlink(Manager* m, Chunk* c) {
  if (c->prevFree)
    c->prevFree->nextFree = c->nextFree;
  else
    m->freeList = c->nextFree;
  if (c->nextFree) c->nextFree->prevFree = c->prevFree;
  c->nextFree = c->prevFree = nullptr;
}

Manager* managerOf(MHandle h) {
  auto* m = static_cast<Manager*>(h);
  return (m && m->signature == kSignature) ? m : nullptr;
}

void* allocate(Manager* m, size_t n) {
  if (n == 0) n = 1;
  if (n > m->blockSize || m->grantsLeft == 0) return nullptr;
  const size_t need = kHeader + roundUp(n);
  Chunk* c = m->freeList;
  while (c && c->size < need) c = c->nextFree;
  if (!c) return nullptr;
  unlink(m, c);
  if (c->size - need >= kMinChunk) {
    Chunk* rest = chunkAt(reinterpret_cast<uint8_t*>(c) + need);
    PLINTH_UNPOISON(rest, kHeader);
    new (rest) Chunk{c->size - need, need, 0, nullptr, nullptr, false};
    next(rest)->prevSize = rest->size;
    c->size = need;
    link(m, rest);
  }
  c->used = true;
  c->requested = n;
  m->usedBytes += n;
  ++m->usedBlocks;
  if (m->grantsLeft != SIZE_MAX) --m->grantsLeft;
  PLINTH_UNPOISON(payload(c), n);
  return payload(c);
}

void release(Manager* m, void* p) {
  Chunk* c = chunkAt(static_cast<uint8_t*>(p) - kHeader);
  if (reinterpret_cast<uint8_t*>(c) < reinterpret_cast<uint8_t*>(m->first) || c >= m->end || !c->used) {
    std::abort();  // not a block of this manager, or freed twice
  }
  m->usedBytes -= c->requested;
  --m->usedBlocks;
  c->used = false;
  c->requested = 0;
  PLINTH_POISON(payload(c), c->size - kHeader);
  Chunk* after = next(c);
  if (!after->used) {
    unlink(m, after);
    c->size += after->size;
    PLINTH_POISON(after, kHeader);
  }
  Chunk* before = prev(c);
  if (before && !before->used) {
    unlink(m, before);
    before->size += c->size;
    PLINTH_POISON(c, kHeader);
    c = before;
  }
  next(c)->prevSize = c->size;
  link(m, c);
}

class Locked {
 public:
  explicit Locked(Manager* m) : m_(m) { pthread_mutex_lock(&m_->lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  ~Locked() { pthread_mutex_unlock(&m_->lock); }

 private:
  Manager* m_;
};

}  // namespace

extern "C" MHandle MMemMgrCreate(void* block, size_t size) {
  if (!block) return nullptr;
  const uintptr_t raw = reinterpret_cast<uintptr_t>(block);
  const uintptr_t start = (raw + kAlign - 1) & ~uintptr_t(kAlign - 1);
  const size_t lead = start - raw;
  if (size < lead + sizeof(Manager) + kMinChunk + kHeader) return nullptr;
  const size_t usable = (size - lead - sizeof(Manager) - kHeader) & ~(kAlign - 1);
  auto* m = new (reinterpret_cast<void*>(start)) Manager{};
  m->signature = kSignature;
  pthread_mutex_init(&m->lock, nullptr);
  m->block = static_cast<uint8_t*>(block);
  m->blockSize = size;
  m->grantsLeft = SIZE_MAX;
  m->first = chunkAt(reinterpret_cast<uint8_t*>(m) + sizeof(Manager));
  new (m->first) Chunk{usable, 0, 0, nullptr, nullptr, false};
  m->end = next(m->first);
  new (m->end) Chunk{0, usable, 0, nullptr, nullptr, true};
  link(m, m->first);
  PLINTH_POISON(payload(m->first), usable - kHeader);
  return m;
}

extern "C" void MMemMgrDestroy(MHandle h) {
  Manager* m = managerOf(h);
  if (!m) return;
  uint8_t* block = m->block;
  const size_t size = m->blockSize;
  pthread_mutex_destroy(&m->lock);
  m->signature = 0;
  PLINTH_UNPOISON(block, size);
}

extern "C" void* MMemAlloc(MHandle h, size_t size) {
  if (!h) {
    void* p = nullptr;
    return posix_memalign(&p, kAlign, size ? size : 1) == 0 ? p : nullptr;
  }
  Manager* m = managerOf(h);
  if (!m) return nullptr;
  Locked hold(m);
  return allocate(m, size);
}

extern "C" void MMemFree(MHandle h, void* block) {
  if (!block) return;
  if (!h) {
    std::free(block);
    return;
  }
  Manager* m = managerOf(h);
  if (!m) return;
  Locked hold(m);
  release(m, block);
}

extern "C" void MMemSet(void* block, int value, size_t size) {
  if (block && size) std::memset(block, value, size);
}

extern "C" void MMemCpy(void* destination, const void* source, size_t size) {
  if (destination && source && size) std::memcpy(destination, source, size);
}

extern "C" size_t MMemMgrUsedBytes(MHandle h) {
  Manager* m = managerOf(h);
  if (!m) return 0;
  Locked hold(m);
  return m->usedBytes;
}

extern "C" size_t MMemMgrUsedBlocks(MHandle h) {
  Manager* m = managerOf(h);
  if (!m) return 0;
  Locked hold(m);
  return m->usedBlocks;
}

extern "C" void MMemMgrRefuseAfter(MHandle h, size_t grants) {
  Manager* m = managerOf(h);
  if (!m) return;
  Locked hold(m);
  m->grantsLeft = grants;
}
