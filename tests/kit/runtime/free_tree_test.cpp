#include "kit/runtime/free_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "support/seed.h"

namespace praxon {
namespace {

FreeNode* parentOf(const FreeNode* n) {
  return reinterpret_cast<FreeNode*>(n->parentAndColour & ~uintptr_t{1});
}
bool black(const FreeNode* n) { return !n || (n->parentAndColour & 1) != 0; }

// Checks the red-black rules and the parent links below n; returns the black height.
int blackHeight(const FreeNode* n, const FreeNode* parent, const void* lo, const void* hi) {
  if (!n) return 1;
  EXPECT_EQ(parentOf(n), parent);
  EXPECT_TRUE(!lo || static_cast<const void*>(n) > lo);
  EXPECT_TRUE(!hi || static_cast<const void*>(n) < hi);
  if (!black(n)) {
    EXPECT_TRUE(black(n->left) && black(n->right)) << "red node with a red child";
  }
  const int l = blackHeight(n->left, n, lo, n);
  const int r = blackHeight(n->right, n, n, hi);
  EXPECT_EQ(l, r);
  return l + (black(n) ? 1 : 0);
}

TEST(FreeTree, StaysABalancedOrderedTree) {
  std::vector<FreeNode> nodes(300);
  void* root = nullptr;
  FreeTree tree(root);
  std::set<FreeNode*> in;
  std::mt19937 rng(test::testSeed());
  for (int round = 0; round < test::testRounds(20000); ++round) {
    FreeNode* n = &nodes[rng() % nodes.size()];
    if (in.count(n)) {
      if (rng() % 3 == 0) {
        // The neighbour in memory takes its place when it is free to: the order is kept.
        FreeNode* next = n + 1;
        if (next != nodes.data() + nodes.size() && !in.count(next) &&
            (!FreeTree::next(n) || FreeTree::next(n) > next)) {
          tree.replace(n, next);
          in.erase(n);
          in.insert(next);
          continue;
        }
      }
      tree.erase(n);
      in.erase(n);
    } else {
      tree.insert(n, tree.find(n));
      in.insert(n);
    }
    ASSERT_TRUE(black(static_cast<FreeNode*>(root)));
    blackHeight(static_cast<FreeNode*>(root), nullptr, nullptr, nullptr);
    if (HasFailure()) return;
    // In-order walks, both ways, give exactly the nodes in the tree in address order.
    std::vector<FreeNode*> forward;
    for (FreeNode* p = tree.first(); p; p = FreeTree::next(p)) forward.push_back(p);
    ASSERT_TRUE(std::equal(forward.begin(), forward.end(), in.begin(), in.end()));
    if (!forward.empty()) {
      std::vector<FreeNode*> backward;
      for (FreeNode* p = forward.back(); p; p = FreeTree::prev(p)) backward.push_back(p);
      ASSERT_TRUE(std::equal(backward.begin(), backward.end(), in.rbegin(), in.rend()));
    }
  }
}

}  // namespace
}  // namespace praxon
