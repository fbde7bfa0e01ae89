#pragma once
// Contexts for the image-operation tests: an arena of their own, and optionally a pool with a chosen
// number of workers and task-queue capacity. Images over guarded memory come from image_test_util.h.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "kit/image/fill.h"
#include "kit/image/image.h"
#include "kit/image/image_test_util.h"
#include "kit/image/scoped_image.h"
#include "kit/imageproc/image_proc.h"
#include "kit/runtime/executor.h"
#include "support/test_arena.h"

namespace praxon::test {

// The ways an operation is run in the sweeps: no executor, a pool whose caller joins in, and a pool
// with more bands than most test images have rows.
struct Runner {
  const char* name;
  int32_t workers;   // -1: no executor
  int32_t capacity;  // task-queue capacity
  bool callerJoins;
};
inline constexpr Runner kRunners[] = {
    {"alone", -1, 0, false}, {"pool 3 + caller", 3, 64, true}, {"pool 2, 8 slots", 2, 8, false}};

class ProcContext {
 public:
  explicit ProcContext(int32_t workers = -1, int32_t capacity = 64, bool callerJoins = false,
                       int32_t arenaBytes = 1 << 24)
      : arena_(arenaBytes) {
    qrv_istab4_construct_ImageProc(&ctx_, arena_.env());
    if (workers >= 0) {
      qrv_istab4_construct_ParallelExecutor(&pool_, arena_.env());
      pool_.numWorkers = workers;
      pool_.callerJoins = callerJoins ? 1 : 0;
      pool_.affinity = 0;
      EXPECT_EQ(qrv_istab4_ParallelExecutor_init(&pool_, 16, capacity), 0u);
      qrv_istab4_ImageProc_setParallelExecutor(&ctx_, &pool_);
      hasPool_ = true;
    }
  }
  explicit ProcContext(const Runner& r) : ProcContext(r.workers, r.capacity, r.callerJoins) {}
  ~ProcContext() {
    if (hasPool_) qrv_istab4_destruct_ParallelExecutor(&pool_);
  }
  ProcContext(const ProcContext&) = delete;
  ProcContext& operator=(const ProcContext&) = delete;

  qrv_istab4_ImageProc* ctx() { return &ctx_; }
  qrv_istab4_Env* env() { return arena_.env(); }
  int32_t bytesInUse() const { return arena_.bytesInUse(); }

 private:
  TestArena arena_;
  qrv_istab4_ImageProc ctx_{};
  qrv_istab4_ParallelExecutor pool_{};
  bool hasPool_ = false;
};

// A guarded image whose padded rows keep 16 and 32-bit elements aligned.
class TestImage : public PaddedImage {
 public:
  TestImage(int32_t format, int32_t width, int32_t height) : PaddedImage(format, width, height, 8) {}
};

// An owned, packed image of the arena, filled from a list of values or left as it is.
template <class T>
void setPixels(qrv_istab4_Image& image, const std::vector<T>& values, int plane = 0) {
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x)
      reinterpret_cast<T*>(image.planes[plane].data + y * image.planes[plane].pitch)[x] =
          values[static_cast<size_t>(y) * image.width + x];
}
template <class T>
std::vector<T> pixels(const qrv_istab4_Image& image, int plane = 0, int32_t width = -1, int32_t height = -1) {
  if (width < 0) width = image.width;
  if (height < 0) height = image.height;
  std::vector<T> out;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      out.push_back(reinterpret_cast<const T*>(image.planes[plane].data + y * image.planes[plane].pitch)[x]);
  return out;
}

// Row after row of `rowBytes` bytes each into a plane.
inline void setBytes(qrv_istab4_Image& image, int32_t rowBytes, const std::vector<uint8_t>& values,
                     int plane = 0) {
  for (size_t i = 0; i < values.size(); ++i)
    image.planes[plane].data[static_cast<int32_t>(i) / rowBytes * image.planes[plane].pitch +
                             static_cast<int32_t>(i) % rowBytes] = values[i];
}

inline void randomBytes(qrv_istab4_Image& image, uint32_t seed, int plane = 0, int32_t rowBytes = -1,
                        int32_t rows = -1) {
  std::mt19937 rng(seed);
  if (rowBytes < 0) rowBytes = image.planes[plane].pitch;
  if (rows < 0) rows = image.height;
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < rowBytes; ++x)
      image.planes[plane].data[y * image.planes[plane].pitch + x] = static_cast<uint8_t>(rng());
}

}  // namespace praxon::test
