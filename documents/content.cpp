#include <cassert>
#include <utility>

#include "documents/model.h"

namespace documents {
namespace {

// Hands the node's owed shift to its children, so that its children's keys become relative to
// the same ancestors as its own.
void push(Entry* x) {
  if (x->shift == 0) return;
  for (Entry* c : {x->left, x->right}) {
    if (c) {
      c->key += x->shift;
      c->shift += x->shift;
    }
  }
  x->shift = 0;
}

// Splits a tree into the keys below p and the keys at p or above; both roots lose their parent.
void split(Entry* t, int64_t p, Entry*& below, Entry*& rest) {
  if (!t) {
    below = rest = nullptr;
    return;
  }
  push(t);
  if (t->key < p) {
    split(t->right, p, t->right, rest);
    if (t->right) t->right->parent = t;
    below = t;
  } else {
    split(t->left, p, below, t->left);
    if (t->left) t->left->parent = t;
    rest = t;
  }
  if (below) below->parent = nullptr;
  if (rest) rest->parent = nullptr;
}

// Joins two trees where every key of a is below every key of b.
Entry* merge(Entry* a, Entry* b) {
  if (!a) return b;
  if (!b) return a;
  if (a->priority > b->priority) {
    push(a);
    a->right = merge(a->right, b);
    a->right->parent = a;
    return a;
  }
  push(b);
  b->left = merge(a, b->left);
  b->left->parent = b;
  return b;
}

}  // namespace

Content::~Content() { free_nodes(root_); }

void Content::free_nodes(Entry* n) {
  while (n) {
    free_nodes(n->left);
    Entry* next = n->right;
    delete n;
    --size_;
    n = next;
  }
}

Entry* Content::floor(int64_t p) const {
  Entry* best = nullptr;
  int64_t acc = 0;
  for (Entry* x = root_; x;) {
    const bool fits = x->key + acc <= p;
    if (fits) best = x;
    acc += x->shift;
    x = fits ? x->right : x->left;
  }
  return best;
}

Entry* Content::at(int64_t p) const {
  Entry* e = floor(p);
  return e && position(*e) == p ? e : nullptr;
}

Entry* Content::first() const {
  Entry* x = root_;
  while (x && x->left) x = x->left;
  return x;
}

Entry* Content::last() const {
  Entry* x = root_;
  while (x && x->right) x = x->right;
  return x;
}

int64_t Content::position(const Entry& e) {
  int64_t p = e.key;
  for (const Entry* a = e.parent; a; a = a->parent) p += a->shift;
  return p;
}

void Content::shift_from(int64_t p, int64_t d) {
  for (Entry* x = root_; x;) {
    push(x);
    if (x->key >= p) {
      // x and all of its right subtree lie at p or above.
      x->key += d;
      if (x->right) {
        x->right->key += d;
        x->right->shift += d;
      }
      x = x->left;
    } else {
      x = x->right;
    }
  }
}

Entry* Content::insert(int64_t p) {
  Entry* e = new Entry;
  e->key = p;
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  e->priority = seed_;
  ++size_;
  if (!root_) {
    root_ = e;
    return e;
  }
  Entry* x = root_;
  for (;;) {
    push(x);
    assert(x->key != p);
    Entry*& child = p < x->key ? x->left : x->right;
    if (!child) {
      child = e;
      e->parent = x;
      break;
    }
    x = child;
  }
  // Every node on the way down has handed its shift on, so rotations keep keys exact.
  while (e->parent && e->parent->priority < e->priority) rotate_up(e);
  return e;
}

void Content::rotate_up(Entry* x) {
  Entry* q = x->parent;
  Entry* g = q->parent;
  if (q->left == x) {
    q->left = x->right;
    if (q->left) q->left->parent = q;
    x->right = q;
  } else {
    q->right = x->left;
    if (q->right) q->right->parent = q;
    x->left = q;
  }
  q->parent = x;
  x->parent = g;
  if (!g) root_ = x;
  else if (g->left == q) g->left = x;
  else g->right = x;
}

void Content::erase(Entry* e) {
  // The ancestors' owed shifts still reach whatever takes e's place.
  push(e);
  Entry* joined = merge(e->left, e->right);
  Entry* g = e->parent;
  if (joined) joined->parent = g;
  if (!g) root_ = joined;
  else if (g->left == e) g->left = joined;
  else g->right = joined;
  delete e;
  --size_;
}

Entry* Content::cut_range(int64_t lo, int64_t hi) {
  Entry *below, *rest, *mid, *above;
  split(root_, lo, below, rest);
  split(rest, hi, mid, above);
  root_ = merge(below, above);
  if (root_) root_->parent = nullptr;
  return mid;
}

}  // namespace documents
