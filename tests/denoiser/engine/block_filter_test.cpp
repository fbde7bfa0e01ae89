// The block filter's grid and its wavefront.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "denoiser/engine/block_filter.h"

namespace praxon::test {
namespace {

class Blocks : public ::testing::Test {
 protected:
  void SetUp() override {
    heap_.resize(1 << 20);
    qrv_nr_construct_Environment(&env_, heap_.data(), static_cast<uint32_t>(heap_.size()));
    ASSERT_EQ(qrv_nr_construct_NRBlockFilter(&filter_, &env_), STATUS_OK);
  }
  void TearDown() override {
    EXPECT_EQ(qrv_nr_destruct_NRBlockFilter(&filter_), STATUS_OK);
    EXPECT_EQ(qrv_nr_Heap_checks(&env_.heap), 1);
  }
  std::vector<uint8_t> heap_;
  qrv_nr_Environment env_;
  qrv_nr_NRBlockFilter filter_;
};

TEST_F(Blocks, GridFollowsTheLongerSide) {
  const qrv_nr_Rect full{0, 0, 1920, 1080};
  ASSERT_EQ(qrv_nr_NRBlockFilter_init(&filter_, nullptr, &full), STATUS_OK);
  EXPECT_EQ(filter_.block, 256);
  EXPECT_EQ(filter_.gridWidth * 100 + filter_.gridHeight, 1007);
  const qrv_nr_Rect small{10, 20, 110, 80};
  qrv_nr_Rect out{};
  ASSERT_EQ(qrv_nr_NRBlockFilter_init(&filter_, &out, &small), STATUS_OK);
  EXPECT_EQ(filter_.block, 32);
  EXPECT_EQ(filter_.gridWidth * 100 + filter_.gridHeight, 503);
  EXPECT_EQ(out.right, 10 + 96);
  EXPECT_EQ(out.bottom, 20 + 32);
  // Empty, inverted and tiny rectangles still get a block size to divide by.
  for (const qrv_nr_Rect r :
       {qrv_nr_Rect{20, 20, 20, 20}, qrv_nr_Rect{50, 50, 10, 10}, qrv_nr_Rect{0, 0, 7, 3}}) {
    ASSERT_EQ(qrv_nr_NRBlockFilter_init(&filter_, nullptr, &r), STATUS_OK);
    EXPECT_EQ(filter_.block, 32);
  }
  auto none = [](void*, int32_t, int32_t, int32_t, int32_t) -> int32_t { return 0; };
  for (int i = 0; i < 8; ++i) EXPECT_EQ(qrv_nr_NRBlockFilter_addFilter(&filter_, none, nullptr), STATUS_OK);
  EXPECT_EQ(qrv_nr_NRBlockFilter_addFilter(&filter_, none, nullptr), STATUS_UNSUPPORTED);
}

// Each filter records, per pixel of a map, how many filters have run there; a filter finds every
// pixel of its block at its own index, so it runs once per block, after the filters before it.
struct Coverage {
  int width, height;
  std::vector<std::atomic<int>> stage;
  std::atomic<int> wrongOrder{0};
  Coverage(int w, int h) : width(w), height(h), stage(static_cast<size_t>(w * h)) {}
};
struct FilterArg {
  Coverage* map;
  int index;
};
int32_t recordBlock(void* a, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  auto* f = static_cast<FilterArg*>(a);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (f->map->stage[static_cast<size_t>(y * f->map->width + x)].fetch_add(1) != f->index)
        ++f->map->wrongOrder;
    }
  }
  return 0;
}

TEST_F(Blocks, EveryBlockRunsEveryFilterOnceInOrder) {
  // Grids of many blocks, and those one block wide or high.
  for (const auto& [w, h] : {std::pair{300, 200}, {1000, 40}, {40, 700}, {33, 33}, {257, 31}}) {
    Coverage map(w, h);
    FilterArg args[3] = {{&map, 0}, {&map, 1}, {&map, 2}};
    const qrv_nr_Rect r{0, 0, w, h};
    ASSERT_EQ(qrv_nr_NRBlockFilter_init(&filter_, nullptr, &r), STATUS_OK);
    for (FilterArg& a : args) qrv_nr_NRBlockFilter_addFilter(&filter_, recordBlock, &a);
    ASSERT_EQ(qrv_nr_NRBlockFilter_run(&filter_), STATUS_OK);
    int complete = 0;
    for (auto& s : map.stage) complete += s.load() == 3;
    EXPECT_EQ(complete, w * h) << w << "x" << h;
    EXPECT_EQ(map.wrongOrder.load(), 0) << w << "x" << h;
  }
}

// Blocks in progress by block column and row; a filter that finds one of the eight blocks around its own
// in progress counts a clash. Each filter lingers so that a wrongly scheduled neighbour would overlap it.
struct Busy {
  int block, columns, rows;
  std::vector<std::atomic<int>> running;
  std::atomic<int> clashes{0}, calls{0};
  Busy(int b, int w, int h)
      : block(b), columns((w + b - 1) / b), rows((h + b - 1) / b), running(columns * rows) {}
};
int32_t lingerInBlock(void* a, int32_t x0, int32_t y0, int32_t, int32_t) {
  auto* busy = static_cast<Busy*>(a);
  const int bx = x0 / busy->block, by = y0 / busy->block;
  busy->running[static_cast<size_t>(by * busy->columns + bx)].fetch_add(1);
  // Uneven times, so that a block finishes before or after the neighbours that started with it.
  const int laps = 1 + (bx * 5 + by * 3 + busy->calls.load()) % 7;
  for (int i = 0; i < laps; ++i) {
    for (int y = std::max(by - 1, 0); y <= std::min(by + 1, busy->rows - 1); ++y) {
      for (int x = std::max(bx - 1, 0); x <= std::min(bx + 1, busy->columns - 1); ++x) {
        if ((x != bx || y != by) && busy->running[static_cast<size_t>(y * busy->columns + x)].load() != 0)
          ++busy->clashes;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  busy->running[static_cast<size_t>(by * busy->columns + bx)].fetch_sub(1);
  ++busy->calls;
  return 0;
}

TEST_F(Blocks, NeighbouringBlocksNeverRunAtOnce) {
  // 8 x 8 blocks of 128 pixels with eight filters: many blocks are in progress at once, never two that
  // touch, whatever their filters.
  const int w = 1024, h = 1024;
  const qrv_nr_Rect r{0, 0, w, h};
  ASSERT_EQ(qrv_nr_NRBlockFilter_init(&filter_, nullptr, &r), STATUS_OK);
  ASSERT_EQ(filter_.block, 128);
  Busy busy(filter_.block, w, h);
  for (int k = 0; k < 8; ++k) qrv_nr_NRBlockFilter_addFilter(&filter_, lingerInBlock, &busy);
  ASSERT_EQ(qrv_nr_NRBlockFilter_run(&filter_), STATUS_OK);
  EXPECT_EQ(busy.calls.load(), 8 * busy.columns * busy.rows);
  EXPECT_EQ(busy.clashes.load(), 0);
}

}  // namespace
}  // namespace praxon::test
