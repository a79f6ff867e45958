#include "documents/apply.h"
#include "documents/walk_chunks.h"

namespace documents {
namespace {

int64_t stop_of(int64_t p, int64_t length) {
  return length < 0 ? Content::no_limit : p + length;
}

}  // namespace

void apply_chunk_insert(Strand& s, Chunk& c, int64_t p) {
  Entry* e = s.content.insert(p, c.length(), c.free_use_storage());
  e->chunk = &c;
  link_use(c, *e);
}

int64_t position(const Entry& e) { return strand_of(e).content.position(e); }

Entry* split(Strand& s, int64_t p) {
  // Typing splits at the end of the text: nothing lies there to cut.
  if (const Entry* last = s.content.last();
      last && p >= s.content.last_position() + last->chunk->length()) {
    return nullptr;
  }
  int64_t at = 0;
  Entry* e = s.content.floor(p, &at);
  if (!e) return nullptr;
  if (at == p) return e;
  if (p >= at + e->chunk->length()) return nullptr;
  split(*e->chunk, e->chunk->start + (p - at));
  return s.content.at(p);
}

void entries_from(const Strand& s, int64_t p, int64_t length, std::vector<Entry*>& out) {
  if (!s.content.at(p)) return;
  s.content.visit(p, stop_of(p, length), [&](Entry* e, int64_t) { out.push_back(e); });
}

void strand_chunks(const Strand& s, std::vector<Chunk*>& out) {
  s.content.for_each([&](const Entry& e) { out.push_back(e.chunk); });
}

void apply_strand_insert(Strand& s, int64_t p, Permascroll& q, int64_t start, int64_t length) {
  split(q, start);
  split(q, start + length);
  split(s, p);
  // Walked in place: after the split at p each insertion lands on an entry boundary, so no
  // further split touches the permascroll while it is walked.
  walk_chunks(q, start, length, [&](Chunk& c) {
    apply_chunk_insert(s, c, p);
    p += c.length();
  });
}

void apply_strand_extract(Strand& s, int64_t p, Permascroll& q, int64_t start, int64_t length) {
  split(q, start);
  split(q, start + length);
  if (!s.content.at(p)) return;
  // Taking the entries out one at a time, each at its current place, moves everything after
  // them down by their total length; cutting them out together does the same.
  int64_t removed = 0;
  s.content.erase_range(p, stop_of(p, length), [&](Entry* e) {
    removed += e->chunk->length();
    unlink_use(*e);
  });
  s.content.shift_from(p, -removed);
}

Strand& get_or_create_strand(Edl& edl, int32_t id) {
  if (id == -1) id = edl.next_strand_id();
  if (Strand* s = edl.live_strand(id)) return *s;
  record_existence(edl, ActionKind::strand_existence, id, false);
  return edl.strands.at(id);
}

}  // namespace documents
