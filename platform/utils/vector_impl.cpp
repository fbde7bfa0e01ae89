// Stand-in for the device's vector container: reference-counted storage with copy on write.

#include <utils/Vector.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace android {
namespace {

// Storage is a header followed by the items; the header keeps the payload 16-byte aligned.
struct alignas(16) Block {
  std::atomic<int32_t> refs;
  size_t capacity;  // in items
};

Block* blockOf(void* storage) { return static_cast<Block*>(storage) - 1; }
void* itemsOf(Block* b) { return b + 1; }

Block* allocateBlock(size_t items, size_t itemSize) {
  if (itemSize != 0 && items > (SIZE_MAX - sizeof(Block)) / itemSize) return nullptr;
  void* raw = std::malloc(sizeof(Block) + items * itemSize);
  if (!raw) return nullptr;
  Block* b = new (raw) Block;
  b->refs.store(1, std::memory_order_relaxed);
  b->capacity = items;
  return b;
}

}  // namespace

VectorImpl::VectorImpl(size_t itemSize, uint32_t flags)
    : mStorage(nullptr), mCount(0), mFlags(flags), mItemSize(itemSize) {}

VectorImpl::VectorImpl(const VectorImpl& rhs)
    : mStorage(rhs.mStorage), mCount(rhs.mCount), mFlags(rhs.mFlags), mItemSize(rhs.mItemSize) {
  if (mStorage) blockOf(mStorage)->refs.fetch_add(1, std::memory_order_relaxed);
}

VectorImpl::~VectorImpl() {
  // A derived vector has destroyed its items in finish_vector(); what is left is raw storage.
  if (mStorage && blockOf(mStorage)->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
    std::free(blockOf(mStorage));
}

VectorImpl& VectorImpl::operator=(const VectorImpl& rhs) {
  if (this != &rhs && mStorage != rhs.mStorage) {
    release();
    mStorage = rhs.mStorage;
    mCount = rhs.mCount;
    if (mStorage) blockOf(mStorage)->refs.fetch_add(1, std::memory_order_relaxed);
  }
  return *this;
}

void VectorImpl::finish_vector() { release(); }

// Drops this handle's share of the storage, destroying the items when it was the last one.
void VectorImpl::release() {
  if (mStorage) {
    Block* b = blockOf(mStorage);
    if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      if (!(mFlags & HAS_TRIVIAL_DTOR)) do_destroy(mStorage, mCount);
      std::free(b);
    }
  }
  mStorage = nullptr;
  mCount = 0;
}

// Makes the storage this handle's own before a change. Returns NULL when memory runs out.
void* VectorImpl::unshare() {
  if (!mStorage) return nullptr;
  Block* b = blockOf(mStorage);
  if (b->refs.load(std::memory_order_acquire) == 1) return mStorage;
  Block* copy = allocateBlock(mCount, mItemSize);
  if (!copy) return nullptr;
  do_copy(itemsOf(copy), mStorage, mCount);
  const size_t count = mCount;
  release();
  mStorage = itemsOf(copy);
  mCount = count;
  return mStorage;
}

void* VectorImpl::editArrayImpl() { return unshare(); }

const void* VectorImpl::itemLocation(size_t index) const {
  if (index >= mCount) return nullptr;
  return static_cast<const uint8_t*>(mStorage) + index * mItemSize;
}

void* VectorImpl::editItemLocation(size_t index) {
  if (index >= mCount) return nullptr;
  uint8_t* items = static_cast<uint8_t*>(unshare());
  return items ? items + index * mItemSize : nullptr;
}

ssize_t VectorImpl::insertAt(const void* item, size_t index, size_t numItems) {
  if (index > mCount) return BAD_VALUE;
  if (numItems == 0) return static_cast<ssize_t>(index);
  const size_t newCount = mCount + numItems;
  Block* b = mStorage ? blockOf(mStorage) : nullptr;
  uint8_t* items;
  if (b && b->refs.load(std::memory_order_acquire) == 1 && b->capacity >= newCount) {
    items = static_cast<uint8_t*>(mStorage);
    std::memmove(items + (index + numItems) * mItemSize, items + index * mItemSize,
                 (mCount - index) * mItemSize);
  } else {
    Block* grown = allocateBlock(newCount + newCount / 2 + 4, mItemSize);
    if (!grown) return NO_MEMORY;
    items = static_cast<uint8_t*>(itemsOf(grown));
    if (b && b->refs.load(std::memory_order_acquire) == 1) {
      // Sole owner: relocate the items by bytes.
      std::memcpy(items, mStorage, index * mItemSize);
      std::memcpy(items + (index + numItems) * mItemSize, static_cast<uint8_t*>(mStorage) + index * mItemSize,
                  (mCount - index) * mItemSize);
      std::free(b);
    } else if (b) {
      do_copy(items, mStorage, index);
      do_copy(items + (index + numItems) * mItemSize, static_cast<uint8_t*>(mStorage) + index * mItemSize,
              mCount - index);
      const size_t count = mCount;
      release();
      mCount = count;
    }
    mStorage = items;
  }
  uint8_t* at = items + index * mItemSize;
  if (item) {
    for (size_t i = 0; i < numItems; ++i) do_copy(at + i * mItemSize, item, 1);
  } else {
    do_construct(at, numItems);
  }
  mCount = newCount;
  return static_cast<ssize_t>(index);
}

ssize_t VectorImpl::removeItemsAt(size_t index, size_t count) {
  if (index > mCount || count > mCount - index) return BAD_VALUE;
  if (count == 0) return static_cast<ssize_t>(index);
  uint8_t* items = static_cast<uint8_t*>(unshare());
  if (!items) return NO_MEMORY;
  uint8_t* at = items + index * mItemSize;
  do_destroy(at, count);
  std::memmove(at, at + count * mItemSize, (mCount - index - count) * mItemSize);
  mCount -= count;
  return static_cast<ssize_t>(index);
}

void VectorImpl::clear() { release(); }

namespace {
int compareUntyped(const void* lhs, const void* rhs, void* state) {
  return (*static_cast<VectorImpl::compar_t*>(state))(lhs, rhs);
}
}  // namespace

status_t VectorImpl::sort(compar_t cmp) { return sort(&compareUntyped, &cmp); }

status_t VectorImpl::sort(compar_r_t cmp, void* state) {
  if (mCount < 2) return OK;
  uint8_t* items = static_cast<uint8_t*>(unshare());
  uint8_t* held = static_cast<uint8_t*>(std::malloc(mItemSize));
  if (!items || !held) {
    std::free(held);
    return NO_MEMORY;
  }
  // Insertion sort by relocation: lift item i out, shift every greater predecessor up by one.
  for (size_t i = 1; i < mCount; ++i) {
    uint8_t* cur = items + i * mItemSize;
    if (cmp(cur - mItemSize, cur, state) <= 0) continue;
    std::memcpy(held, cur, mItemSize);
    size_t j = i;
    while (j > 0 && cmp(items + (j - 1) * mItemSize, held, state) > 0) --j;
    std::memmove(items + (j + 1) * mItemSize, items + j * mItemSize, (i - j) * mItemSize);
    std::memcpy(items + j * mItemSize, held, mItemSize);
  }
  std::free(held);
  return OK;
}

}  // namespace android
