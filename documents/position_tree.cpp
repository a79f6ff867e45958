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
  while (i < n.count && n.slot[i].link != link) ++i;
  return i;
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
  for (Slot& s : slot) s.key = unused;
}

template <class Item>
PositionTree<Item>::~PositionTree() {
  clear([](Item*) {});
}

template <class Item>
void PositionTree<Item>::free_item(Item* e) {
  pool_.release(e);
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
  for (;;) {
    // Never below 0: every node's first key is 0 and p is not below its base.
    const int i = n->count_at_most(relative_position(p, base)) - 1;
    if (n->leaf) {
      finger_ = n->item(i);
      finger_at_ = base + n->slot[i].key;
      if (at) *at = finger_at_;
      return finger_;
    }
    base += n->slot[i].key;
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
    last_base_ += last_leaf_->slot[last_leaf_->count - 1].key;
    last_leaf_ = last_leaf_->child(last_leaf_->count - 1);
  }
}

template <class Item>
int64_t PositionTree<Item>::position(const Item& e) const {
  const Node* n = e.leaf;
  int64_t p = n->slot[index_of(*n, &e)].key;
  for (; n->parent; n = n->parent) p += n->parent->slot[index_of(*n->parent, n)].key;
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
    b += n->slot[i - 1].key;
    n = n->child(i - 1);
  }
  for (;;) {
    Node* q = n->parent;
    if (!q) return false;
    const int k = index_of(*q, n);
    b -= q->slot[k].key;
    if (k + 1 < q->count) {
      b += q->slot[k + 1].key;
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
      for (int i = below; i < n->count; ++i) n->slot[i].key += d;
    }
    if (n->leaf) {
      index = below;
      key = rel;
      return n;
    }
    rel -= n->slot[below - 1].key;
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
Item* PositionTree<Item>::insert(int64_t p, int64_t d) {
  Item* e = new (pool_.allocate(sizeof(Item))) Item;
  ++size_;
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
    root_ = new Node(true);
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
    for (int i = 1; i < n->count; ++i) n->slot[i].key += lift;
  }
  for (int i = 0; i < n->count; ++i) n->slot[i].key += lift;
  place(n, 0, 0, e);
  find_last();
  return e;
}

template <class Item>
void PositionTree<Item>::insert_at_finger(Item* e, int64_t d) {
  Item& x = *finger_;
  Node* n = x.leaf;
  const int i = index_of(*n, &x);
  const int64_t key = n->slot[i].key;
  // The new item takes x's key, so the leaf's first position, and with it every node's key in
  // its parent, stays; what follows x in the leaf and in every ancestor moves whole.
  for (int j = i; j < n->count; ++j) n->slot[j].key += d;
  for (Node* c = n; c->parent; c = c->parent) {
    Node* q = c->parent;
    for (int j = index_of(*q, c) + 1; j < q->count; ++j) q->slot[j].key += d;
  }
  if (n != last_leaf_) last_base_ += d;
  finger_at_ += d;
  place(n, i, key, e);
}

template <class Item>
Item* PositionTree<Item>::insert_after(Item& prev, int64_t d) {
  assert(d > 0);
  Item* e = new (pool_.allocate(sizeof(Item))) Item;
  ++size_;
  Node* n = prev.leaf;
  const int i = index_of(*n, &prev);
  place(n, i + 1, n->slot[i].key + d, e);
  if (finger_ == &prev) {
    finger_ = e;
    finger_at_ += d;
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
typename PositionTree<Item>::Node* PositionTree<Item>::place(Node* n, int index, int64_t key,
                                                             void* link) {
  if (n->count == Node::capacity) {
    // Appending to a full node, as typing does, leaves it three quarters full, so that typed
    // text keeps dense nodes with room for later edits; anything else splits it in half. An
    // item at the very split point stays in n, so that the new node's first key is 0.
    const int keep = index == Node::capacity ? Node::capacity * 3 / 4 : Node::capacity / 2;
    const int64_t offset = n->slot[keep].key;
    Node* upper = split(n, keep);
    if (index > keep) {
      n = upper;
      index -= keep;
      key -= offset;
    }
  }
  std::copy_backward(n->slot + index, n->slot + n->count, n->slot + n->count + 1);
  n->slot[index].key = key;
  n->slot[index].link = link;
  ++n->count;
  adopt(*n, index);
  return n;
}

template <class Item>
typename PositionTree<Item>::Node* PositionTree<Item>::split(Node* n, int keep) {
  const int64_t offset = n->slot[keep].key;
  Node* upper = new Node(n->leaf);
  upper->count = n->count - keep;
  for (int i = 0; i < upper->count; ++i) {
    upper->slot[i].key = n->slot[keep + i].key - offset;
    upper->slot[i].link = n->slot[keep + i].link;
    adopt(*upper, i);
    n->slot[keep + i].key = Node::unused;
  }
  n->count = keep;
  if (Node* q = n->parent) {
    const int k = index_of(*q, n);
    place(q, k + 1, q->slot[k].key + offset, upper);
  } else {
    Node* r = new Node(false);
    r->slot[0].key = 0;
    r->slot[0].link = n;
    r->slot[1].key = offset;
    r->slot[1].link = upper;
    r->count = 2;
    n->parent = upper->parent = r;
    root_ = r;
  }
  if (n == last_leaf_) find_last();
  return upper;
}

template <class Item>
void PositionTree<Item>::remove_links(Node* n, int i, int j) {
  std::copy(n->slot + j, n->slot + n->count, n->slot + i);
  for (int k = n->count - (j - i); k < n->count; ++k) n->slot[k].key = Node::unused;
  n->count -= j - i;
  if (n->count == 0) {
    Node* q = n->parent;
    const int k = q ? index_of(*q, n) : 0;
    delete n;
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
    delete root_;
    root_ = only;
  }
  find_last();
}

template <class Item>
void PositionTree<Item>::rebase(Node* n) {
  for (;;) {
    const int64_t d = n->slot[0].key;
    if (d == 0) return;
    for (int i = 0; i < n->count; ++i) n->slot[i].key -= d;
    Node* q = n->parent;
    if (!q) {
      base_ += d;
      return;
    }
    const int k = index_of(*q, n);
    q->slot[k].key += d;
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
  const int64_t offset = q->slot[left + 1].key - q->slot[left].key;
  for (int i = 0; i < from->count; ++i) {
    into->slot[into->count].key = from->slot[i].key + offset;
    into->slot[into->count].link = from->slot[i].link;
    adopt(*into, into->count);
    ++into->count;
  }
  delete from;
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
