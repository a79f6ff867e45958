// Records ordered by a position that whole runs of them can move by: a strand's strand chunks,
// a permascroll's chunks.
//
// A B+ tree whose leaves hold the positions of the items and pointers to them; the items
// themselves stay where the tree's pool put them. Every key is relative to its node's base,
// which is the key of the node in its parent (the root's base is kept apart), and the first key
// of every node is 0. Moving every item at or above a position therefore changes the keys of
// one node per level, not the later items, and a random edit reads a few wide nodes instead of
// a long chain of small ones.
//
// An item is a trivially destructible record with a member `PositionTreeNode<Item>* leaf`,
// which the tree keeps pointing at the leaf that holds it, and a type `PositionKey`: a signed
// integer wide enough for the distance between any two of its tree's positions, so that items
// whose positions stay within 32 bits get nodes with half the key lines.
//
// The tree remembers the last item it found and its position (the finger), with the way down
// to it. An edit looks its place up once: the lookups and the insert at the same position that
// follow start from the finger instead of the root, and the walk back up finds each node in its
// parent from the way down. Anything that moves or removes items forgets the finger; the way
// down is only a hint, checked where it is used.
//
// Nodes and items come from pools of the tree's own, so a tree's nodes lie together instead of
// among everything else the program allocates. An insert may instead be given storage for its
// item that the caller keeps, beside a record the item is read with: the item's `pooled()`
// tells the tree whether its storage is the pool's, and storage of the caller's is free again
// once the item there names no leaf.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "documents/pool.h"

namespace documents {

template <class Item>
struct alignas(64) PositionTreeNode {
  using Key = typename Item::PositionKey;
  static constexpr int capacity = 32;
  // Keys past `count` are `unused`, so a search can run over whole nodes.
  static constexpr Key unused = std::numeric_limits<Key>::max();

  // Keys apart from links: a search reads the keys' lines and then the one line of links that
  // holds what it found, not every line of the node.
  Key key[capacity];
  void* link[capacity];  // a leaf's items, an inner node's children
  PositionTreeNode* parent = nullptr;
  void* owner = nullptr;  // the tree's owner, so that an item can tell whose it is
  int count = 0;
  bool leaf = true;

  explicit PositionTreeNode(bool is_leaf);

  Item* item(int i) const { return static_cast<Item*>(link[i]); }

  // Asks for all of the node's lines at once, for an edit of a node seldom in the cache: the
  // search for an item runs over the links, and the move after it over keys and links.
  void prefetch_for_edit() const {
    for (size_t b = 0; b < sizeof(*this); b += 64) __builtin_prefetch(reinterpret_cast<const char*>(this) + b, 1);
  }
  PositionTreeNode* child(int i) const { return static_cast<PositionTreeNode*>(link[i]); }

  // How many keys are below x, or at most x. The unused keys never count, so the search runs
  // over the whole node in a fixed number of steps without branches; the key lines are asked
  // for at once first, so that a node not in the cache costs about one wait, not one per step.
  int count_below(int64_t x) const {
    return count_keys(x, [](int64_t k, int64_t v) { return k < v; });
  }
  int count_at_most(int64_t x) const {
    const int c = count_keys(x, [](int64_t k, int64_t v) { return k <= v; });
    return c < count ? c : count;
  }

private:
  template <class Before>
  int count_keys(int64_t x, Before before) const {
    static_assert((capacity & (capacity - 1)) == 0);
    for (int i = 0; i < capacity; i += 64 / sizeof(Key)) __builtin_prefetch(key + i);
    // No key is above `unused`: a position past them all finds every used key below it.
    x = std::min<int64_t>(x, unused);
    int c = 0;
    for (int step = capacity / 2; step > 0; step /= 2)
      c += before(key[c + step - 1], x) ? step : 0;
    return c + (before(key[c], x) ? 1 : 0);
  }
};

// p - base, held within range for searches with no_limit and other far positions.
inline int64_t relative_position(int64_t p, int64_t base) {
  int64_t r;
  if (__builtin_sub_overflow(p, base, &r)) {
    return p > base ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return r;
}

template <class Item>
class PositionTree {
public:
  static constexpr int64_t no_limit = std::numeric_limits<int64_t>::max();

  PositionTree() = default;
  PositionTree(const PositionTree&) = delete;
  PositionTree& operator=(const PositionTree&) = delete;
  ~PositionTree();

  // The record the tree belongs to, which every node then names; set before the first insert.
  void set_owner(void* owner) { owner_ = owner; }

  bool empty() const { return root_ == nullptr; }
  size_t size() const { return size_; }

  // The item with the greatest position not above `p`, or none; its position goes to `at`.
  Item* floor(int64_t p, int64_t* at = nullptr) const;
  // The item at exactly `p`, or none.
  Item* at(int64_t p) const;
  Item* first() const;
  Item* last() const { return last_leaf_ ? last_leaf_->item(last_leaf_->count - 1) : nullptr; }
  // Position of last(), which must exist.
  int64_t last_position() const { return last_base_ + last_leaf_->key[last_leaf_->count - 1]; }
  // Position of an item of this tree.
  int64_t position(const Item& e) const;

  // Moves every item at `p` or above by `d`. The caller keeps the order: nothing may end up
  // at or below an item that was below `p`.
  void shift_from(int64_t p, int64_t d);
  // Moves every item at `p` or above by `d` as shift_from does, then makes a new item at `p`,
  // where there must be none by then. One walk down the tree does both, or one walk up from the
  // finger when it is at `p`. The caller fills in the new item, made in `storage` when given.
  Item* insert(int64_t p, int64_t d = 0, Item* storage = nullptr);
  // Makes a new item `d` (above 0) above `prev`, where no item lies between them, as splitting
  // prev does; nothing moves and nothing is searched. The caller fills in the new item, made in
  // `storage` when given.
  Item* insert_after(Item& prev, int64_t d, Item* storage = nullptr);
  // Takes the item out and frees it.
  void erase(Item* e);

  // Calls f(item, position) for every item with lo <= position < hi, in position order.
  // f must not change the tree.
  template <class F>
  void visit(int64_t lo, int64_t hi, F&& f) const {
    if (root_) visit_from(root_, base_, lo, hi, f);
  }
  // Calls f(item) for every item in position order. f must not change the tree.
  template <class F>
  void for_each(F&& f) const {
    visit(std::numeric_limits<int64_t>::min(), no_limit, [&](Item* e, int64_t) { f(*e); });
  }
  // Takes every item with lo <= position < hi out, calls f(item) for each, then frees them.
  template <class F>
  void erase_range(int64_t lo, int64_t hi, F&& f);
  // Calls f(item) for every item and frees them all.
  template <class F>
  void clear(F&& f) {
    forget_finger();
    Node* all = root_;
    root_ = last_leaf_ = nullptr;
    size_ = 0;
    drain(all, f);
  }

private:
  using Node = PositionTreeNode<Item>;

  template <class F>
  static void visit_from(const Node* n, int64_t base, int64_t lo, int64_t hi, F& f);
  // Calls f(item) for every item of a tree already taken out, freeing items and nodes.
  template <class F>
  void drain(Node* n, F& f);

  // The leaf and index of the first item at `p` or above, with the leaf's base; false when
  // there is none.
  bool lower_bound(int64_t p, Node*& leaf, int& index, int64_t& base) const;
  // Walks from the root towards `p`, moving every item at `p` or above by `d`. The leaf where
  // an item at `p` belongs, the index it takes there and its key relative to the leaf; none
  // when `p` is at or below every item.
  Node* walk_moving(int64_t p, int64_t d, int& index, int64_t& key);
  // Makes room for `e` just below the finger's item, moving that item and everything above it
  // by `d`, and puts e there.
  void insert_at_finger(Item* e, int64_t d);
  // The leaf that holds the finger's item and the item's index there.
  Node* finger_leaf(int& index) const;
  void forget_finger() const { finger_ = nullptr; }
  // The index of `link` in `n`, trying the way down to the finger first: `level` is n's depth
  // below the root.
  int index_in(const Node& n, const void* link, int level) const;
  Node* make_node(bool leaf);
  void free_node(Node* n);
  // Puts (key, link) at `index` of `n`, splitting `n` first when it is full; the node that
  // took it.
  Node* place(Node* n, int index, int64_t key, void* link);
  // The same where something moves or n is full.
  Node* place_moving(Node* n, int index, int64_t key, void* link);
  // Moves the links of `n` from `keep` on to a new node just after it, which it returns.
  Node* split(Node* n, int keep);
  // Takes links [i, j) out of `n`, then repairs the tree: empty nodes go, a node whose first
  // link went takes a new base, small neighbours merge.
  void remove_links(Node* n, int i, int j);
  void rebase(Node* n);
  void merge_small(Node* n);
  // A new item in `storage`, or in a slot of the pool without it.
  Item* make_item(Item* storage);
  void free_item(Item* e);
  // Hands the item's storage back to the pool, or frees the caller's for a next item.
  void release_storage(Item* e);
  // Finds the last leaf again after the tree's shape has changed.
  void find_last();

  void* owner_ = nullptr;
  SlotPool pool_;  // the items
  SlotPool nodes_{1};
  Node* root_ = nullptr;
  int64_t base_ = 0;  // the root's base: the least position
  size_t size_ = 0;
  // Typing works at the end: the last leaf and its base are kept at hand.
  Node* last_leaf_ = nullptr;
  int64_t last_base_ = 0;
  mutable Item* finger_ = nullptr;
  mutable int64_t finger_at_ = 0;
  // The leaf that held the finger when it was found, so that an insert there need not read the
  // item, seldom in the cache after an insert between two items; a hint, checked where used.
  mutable Node* finger_leaf_ = nullptr;
  // The index taken at each level by the last search from the root, the root's first; a tree
  // of this fan-out never grows deeper than this.
  static constexpr int max_levels = 48;
  mutable uint8_t way_[max_levels] = {};
  mutable int levels_ = 0;  // levels of way_ filled
};

}  // namespace documents

// The template bodies that take a callable need the complete item: documents/model.h includes
// them after its records.
