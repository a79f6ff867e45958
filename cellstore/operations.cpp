// Logged connection changes, the rank operations offered to scripts, and clones.
#include "base/base.h"
#include "cellstore/internal.h"

namespace cellstore {
namespace {

Slice* slice_of(const RankNode* n) { return n->cell->slice; }

// A parent may have children from several slices; link() keeps at most one per slice by unlinking
// the one found here first.
RankNode* child_in_slice(const RankNode* p, const Slice* slice) {
  for (RankNode* c = p->first_child; c; c = c->next_sibling)
    if (slice_of(c) == slice) return c;
  return nullptr;
}

// A link record goes into the child's slice, because its parent may belong to another; an insert
// record goes into that of `first`, the node placed or taken out. Direction 1 reverses direction
// 0.
void log_nodes(RecordKind kind, uint16_t direction, RankNode* first, RankNode* second) {
  Slice* slice = slice_of(kind == RecordKind::link ? second : first);
  LogRecord& r = open_record(slice);
  r.kind = kind;
  r.direction = direction;
  r.first.node = first;
  r.second.node = second;
  commit_record(slice, r);
}

// The cell a value argument names, or a new cell of `slice` holding its text.
Cell* take(const RankValue& v, Slice* slice) { return v.cell ? v.cell : create_cell(slice, -1, v.text); }

// Needs static lifetime: or_one_empty() returns a span onto it.
const RankValue empty_value;

std::span<const RankValue> or_one_empty(std::span<const RankValue> values) {
  return values.empty() ? std::span<const RankValue>(&empty_value, 1) : values;
}

}  // namespace

void log_link(RankNode* parent, RankNode* child) { log_nodes(RecordKind::link, 0, parent, child); }
void log_unlink(RankNode* child) { log_nodes(RecordKind::link, 1, child->parent, child); }

// Replaces what is there: with p->c in one slice, link(n, p) cuts c off together with what follows
// it. A null `p` only unlinks.
void link(RankNode* n, RankNode* p) {
  if (!n) return;
  // Comes before the parent is read, since redoing records can move the node.
  settle(slice_of(n));
  if (n->parent == p) return;
  if (n->parent) log_unlink(n);
  if (p) {
    if (RankNode* c = child_in_slice(p, slice_of(n))) log_unlink(c);
    log_link(p, n);
  }
}

void unlink(RankNode* n) { link(n, nullptr); }

// Keeps the old child: p->c becomes p->n->c, where link() would drop c.
void attach_under(RankNode* n, RankNode* p) {
  if (!n || !p) return;
  settle(slice_of(n));
  if (n->parent == p) return;
  if (RankNode* c = child_in_slice(p, slice_of(n))) insert_before(n, c);
  else link(n, p);
}

void insert_before(RankNode* n, RankNode* s) {
  if (!n || !s || n == s) return;
  settle(slice_of(n));
  settle(slice_of(s));
  if (n->parent) log_unlink(n);
  if (RankNode* own = own_slice_child(n)) log_unlink(own);
  // Tested after the unlinks above, which may have freed `s` itself when it was the child of `n`.
  if (!s->parent) {
    log_link(n, s);
    return;
  }
  if (slice_of(n) == slice_of(s)) {
    log_nodes(RecordKind::insert, 0, n, s);
    return;
  }
  // Across slices one insert record will not do, so each link is logged in its own child's slice.
  // The parent is saved before the unlink clears it.
  RankNode* p = s->parent;
  log_unlink(s);
  log_link(p, n);
  log_link(n, s);
}

void detach(RankNode* n) {
  if (!n) return;
  settle(slice_of(n));
  RankNode* own = own_slice_child(n);
  // A middle node leaves by one record that closes the gap: a->n->b becomes a->b. A node that is
  // its own child has no gap to close and is unlinked below.
  if (n->parent && own && own != n) {
    log_nodes(RecordKind::insert, 1, n, own);
    return;
  }
  if (n->parent) log_unlink(n);
  // Looked up again, because unlinking a ring of one also removes the child.
  if ((own = own_slice_child(n))) log_unlink(own);
}

bool disconnect(Cell* cell, Cell* dim) {
  RankNode* n = position_of(cell, dim);
  if (!n) return false;
  detach(n);
  if (n->parent) unlink(n);
  // detach() handles only the child in the node's own slice; those of other slices go here.
  while (RankNode* c = n->first_child) {
    unlink(c);
    if (NEVER(n->first_child == c)) break;  // an unlink always moves it: never spin
  }
  return true;
}

// Within one slice, a->b->c with x put posward of b gives a->b->x and c apart; negward it gives
// x->b->c and a apart. Without values it only cuts.
Cell* brek(Cell* cell, Cell* dim, Dir dir, std::span<const RankValue> values) {
  if (!cell || !dim) return nullptr;
  if (RankNode* n = position_of(cell, dim)) {
    RankNode* cut = dir == Dir::pos ? n : previous_position(n);
    if (cut) {
      if (RankNode* own = own_slice_child(cut)) unlink(own);
    }
  }
  Cell* prev = cell;
  for (const RankValue& v : values) {
    Cell* c = take(v, prev->slice);
    if (!c) break;  // no automatic id left in the slice
    RankNode* at = position_for(prev, dim);
    RankNode* placed = position_for(c, dim);
    if (dir == Dir::pos) link(placed, at);
    else link(at, placed);
    prev = c;
  }
  return prev;
}

// Values run outward from the cell: x, y posward of a in a->b give a->x->y->b, and negward of b
// give a->y->x->b.
Cell* insert(Cell* cell, Cell* dim, Dir dir, std::span<const RankValue> values) {
  if (!cell || !dim) return nullptr;
  RankNode* prev = position_for(cell, dim);
  for (const RankValue& v : or_one_empty(values)) {
    RankNode* n = position_for(take(v, cell->slice), dim);
    if (!n) break;  // no automatic id left in the slice
    if (dir == Dir::pos) attach_under(n, prev);
    else insert_before(n, prev);
    prev = n;
  }
  return prev->cell;
}

// As insert(), but starting at the rank's end: x, y posward on a->b give a->b->x->y.
Cell* append(Cell* cell, Cell* dim, Dir dir, std::span<const RankValue> values) {
  if (!cell || !dim) return nullptr;
  RankNode* start = position_for(cell, dim);
  start = dir == Dir::pos ? start->rank->tail : start->rank->head;
  for (const RankValue& v : or_one_empty(values)) {
    RankNode* n = position_for(take(v, cell->slice), dim);
    if (!n) break;  // no automatic id left in the slice
    if (dir == Dir::pos) attach_under(n, start);
    else insert_before(n, start);
    start = n;
  }
  return start->cell;
}

void remove(Cell* cell, Cell* dim) {
  if (RankNode* n = position_of(cell, dim)) detach(n);
}

Cell* next(const Cell* cell, const Cell* dim, Dir dir) { return step_cell(cell, dim, dir); }

Cell* last(Cell* cell, const Cell* dim, Dir dir) {
  RankNode* n = position_of(cell, dim);
  if (!n) return cell;
  return (dir == Dir::pos ? n->rank->tail : n->rank->head)->cell;
}

// Starts at `cell`, not at the rank's head, and lists it even when it has no position.
void rank(Cell* cell, const Cell* dim, std::vector<Cell*>& out) {
  if (!cell) return;
  out.push_back(cell);
  following(position_of(cell, dim), Dir::pos, -1, out);
}

void dimensions_of(const Cell* cell, std::vector<Cell*>& out) {
  if (!cell) return;
  for (const Position& p : cell->positions) out.push_back(p.dimension);
  if (cell->clone_position) out.push_back(clone_dimension());
}

// A new clone lands right after `head`, before earlier ones: h->c1 becomes h->c2->c1.
void set_clone_head(Cell* cell, Cell* head) {
  if (!cell) return;
  Cell* dim = clone_dimension();
  if (head) attach_under(position_for(cell, dim), position_for(head, dim));
  else if (cell->clone_position) detach(cell->clone_position);
}

void clone_family(Cell* cell, std::vector<Cell*>& out) {
  if (!cell || !cell->clone_position) return;
  RankNode* head = cell->clone_position->rank->head;
  out.push_back(head->cell);
  following(head, Dir::pos, -1, out);
}

}  // namespace cellstore
