#include <algorithm>
#include <limits>

#include "documents/documents.h"
#include "documents/walk_chunks.h"

namespace documents {
namespace {

uint64_t next_serial = 1;

// Fills in a chunk just made at `start`.
Chunk& new_chunk(Chunk& c, int32_t start) {
  c.start = start;
  c.serial = next_serial++;
  return c;
}

// Copies every use of `c` over to its new second half `n`, which starts `d` bytes into it. Each
// copy goes to the head of n's list while c's list is walked from its head, so n's lists hold
// them in reverse order.
void carry_split(Chunk& c, Chunk& n, int64_t d) {
  for (Entry* e = c.uses; e; e = e->next_use) {
    Entry* copy = strand_of(*e).content.insert_after(*e, d, n.free_use_storage());
    copy->chunk = &n;
    link_use(n, *copy);
  }
  for (End* e = ends_of(c); e; e = e->next) {
    End& copy = (e->side == Side::from ? e->clink->from : e->clink->to).try_emplace(&n).first->second;
    copy.clink = e->clink;
    copy.chunk = &n;
    copy.side = e->side;
    link_end(copy);
  }
}

}  // namespace

Chunk* append(Permascroll& p, std::string_view text) {
  // A keystroke is a byte or two: a plain scan is cheaper than a library call.
  text = text.substr(0, static_cast<size_t>(std::find(text.begin(), text.end(), '\0') - text.begin()));
  const int64_t start = p.size();
  if (text.empty() ||
      start + static_cast<int64_t>(text.size()) > std::numeric_limits<int32_t>::max()) {
    return nullptr;
  }
  Chunk& c = new_chunk(*p.chunks.insert(start), static_cast<int32_t>(start));
  p.text.append(text);
  c.size = static_cast<int32_t>(text.size());
  return &c;
}

Chunk* chunk_containing(const Permascroll& p, int64_t offset) {
  if (offset < 0 || offset >= p.size()) return nullptr;
  return p.chunks.floor(offset);
}

Chunk* split(Permascroll& p, int64_t offset) {
  // Typing splits where the newest chunk starts and where the text ends: nothing to cut.
  if (Chunk* last = p.last()) {
    if (offset == last->start) return last;
    if (offset >= last->end()) return nullptr;
  }
  Chunk* c = chunk_containing(p, offset);
  return c ? split(*c, offset) : nullptr;
}

Chunk* split(Chunk& c, int64_t offset) {
  if (offset <= c.start || offset >= c.end()) return offset == c.start ? &c : nullptr;
  const int64_t d = offset - c.start;
  // The permascroll is named by c's leaf, which the insert then edits: the leaf's lines are
  // asked for before the one that names it, so that they arrive together.
  c.leaf->prefetch_for_edit();
  Chunk& n = new_chunk(*c.permascroll()->chunks.insert_after(c, d), static_cast<int32_t>(offset));
  n.size = static_cast<int32_t>(c.size - d);
  c.size = static_cast<int32_t>(d);
  carry_split(c, n, d);
  return &n;
}

void chunks_from(const Permascroll& p, int64_t start, int64_t length, std::vector<Chunk*>& out) {
  walk_chunks(p, start, length, [&](Chunk& c) { out.push_back(&c); });
}

}  // namespace documents
