#pragma once
// The free blocks of an arena, as a red-black tree ordered by address. A node lives in the first bytes
// of a free block's payload, so the tree needs no memory of its own; the smallest block leaves room for
// it on both builds.

#include <cstdint>

namespace praxon {

struct FreeNode {
  FreeNode* left;
  FreeNode* right;
  uintptr_t parentAndColour;  // parent's address; bit 0 set for a black node
};
static_assert(sizeof(FreeNode) <= 24, "fits the payload of a 32-byte block");

class FreeTree {
 public:
  explicit FreeTree(void*& root) : root_(root) {}

  FreeNode* first() const;
  static FreeNode* next(FreeNode* n);
  static FreeNode* prev(FreeNode* n);

  // Where a node at `key` would hang: the last node of the descent (NULL in an empty tree) and
  // whether the key goes to its left.
  struct Slot {
    FreeNode* parent;
    bool left;
  };
  Slot find(const void* key) const;
  // Hangs `n` at the slot and rebalances.
  void insert(FreeNode* n, Slot slot);
  // Takes `n` out and rebalances.
  void erase(FreeNode* n);
  // `to` takes the place of `from`, links and colour included. The caller keeps the address order.
  void replace(FreeNode* from, FreeNode* to);

 private:
  void rotateLeft(FreeNode* x);
  void rotateRight(FreeNode* x);
  void setChild(FreeNode* parent, FreeNode* old, FreeNode* child);
  void insertFixup(FreeNode* n);
  void eraseFixup(FreeNode* x, FreeNode* parent);

  FreeNode* root() const { return static_cast<FreeNode*>(root_); }

  void*& root_;  // the heap's field, holding a FreeNode*
};

}  // namespace praxon
