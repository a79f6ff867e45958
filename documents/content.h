// A strand's content: its strand chunks ordered by position.
//
// A B+ tree whose leaves hold the positions of the entries and pointers to them; the entries
// themselves stay where the pool put them. Every key is relative to its node's base, which is
// the key of the node in its parent (the root's base is kept apart), and the first key of every
// node is 0. Moving every entry at or above a position therefore changes the keys of one node
// per level, not the later entries, and a random edit reads a few wide nodes instead of a long
// chain of small ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "documents/pool.h"

namespace documents {

struct Entry;

struct ContentNode {
  static constexpr int capacity = 64;
  // Keys past `count` are `unused`, so a search can compare whole nodes.
  static constexpr int64_t unused = std::numeric_limits<int64_t>::max();

  int64_t key[capacity];
  void* link[capacity];  // a leaf's entries, an inner node's children
  ContentNode* parent = nullptr;
  int count = 0;
  bool leaf = true;

  explicit ContentNode(bool is_leaf);

  Entry* entry(int i) const { return static_cast<Entry*>(link[i]); }
  ContentNode* child(int i) const { return static_cast<ContentNode*>(link[i]); }
};

class Content {
public:
  static constexpr int64_t no_limit = std::numeric_limits<int64_t>::max();

  Content() = default;
  Content(const Content&) = delete;
  Content& operator=(const Content&) = delete;
  ~Content();

  bool empty() const { return root_ == nullptr; }
  size_t size() const { return size_; }

  // The entry with the greatest position not above `p`, or none; its position goes to `at`.
  Entry* floor(int64_t p, int64_t* at = nullptr) const;
  // The entry at exactly `p`, or none.
  Entry* at(int64_t p) const;
  Entry* first() const;
  Entry* last() const { return last_leaf_ ? last_leaf_->entry(last_leaf_->count - 1) : nullptr; }
  // Position of an entry of this content.
  int64_t position(const Entry& e) const;

  // Moves every entry at `p` or above by `d`. The caller keeps the order: nothing may end up
  // at or below an entry that was below `p`.
  void shift_from(int64_t p, int64_t d);
  // Moves every entry at `p` or above by `d` as shift_from does, then makes a new entry at `p`,
  // where there must be none by then. One walk down the tree does both. The caller fills in
  // the new entry's strand and chunk.
  Entry* insert(int64_t p, int64_t d = 0);
  // Takes the entry out and frees it.
  void erase(Entry* e);

  // Calls f(entry, position) for every entry with lo <= position < hi, in position order.
  // f must not change the content.
  template <class F>
  void visit(int64_t lo, int64_t hi, F&& f) const {
    if (root_) visit_from(root_, base_, lo, hi, f);
  }
  // Takes every entry with lo <= position < hi out, calls f(entry) for each, then frees them.
  template <class F>
  void erase_range(int64_t lo, int64_t hi, F&& f);
  // Calls f(entry) for every entry and frees them all.
  template <class F>
  void clear(F&& f) {
    ContentNode* all = root_;
    root_ = last_leaf_ = nullptr;
    size_ = 0;
    drain(all, f);
  }

private:
  using Node = ContentNode;

  template <class F>
  static void visit_from(const Node* n, int64_t base, int64_t lo, int64_t hi, F& f);
  // Calls f(entry) for every entry of a tree already taken out, freeing entries and nodes.
  template <class F>
  void drain(Node* n, F& f);

  // The leaf and index of the first entry at `p` or above, with the leaf's base; false when
  // there is none.
  bool lower_bound(int64_t p, Node*& leaf, int& index, int64_t& base) const;
  // Walks from the root towards `p`, moving every entry at `p` or above by `d`. The leaf where
  // an entry at `p` belongs, the index it takes there and its key relative to the leaf; none
  // when `p` is at or below every entry.
  Node* walk_moving(int64_t p, int64_t d, int& index, int64_t& key);
  // Puts (key, item) at `index` of `n`, splitting `n` first when it is full; the node that
  // took it.
  Node* place(Node* n, int index, int64_t key, void* item);
  // Moves the upper half of `n` to a new node just after it, which it returns.
  Node* split(Node* n);
  // Takes items [i, j) out of `n`, then repairs the tree: empty nodes go, a node whose first
  // item went takes a new base, small neighbours merge.
  void remove_items(Node* n, int i, int j);
  void rebase(Node* n);
  void merge_small(Node* n);
  void free_entry(Entry* e);
  // Finds the last leaf again after the tree's shape has changed.
  void find_last();
  int64_t last_position() const { return last_base_ + last_leaf_->key[last_leaf_->count - 1]; }

  SlotPool pool_;  // the entries
  Node* root_ = nullptr;
  int64_t base_ = 0;  // the root's base: the least position
  size_t size_ = 0;
  // Typing works at the end: the last leaf and its base are kept at hand.
  Node* last_leaf_ = nullptr;
  int64_t last_base_ = 0;
};

}  // namespace documents

// The template bodies need the complete Entry: documents/model.h includes them.
