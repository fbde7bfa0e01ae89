/*
 * Builds what an image-function test runs on and gives byte access to its images. A Rig sets up an
 * arena, then the pool and the scheduler in that arena's environment, and takes them down in
 * reverse order; images declared after the rig are destroyed before it. The free functions share
 * one way of addressing a byte by plane, column and row, and the loops visit pixel bytes only,
 * never the padding of a pitch.
 */
#pragma once
// Fixtures of the image-function tests: an arena with, as a case asks, a pool of workers, a scheduler,
// owned images and their bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "kit/image/pixel_format.h"
#include "kit/image/scoped_image.h"
#include "kit/runtime/executor.h"
#include "kit/runtime/pel.h"
#include "support/test_arena.h"

namespace praxon::test {

// workers < 0: no pool; participants < 1: no scheduler.
class Rig {
 public:
  explicit Rig(int32_t workers = -1, int32_t capacity = 64, int32_t participants = 0, int32_t bytes = 1 << 25)
      : arena_(bytes) {
    if (workers >= 0) {
      qrv_istab4_construct_ParallelExecutor(&pool_, arena_.env());
      pool_.numWorkers = workers;
      pool_.callerJoins = 1;
      pool_.affinity = 0;
      // EXPECT, because a gtest ASSERT returns from its function and cannot be used in a
      // constructor.
      EXPECT_EQ(qrv_istab4_ParallelExecutor_init(&pool_, 16, capacity), 0u);
      hasPool_ = true;
    }
    // Constructed even without participants, so pel() is never null and the destructor needs no
    // flag; pool() is null when there is no pool.
    qrv_istab4_construct_Pel(pel_.get(), arena_.env());
    if (participants > 0) {
      pel_->requested.participants = participants;
      EXPECT_EQ(qrv_istab4_Pel_init(pel_.get()), 0u);
    }
  }
  ~Rig() {
    qrv_istab4_destruct_Pel(pel_.get());
    if (hasPool_) qrv_istab4_destruct_ParallelExecutor(&pool_);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  qrv_istab4_ParallelExecutor* pool() { return hasPool_ ? &pool_ : nullptr; }
  qrv_istab4_Pel* pel() { return pel_.get(); }
  qrv_istab4_Env* env() { return arena_.env(); }
  int32_t bytesInUse() const { return arena_.bytesInUse(); }

 private:
  // Declared first and so destroyed last, after whatever was built from its environment.
  TestArena arena_;
  qrv_istab4_ParallelExecutor pool_{};
  bool hasPool_ = false;
  std::unique_ptr<qrv_istab4_Pel> pel_ = std::make_unique<qrv_istab4_Pel>();
};

inline uint8_t& px(qrv_istab4_Image& im, int plane, int32_t x, int32_t y) {
  // The cast makes the row offset a ptrdiff_t product, which a large pitch cannot overflow in 32
  // bits. Nothing is bounds-checked.
  return im.planes[plane].data[y * static_cast<ptrdiff_t>(im.planes[plane].pitch) + x];
}
inline uint8_t px(const qrv_istab4_Image& im, int plane, int32_t x, int32_t y) {
  return im.planes[plane].data[y * static_cast<ptrdiff_t>(im.planes[plane].pitch) + x];
}
inline int32_t chromaRows(const qrv_istab4_Image& im) { return (im.height + 1) / 2; }
// A width of 7 gives 8 bytes, four pairs; a width of 8 gives 8 as well.
inline int32_t chromaBytes(const qrv_istab4_Image& im) { return (im.width + 1) & ~1; }

// Every pixel byte of the planes from a function of (plane, x, y).
template <class F>
void paint(qrv_istab4_Image& im, F f) {
  for (int32_t y = 0; y < im.height; ++y)
    for (int32_t x = 0; x < im.width; ++x) px(im, 0, x, y) = static_cast<uint8_t>(f(0, x, y));
  if (im.format == FORMAT_UINT8) return;
  for (int32_t y = 0; y < chromaRows(im); ++y)
    for (int32_t x = 0; x < chromaBytes(im); ++x) px(im, 1, x, y) = static_cast<uint8_t>(f(1, x, y));
}
inline void paintRandom(qrv_istab4_Image& im, uint32_t seed) {
  std::mt19937 rng(seed);
  paint(im, [&](int, int32_t, int32_t) { return rng() & 255; });
}
// Size and format are taken from `a`, so `b` must be at least as large.
inline bool same(const qrv_istab4_Image& a, const qrv_istab4_Image& b) {
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x)
      if (px(a, 0, x, y) != px(b, 0, x, y)) return false;
  if (a.format == FORMAT_UINT8) return true;
  for (int32_t y = 0; y < chromaRows(a); ++y)
    for (int32_t x = 0; x < chromaBytes(a); ++x)
      if (px(a, 1, x, y) != px(b, 1, x, y)) return false;
  return true;
}

}  // namespace praxon::test
