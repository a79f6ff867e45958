/*
 * Turns edits of a clink's ends and type into change-log actions, and applies the end actions when
 * the log calls back. Editing functions compare the request with the clink's present state and
 * pass what differs to record, which applies it before returning, so the next step already sees
 * the result. Undo and redo reach the same apply functions through the log. The query functions at
 * the end read the end sets, or the list of ends hanging off a chunk.
 */
#include <algorithm>
#include <tuple>

#include "documents/apply.h"

namespace documents {
namespace {

EndSet& set_of(Clink& k, Side side) { return side == Side::from ? k.from : k.to; }
const EndSet& set_of(const Clink& k, Side side) { return side == Side::from ? k.from : k.to; }

void record_end(Clink& k, Side side, int16_t direction, const Chunk& c) {
  Action a;
  a.kind = side == Side::from ? ActionKind::clink_from : ActionKind::clink_to;
  a.direction = direction;
  a.clink = &k;
  a.permascroll = c.permascroll();
  a.start = c.start;
  a.length = c.length();
  record(*k.edl, std::move(a));
}

// Records one end action for each chunk of the source that is (removing) or is not (adding)
// in the set yet.
void record_ends(Registry& r, Clink& k, Side side, const Source& source, bool adding) {
  std::vector<Chunk*> chunks;
  if (!collect(r, source, chunks)) return;
  for (const Chunk* c : chunks) {
    // Looked up afresh for each chunk: a chunk the source lists twice is in the set by its second
    // turn, so it is recorded once.
    const bool present = set_of(k, side).count(const_cast<Chunk*>(c)) > 0;
    if (present != adding) record_end(k, side, adding ? 0 : 1, *c);
  }
}

}  // namespace

void apply_add_ends(Clink& k, Side side, const Permascroll& q, int64_t start, int64_t length) {
  std::vector<Chunk*> chunks;
  // A chunk cut since the action was recorded comes back in pieces: start 10, length 6, cut at 13,
  // gives the chunks at 10 and 13, each with its own end.
  chunks_from(q, start, length, chunks);
  for (Chunk* c : chunks) {
    auto [it, added] = set_of(k, side).try_emplace(c);
    if (!added) continue;
    it->second.clink = &k;
    it->second.chunk = c;
    it->second.side = side;
    link_end(it->second);
  }
}

void apply_remove_ends(Clink& k, Side side, const Permascroll& q, int64_t start,
                       int64_t length) {
  std::vector<Chunk*> chunks;
  chunks_from(q, start, length, chunks);
  for (Chunk* c : chunks) {
    auto it = set_of(k, side).find(c);
    if (it == set_of(k, side).end()) continue;
    // The chunk's list still leads to this end, so it must be unlinked before the erase destroys
    // it.
    unlink_end(it->second);
    set_of(k, side).erase(it);
  }
}

Clink& get_or_create_clink(Edl& edl, int32_t id) {
  if (id == -1) id = edl.next_clink_id();
  if (Clink* k = edl.live_clink(id)) return *k;
  record_existence(edl, ActionKind::clink_existence, id, false);
  return edl.clinks.at(id);
}

bool destroy_clink(Edl& edl, int32_t id) {
  Clink* k = edl.live_clink(id);
  if (!k) return false;
  for (Side side : {Side::to, Side::from}) {
    // ends returns a copy, so the set can shrink while the loop runs.
    for (const Chunk* c : ends(*k, side)) record_end(*k, side, 1, *c);
  }
  set_type(*k, {});
  record_existence(edl, ActionKind::clink_existence, id, true);
  return true;
}

void add_ends(Registry& r, Clink& k, Side side, const Source& source) {
  record_ends(r, k, side, source, true);
}

void remove_ends(Registry& r, Clink& k, Side side, const Source& source) {
  record_ends(r, k, side, source, false);
}

void set_type(Clink& k, std::string_view type) {
  Edl& edl = *k.edl;
  if (!k.type.empty()) {
    Action a;
    a.kind = ActionKind::clink_type;
    a.direction = 1;
    a.clink = &k;
    // Undoing the clear reads the old text back from the pool at this index.
    a.type_index = k.type_index;
    record(edl, std::move(a));
  }
  type = type.substr(0, type.find('\0'));
  if (type.empty()) return;
  // Taken before the append, so it is the offset of the new text: after "ab" and its NUL, the next
  // type starts at 3. The text must be in the pool before record, which reads it from there.
  k.type_index = static_cast<int32_t>(edl.type_pool.size());
  edl.type_pool.append(type);
  edl.type_pool.push_back('\0');
  Action a;
  a.kind = ActionKind::clink_type;
  a.clink = &k;
  a.type_index = k.type_index;
  record(edl, std::move(a));
}

std::vector<Clink*> clinks_of(const Chunk& c, Side side, const std::string* type) {
  std::vector<Clink*> out;
  for (const End* e = ends_of(c); e; e = e->next) {
    if (e->side == side && (!type || e->clink->type == *type)) out.push_back(e->clink);
  }
  return out;
}

std::vector<Chunk*> ends(const Clink& k, Side side) {
  std::vector<Chunk*> out;
  for (const auto& [chunk, end] : set_of(k, side)) out.push_back(chunk);
  return out;
}

std::vector<Range> clink_ranges(const Clink& k, Side side, const std::string* filter) {
  std::vector<Range> out;
  if (filter && k.type != *filter) return out;
  for (const auto& [c, end] : set_of(k, side)) {
    out.push_back({c->permascroll(), c->start, c->length()});
  }
  // merge_ranges joins neighbours only, so order comes first: 5+3 and 0+5 sort to 0+5, 5+3 and
  // merge to 0+8.
  std::sort(out.begin(), out.end(), [](const Range& a, const Range& b) {
    const Permascroll& p = *a.permascroll;
    const Permascroll& q = *b.permascroll;
    return std::tie(p.server_name, p.account_name, p.name, a.start) <
           std::tie(q.server_name, q.account_name, q.name, b.start);
  });
  merge_ranges(out);
  return out;
}

}  // namespace documents
