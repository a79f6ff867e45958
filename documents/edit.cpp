#include "documents/documents.h"

namespace documents {
namespace {

// Records the extract of one entry at its current position.
void record_extract(Strand& s, const Entry& e) {
  Action a;
  a.kind = ActionKind::strand_content;
  a.direction = 1;
  a.strand = &s;
  a.permascroll = e.chunk->permascroll();
  a.position = static_cast<int32_t>(position(e));
  a.start = e.chunk->start;
  a.length = e.chunk->length();
  record(*s.edl, std::move(a));
}

// Each entry is taken out by its own action; an extract removes exactly its entry, so the
// entries collected after it stay valid.
void record_extracts(Strand& s, const std::vector<Entry*>& entries) {
  for (const Entry* e : entries) record_extract(s, *e);
}

}  // namespace

void insert(Registry& r, Strand& s, int32_t p, const std::vector<Source>& sources) {
  int64_t at = p;
  // With nothing to redo, no recording below changes the strand or cuts a chunk except by
  // putting the chunk in. Otherwise the first one redoes, its application may cut chunks
  // collected for later actions and the strand may no longer be split where they go.
  const bool direct = s.edl->position == s.edl->actions.size();
  // Reused from call to call: typing inserts one chunk per keystroke.
  static std::vector<Chunk*> chunks;
  // Lengths as collected: a redo started by the first recording may cut a later chunk, and
  // its action must still hold the whole of it.
  static std::vector<int32_t> lengths;
  for (const Source& source : sources) {
    split(s, at);
    chunks.clear();
    if (!collect(r, source, chunks)) return;
    lengths.clear();
    for (const Chunk* c : chunks) lengths.push_back(c->length());
    for (std::size_t k = 0; k < chunks.size(); ++k) {
      Chunk* c = chunks[k];
      Action a;
      a.kind = ActionKind::strand_content;
      a.strand = &s;
      a.permascroll = c->permascroll();
      a.position = static_cast<int32_t>(at);
      a.start = c->start;
      a.length = lengths[k];
      const int32_t recorded = a.length;
      // s is split at `at`: before the first chunk by the split above, before each next one
      // by the insert of the one before; a position past what the action holds is not.
      if (direct && a.position == at) record_chunk_insert(*s.edl, std::move(a), *c);
      else record(*s.edl, std::move(a));
      at += recorded;
    }
  }
}

void remove(Strand& s, int32_t begin, int32_t end) {
  std::vector<Entry*> entries;
  auto gather = [&] {
    split(s, begin);
    split(s, end);
    entries.clear();
    if (end > begin) entries_from(s, begin, int64_t{end} - begin, entries);
  };
  gather();
  if (entries.empty()) return;
  // Recording first redoes what was undone, which may free gathered entries: redo now and
  // gather again from the text the extracts will apply to.
  if (redo_pending(*s.edl)) gather();
  record_extracts(s, entries);
}

bool destroy_strand(Edl& edl, int32_t id) {
  if (!edl.live_strand(id)) return false;
  // As in remove: redo first, so that the gathered entries are the ones the extracts meet.
  redo_pending(edl);
  Strand* s = edl.live_strand(id);
  std::vector<Entry*> entries;
  if (s) {
    s->content.for_each([&](Entry& e) { entries.push_back(&e); });
    record_extracts(*s, entries);
  }
  record_existence(edl, ActionKind::strand_existence, id, true);
  return true;
}

}  // namespace documents
