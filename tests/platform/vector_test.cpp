/*
 * Checks a vector whose copies share one array until one of them is written, along with removal by
 * range, nested vectors and sorting through a comparator function. Editing calls give the writer
 * its own array first, which is why the tests compare both handles after a change.
 */
#include <utils/Vector.h>

#include <gtest/gtest.h>

#include <utility>

namespace {

using android::Vector;

struct Keyed {
  int key;
  int order;
};

// Less and equal both answer 0, so a sort can rely only on a positive answer to move an item.
int byKeyZeroOrOne(const Keyed* a, const Keyed* b) { return a->key > b->key ? 1 : 0; }

TEST(Vector, AppendsRemovesAndClears) {
  Vector<int> v;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(v.insertAt(i, v.size(), 1), i);
  ASSERT_EQ(v.size(), 100u);
  ASSERT_EQ(v.removeItemsAt(10, 5), 10);
  EXPECT_EQ(v.size(), 95u);
  EXPECT_EQ(v[9], 9);
  // Items 10 to 14 are gone: 15 moves down to index 10, and 99 to index 94.
  EXPECT_EQ(v[10], 15);
  EXPECT_EQ(v[94], 99);
  *static_cast<int*>(v.editItemLocation(0)) = -1;
  EXPECT_EQ(v[0], -1);
  // 90 + 6 reaches 96, one more than the 95 items left, so the range is refused whole.
  EXPECT_LT(v.removeItemsAt(90, 6), 0);
  EXPECT_EQ(v.editItemLocation(95), nullptr);
  v.clear();
  EXPECT_TRUE(v.isEmpty());
}

TEST(Vector, CopyIsASecondHandleUntilWritten) {
  Vector<int> a;
  a.add(1);
  a.add(2);
  Vector<int> b(a);
  EXPECT_EQ(b.array(), a.array());
  b.editItemAt(0) = 7;
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(b[0], 7);
  b.add(3);
  EXPECT_EQ(a.size(), 2u);
}

TEST(Vector, NestedVectorsCopyAndDestroyTheirItems) {
  Vector<Vector<int>> outer;
  for (int i = 0; i < 20; ++i) {
    Vector<int> inner;
    for (int k = 0; k <= i; ++k) inner.add(k);
    outer.add(inner);
  }
  Vector<Vector<int>> copy(outer);
  copy.editItemAt(3).add(42);  // unshares the outer storage, then the inner one
  EXPECT_EQ(outer[3].size(), 4u);
  EXPECT_EQ(copy[3].size(), 5u);
  outer.removeItemsAt(0, 10);
  // The former item 10, which holds 0 to 10, is now first; the copy keeps all 20.
  EXPECT_EQ(outer[0].size(), 11u);
  EXPECT_EQ(copy[19][19], 19);
}

// A comparator that answers only 0 or 1 must still sort, and equal keys keep their order.
TEST(Vector, SortIsStableAndMovesOnAPositiveAnswer) {
  Vector<Keyed> v;
  const int keys[] = {5, 3, 5, 1, 3, 9, 0, 5, 1, 3};
  for (int i = 0; i < 10; ++i) v.add(Keyed{keys[i], i});
  ASSERT_EQ(v.sort(byKeyZeroOrOne), android::OK);
  for (size_t i = 1; i < v.size(); ++i) {
    ASSERT_LE(v[i - 1].key, v[i].key);
    if (v[i - 1].key == v[i].key) {
      EXPECT_LT(v[i - 1].order, v[i].order);
    }
  }
  EXPECT_EQ(v[0].key, 0);
  EXPECT_EQ(v[9].key, 9);
}

}  // namespace
