#pragma once
// The arrays of the two homography kinds (kinds 2 and 3), taken from the kit's arena: the cell grid
// of moment blocks and, for each estimated image 1 .. N-1, rows of kHomographyParams doubles. Kind 2
// has one row, its estimates; kind 3 adds their priors and restraints. A kind names its rows with
// the values that a cleared row holds, its estimates first; the entry points below then behave alike
// for both kinds.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/status.h"
#include "kit/motion/arena_arrays.h"
#include "kit/motion/homography_grid.h"

namespace praxon::homography_storage {

template <class Obj>
struct Row {
  double* Obj::*array;
  const double* start;  // the kHomographyParams doubles of a cleared row
};

template <class Obj, size_t V>
struct Storage {
  std::array<Row<Obj>, V> rows;

  static size_t cellCount(int32_t n) { return static_cast<size_t>(n - 1) * static_cast<size_t>(n - 1); }
  static size_t paramCount(int32_t n) { return static_cast<size_t>(n - 1) * kHomographyParams; }

  bool ready(const Obj* o) const {
    return o->blocks && std::all_of(rows.begin(), rows.end(), [&](const Row<Obj>& r) { return o->*r.array; });
  }

  // memClear: gives every array back.
  void release(Obj* o) const {
    giveBack(o->heap, o->blocks);
    for (const Row<Obj>& r : rows) giveBack(o->heap, o->*r.array);
  }

  // init: gives the held arrays back and takes cleared ones for n images. STATUS_BAD_ARGUMENT for
  // fewer than two images and STATUS_NO_MEMORY when the arena cannot supply them; o holds no arrays
  // then.
  KitStatus init(Obj* o, int32_t n) const {
    release(o);
    if (n < 2) return STATUS_BAD_ARGUMENT;
    Obj fresh = taken(o, n);
    if (!ready(&fresh)) {
      release(&fresh);
      return STATUS_NO_MEMORY;
    }
    adopt(o, fresh);
    clear(o);
    return STATUS_OK;
  }

  // clear: no sums, and every row at its start.
  KitStatus checkedClear(Obj* o) const {
    if (!ready(o)) return STATUS_BAD_STATE;
    clear(o);
    return STATUS_OK;
  }

  // changeImageNum: arrays for n images that keep what both counts share; STATUS_NO_MEMORY keeps the
  // old ones.
  KitStatus resize(Obj* o, int32_t n) const {
    if (n < 2) return STATUS_BAD_ARGUMENT;
    if (!ready(o)) return STATUS_BAD_STATE;
    Obj fresh = taken(o, n);
    if (!ready(&fresh)) {
      release(&fresh);
      return STATUS_NO_MEMORY;
    }
    clear(&fresh);
    carryGrid(o->blocks, o->imageNum, fresh.blocks, n);
    const size_t kept = paramCount(std::min(o->imageNum, n)) * sizeof(double);
    for (const Row<Obj>& r : rows) std::memcpy(fresh.*r.array, o->*r.array, kept);
    release(o);
    adopt(o, fresh);
    return STATUS_OK;
  }

  // copy: src's sums and rows into dst, which is first initialised for src's count unless it holds
  // arrays for it already.
  KitStatus copy(Obj* dst, const Obj* src) const {
    if (!ready(src)) return STATUS_BAD_STATE;
    if (dst->imageNum != src->imageNum || !ready(dst)) PRAXON_TRY(init(dst, src->imageNum));
    const int32_t n = src->imageNum;
    std::memcpy(dst->blocks, src->blocks, cellCount(n) * kMoments * sizeof(double));
    for (const Row<Obj>& r : rows) std::memcpy(dst->*r.array, src->*r.array, paramCount(n) * sizeof(double));
    return STATUS_OK;
  }

 private:
  void clear(Obj* o) const {
    std::memset(o->blocks, 0, cellCount(o->imageNum) * kMoments * sizeof(double));
    for (const Row<Obj>& r : rows)
      for (int32_t k = 0; k + 1 < o->imageNum; ++k)
        std::memcpy(o->*r.array + k * kHomographyParams, r.start, kHomographyParams * sizeof(double));
  }

  // A record holding only o's arena and new arrays for n images (those that it could take).
  Obj taken(const Obj* o, int32_t n) const {
    Obj t{};
    t.heap = o->heap;
    t.imageNum = n;
    t.blocks = takeArray<double>(o->heap, cellCount(n) * kMoments);
    for (const Row<Obj>& r : rows) t.*r.array = takeArray<double>(o->heap, paramCount(n));
    return t;
  }

  void adopt(Obj* o, const Obj& t) const {
    o->blocks = t.blocks;
    for (const Row<Obj>& r : rows) o->*r.array = t.*r.array;
    o->imageNum = t.imageNum;
  }
};

}  // namespace praxon::homography_storage
