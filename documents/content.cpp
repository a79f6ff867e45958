#include <algorithm>
#include <cassert>
#include <new>
#include <type_traits>

#include "documents/model.h"

namespace documents {
namespace {

using Node = ContentNode;

// How many keys of the node are below x (at most x). Unused keys never count, so the search
// runs over the whole node in a fixed number of steps without branches; the node's lines are
// asked for at once first, so that a node not in the cache costs about one wait, not one per
// step.
template <class Before>
int count_keys(const Node& n, int64_t x, Before before) {
  static_assert((Node::capacity & (Node::capacity - 1)) == 0);
  for (int i = 0; i < Node::capacity; i += 8) __builtin_prefetch(n.key + i);
  int c = 0;
  for (int step = Node::capacity / 2; step > 0; step /= 2) {
    c += before(n.key[c + step - 1], x) ? step : 0;
  }
  return c + (before(n.key[c], x) ? 1 : 0);
}

int count_below(const Node& n, int64_t x) {
  return count_keys(n, x, [](int64_t k, int64_t v) { return k < v; });
}

int count_at_most(const Node& n, int64_t x) {
  return std::min(n.count, count_keys(n, x, [](int64_t k, int64_t v) { return k <= v; }));
}

// p - base, held within range for the searches with no_limit and other far positions.
int64_t relative(int64_t p, int64_t base) {
  int64_t r;
  if (__builtin_sub_overflow(p, base, &r)) return p > base ? Content::no_limit : INT64_MIN;
  return r;
}

int index_of(const Node& n, const void* item) {
  return static_cast<int>(std::find(n.link, n.link + n.count, item) - n.link);
}

// Tells item i of n where it now lives.
void adopt(Node& n, int i) {
  if (n.leaf) n.entry(i)->leaf = &n;
  else n.child(i)->parent = &n;
}

}  // namespace

// Entries hold no resources: the pool's blocks go with the content.
static_assert(std::is_trivially_destructible_v<Entry>);

ContentNode::ContentNode(bool is_leaf) : leaf(is_leaf) {
  std::fill(std::begin(key), std::end(key), unused);
}

Content::~Content() {
  clear([](Entry*) {});
}

void Content::free_entry(Entry* e) {
  pool_.release(e);
  --size_;
}

Entry* Content::floor(int64_t p, int64_t* at) const {
  if (!root_ || p < base_) return nullptr;
  if (p >= last_position()) {
    if (at) *at = last_position();
    return last();
  }
  const Node* n = root_;
  int64_t base = base_;
  for (;;) {
    // Never below 0: every node's first key is 0 and p is not below its base.
    const int i = count_at_most(*n, relative(p, base)) - 1;
    if (n->leaf) {
      if (at) *at = base + n->key[i];
      return n->entry(i);
    }
    base += n->key[i];
    n = n->child(i);
  }
}

Entry* Content::at(int64_t p) const {
  int64_t found = 0;
  Entry* e = floor(p, &found);
  return e && found == p ? e : nullptr;
}

Entry* Content::first() const {
  if (!root_) return nullptr;
  const Node* n = root_;
  while (!n->leaf) n = n->child(0);
  return n->entry(0);
}

void Content::find_last() {
  last_leaf_ = root_;
  last_base_ = base_;
  if (!root_) return;
  while (!last_leaf_->leaf) {
    last_base_ += last_leaf_->key[last_leaf_->count - 1];
    last_leaf_ = last_leaf_->child(last_leaf_->count - 1);
  }
}

int64_t Content::position(const Entry& e) const {
  const Node* n = e.leaf;
  int64_t p = n->key[index_of(*n, &e)];
  for (; n->parent; n = n->parent) p += n->parent->key[index_of(*n->parent, n)];
  return base_ + p;
}

bool Content::lower_bound(int64_t p, Node*& leaf, int& index, int64_t& base) const {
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
  // Down the last child starting below p: the entry sought is in it, or it is the first entry
  // of the next leaf.
  for (;;) {
    const int i = count_below(*n, relative(p, b));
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

Content::Node* Content::walk_moving(int64_t p, int64_t d, int& index, int64_t& key) {
  if (!root_) return nullptr;
  // The last leaf's base is its first entry's position, so it moves exactly when that does.
  if (p <= last_base_) last_base_ += d;
  if (p <= base_) {
    base_ += d;
    return nullptr;
  }
  Node* n = root_;
  int64_t rel = relative(p, base_);
  for (;;) {
    // At least 1, as the first key is 0 and rel is above it; the items from `below` on start at
    // p or above and move whole.
    const int below = count_below(*n, rel);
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

void Content::shift_from(int64_t p, int64_t d) {
  int index;
  int64_t key;
  walk_moving(p, d, index, key);
}

Entry* Content::insert(int64_t p, int64_t d) {
  Entry* e = new (pool_.allocate(sizeof(Entry))) Entry;
  ++size_;
  if (root_ && p > last_position()) {
    // Past every entry, as typing is: nothing moves and no walk is needed.
    place(last_leaf_, last_leaf_->count, p - last_base_, e);
    return e;
  }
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
  // Below every entry: the first node of every level takes the new least position as its base.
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

void Content::erase(Entry* e) {
  Node* n = e->leaf;
  const int i = index_of(*n, e);
  free_entry(e);
  remove_items(n, i, i + 1);
}

Content::Node* Content::place(Node* n, int index, int64_t key, void* item) {
  if (n->count == Node::capacity) {
    const int half = Node::capacity / 2;
    const int64_t offset = n->key[half];
    Node* upper = split(n);
    // An item at the very split point stays in n, so the upper half keeps its first key 0.
    if (index > half) {
      n = upper;
      index -= half;
      key -= offset;
    }
  }
  std::copy_backward(n->key + index, n->key + n->count, n->key + n->count + 1);
  std::copy_backward(n->link + index, n->link + n->count, n->link + n->count + 1);
  n->key[index] = key;
  n->link[index] = item;
  ++n->count;
  adopt(*n, index);
  return n;
}

Content::Node* Content::split(Node* n) {
  const int half = n->count / 2;
  const int64_t offset = n->key[half];
  Node* upper = new Node(n->leaf);
  upper->count = n->count - half;
  for (int i = 0; i < upper->count; ++i) {
    upper->key[i] = n->key[half + i] - offset;
    upper->link[i] = n->link[half + i];
    adopt(*upper, i);
    n->key[half + i] = Node::unused;
  }
  n->count = half;
  if (Node* q = n->parent) {
    const int k = index_of(*q, n);
    place(q, k + 1, q->key[k] + offset, upper);
  } else {
    Node* r = new Node(false);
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

void Content::remove_items(Node* n, int i, int j) {
  std::copy(n->key + j, n->key + n->count, n->key + i);
  std::copy(n->link + j, n->link + n->count, n->link + i);
  std::fill(n->key + n->count - (j - i), n->key + n->count, Node::unused);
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
    remove_items(q, k, k + 1);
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

void Content::rebase(Node* n) {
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

void Content::merge_small(Node* n) {
  Node* q = n->parent;
  if (!q || n->count >= Node::capacity / 4) return;
  const int k = index_of(*q, n);
  // Into the left neighbour, or the right neighbour into n, when the two fill less than three
  // quarters of a node, so that the next insert does not split it again.
  constexpr int room = Node::capacity * 3 / 4;
  int left;
  if (k > 0 && q->child(k - 1)->count + n->count <= room) left = k - 1;
  else if (k + 1 < q->count && q->child(k + 1)->count + n->count <= room) left = k;
  else return;
  Node* into = q->child(left);
  Node* from = q->child(left + 1);
  const int64_t offset = q->key[left + 1] - q->key[left];
  for (int i = 0; i < from->count; ++i) {
    into->key[into->count] = from->key[i] + offset;
    into->link[into->count] = from->link[i];
    adopt(*into, into->count);
    ++into->count;
  }
  delete from;
  remove_items(q, left + 1, left + 2);
}

}  // namespace documents
