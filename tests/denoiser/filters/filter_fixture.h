// The filter tests' common ground: a heap checked at the end of every test, images over test pixels,
// and a run of one filter in every way it may be called (in place and into a second image, without a
// pool and with pools of a few sizes) that must give one result.

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "denoiser/filters/image_proc.h"
#include "denoiser/runtime/executor.h"

namespace praxon::test {

class FilterTest : public ::testing::Test {
 protected:
  explicit FilterTest(size_t heapBytes) : heapBytes_(heapBytes) {}
  void SetUp() override {
    heap_.resize(heapBytes_);
    qrv_nr_construct_Environment(&env_, heap_.data(), static_cast<uint32_t>(heap_.size()));
    qrv_nr_construct_ImageProc(&ctx_, &env_);
  }
  void TearDown() override { EXPECT_EQ(qrv_nr_Heap_checks(&env_.heap), 1); }

  // An image over `pixels`; the two-plane formats 26 and 28 take their second plane after the first.
  qrv_nr_Image image(void* pixels, int w, int h, int format) {
    qrv_nr_Image i;
    qrv_nr_construct_Image(&i, &env_);
    if (format == 26 || format == 28) {
      uint8_t* planes[2] = {static_cast<uint8_t*>(pixels), static_cast<uint8_t*>(pixels) + w * h};
      qrv_nr_Image_init(&i, w, h, planes, format);
    } else {
      qrv_nr_Image_init(&i, w, h, pixels, format);
    }
    return i;
  }

  // Calls `filter(ctx, dst, src)` on a copy of `pixels`, in place and into a second image, once
  // without a pool and once with a pool of each count in `workers`; every run must return STATUS_OK
  // and give the same pixels, which are returned. The second image starts filled with `fill`, or as a
  // copy of the source where the filter leaves some planes as they are.
  template <class T, class Call>
  std::vector<T> everyWay(Call filter, const std::vector<T>& pixels, int w, int h, int format,
                          std::initializer_list<int> workers, std::optional<T> fill = std::nullopt) {
    std::vector<std::vector<T>> results;
    std::vector<int> pools{0};
    pools.insert(pools.end(), workers.begin(), workers.end());
    for (const int count : pools) {
      qrv_nr_ParallelExecutor pool;
      if (count) {
        qrv_nr_construct_ParallelExecutor(&pool, &env_);
        pool.numWorkers = count;
        pool.affinity = 0;
        EXPECT_EQ(qrv_nr_ParallelExecutor_init(&pool, 16, 16), STATUS_OK);
        ctx_.executor = &pool;
      }
      for (const bool inPlace : {true, false}) {
        std::vector<T> src = pixels, dst = fill ? std::vector<T>(pixels.size(), *fill) : pixels;
        qrv_nr_Image s = image(src.data(), w, h, format), d = image(dst.data(), w, h, format);
        EXPECT_EQ(filter(&ctx_, inPlace ? &s : &d, &s), STATUS_OK);
        results.push_back(inPlace ? src : dst);
      }
      if (count) {
        ctx_.executor = nullptr;
        qrv_nr_destruct_ParallelExecutor(&pool);
      }
    }
    for (size_t i = 1; i < results.size(); ++i) EXPECT_EQ(results[i], results[0]) << "run " << i;
    return results[0];
  }

  qrv_nr_Environment env_;
  qrv_nr_ImageProc ctx_;

 private:
  size_t heapBytes_;
  std::vector<uint8_t> heap_;
};

}  // namespace praxon::test
