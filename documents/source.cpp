/*
 * Turns names into stored objects and sources into lists of chunks. collect looks up the
 * permascroll or live strand a source names, cuts it at both ends of a range and appends the
 * chunks between, so callers handle whole chunks only. Reading a range can therefore change how
 * the text is divided, though not the text itself. Permascroll lookups share a one-entry cache in
 * the registry.
 */
#include "documents/documents.h"

namespace documents {
namespace {

// Names are short: a plain loop is cheaper than a library call for each of them.
bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

Permascroll* find_permascroll(const Registry& r, const std::string& server,
                              const std::string& account, const std::string& name) {
  // Names never change and a permascroll leaves its account only through detaching, which
  // forgets it here: a match is what the three searches would find.
  if (Permascroll* p = r.last_found;
      p && same_name(p->name, name) && same_name(p->account_name, account) &&
      same_name(p->server_name, server)) {
    return p;
  }
  const Server* s = r.find_server(server);
  const Account* a = s ? s->find_account(account) : nullptr;
  Permascroll* p = a ? a->find_permascroll(name) : nullptr;
  // This writes through a const registry, so even a lookup changes shared state. A failed search
  // leaves the earlier find in place.
  if (p) r.last_found = p;
  return p;
}

Edl* find_edl(const Registry& r, const std::string& server, const std::string& account,
              const std::string& name) {
  const Server* s = r.find_server(server);
  const Account* a = s ? s->find_account(account) : nullptr;
  return a ? a->find_edl(name) : nullptr;
}

bool collect(Registry& r, const Source& source, std::vector<Chunk*>& out) {
  using Form = Source::Form;
  switch (source.form) {
    case Form::permascroll:
    case Form::permascroll_range: {
      Permascroll* p = find_permascroll(r, source.server, source.account, source.name);
      // Failure is found before anything is cut or appended, so out is unchanged when this returns
      // false.
      if (!p) return false;
      if (source.form == Form::permascroll) {
        p->chunks.for_each([&](Chunk& c) { out.push_back(&c); });
        return true;
      }
      split(*p, source.start);
      // The sum is formed in 64 bits, so a large start and length cannot overflow it.
      split(*p, int64_t{source.start} + source.length);
      chunks_from(*p, source.start, source.length, out);
      return true;
    }
    case Form::strand:
    case Form::strand_range: {
      Edl* e = find_edl(r, source.server, source.account, source.name);
      Strand* s = e ? e->live_strand(source.id) : nullptr;
      if (!s) return false;
      if (source.form == Form::strand) {
        strand_chunks(*s, out);
        return true;
      }
      split(*s, source.start);
      split(*s, int64_t{source.start} + source.length);
      std::vector<Entry*> entries;
      entries_from(*s, source.start, source.length, entries);
      // A chunk that the range shows twice is listed twice, in strand order.
      for (const Entry* entry : entries) out.push_back(entry->chunk);
      return true;
    }
    case Form::invalid:
      break;
  }
  return false;
}

std::string text(const std::vector<Chunk*>& chunks) {
  std::string out;
  for (const Chunk* c : chunks) out += c->text();
  return out;
}

Chunk* resolve_chunk(const Registry& r, const std::string& server, const std::string& account,
                     const std::string& permascroll, int32_t start, int32_t length) {
  const Permascroll* p = find_permascroll(r, server, account, permascroll);
  Chunk* c = p ? chunk_containing(*p, start) : nullptr;
  return c && (c->start == start || c->length() == length) ? c : nullptr;
}

// Cuts the strand at p and at p + length, then returns the entry starting at p, or null if none
// does. The entry is shorter than length when another boundary already lies between the two cuts.
Entry* resolve_strand_chunk(Strand& s, int32_t p, int32_t length) {
  split(s, p);
  split(s, int64_t{p} + length);
  return s.content.at(p);
}

}  // namespace documents
