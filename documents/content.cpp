#include <cassert>
#include <new>
#include <type_traits>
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

// Entries hold no resources: the pool's blocks go with the content, and entries still in the
// tree then need no walk.
static_assert(std::is_trivially_destructible_v<Entry>);

void Content::free_entry(Entry* e) {
  pool_.release(e);
  --size_;
}

Entry* Content::floor(int64_t p, int64_t* at) const {
  // Typing asks at the end of the strand.
  if (last_ && p >= last_at_) {
    if (at) *at = last_at_;
    return last_;
  }
  Entry* best = nullptr;
  int64_t best_at = 0;
  int64_t acc = 0;
  for (Entry* x = root_; x;) {
    const int64_t key = x->key + acc;
    const bool fits = key <= p;
    if (fits) {
      best = x;
      best_at = key;
    }
    acc += x->shift;
    x = fits ? x->right : x->left;
  }
  if (at) *at = best_at;
  return best;
}

Entry* Content::at(int64_t p) const {
  int64_t found = 0;
  Entry* e = floor(p, &found);
  return e && found == p ? e : nullptr;
}

Entry* Content::first() const {
  Entry* x = root_;
  while (x && x->left) x = x->left;
  return x;
}

void Content::find_last() {
  last_ = nullptr;
  int64_t acc = 0;
  for (Entry* x = root_; x; x = x->right) {
    last_ = x;
    last_at_ = x->key + acc;
    acc += x->shift;
  }
}

int64_t Content::position(const Entry& e) {
  int64_t p = e.key;
  for (const Entry* a = e.parent; a; a = a->parent) p += a->shift;
  return p;
}

Entry** Content::walk_moving(int64_t p, int64_t d, Entry*& parent, int64_t& owed) {
  parent = nullptr;
  owed = 0;
  Entry** link = &root_;
  for (Entry* x = root_; x; x = *link) {
    if (x->key + owed >= p) {
      // x and its right subtree move. The move goes into x's own shift as well, and its left
      // child, the next node on the way, gives it back: no node off the way is touched.
      x->key += d;
      if (d != 0) {
        x->shift += d;
        if (x->left) {
          x->left->key -= d;
          x->left->shift -= d;
        }
      }
      link = &x->left;
    } else {
      link = &x->right;
    }
    owed += x->shift;
    parent = x;
  }
  return link;
}

void Content::shift_from(int64_t p, int64_t d) {
  Entry* parent;
  int64_t owed;
  walk_moving(p, d, parent, owed);
  if (last_ && last_at_ >= p) last_at_ += d;
}

Entry* Content::insert(int64_t p, int64_t d) {
  Entry* e = new (pool_.allocate(sizeof(Entry))) Entry;
  e->key = p;
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  e->priority = seed_;
  ++size_;
  if (last_ && p > last_at_) {
    // Past every entry, as typing at the end is: nothing moves and no walk is needed, since the
    // last entry has no right child.
    e->key = p - (last_at_ - last_->key) - last_->shift;
    e->parent = last_;
    last_->right = e;
    last_ = e;
    last_at_ = p;
    while (e->parent && e->parent->priority < e->priority) rotate_up(e);
    return e;
  }
  // Moving up by d > 0 always leaves p free.
  assert(d > 0 || !at(p));
  Entry* parent;
  int64_t owed;
  Entry** link = walk_moving(p, d, parent, owed);
  e->key = p - owed;
  e->parent = parent;
  *link = e;
  if (last_) {
    last_at_ += d;
  } else {
    last_ = e;
    last_at_ = p;
  }
  while (e->parent && e->parent->priority < e->priority) rotate_up(e);
  return e;
}

void Content::rotate_up(Entry* x) {
  Entry* q = x->parent;
  Entry* g = q->parent;
  // The shifts are carried through, so that besides x and q only the subtree that changes
  // parent is touched, never q's other child: x's key comes out from under q's shift, x now
  // owes its children both shifts, and q gives back x's shift to its outer child.
  const int64_t sq = q->shift;
  const int64_t sx = x->shift;
  Entry* moved;
  if (q->left == x) {
    moved = x->right;
    q->left = moved;
    x->right = q;
  } else {
    moved = x->left;
    q->right = moved;
    x->left = q;
  }
  if (moved) {
    moved->parent = q;
    moved->key += sx;
    moved->shift += sx;
  }
  x->key += sq;
  x->shift = sq + sx;
  q->key -= sq + sx;
  q->shift = -sx;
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
  const bool was_last = e == last_;
  free_entry(e);
  if (was_last) find_last();
}

Entry* Content::cut_range(int64_t lo, int64_t hi) {
  Entry *below, *rest, *mid, *above;
  split(root_, lo, below, rest);
  split(rest, hi, mid, above);
  root_ = merge(below, above);
  if (root_) root_->parent = nullptr;
  if (last_ && last_at_ >= lo && last_at_ < hi) find_last();
  return mid;
}

}  // namespace documents
