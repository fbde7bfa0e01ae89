/*
 * Keeps a tree of free blocks balanced while nodes are added, removed or swapped in place. Parent
 * links let next and prev step through the addresses without recursion or a stack. insert takes
 * the slot that find returned, so the tree must not change between the two calls. insert and erase
 * first do the plain linking, then call a fixup that restores two rules: no red node has a red
 * child, and each path from a node down to an empty link passes the same number of black nodes.
 * Nothing here locks, so calls on one tree must be serialised by the caller.
 */
#include "kit/runtime/free_tree.h"

#include "common/asan_poison.h"

// Every node lies in a free block, which the address sanitizer sees as poisoned.
#define TREE_FN PRAXON_NO_SANITIZE_ADDRESS

namespace praxon {
namespace {

// Node addresses are aligned well beyond two bytes, so bit 0 of the parent word is free for the
// colour.
constexpr uintptr_t kBlack = 1;

TREE_FN FreeNode* parentOf(const FreeNode* n) {
  return reinterpret_cast<FreeNode*>(n->parentAndColour & ~kBlack);
}
// An empty link counts as black, so the fixups can test an uncle or a nephew without a null check.
TREE_FN bool isBlack(const FreeNode* n) { return n == nullptr || (n->parentAndColour & kBlack) != 0; }
TREE_FN bool isRed(const FreeNode* n) { return !isBlack(n); }
// Keeps n's own colour, so rotations move links without upsetting the colours the fixups have set.
TREE_FN void setParent(FreeNode* n, FreeNode* p) {
  n->parentAndColour = reinterpret_cast<uintptr_t>(p) | (n->parentAndColour & kBlack);
}
TREE_FN void setBlack(FreeNode* n) { n->parentAndColour |= kBlack; }
TREE_FN void setRed(FreeNode* n) { n->parentAndColour &= ~kBlack; }
TREE_FN void copyColour(FreeNode* to, const FreeNode* from) {
  to->parentAndColour = (to->parentAndColour & ~kBlack) | (from->parentAndColour & kBlack);
}

TREE_FN FreeNode* leftmost(FreeNode* n) {
  while (n->left) n = n->left;
  return n;
}

TREE_FN FreeNode* rightmost(FreeNode* n) {
  while (n->right) n = n->right;
  return n;
}

}  // namespace

TREE_FN FreeNode* FreeTree::first() const { return root() ? leftmost(root()) : nullptr; }

// Without a right subtree, the successor is the first ancestor reached from its left side; the
// last node climbs past the root and gives NULL.
TREE_FN FreeNode* FreeTree::next(FreeNode* n) {
  if (n->right) return leftmost(n->right);
  FreeNode* p = parentOf(n);
  while (p && n == p->right) {
    n = p;
    p = parentOf(p);
  }
  return p;
}

TREE_FN FreeNode* FreeTree::prev(FreeNode* n) {
  if (n->left) return rightmost(n->left);
  FreeNode* p = parentOf(n);
  while (p && n == p->left) {
    n = p;
    p = parentOf(p);
  }
  return p;
}

TREE_FN FreeTree::Slot FreeTree::find(const void* key) const {
  Slot slot{nullptr, false};
  for (FreeNode* n = root(); n;) {
    slot.parent = n;
    // An equal address also goes left, so the descent ends at an empty link and slot.parent is a
    // valid place to hang a node.
    slot.left = static_cast<const void*>(n) >= key;
    n = slot.left ? n->left : n->right;
  }
  return slot;
}

// Call it while parent still links to old: if the left link does not match, the right one is
// overwritten unchecked.
TREE_FN void FreeTree::setChild(FreeNode* parent, FreeNode* old, FreeNode* child) {
  if (!parent)
    root_ = child;
  else if (parent->left == old)
    parent->left = child;
  else
    parent->right = child;
}

// Needs a right child. Its left subtree lies between x and y in address order, so it can pass to
// x.
TREE_FN void FreeTree::rotateLeft(FreeNode* x) {
  FreeNode* y = x->right;
  x->right = y->left;
  if (y->left) setParent(y->left, x);
  FreeNode* p = parentOf(x);
  setParent(y, p);
  setChild(p, x, y);
  y->left = x;
  setParent(x, y);
}

TREE_FN void FreeTree::rotateRight(FreeNode* x) {
  FreeNode* y = x->left;
  x->left = y->right;
  if (y->right) setParent(y->right, x);
  FreeNode* p = parentOf(x);
  setParent(y, p);
  setChild(p, x, y);
  y->right = x;
  setParent(x, y);
}

TREE_FN void FreeTree::insert(FreeNode* n, Slot slot) {
  n->left = nullptr;
  n->right = nullptr;
  n->parentAndColour = reinterpret_cast<uintptr_t>(slot.parent);  // red
  if (!slot.parent)
    root_ = n;
  else if (slot.left)
    slot.parent->left = n;
  else
    slot.parent->right = n;
  insertFixup(n);
}

TREE_FN void FreeTree::insertFixup(FreeNode* n) {
  for (FreeNode* p = parentOf(n); p && isRed(p); p = parentOf(n)) {
    FreeNode* g = parentOf(p);  // a red node is never the root
    const bool onLeft = p == g->left;
    FreeNode* uncle = onLeft ? g->right : g->left;
    // With a red uncle, recolouring keeps the black counts, but g is now red and may clash with
    // its own parent, so the loop resumes there.
    if (isRed(uncle)) {
      setBlack(p);
      setBlack(uncle);
      setRed(g);
      n = g;
      continue;
    }
    // An inner grandchild is first rotated to the outside; otherwise the rotation at g would leave
    // the two reds adjacent.
    if (onLeft && n == p->right) {
      rotateLeft(p);
      n = p;
      p = parentOf(n);
    } else if (!onLeft && n == p->left) {
      rotateRight(p);
      n = p;
      p = parentOf(n);
    }
    setBlack(p);
    setRed(g);
    if (onLeft)
      rotateRight(g);
    else
      rotateLeft(g);
  }
  setBlack(root());
}

TREE_FN void FreeTree::erase(FreeNode* z) {
  FreeNode* x;
  FreeNode* xParent;
  // What counts is the colour that leaves its place in the tree. With two children that is y's,
  // read before copyColour overwrites it.
  bool removedBlack = isBlack(z);
  if (!z->left || !z->right) {
    x = z->left ? z->left : z->right;
    xParent = parentOf(z);
    setChild(xParent, z, x);
    if (x) setParent(x, xParent);
  } else {
    // The successor y, which has no left child, takes z's place and colour.
    FreeNode* y = leftmost(z->right);
    removedBlack = isBlack(y);
    x = y->right;
    // When y is z's own right child it keeps its right subtree, and x's parent is y itself.
    if (parentOf(y) == z) {
      xParent = y;
    } else {
      xParent = parentOf(y);
      xParent->left = x;
      if (x) setParent(x, xParent);
      y->right = z->right;
      setParent(y->right, y);
    }
    FreeNode* zp = parentOf(z);
    setChild(zp, z, y);
    setParent(y, zp);
    copyColour(y, z);
    y->left = z->left;
    setParent(y->left, y);
  }
  if (removedBlack) eraseFixup(x, xParent);
}

// x carries an extra black; it may be NULL, hence its parent beside it.
TREE_FN void FreeTree::eraseFixup(FreeNode* x, FreeNode* parent) {
  while (x != root() && isBlack(x)) {
    const bool onLeft = x == parent->left;
    FreeNode* w = onLeft ? parent->right : parent->left;  // never NULL: x's side is short of a black
    // A red sibling is rotated above parent, which gives x a black sibling for the cases below.
    if (isRed(w)) {
      setBlack(w);
      setRed(parent);
      if (onLeft)
        rotateLeft(parent);
      else
        rotateRight(parent);
      w = onLeft ? parent->right : parent->left;
    }
    // Reddening w takes one black off its side too, so the shortage moves up to parent.
    if (isBlack(w->left) && isBlack(w->right)) {
      setRed(w);
      x = parent;
      parent = parentOf(x);
      continue;
    }
    if (onLeft) {
      if (isBlack(w->right)) {
        setBlack(w->left);
        setRed(w);
        rotateRight(w);
        w = parent->right;
      }
      copyColour(w, parent);
      setBlack(parent);
      setBlack(w->right);
      rotateLeft(parent);
    } else {
      if (isBlack(w->left)) {
        setBlack(w->right);
        setRed(w);
        rotateLeft(w);
        w = parent->left;
      }
      copyColour(w, parent);
      setBlack(parent);
      setBlack(w->left);
      rotateRight(parent);
    }
    // The rotation has supplied the missing black; x becomes the root so that the last line cannot
    // recolour an inner node.
    x = root();
    break;
  }
  if (x) setBlack(x);
}

// Copies the links before redirecting the neighbours, with no rebalancing because shape and
// colours stay the same.
TREE_FN void FreeTree::replace(FreeNode* from, FreeNode* to) {
  *to = *from;
  setChild(parentOf(from), from, to);
  if (to->left) setParent(to->left, to);
  if (to->right) setParent(to->right, to);
}

}  // namespace praxon
