// Walking a permascroll's chunks from a start, shared by the sources and the change log.
#pragma once

#include <limits>

#include "documents/model.h"

namespace documents {

// Calls f(chunk) for the chunks from the one that starts exactly at `start` (none there:
// nothing) while their start is below start + length; a negative length runs to the end.
// f must not split the permascroll.
template <class F>
void walk_chunks(const Permascroll& p, int64_t start, int64_t length, F&& f) {
  if (!p.last || start < 0 || start > std::numeric_limits<int32_t>::max()) return;
  const int64_t stop = length < 0 ? std::numeric_limits<int64_t>::max() : start + length;
  if (start >= stop) return;
  // Typing asks for the newest chunk, the last one: it is found without a search.
  if (start == p.last->start) {
    f(*p.last);
    return;
  }
  for (auto it = p.chunks.find(static_cast<int32_t>(start)); it != p.chunks.end(); ++it) {
    Chunk& c = const_cast<Chunk&>(it->second);
    if (c.start >= stop) return;
    f(c);
    // Chunks tile the text, so the next one starts where this one ends. Stopping here, rather
    // than at the next one, saves stepping past the last chunk, a climb to the root.
    if (&c == p.last || c.end() >= stop) return;
  }
}

}  // namespace documents
