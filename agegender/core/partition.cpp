// Partition of a sequence into classes: union-find over its elements, with union by rank and path
// compression, every pair offered to the caller's predicate.

#include "agegender/core/storage.h"

#include <cstring>

namespace praxon::agegender {
namespace {

struct Node {
  Node* parent;
  const void* element;  // null for an excluded element
  int32_t rank;         // in the final pass a root's rank holds the complement of its class
};

Node* rootOf(Node* n) {
  while (n->parent) n = n->parent;
  return n;
}

void compress(Node* n, Node* root) {
  while (n->parent) {
    Node* up = n->parent;
    n->parent = root;
    n = up;
  }
}

// A node per element of seq, in order, into nodes; with skipExcluded an element whose first word is
// negative takes no part. False when the sequence cannot grow.
bool wrapElements(const AGEGENDER_qvkSeq* seq, AGEGENDER_qvkSeq* nodes, int32_t skipExcluded,
                  MHandle manager) {
  AGEGENDER_qvkSeqReader reader;
  AGEGENDER_qvkSeqWriter writer;
  startReadSeq(seq, &reader);
  startAppendToSeq(nodes, &writer);
  bool ok = true;
  for (int32_t i = 0; i < seq->total && ok; ++i) {
    int32_t firstWord;
    std::memcpy(&firstWord, reader.readPtr, sizeof firstWord);
    const Node node{nullptr, (!skipExcluded || firstWord >= 0) ? reader.readPtr : nullptr, 0};
    ok = writeSeqElem(&writer, &node, manager);
    nextSeqElem(&reader);
  }
  endWriteSeq(&writer);
  return ok;
}

// Joins the trees of every two elements that the predicate finds alike. The reader runs round the
// ring of nodes: each inner pass visits all of them once, and it ends where it started.
void joinAlike(AGEGENDER_qvkSeq* nodes, AGEGENDER_qvkSeqReader& reader, AGEGENDER_qvkCmpFunc isEqual,
               void* userData) {
  for (int32_t i = 0; i < nodes->total; ++i) {
    Node* node = static_cast<Node*>(getSeqElem(nodes, i, nullptr));
    if (!node->element) continue;
    Node* root = rootOf(node);
    for (int32_t j = 0; j < nodes->total; ++j) {
      Node* other = reinterpret_cast<Node*>(reader.readPtr);
      if (other->element && other != node && isEqual(node->element, other->element, userData)) {
        Node* otherRoot = rootOf(other);
        if (otherRoot != root) {
          if (root->rank > otherRoot->rank) {
            otherRoot->parent = root;
          } else {
            root->parent = otherRoot;
            otherRoot->rank += root->rank == otherRoot->rank;
            root = otherRoot;
          }
          compress(other, root);
          compress(node, root);
        }
      }
      nextSeqElem(&reader);
    }
  }
}

// Each element's class into result, numbered from 0 in the order of first appearance; -1 for an
// excluded element. Returns the count of classes, or -1 when the sequence cannot grow.
int32_t writeLabels(AGEGENDER_qvkSeq* nodes, AGEGENDER_qvkSeqReader& reader, AGEGENDER_qvkSeq* result,
                    MHandle manager) {
  AGEGENDER_qvkSeqWriter writer;
  startAppendToSeq(result, &writer);
  int32_t classes = 0;
  bool ok = true;
  for (int32_t i = 0; i < nodes->total && ok; ++i) {
    Node* node = reinterpret_cast<Node*>(reader.readPtr);
    int32_t label = -1;
    if (node->element) {
      Node* root = rootOf(node);
      if (root->rank >= 0) root->rank = ~classes++;
      label = ~root->rank;
    }
    nextSeqElem(&reader);
    ok = writeSeqElem(&writer, &label, manager);
  }
  endWriteSeq(&writer);
  return ok ? classes : -1;
}

}  // namespace

int32_t partitionSeq(const AGEGENDER_qvkSeq* seq, AGEGENDER_qvkMemStorage* storage, AGEGENDER_qvkSeq** labels,
                     AGEGENDER_qvkCmpFunc isEqual, void* userData, int32_t skipExcluded, MHandle manager) {
  if (!seq || !labels || !isEqual) return 0;
  *labels = nullptr;
  if (!storage) storage = seq->storage;
  if (!storage) return 0;
  AGEGENDER_qvkMemStorage* temp = createChildMemStorage(storage, manager);
  if (!temp) return 0;
  int32_t classes = -1;
  AGEGENDER_qvkSeq* result = nullptr;
  AGEGENDER_qvkSeq* nodes = createSeq(0, sizeof(AGEGENDER_qvkSeq), sizeof(Node), temp, manager);
  if (nodes && wrapElements(seq, nodes, skipExcluded, manager)) {
    AGEGENDER_qvkSeqReader reader;
    startReadSeq(nodes, &reader);
    joinAlike(nodes, reader, isEqual, userData);
    result = createSeq(0, sizeof(AGEGENDER_qvkSeq), sizeof(int32_t), storage, manager);
    if (result) classes = writeLabels(nodes, reader, result, manager);
  }
  releaseMemStorage(&temp, manager);
  if (classes < 0) return 0;
  *labels = result;
  return classes;
}

}  // namespace praxon::agegender
