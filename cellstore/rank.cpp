// Nodes and ranks: positions, the primitive changes the change log applies, and the walks.
#include "cellstore/internal.h"
#include "cellstore/pool.h"

#include <algorithm>

namespace cellstore {
namespace {

[[gnu::noinline]] Rank*& look_up_rank_list(Cell* dim) {
  CellSpace& s = *the_space;
  bool added;
  s.last_rank_list = &s.rank_lists.find_or_insert(dim, [] { return static_cast<Rank*>(nullptr); }, added);
  s.last_dimension = dim;
  dim->has_rank_list = 1;
  return *s.last_rank_list;
}

// The front of the dimension's rank list, made empty on first use.
inline Rank*& rank_list(Cell* dim) {
  return dim == the_space->last_dimension ? *the_space->last_rank_list : look_up_rank_list(dim);
}

void push_front(Cell* dim, Rank* r) {
  Rank*& front = rank_list(dim);
  r->dimension = dim;
  r->previous = nullptr;
  r->next = front;
  if (front) front->previous = r;
  front = r;
}

[[gnu::always_inline]] inline void drop_rank(Rank* r) {
  if (r->previous) r->previous->next = r->next;
  else rank_list(r->dimension) = r->next;
  if (r->next) r->next->previous = r->previous;
  free_record(r);
}

// `r` takes `old`'s place in its dimension's rank list, and `old` leaves the list.
void take_place_of(Rank* old, Rank* r) {
  r->dimension = old->dimension;
  r->previous = old->previous;
  r->next = old->next;
  if (r->previous) r->previous->next = r;
  else rank_list(r->dimension) = r;
  if (r->next) r->next->previous = r;
}

inline Rank* new_rank(Cell* dim, RankNode* head) {
  Rank* r = make_record<Rank>();
  r->head = r->tail = head;
  push_front(dim, r);
  return r;
}

// The descendants of `node` not yet in `r` take it.
[[gnu::noinline]] void set_rank_below(RankNode* node, Rank* r) {
  static std::vector<RankNode*> stack;
  stack.clear();
  for (RankNode* c = node->first_child; c; c = c->next_sibling) stack.push_back(c);
  while (!stack.empty()) {
    RankNode* x = stack.back();
    stack.pop_back();
    if (x->rank == r) continue;
    x->rank = r;
    for (RankNode* c = x->first_child; c; c = c->next_sibling) stack.push_back(c);
  }
}

// `node` and every descendant not yet in `r` take it.
inline void set_rank(RankNode* node, Rank* r) {
  if (node->rank == r) return;
  node->rank = r;
  if (node->first_child) set_rank_below(node, r);
}

// A pre-order walk of the tree under `root`, one node a step. A ring leads back to its head, the
// root, which the walk passes only once.
struct TreeWalk {
  RankNode* root;
  RankNode* at;

  RankNode* not_root(RankNode* c) const { return c == root ? c->next_sibling : c; }

  // Moves to the next node; false once the tree is walked. Each edge climbed was descended, so k
  // steps cost O(k).
  bool step() {
    if (RankNode* c = not_root(at->first_child)) {
      at = c;
      return true;
    }
    for (RankNode* x = at; x != root; x = x->parent) {
      if (RankNode* s = not_root(x->next_sibling)) {
        at = s;
        return true;
      }
    }
    return false;
  }
};

// Whether the tree under `cut` has more nodes than the one under `rest`, found by walking both
// together until one ends: the cost is that of the smaller.
bool cut_off_is_bigger(RankNode* rest, RankNode* cut) {
  TreeWalk a{rest, rest};
  TreeWalk b{cut, cut};
  for (;;) {
    bool more_rest = a.step();
    bool more_cut = b.step();
    if (!more_cut) return false;
    if (!more_rest) return true;
  }
}

// The child of `p` that a child `n` of another slice goes before, or null for the end.
[[gnu::noinline]] RankNode* place_among_children(const RankNode* p, const RankNode* n) {
  const Slice* ps = p->cell->slice;
  const Slice* ns = n->cell->slice;
  for (RankNode* c = p->first_child; c; c = c->next_sibling) {
    const Slice* cs = c->cell->slice;
    if (cs == ns) continue;
    if (cs == ps || compare_containers(cs, ns) > 0) return c;
  }
  return nullptr;
}

// The sibling before `n`, or null. Siblings are linked one way only: a parent's children are few
// (at most one per slice), and a node saves the room of a back link.
inline RankNode* sibling_before(const RankNode* n) {
  if (!n->parent) return nullptr;
  RankNode* c = n->parent->first_child;
  if (c == n) return nullptr;
  while (c && c->next_sibling != n) c = c->next_sibling;
  return c;
}

// Places `n` among p's children by the children order: p's own slice last; other slices by
// container names; one slice's children in attach order.
inline void attach(RankNode* p, RankNode* n) {
  n->parent = p;
  RankNode* before = n->cell->slice == p->cell->slice ? nullptr : place_among_children(p, n);
  n->next_sibling = before;
  if (!before) {
    if (p->last_child) p->last_child->next_sibling = n;
    else p->first_child = n;
    p->last_child = n;
  } else if (RankNode* after = sibling_before(before)) {
    after->next_sibling = n;
  } else {
    p->first_child = n;
  }
}

void take_out(RankNode* n) {
  RankNode* p = n->parent;
  RankNode* after = sibling_before(n);
  if (after) after->next_sibling = n->next_sibling;
  else p->first_child = n->next_sibling;
  if (p->last_child == n) p->last_child = after;
  n->parent = n->next_sibling = nullptr;
}

// Marks the cycle just closed above `from`: each parent takes as ring successor the node it came
// from, up to a node that already has one.
void mark_ring(RankNode* from) {
  RankNode* x = from;
  for (RankNode* y = from->parent; y && !y->ring; y = y->parent) {
    y->ring = x;
    x = y;
  }
}

inline RankNode* find_position(const Cell* cell, const Cell* dim) {
  if (dim == the_space->clone_dimension) return cell->clone_position;
  for (const Position& p : cell->positions)
    if (p.dimension == dim) return p.node;
  return nullptr;
}

// A stamp no node holds. When the counter wraps round, every node's stamp is cleared first, so an
// old stamp can never pass for the new one.
uint32_t new_walk_stamp() {
  if (++the_space->walk_stamp != 0) return the_space->walk_stamp;
  the_space->servers.visit([](const std::string&, std::unique_ptr<Server>& server) {
    server->accounts.visit([](const std::string&, std::unique_ptr<Account>& account) {
      account->slices.visit([](const std::string&, std::unique_ptr<Slice>& slice) {
        slice->cells.visit([](int32_t, Cell*& c) {
          for (Position& p : c->positions) p.node->seen = 0;
          if (c->clone_position) c->clone_position->seen = 0;
        });
      });
    });
  });
  return the_space->walk_stamp = 1;
}

// Whether the last-child path from the rank's head passes through `p`, found from below: the
// tail lies at the end of p's own last-child path.
bool ends_at_tail(RankNode* p) { return p->rank->tail == p || follow_last(p) == p->rank->tail; }

}  // namespace

RankNode* follow_last(RankNode* node) {
  RankNode* x = node;
  while (x->last_child) {
    x = x->last_child;
    if (x == node) return node->rank->head;  // went round a ring
  }
  return x;
}

RankNode* own_slice_child(const RankNode* node) {
  RankNode* c = node->last_child;
  return c && c->cell->slice == node->cell->slice ? c : nullptr;
}

RankNode* make_position(Cell* cell, Cell* dim) {
  RankNode* n = make_record<RankNode>();
  n->cell = cell;
  n->rank = new_rank(dim, n);
  if (dim == the_space->clone_dimension) {
    cell->clone_position = n;
  } else if (cell->positions.empty()) {  // most cells stand in one dimension
    cell->positions.insert(cell->positions.begin(), Position{dim, n});
  } else {
    auto at = std::lower_bound(cell->positions.begin(), cell->positions.end(), dim,
                               [](const Position& p, const Cell* d) { return std::less<const Cell*>()(p.dimension, d); });
    cell->positions.insert(at, Position{dim, n});
  }
  return n;
}

void free_position(RankNode* node) {
  Cell* cell = node->cell;
  if (cell->clone_position == node) {
    cell->clone_position = nullptr;
  } else {
    auto at = std::find_if(cell->positions.begin(), cell->positions.end(),
                           [&](const Position& p) { return p.node == node; });
    if (at != cell->positions.end()) cell->positions.erase(at);
  }
  drop_rank(node->rank);
  free_record(node);
}

Rank* ranks_of(const Cell* dim) {
  if (!dim || !dim->has_rank_list) return nullptr;
  Rank* const* front = the_space->rank_lists.find(dim);
  return front ? *front : nullptr;
}

RankNode* position_of(const Cell* cell, const Cell* dim) {
  if (!cell || !dim) return nullptr;
  return find_position(cell, dim);
}

RankNode* position_for(Cell* cell, Cell* dim) {
  if (!cell || !dim) return nullptr;
  if (RankNode* n = find_position(cell, dim)) return n;
  return make_position(cell, dim);
}

void apply_link(RankNode* p, RankNode* n) {
  if (!p || !n || n->parent) return;
  Rank* pr = p->rank;
  Rank* nr = n->rank;
  // Whether n, placed last, continues the rank's last-child path (its tail moves to n's tail).
  bool continues_tail = pr != nr && ends_at_tail(p);
  attach(p, n);
  if (nr == pr) {
    pr->head = pr->tail = n;
    if (!p->ring) mark_ring(n);
    return;
  }
  if (continues_tail && p->last_child == n) pr->tail = nr->tail;
  drop_rank(nr);
  set_rank(n, pr);
}

void apply_unlink(RankNode* n) {
  if (!n || !n->parent) return;
  RankNode* p = n->parent;
  if (n->ring) {
    for (RankNode* x = n; x && x->ring; x = x->parent) x->ring = nullptr;
    take_out(n);
    n->rank->head = n;
    n->rank->tail = follow_last(n);
    return;
  }
  Rank* old = n->rank;
  take_out(n);
  Rank* r = make_record<Rank>();
  if (!cut_off_is_bigger(old->head, n)) {
    push_front(old->dimension, r);
    r->head = n;
    set_rank(n, r);
    r->tail = follow_last(n);
    // n lay on the old last-child path exactly when the old tail is n's tail; the path then ends
    // below p.
    if (old->tail == r->tail) old->tail = follow_last(p);
    return;
  }
  // Relabelling the cut-off part would cost the bigger part's size: it keeps `old` instead, which
  // goes to the front where the new rank would, and the rest takes `r` in old's place.
  take_place_of(old, r);
  push_front(old->dimension, old);
  r->head = old->head;
  set_rank(r->head, r);
  bool tail_cut_off = old->tail->rank == old;
  r->tail = tail_cut_off ? follow_last(p) : old->tail;
  old->head = n;
  if (!tail_cut_off) old->tail = follow_last(n);
}

void apply_insert(RankNode* a, RankNode* b) {
  if (!a || !b || !b->parent || a->parent || a == b) return;
  RankNode* p = b->parent;
  Rank* ar = a->rank;
  take_out(b);
  attach(a, b);
  attach(p, a);
  if (b->ring) {
    a->ring = b;
    p->ring = a;
  }
  Rank* pr = p->rank;
  if (pr->head->parent && !pr->head->ring) {
    mark_ring(a);
    pr->tail = pr->head;
    return;
  }
  if (ar != b->rank) {
    drop_rank(ar);
    set_rank(a, b->rank);
  }
}

void apply_extract(RankNode* a) {
  if (!a || !a->parent || !a->last_child || a->last_child == a) return;
  RankNode* p = a->parent;
  RankNode* l = a->last_child;
  Rank* old = a->rank;
  take_out(l);
  take_out(a);
  attach(p, l);
  if (a->ring && a->ring != l) {
    // The ring ran from p through a into another child of a, so p lies below a: cutting a from p
    // opens the ring and leaves one tree headed by a (the inverse of an insert that closed it).
    for (RankNode* x = a; x && x->ring;) {
      RankNode* next = x->ring;
      x->ring = nullptr;
      x = next;
    }
    old->head = a;
    old->tail = follow_last(a);
    return;
  }
  if (old->head == a) old->head = old->tail = p;
  if (a->ring) {
    p->ring = a->ring;
    a->ring = nullptr;
  }
  Rank* r = new_rank(old->dimension, a);
  set_rank(a, r);
  r->tail = follow_last(a);
}

RankNode* next_position(const RankNode* node) {
  if (!node) return nullptr;
  if (RankNode* c = node->first_child) {
    if (!c->ring) return c;
    return c->next_sibling ? c->next_sibling : c;
  }
  for (const RankNode* x = node; x->parent; x = x->parent) {
    // Above a ring node every node is on the ring: the climb would never find a way on.
    if (x->ring) return nullptr;
    if (RankNode* s = x->next_sibling) {
      if (!s->ring) return s;
      return s->next_sibling ? s->next_sibling : s;
    }
  }
  return nullptr;
}

RankNode* previous_position(const RankNode* node) {
  if (!node) return nullptr;
  RankNode* before = sibling_before(node);
  const RankNode* s = before && before->ring ? before : node;
  RankNode* q = s == node ? before : sibling_before(s);
  if (!q) return node->parent;
  // Descending along a ring comes back to where it met the ring: stop just before that.
  const RankNode* entered = nullptr;
  while (q->first_child) {
    if (q->ring) {
      if (!entered) entered = q;
      if (q->ring == entered) break;
      q = q->ring;
    } else {
      q = q->last_child;
    }
  }
  return q;
}

RankNode* step_position(const RankNode* node, Dir dir) {
  return dir == Dir::pos ? next_position(node) : previous_position(node);
}

Cell* step_cell(const Cell* cell, const Cell* dim, Dir dir) {
  RankNode* n = step_position(position_of(cell, dim), dir);
  return n ? n->cell : nullptr;
}

Cell* next_cell(const Cell* cell, const Cell* dim) { return step_cell(cell, dim, Dir::pos); }
Cell* previous_cell(const Cell* cell, const Cell* dim) { return step_cell(cell, dim, Dir::neg); }

void following(const RankNode* node, Dir dir, int32_t limit, std::vector<Cell*>& out) {
  if (!node) return;
  uint32_t stamp = new_walk_stamp();
  node->seen = stamp;
  int32_t count = 0;
  for (const RankNode* x = step_position(node, dir); x && (limit < 0 || count < limit); x = step_position(x, dir)) {
    if (x->seen == stamp) break;
    x->seen = stamp;
    out.push_back(x->cell);
    ++count;
  }
}

}  // namespace cellstore
