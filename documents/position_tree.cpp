#include "documents/position_tree.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <new>
#include <type_traits>

#include "documents/model.h"

namespace documents {
namespace {

template <class Node>
int index_of(const Node& n, const void* link) {
  int i = 0;
  while (i < n.count && n.link[i] != link) ++i;
  return i;
}

// Moves keys and links [from, count) of n one place up.
// Asks for the lines of n's links from i to its last one: an edit in n moves them.
template <class Node>
void prefetch_links(const Node& n, int i) {
  for (int j = i & ~7; j < n.count; j += 8) __builtin_prefetch(n.link + j, 1);
}

template <class Node>
void open_at(Node& n, int from) {
  for (int i = n.count; i > from; --i) {
    n.key[i] = n.key[i - 1];
    n.link[i] = n.link[i - 1];
  }
}

// Tells item i of n where it now lives.
template <class Node>
void adopt(Node& n, int i) {
  if (n.leaf) {
    n.item(i)->leaf = &n;
  } else {
    n.child(i)->parent = &n;
  }
}

}  // namespace

template <class Item>
PositionTreeNode<Item>::PositionTreeNode(bool is_leaf) : leaf(is_leaf) {
  for (Key& k : key) k = unused;
}

template <class Item>
typename PositionTree<Item>::Node* PositionTree<Item>::make_node(bool leaf) {
  Node* n = new (nodes_.allocate(sizeof(Node))) Node(leaf);
  n->owner = owner_;
  return n;
}

template <class Item>
void PositionTree<Item>::free_node(Node* n) {
  nodes_.release(n);
}

template <class Item>
int PositionTree<Item>::index_in(const Node& n, const void* link, int level) const {
  if (level >= 0 && level < levels_) {
    const int i = way_[level];
    if (i < n.count && n.link[i] == link) return i;
  }
  return index_of(n, link);
}

template <class Item>
PositionTree<Item>::~PositionTree() {
  clear([](Item*) {});
}

template <class Item>
Item* PositionTree<Item>::make_item(Item* storage) {
  Item* e = new (storage ? storage : pool_.allocate(sizeof(Item))) Item;
  ++size_;
  return e;
}

template <class Item>
void PositionTree<Item>::release_storage(Item* e) {
  if (e->pooled()) pool_.release(e);
  else e->leaf = nullptr;
}

template <class Item>
void PositionTree<Item>::free_item(Item* e) {
  release_storage(e);
  --size_;
}

template <class Item>
Item* PositionTree<Item>::floor(int64_t p, int64_t* at) const {
  if (!root_ || p < base_) return nullptr;
  if (finger_ && finger_at_ == p) {
    if (at) *at = p;
    return finger_;
  }
  if (p >= last_position()) {
    if (at) *at = last_position();
    return last();
  }
  const Node* n = root_;
  int64_t base = base_;
  for (int level = 0;; ++level) {
    // Never below 0: every node's first key is 0 and p is not below its base.
    const int i = n->count_at_most(relative_position(p, base)) - 1;
    if (level < max_levels) way_[level] = static_cast<uint8_t>(i);
    if (n->leaf) {
      // An edit at the item found moves the links after it next.
      prefetch_links(*n, i);
      levels_ = std::min(level + 1, max_levels);
      finger_ = n->item(i);
      finger_leaf_ = const_cast<Node*>(n);
      finger_at_ = base + n->key[i];
      if (at) *at = finger_at_;
      return finger_;
    }
    base += n->key[i];
    n = n->child(i);
  }
}

template <class Item>
Item* PositionTree<Item>::at(int64_t p) const {
  int64_t found = 0;
  Item* e = floor(p, &found);
  return e && found == p ? e : nullptr;
}

template <class Item>
Item* PositionTree<Item>::first() const {
  if (!root_) return nullptr;
  const Node* n = root_;
  while (!n->leaf) n = n->child(0);
  return n->item(0);
}

template <class Item>
void PositionTree<Item>::find_last() {
  last_leaf_ = root_;
  last_base_ = base_;
  if (!root_) return;
  while (!last_leaf_->leaf) {
    last_base_ += last_leaf_->key[last_leaf_->count - 1];
    last_leaf_ = last_leaf_->child(last_leaf_->count - 1);
  }
}

template <class Item>
int64_t PositionTree<Item>::position(const Item& e) const {
  const Node* n = e.leaf;
  int64_t p = n->key[index_of(*n, &e)];
  for (; n->parent; n = n->parent) p += n->parent->key[index_of(*n->parent, n)];
  return base_ + p;
}

template <class Item>
bool PositionTree<Item>::lower_bound(int64_t p, Node*& leaf, int& index, int64_t& base) const {
  if (!root_) return false;
  Node* n = root_;
  int64_t b = base_;
  if (p <= b) {
    while (!n->leaf) n = n->child(0);
    leaf = n;
    index = 0;
    base = b;
    return true;
  }
  // Down the last child starting below p: the item sought is in it, or it is the first item
  // of the next leaf.
  for (;;) {
    const int i = n->count_below(relative_position(p, b));
    if (n->leaf) {
      if (i < n->count) {
        leaf = n;
        index = i;
        base = b;
        return true;
      }
      break;
    }
    b += n->key[i - 1];
    n = n->child(i - 1);
  }
  for (;;) {
    Node* q = n->parent;
    if (!q) return false;
    const int k = index_of(*q, n);
    b -= q->key[k];
    if (k + 1 < q->count) {
      b += q->key[k + 1];
      n = q->child(k + 1);
      break;
    }
    n = q;
  }
  while (!n->leaf) n = n->child(0);
  leaf = n;
  index = 0;
  base = b;
  return true;
}

template <class Item>
typename PositionTree<Item>::Node* PositionTree<Item>::walk_moving(int64_t p, int64_t d, int& index,
                                                                   int64_t& key) {
  if (!root_) return nullptr;
  // The last leaf's base is its first item's position, so it moves exactly when that does.
  if (p <= last_base_) last_base_ += d;
  if (p <= base_) {
    base_ += d;
    return nullptr;
  }
  Node* n = root_;
  int64_t rel = relative_position(p, base_);
  for (;;) {
    // At least 1, as the first key is 0 and rel is above it; the items from `below` on start at
    // p or above and move whole.
    const int below = n->count_below(rel);
    if (d != 0) {
      for (int i = below; i < n->count; ++i) n->key[i] += d;
    }
    if (n->leaf) {
      index = below;
      key = rel;
      return n;
    }
    rel -= n->key[below - 1];
    n = n->child(below - 1);
  }
}

template <class Item>
void PositionTree<Item>::shift_from(int64_t p, int64_t d) {
  forget_finger();
  int index;
  int64_t key;
  walk_moving(p, d, index, key);
}

template <class Item>
Item* PositionTree<Item>::insert(int64_t p, int64_t d, Item* storage) {
  Item* e = make_item(storage);
  if (root_ && p > last_position()) {
    // Past every item, as typing is: nothing moves and no walk is needed.
    place(last_leaf_, last_leaf_->count, p - last_base_, e);
    return e;
  }
  if (finger_ && finger_at_ == p) {
    insert_at_finger(e, d);
    return e;
  }
  forget_finger();
  int index;
  int64_t key;
  if (Node* n = walk_moving(p, d, index, key)) {
    place(n, index, key, e);
    return e;
  }
  if (!root_) {
    root_ = make_node(true);
    base_ = p;
    place(root_, 0, 0, e);
    find_last();
    return e;
  }
  // Below every item: the first node of every level takes the new least position as its base.
  assert(p < base_);
  const int64_t lift = base_ - p;
  base_ = p;
  Node* n = root_;
  for (; !n->leaf; n = n->child(0)) {
    for (int i = 1; i < n->count; ++i) n->key[i] += lift;
  }
  for (int i = 0; i < n->count; ++i) n->key[i] += lift;
  place(n, 0, 0, e);
  find_last();
  return e;
}

template <class Item>
void PositionTree<Item>::insert_at_finger(Item* e, int64_t d) {
  int i;
  Node* n = finger_leaf(i);
  int level = levels_ - 1;
  const int64_t key = n->key[i];
  // The new item takes x's key, so the leaf's first position, and with it every node's key in
  // its parent, stays; what follows x in the leaf and in every ancestor moves whole.
  for (int j = i; j < n->count; ++j) n->key[j] += d;
  for (Node* c = n; c->parent; c = c->parent) {
    Node* q = c->parent;
    for (int j = index_in(*q, c, --level) + 1; j < q->count; ++j) q->key[j] += d;
  }
  if (n != last_leaf_) last_base_ += d;
  finger_at_ += d;
  // The finger's item follows e, in the same node unless the node split between them.
  finger_leaf_ = place(n, i, key, e);
  if (levels_ > 0) way_[levels_ - 1] = static_cast<uint8_t>(i + 1);
}

template <class Item>
typename PositionTree<Item>::Node* PositionTree<Item>::finger_leaf(int& index) const {
  if (Node* n = finger_leaf_; n && levels_ > 0) {
    const int i = way_[levels_ - 1];
    if (i < n->count && n->link[i] == finger_) {
      index = i;
      return n;
    }
  }
  Node* n = finger_->leaf;
  index = index_in(*n, finger_, levels_ - 1);
  return n;
}

template <class Item>
Item* PositionTree<Item>::insert_after(Item& prev, int64_t d, Item* storage) {
  assert(d > 0);
  Item* e = make_item(storage);
  Node* n = prev.leaf;
  if (&prev != finger_) n->prefetch_for_edit();
  const int i = &prev == finger_ ? index_in(*n, &prev, levels_ - 1) : index_of(*n, &prev);
  Node* took = place(n, i + 1, n->key[i] + d, e);
  if (finger_ == &prev) {
    finger_ = e;
    finger_leaf_ = took;
    finger_at_ += d;
    // The way down now ends at e, unless n split and e went to the new node.
    if (took == n && levels_ > 0) way_[levels_ - 1] = static_cast<uint8_t>(i + 1);
  }
  return e;
}

template <class Item>
void PositionTree<Item>::erase(Item* e) {
  forget_finger();
  Node* n = e->leaf;
  const int i = index_of(*n, e);
  free_item(e);
  remove_links(n, i, i + 1);
}

template <class Item>
inline typename PositionTree<Item>::Node* PositionTree<Item>::place(Node* n, int index, int64_t key,
                                                                   void* link) {
  if (index == n->count && index < Node::capacity) {
    // At the end of a node with room, as typing is: nothing moves.
    n->key[index] = key;
    n->link[index] = link;
    ++n->count;
    adopt(*n, index);
    return n;
  }
  return place_moving(n, index, key, link);
}

template <class Item>
[[gnu::noinline]] typename PositionTree<Item>::Node* PositionTree<Item>::place_moving(Node* n, int index,
                                                                                  int64_t key, void* link) {
  if (n->count == Node::capacity) {
    // Appending to a full node, as typing does, leaves it three quarters full, so that typed
    // text keeps dense nodes with room for later edits; anything else splits it in half. An
    // item at the very split point stays in n, so that the new node's first key is 0.
    const int keep = index == Node::capacity ? Node::capacity * 3 / 4 : Node::capacity / 2;
    const int64_t offset = n->key[keep];
    Node* upper = split(n, keep);
    if (index > keep) {
      n = upper;
      index -= keep;
      key -= offset;
    }
  }
  open_at(*n, index);
  n->key[index] = key;
  n->link[index] = link;
  ++n->count;
  adopt(*n, index);
  return n;
}

template <class Item>
typename PositionTree<Item>::Node* PositionTree<Item>::split(Node* n, int keep) {
  const int64_t offset = n->key[keep];
  Node* upper = make_node(n->leaf);
  upper->count = n->count - keep;
  for (int i = 0; i < upper->count; ++i) {
    upper->key[i] = n->key[keep + i] - offset;
    upper->link[i] = n->link[keep + i];
    adopt(*upper, i);
    n->key[keep + i] = Node::unused;
  }
  n->count = keep;
  if (Node* q = n->parent) {
    const int k = index_of(*q, n);
    place(q, k + 1, q->key[k] + offset, upper);
  } else {
    Node* r = make_node(false);
    r->key[0] = 0;
    r->link[0] = n;
    r->key[1] = offset;
    r->link[1] = upper;
    r->count = 2;
    n->parent = upper->parent = r;
    root_ = r;
  }
  if (n == last_leaf_) find_last();
  return upper;
}

template <class Item>
void PositionTree<Item>::remove_links(Node* n, int i, int j) {
  std::copy(n->key + j, n->key + n->count, n->key + i);
  std::copy(n->link + j, n->link + n->count, n->link + i);
  for (int k = n->count - (j - i); k < n->count; ++k) n->key[k] = Node::unused;
  n->count -= j - i;
  if (n->count == 0) {
    Node* q = n->parent;
    const int k = q ? index_of(*q, n) : 0;
    free_node(n);
    if (!q) {
      root_ = nullptr;
      find_last();
      return;
    }
    remove_links(q, k, k + 1);
    return;
  }
  if (i == 0) rebase(n);
  merge_small(n);
  // A root with one child hands the tree to it.
  while (root_ && !root_->leaf && root_->count == 1) {
    Node* only = root_->child(0);
    only->parent = nullptr;
    free_node(root_);
    root_ = only;
  }
  find_last();
}

template <class Item>
void PositionTree<Item>::rebase(Node* n) {
  for (;;) {
    const int64_t d = n->key[0];
    if (d == 0) return;
    for (int i = 0; i < n->count; ++i) n->key[i] -= d;
    Node* q = n->parent;
    if (!q) {
      base_ += d;
      return;
    }
    const int k = index_of(*q, n);
    q->key[k] += d;
    if (k != 0) return;
    n = q;
  }
}

template <class Item>
void PositionTree<Item>::merge_small(Node* n) {
  Node* q = n->parent;
  if (!q || n->count >= Node::capacity / 4) return;
  const int k = index_of(*q, n);
  // Into the left neighbour, or the right neighbour into n, when the two fill less than three
  // quarters of a node, so that the next insert does not split it again.
  constexpr int room = Node::capacity * 3 / 4;
  int left;
  if (k > 0 && q->child(k - 1)->count + n->count <= room)
    left = k - 1;
  else if (k + 1 < q->count && q->child(k + 1)->count + n->count <= room)
    left = k;
  else
    return;
  Node* into = q->child(left);
  Node* from = q->child(left + 1);
  const int64_t offset = q->key[left + 1] - q->key[left];
  for (int i = 0; i < from->count; ++i) {
    into->key[into->count] = from->key[i] + offset;
    into->link[into->count] = from->link[i];
    adopt(*into, into->count);
    ++into->count;
  }
  free_node(from);
  remove_links(q, left + 1, left + 2);
}

// Items hold no resources: the pool's blocks go with the tree.
static_assert(std::is_trivially_destructible_v<Entry>);
static_assert(std::is_trivially_destructible_v<Chunk>);

template struct PositionTreeNode<Entry>;
template struct PositionTreeNode<Chunk>;
template class PositionTree<Entry>;
template class PositionTree<Chunk>;

}  // namespace documents
