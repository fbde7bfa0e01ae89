#pragma once
// The device's vector container, as far as the library and its host use it.
//
// Items live contiguously; a copy of a vector is a second handle on the same items until either side
// changes them (copy on write). Items are relocatable: moving one in memory is a byte copy, which is
// true of every item type used here, vectors included. Copies, constructions and destructions go
// through the item type.

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <new>
#include <type_traits>

namespace android {

typedef int32_t status_t;
enum { OK = 0, NO_MEMORY = -12, BAD_VALUE = -22 };

class VectorImpl {
 public:
  enum { HAS_TRIVIAL_CTOR = 0x1, HAS_TRIVIAL_DTOR = 0x2, HAS_TRIVIAL_COPY = 0x4 };
  typedef int (*compar_t)(const void* lhs, const void* rhs);
  typedef int (*compar_r_t)(const void* lhs, const void* rhs, void* state);

  VectorImpl(size_t itemSize, uint32_t flags);
  VectorImpl(const VectorImpl& rhs);
  virtual ~VectorImpl();
  VectorImpl& operator=(const VectorImpl& rhs);

  size_t size() const { return mCount; }
  bool isEmpty() const { return mCount == 0; }
  size_t itemSize() const { return mItemSize; }
  const void* arrayImpl() const { return mStorage; }
  void* editArrayImpl();
  const void* itemLocation(size_t index) const;
  void* editItemLocation(size_t index);

  // Inserts numItems copies of item (or default items for NULL) before index; index may be size().
  // Returns the index, or a negative status.
  ssize_t insertAt(const void* item, size_t index, size_t numItems = 1);
  // Removes count items from index; later items move down in order. Returns the index or a status.
  ssize_t removeItemsAt(size_t index, size_t count = 1);
  void clear();
  // Stable ascending sort: an item moves in front of its predecessor only when the comparator says the
  // predecessor is greater (a positive answer), so a comparator that answers only 0 or 1 sorts too.
  status_t sort(compar_t cmp);
  // The same with a comparator that also receives `state`.
  status_t sort(compar_r_t cmp, void* state);

 protected:
  virtual void do_construct(void* storage, size_t num) const = 0;
  virtual void do_destroy(void* storage, size_t num) const = 0;
  virtual void do_copy(void* dest, const void* from, size_t num) const = 0;
  // Destroys the items; a derived class calls it from its destructor, while its overrides still work.
  void finish_vector();

 private:
  void* unshare();
  void release();

  void* mStorage;
  size_t mCount;
  const uint32_t mFlags;
  const size_t mItemSize;
};

template <class TYPE>
class Vector : public VectorImpl {
 public:
  typedef TYPE value_type;
  typedef int (*compar_t)(const TYPE* lhs, const TYPE* rhs);

  Vector() : VectorImpl(sizeof(TYPE), traits()) {}
  Vector(const Vector& rhs) : VectorImpl(rhs) {}
  ~Vector() override { finish_vector(); }
  Vector& operator=(const Vector& rhs) {
    VectorImpl::operator=(rhs);
    return *this;
  }

  const TYPE* array() const { return static_cast<const TYPE*>(arrayImpl()); }
  TYPE* editArray() { return static_cast<TYPE*>(editArrayImpl()); }
  const TYPE& operator[](size_t index) const { return array()[index]; }
  const TYPE& itemAt(size_t index) const { return array()[index]; }
  const TYPE& top() const { return array()[size() - 1]; }
  TYPE& editItemAt(size_t index) { return *static_cast<TYPE*>(editItemLocation(index)); }
  TYPE& editTop() { return editItemAt(size() - 1); }

  ssize_t insertAt(const TYPE& item, size_t index, size_t numItems = 1) {
    return VectorImpl::insertAt(&item, index, numItems);
  }
  ssize_t add(const TYPE& item) { return insertAt(item, size()); }
  void push_back(const TYPE& item) { add(item); }
  ssize_t removeAt(size_t index) { return removeItemsAt(index, 1); }
  // The typed comparator rides along as the state of an untyped one, so that it is always called
  // through its own type.
  status_t sort(compar_t cmp) { return VectorImpl::sort(&compareTyped, &cmp); }

 protected:
  static int compareTyped(const void* lhs, const void* rhs, void* state) {
    return (*static_cast<compar_t*>(state))(static_cast<const TYPE*>(lhs), static_cast<const TYPE*>(rhs));
  }
  void do_construct(void* storage, size_t num) const override {
    TYPE* p = static_cast<TYPE*>(storage);
    for (size_t i = 0; i < num; ++i) new (p + i) TYPE();
  }
  void do_destroy(void* storage, size_t num) const override {
    TYPE* p = static_cast<TYPE*>(storage);
    for (size_t i = 0; i < num; ++i) p[i].~TYPE();
  }
  void do_copy(void* dest, const void* from, size_t num) const override {
    TYPE* d = static_cast<TYPE*>(dest);
    const TYPE* s = static_cast<const TYPE*>(from);
    for (size_t i = 0; i < num; ++i) new (d + i) TYPE(s[i]);
  }

 private:
  static constexpr uint32_t traits() {
    return (std::is_trivially_default_constructible_v<TYPE> ? HAS_TRIVIAL_CTOR : 0) |
           (std::is_trivially_destructible_v<TYPE> ? HAS_TRIVIAL_DTOR : 0) |
           (std::is_trivially_copyable_v<TYPE> ? HAS_TRIVIAL_COPY : 0);
  }
};

}  // namespace android
