#include "agegender/core/core_api.h"

#include "agegender/managed_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace praxon::agegender;
using praxon::test::ManagedMemory;

TEST(AgeGenderCore, AlignedBlocksAndImages) {
  ManagedMemory mem;
  void* p = AGEGENDER_qvkAlloc(100, mem.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
  AGEGENDER_ecl_vkFree(&p, mem.get());  // the coarse name is the same allocator
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(AGEGENDER_qvkAlloc(0x40000001, mem.get()), nullptr);

  AGEGENDER_qvkImage* image = AGEGENDER_qvkCreateImage({90, 108}, kDepth8U, 1, mem.get());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->headerTag, 28);
  EXPECT_EQ(image->pitch, 92);
  EXPECT_EQ(image->data, reinterpret_cast<uint8_t*>(image) + sizeof(AGEGENDER_qvkImage));
  AGEGENDER_qvkReleaseImage(&image, mem.get());
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(AGEGENDER_qvkCreateImage({0, 10}, kDepth8U, 1, mem.get()), nullptr);
  EXPECT_EQ(AGEGENDER_qvkCreateImage({1 << 20, 1 << 20}, kDepth8U, 3, mem.get()), nullptr);
}

TEST(AgeGenderCore, MatrixViews) {
  ManagedMemory mem;
  AGEGENDER_qvkImage* image = AGEGENDER_qvkCreateImage({91, 109}, kDepth32S, 1, mem.get());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pitch, 364);
  AGEGENDER_qvkMat header;
  int32_t coi = 7;
  AGEGENDER_qvkMat* m = AGEGENDER_qvkGetMat(image, &header, &coi);
  ASSERT_EQ(m, &header);
  EXPECT_EQ(coi, 0);
  EXPECT_EQ(m->type & kMatTypeMask, 3u);
  EXPECT_EQ(elementSize(m->type), 4);
  EXPECT_TRUE(m->type & kMatContinuous);
  EXPECT_EQ(m->step, 364);
  EXPECT_EQ(AGEGENDER_qvkGetSize(m).width, 91);
  EXPECT_EQ(AGEGENDER_ecl_vkGetMat(m, nullptr, nullptr), m);  // a matrix is returned as it is

  // Unsupported depth codes, including ones whose table index lies far outside the table.
  for (uint32_t depth : {0u, 0x80000000u | 0xFCu, 0xFCu, 0x100u, 0x80000000u | 0x100u}) {
    image->depth = depth;
    EXPECT_EQ(AGEGENDER_qvkGetMat(image, &header, nullptr), nullptr) << depth;
  }
  AGEGENDER_qvkReleaseImage(&image, mem.get());

  uint8_t pixels[4 * 10];
  EXPECT_EQ(AGEGENDER_ecl_vkInitMatHeader(&header, 4, 10, 0, pixels, 9), nullptr);  // step below a row
  ASSERT_NE(AGEGENDER_ecl_vkInitMatHeader(&header, 4, 9, 0, pixels, 10), nullptr);
  EXPECT_FALSE(header.type & kMatContinuous);
  EXPECT_EQ(AGEGENDER_ecl_vkInitMatHeader(&header, 4, 9, 7, pixels, 0), nullptr);
  // A single row needs no step: any step that is not negative will do, and the view has step 0.
  for (int32_t step : {4, 9, 10, 1000}) {
    ASSERT_EQ(AGEGENDER_ecl_vkInitMatHeader(&header, 1, 10, 0, pixels, step), &header) << step;
    EXPECT_EQ(header.step, 0);
    EXPECT_TRUE(header.type & kMatContinuous);
  }
  EXPECT_EQ(AGEGENDER_ecl_vkInitMatHeader(&header, 1, 10, 0, pixels, -4), nullptr);
  AGEGENDER_qvkImage oneRow{28, 10, 1, kDepth8U, 1, 4, pixels};
  for (auto* view : {AGEGENDER_qvkGetMat, AGEGENDER_ecl_vkGetMat}) {
    AGEGENDER_qvkMat* m1 = view(&oneRow, &header, nullptr);
    ASSERT_EQ(m1, &header);
    EXPECT_EQ(m1->rows, 1);
    EXPECT_EQ(m1->cols, 10);
    EXPECT_EQ(m1->step, 0);
    EXPECT_TRUE(m1->type & kMatContinuous);
  }
  AGEGENDER_qvkMat* created = AGEGENDER_ecl_vkCreateMatHeader(3, 5, 0, mem.get());
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->step, 8);
  EXPECT_FALSE(created->type & kMatContinuous);
  void* cell = created;
  AGEGENDER_qvkFree(&cell, mem.get());
}

TEST(AgeGenderCore, IntegralOfTheWorkedExample) {
  uint8_t src[2][4] = {{1, 2}, {3, 4}};  // pitch 4
  int32_t sum[3][3], sq[3][3];
  AGEGENDER_qvkImage s{28, 2, 2, kDepth8U, 1, 4, &src[0][0]};
  AGEGENDER_qvkImage t{28, 3, 3, kDepth32S, 1, 12, reinterpret_cast<uint8_t*>(sum)};
  AGEGENDER_qvkImage u{28, 3, 3, kDepth32S, 1, 12, reinterpret_cast<uint8_t*>(sq)};
  std::memset(sum, 0x55, sizeof sum);
  std::memset(sq, 0x55, sizeof sq);
  AGEGENDER_qvkIntegral(&s, &t, &u);
  const int32_t wantSum[3][3] = {{0, 0, 0}, {0, 1, 3}, {0, 4, 10}};
  const int32_t wantSq[3][3] = {{0, 0, 0}, {0, 1, 5}, {0, 10, 30}};
  EXPECT_EQ(std::memcmp(sum, wantSum, sizeof sum), 0);
  EXPECT_EQ(std::memcmp(sq, wantSq, sizeof sq), 0);
  // A sum of the wrong size computes nothing.
  std::memset(sum, 0x55, sizeof sum);
  t.width = 2;
  AGEGENDER_ecl_vkIntegral(&s, &t, nullptr);
  EXPECT_EQ(sum[0][0], 0x55555555);
}

struct Rect {
  int32_t x, y, w, h;
};

TEST(AgeGenderCore, SequencesGrowByBlocksAndKeepThemWhenCleared) {
  ManagedMemory mem;
  AGEGENDER_qvkMemStorage* storage = AGEGENDER_qvkCreateMemStorage(0, mem.get());
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->blockSize, 8064);
  AGEGENDER_qvkSeq* seq =
      AGEGENDER_qvkCreateSeq(0, sizeof(AGEGENDER_qvkSeq), sizeof(Rect), storage, mem.get());
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(seq->growthStep, 1024 / 16);
  const int n = 1200;  // more than one storage block holds
  for (int i = 0; i < n; ++i) {
    const Rect r{i, -i, 1, 2};
    ASSERT_NE(AGEGENDER_qvkSeqPush(seq, &r, mem.get()), nullptr);
  }
  EXPECT_EQ(seq->total, n);
  EXPECT_NE(storage->bottom, storage->top);
  for (int i : {0, 63, 64, 500, n - 1}) {
    EXPECT_EQ(static_cast<Rect*>(AGEGENDER_qvkGetSeqElem(seq, i, nullptr))->x, i);
  }
  EXPECT_EQ(static_cast<Rect*>(AGEGENDER_qvkGetSeqElem(seq, -1, nullptr))->x, n - 1);
  EXPECT_EQ(static_cast<Rect*>(AGEGENDER_qvkGetSeqElem(seq, n, nullptr))->x, 0);
  EXPECT_EQ(AGEGENDER_qvkGetSeqElem(seq, 2 * n, nullptr), nullptr);
  EXPECT_EQ(AGEGENDER_qvkGetSeqElem(seq, -(n + 1), nullptr), nullptr);

  const size_t used = mem.usedBytes();
  AGEGENDER_qvkClearSeq(seq);
  EXPECT_EQ(seq->total, 0);
  for (int i = 0; i < n; ++i) {
    const Rect r{i, 0, 0, 0};
    ASSERT_NE(AGEGENDER_qvkSeqPush(seq, &r, mem.get()), nullptr);
  }
  EXPECT_EQ(mem.usedBytes(), used);  // the emptied blocks were reused
  EXPECT_EQ(static_cast<Rect*>(AGEGENDER_qvkGetSeqElem(seq, 777, nullptr))->x, 777);
  EXPECT_EQ(AGEGENDER_qvkReleaseMemStorage(&storage, mem.get()), 0);
  EXPECT_EQ(storage, nullptr);
}

TEST(AgeGenderCore, ChildStoragesBorrowFromTheirParentAndGiveBack) {
  ManagedMemory mem;
  AGEGENDER_qvkMemStorage* parent = AGEGENDER_qvkCreateMemStorage(1024, mem.get());
  // The parent has no block yet: the child's first block comes through the parent.
  AGEGENDER_qvkMemStorage* child = AGEGENDER_qvkCreateChildMemStorage(parent, mem.get());
  ASSERT_NE(child, nullptr);
  ASSERT_NE(AGEGENDER_qvkMemStorageAlloc(child, 900, mem.get()), nullptr);
  ASSERT_NE(AGEGENDER_qvkMemStorageAlloc(child, 900, mem.get()), nullptr);
  EXPECT_EQ(parent->bottom, nullptr);
  EXPECT_EQ(AGEGENDER_qvkMemStorageAlloc(child, 2000, mem.get()), nullptr);  // more than a block
  AGEGENDER_qvkClearMemStorage(child, mem.get());
  EXPECT_NE(parent->bottom, nullptr);
  EXPECT_NE(parent->bottom->next, nullptr);  // both blocks went to the parent
  const size_t used = mem.usedBytes();
  ASSERT_NE(AGEGENDER_qvkMemStorageAlloc(child, 900, mem.get()), nullptr);
  EXPECT_EQ(mem.usedBytes(), used);  // borrowed again, not allocated
  AGEGENDER_qvkReleaseMemStorage(&child, mem.get());
  AGEGENDER_qvkReleaseMemStorage(&parent, mem.get());
}

int32_t linkedPairs(const void* a, const void* b, void*) {
  const int32_t x = static_cast<const Rect*>(a)->x, y = static_cast<const Rect*>(b)->x;
  return (x / 10 == y / 10) ? 1 : 0;
}

TEST(AgeGenderCore, PartitionIntoClasses) {
  ManagedMemory mem;
  AGEGENDER_qvkMemStorage* storage = AGEGENDER_qvkCreateMemStorage(0, mem.get());
  AGEGENDER_qvkSeq* seq =
      AGEGENDER_qvkCreateSeq(0, sizeof(AGEGENDER_qvkSeq), sizeof(Rect), storage, mem.get());
  // Elements 0-2 and 3-4 are linked.
  for (int32_t x : {1, 25, 3, 40, 41}) {
    const Rect r{x, 0, 0, 0};
    AGEGENDER_qvkSeqPush(seq, &r, mem.get());
  }
  AGEGENDER_qvkSeq* labels = nullptr;
  EXPECT_EQ(AGEGENDER_qvkPartitionSeq(seq, nullptr, &labels, linkedPairs, nullptr, 0, mem.get()), 3);
  ASSERT_NE(labels, nullptr);
  std::vector<int32_t> got;
  for (int i = 0; i < labels->total; ++i)
    got.push_back(*static_cast<int32_t*>(AGEGENDER_qvkGetSeqElem(labels, i, nullptr)));
  EXPECT_EQ(got, (std::vector<int32_t>{0, 1, 0, 2, 2}));

  static_cast<Rect*>(AGEGENDER_qvkGetSeqElem(seq, 1, nullptr))->x = -25;  // excluded
  EXPECT_EQ(AGEGENDER_ecl_vkPartitionSeq(mem.get(), seq, storage, &labels, linkedPairs, nullptr, 1), 2);
  EXPECT_EQ(*static_cast<int32_t*>(AGEGENDER_qvkGetSeqElem(labels, 1, nullptr)), -1);
  EXPECT_EQ(*static_cast<int32_t*>(AGEGENDER_qvkGetSeqElem(labels, 3, nullptr)), 1);
  AGEGENDER_qvkReleaseMemStorage(&storage, mem.get());
}

}  // namespace
