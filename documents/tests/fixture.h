// Helpers shared by the document store tests: building small stores and checking that every
// cross-reference is exact.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "documents/documents.h"

namespace documents::testing {

// Creates whatever is missing of the server, account and permascroll, so a test can start from an
// empty Registry. Once a permascroll is destroyed, the same call gives a new, empty one.
inline Permascroll& scroll(Registry& r, const std::string& name, const std::string& account = "a",
                           const std::string& server = "s") {
  return r.get_server(server).get_account(account).get_permascroll(name);
}

// Shares its default account and server with scroll, so bare calls to both land in one account.
inline Edl& edl(Registry& r, const std::string& name = "e", const std::string& account = "a",
                const std::string& server = "s") {
  return r.get_server(server).get_account(account).get_edl(name);
}

// The Source carries names, not a pointer, so reading it depends on the registry still finding
// them.
inline Source whole(const Permascroll& p) {
  Source s;
  s.form = Source::Form::permascroll;
  s.server = p.server_name;
  s.account = p.account_name;
  s.name = p.name;
  return s;
}

// Neither number is checked here, so tests can pass odd ranges on purpose. On the text "abcde",
// start 3 with length 99 reads "de", a negative length also runs to the end, and a start of -1 or
// 5 reads nothing.
inline Source span(const Permascroll& p, int32_t start, int32_t length) {
  Source s = whole(p);
  s.form = Source::Form::permascroll_range;
  s.start = start;
  s.length = length;
  return s;
}

inline Source whole(const Strand& st) {
  Source s;
  s.form = Source::Form::strand;
  s.server = server_name(*st.edl);
  s.account = account_name(*st.edl);
  s.name = st.edl->name;
  s.id = st.id;
  return s;
}

// Here start is a position in the strand, not an offset in a permascroll, so gaps count. With
// "abcde" at 0 and one more letter at 8, a span from 6 of length 5 begins in the gap and reads
// nothing.
inline Source span(const Strand& st, int32_t position, int32_t length) {
  Source s = whole(st);
  s.form = Source::Form::strand_range;
  s.start = position;
  s.length = length;
  return s;
}

// Joins the chunks' texts in strand order, so gaps leave no trace: "abcde" at 0 and "ab" at 8 give
// "abcdeab". Use layout where positions matter.
inline std::string value(const Strand& s) {
  std::vector<Chunk*> chunks;
  strand_chunks(s, chunks);
  return text(chunks);
}

// "position:text" of every entry, in order.
inline std::vector<std::string> layout(const Strand& s) {
  std::vector<std::string> out;
  // Starts at the lowest possible position because entries may sit below zero, as in "-3:de".
  s.content.visit(INT64_MIN, Content::no_limit, [&](Entry* e, int64_t p) {
    out.push_back(std::to_string(p) + ":" + std::string(e->chunk->text()));
  });
  return out;
}

// "start:text" of every chunk, in order.
inline std::vector<std::string> chunk_layout(const Permascroll& p) {
  std::vector<std::string> out;
  p.chunks.for_each(
      [&](const Chunk& c) { out.push_back(std::to_string(c.start) + ":" + std::string(c.text())); });
  return out;
}

// "S,A,P,start,length" of every range.
inline std::vector<std::string> describe(const std::vector<Range>& ranges) {
  std::vector<std::string> out;
  for (const Range& r : ranges) {
    out.push_back(r.permascroll->server_name + "," + r.permascroll->account_name + "," +
                  r.permascroll->name + "," + std::to_string(r.start) + "," +
                  std::to_string(r.length));
  }
  return out;
}

inline void insert_one(Registry& r, Strand& s, int32_t p, const Source& source) {
  insert(r, s, p, {source});
}

// Every invariant of the store's cross-references, checked from both directions.
inline void expect_consistent(const Registry& r) {
  // Filled from the strands and clinks first, then compared with the lists that hang from the
  // chunks.
  std::set<const Entry*> entries;
  std::set<const End*> ends;
  std::set<const Chunk*> chunks;
  std::set<const Permascroll*> scrolls;
  for (const auto& [sn, server] : r.servers) {
    for (const auto& [an, account] : server->accounts) {
      for (const auto& [pn, p] : account->permascrolls) scrolls.insert(p.get());
      for (const auto& [en, e] : account->edls) {
        for (const auto& [id, s] : e->strands) {
          EXPECT_EQ(s.edl, e.get());
          int64_t last_end = INT64_MIN;
          size_t count = 0;
          s.content.visit(INT64_MIN, Content::no_limit, [&](Entry* x, int64_t p) {
            ++count;
            EXPECT_EQ(&strand_of(*x), &s);
            EXPECT_EQ(s.content.position(*x), p);
            // Gaps are allowed, overlaps are not: after an entry covering 0 to 5, the next may
            // start at 5 or 8 but not at 4.
            EXPECT_GE(p, last_end) << "entries overlap in strand " << id;
            last_end = p + x->chunk->length();
            entries.insert(x);
            chunks.insert(x->chunk);
          });
          EXPECT_EQ(count, s.content.size());
          if (s.destroyed) {
            EXPECT_TRUE(s.content.empty());
          }
        }
        for (const auto& [id, k] : e->clinks) {
          EXPECT_EQ(k.edl, e.get());
          for (const EndSet* set : {&k.from, &k.to}) {
            // Bound by reference because the address of the End inside the set is what the chunk's
            // list must link to.
            for (const auto& [c, end] : *set) {
              EXPECT_EQ(end.chunk, c);
              EXPECT_EQ(end.clink, &k);
              ends.insert(&end);
              chunks.insert(c);
            }
          }
          if (k.destroyed) {
            EXPECT_TRUE(k.from.empty() && k.to.empty());
          }
        }
      }
    }
  }
  // A destroyed permascroll that is still referred to is no longer in its account's map, so it is
  // reached through the chunks that strands and clinks hold.
  for (const Chunk* c : chunks) scrolls.insert(c->permascroll());
  size_t listed_entries = 0, listed_ends = 0;
  for (const Permascroll* p : scrolls) {
    // Only chunks that have ends are listed apart, each at the head of its own list.
    for (const auto& [c, head] : p->ends) {
      EXPECT_TRUE(head && head->chunk == c && !head->prev) << "a stale list of ends in " << p->name;
    }
    int64_t next = 0;
    p->chunks.visit(INT64_MIN, ChunkMap::no_limit, [&](const Chunk* chunk, int64_t start) {
      const Chunk& c = *chunk;
      // Chunks must follow each other from 0 without a hole: "ab" at 0 requires the next at 2.
      EXPECT_EQ(start, next) << "chunks of " << p->name << " do not tile";
      EXPECT_EQ(c.start, start);
      EXPECT_EQ(c.permascroll(), p);
      EXPECT_GT(c.length(), 0);
      next = c.end();
      const Entry* prev = nullptr;
      bool kept_listed = false;
      for (const Entry* u = c.uses; u; u = u->next_use) {
        kept_listed |= u == &c.use;
        EXPECT_EQ(u->prev_use, prev);
        EXPECT_EQ(u->chunk, &c);
        EXPECT_TRUE(entries.count(u)) << "a use list holds an entry no strand has";
        prev = u;
        ++listed_entries;
      }
      EXPECT_EQ(c.use.leaf != nullptr, kept_listed) << "a chunk's own room for a strand chunk is taken "
                                                       "exactly while one of its uses lives there";
      const End* prev_end = nullptr;
      for (const End* u = ends_of(c); u; u = u->next) {
        EXPECT_EQ(u->prev, prev_end);
        EXPECT_EQ(u->chunk, &c);
        EXPECT_TRUE(ends.count(u));
        const EndSet& set = u->side == Side::from ? u->clink->from : u->clink->to;
        // The set's keys are non-const pointers; the cast serves only the lookup and changes
        // nothing.
        auto it = set.find(const_cast<Chunk*>(&c));
        EXPECT_TRUE(it != set.end() && &it->second == u) << "an end is in the wrong list";
        prev_end = u;
        ++listed_ends;
      }
      EXPECT_EQ(p->chunks.position(c), start);
    });
  }
  // Every listed entry was looked up in the set above, so a lower count here means some strand
  // holds an entry that its chunk does not list, such as 2 listed against 3 held.
  EXPECT_EQ(listed_entries, entries.size()) << "an entry is missing from its use list";
  EXPECT_EQ(listed_ends, ends.size()) << "an end is missing from its chunk's list";
}

}  // namespace documents::testing
