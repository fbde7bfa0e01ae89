#pragma once
// The arrays of the two rotation kinds (kinds 4 and 5), taken from the kit's arena: three angles per
// free image (images 1 .. N-1) and one spare; a 120-byte record of sums per free image (the six
// second moments of its rays, then the nine cross moments with image 0); an 80-byte record per pair
// of free images (a 32-bit match count in the first slot, then the nine cross moments); 3 N reserved
// bytes. Kind 4 keeps its records as doubles, kind 5 as bytes that hold 32-bit integers or doubles;
// the records have the same size either way.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kit/motion/arena_arrays.h"

namespace praxon::rotation_storage {

inline constexpr size_t kImageBytes = 120;
inline constexpr size_t kPairBytes = 80;

// Pairs (1, 2), (1, 3) .. (1, N-1), (2, 3) ..; at least one record.
inline size_t pairCount(int32_t n) {
  const size_t p = static_cast<size_t>(n - 1) * static_cast<size_t>(n - 2) / 2;
  return p < 1 ? 1 : p;
}
inline int32_t pairIndex(int32_t n, int32_t a, int32_t b) {
  return (b - 1) + (a - 1) * (n - 1) - a * (a + 1) / 2;
}

// Obj is a rotation kind's record: its arrays, imageNum, heap and the camera (width, height, fovDeg,
// focal, cx, cy).
template <class Obj>
struct Storage {
  using Sum = std::remove_pointer_t<decltype(Obj::imageSums)>;
  static constexpr size_t kImageSlots = kImageBytes / sizeof(Sum);
  static constexpr size_t kPairSlots = kPairBytes / sizeof(Sum);

  static size_t angleCount(int32_t n) { return 3 * static_cast<size_t>(n - 1) + 1; }

  // Image k's record (k from 1) and the record of the pair a < b.
  static Sum* imageRecord(const Obj* o, int32_t k) {
    return o->imageSums + static_cast<ptrdiff_t>(kImageSlots) * (k - 1);
  }
  static Sum* pairRecord(const Obj* o, int32_t a, int32_t b) {
    return o->pairSums + static_cast<ptrdiff_t>(kPairSlots) * pairIndex(o->imageNum, a, b);
  }
  static int32_t matchCount(const Sum* pair) {
    int32_t c;
    std::memcpy(&c, pair, sizeof(c));
    return c;
  }
  static void setMatchCount(Sum* pair, int32_t c) { std::memcpy(pair, &c, sizeof(c)); }

  // Gives every array back.
  static void release(Obj* o) {
    giveBack(o->heap, o->angles);
    giveBack(o->heap, o->imageSums);
    giveBack(o->heap, o->pairSums);
    giveBack(o->heap, o->reserved);
  }

  // Gives the held arrays back and takes zeroed ones for n images. STATUS_BAD_ARGUMENT for fewer than
  // two images and STATUS_NO_MEMORY when the arena cannot supply them; o holds no arrays then.
  static KitStatus allocate(Obj* o, int32_t n) {
    release(o);
    if (n < 2) return STATUS_BAD_ARGUMENT;
    Obj fresh = taken(o, n);
    if (!complete(fresh)) {
      release(&fresh);
      return STATUS_NO_MEMORY;
    }
    adopt(o, fresh, n);
    return STATUS_OK;
  }

  // Clears the angles and every record of sums.
  static void zero(Obj* o) {
    const int32_t n = o->imageNum;
    std::memset(o->angles, 0, angleCount(n) * sizeof(double));
    std::memset(o->imageSums, 0, kImageBytes * static_cast<size_t>(n - 1));
    std::memset(o->pairSums, 0, kPairBytes * pairCount(n));
  }

  // Arrays for n images that keep what the images both counts share; STATUS_NO_MEMORY keeps the old.
  static KitStatus resize(Obj* o, int32_t n) {
    Obj fresh = taken(o, n);
    if (!complete(fresh)) {
      release(&fresh);
      return STATUS_NO_MEMORY;
    }
    const int32_t m = std::min(o->imageNum, n);
    std::memcpy(fresh.angles, o->angles, 3 * static_cast<size_t>(m - 1) * sizeof(double));
    std::memcpy(fresh.imageSums, o->imageSums, kImageBytes * static_cast<size_t>(m - 1));
    std::memcpy(fresh.reserved, o->reserved, 3 * static_cast<size_t>(m));
    for (int32_t i = 1; i < m; ++i)
      for (int32_t j = i + 1; j < m; ++j)
        std::memcpy(fresh.pairSums + static_cast<ptrdiff_t>(kPairSlots) * pairIndex(n, i, j),
                    pairRecord(o, i, j), kPairBytes);
    release(o);
    adopt(o, fresh, n);
    return STATUS_OK;
  }

  // The camera and the arrays of src into dst, for the same image count.
  static void copy(Obj* dst, const Obj* src) {
    dst->width = src->width;
    dst->height = src->height;
    dst->fovDeg = src->fovDeg;
    dst->focal = src->focal;
    dst->cx = src->cx;
    dst->cy = src->cy;
    const int32_t n = src->imageNum;
    std::memcpy(dst->angles, src->angles, angleCount(n) * sizeof(double));
    std::memcpy(dst->imageSums, src->imageSums, kImageBytes * static_cast<size_t>(n - 1));
    std::memcpy(dst->pairSums, src->pairSums, kPairBytes * pairCount(n));
    std::memcpy(dst->reserved, src->reserved, 3 * static_cast<size_t>(n));
  }

 private:
  // A record holding only o's arena and new zeroed arrays for n images (those that it could take).
  static Obj taken(const Obj* o, int32_t n) {
    Obj t{};
    t.heap = o->heap;
    t.angles = takeZeroed<double>(o->heap, angleCount(n));
    t.imageSums = takeZeroed<Sum>(o->heap, kImageSlots * static_cast<size_t>(n - 1));
    t.pairSums = takeZeroed<Sum>(o->heap, kPairSlots * pairCount(n));
    t.reserved = takeZeroed<uint8_t>(o->heap, 3 * static_cast<size_t>(n));
    return t;
  }
  static bool complete(const Obj& t) { return t.angles && t.imageSums && t.pairSums && t.reserved; }
  static void adopt(Obj* o, const Obj& t, int32_t n) {
    o->angles = t.angles;
    o->imageSums = t.imageSums;
    o->pairSums = t.pairSums;
    o->reserved = t.reserved;
    o->imageNum = n;
  }
};

}  // namespace praxon::rotation_storage
