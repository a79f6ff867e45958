// Walking a permascroll's chunks from a start, shared by the sources and the change log.
#pragma once

#include "documents/model.h"

namespace documents {

// Calls f(chunk) for the chunks from the one that starts exactly at `start` (none there:
// nothing) while their start is below start + length; a negative length runs to the end.
// f must not split the permascroll.
template <class F>
void walk_chunks(const Permascroll& p, int64_t start, int64_t length, F&& f) {
  const int64_t stop = length < 0 ? ChunkMap::no_limit : start + length;
  if (start >= stop) return;
  // Typing asks for the newest chunk, the last one: it is found without a search.
  if (Chunk* last = p.last(); last && start == last->start) {
    f(*last);
    return;
  }
  if (!p.chunks.at(start)) return;
  p.chunks.visit(start, stop, [&](Chunk* c, int64_t) { f(*c); });
}

}  // namespace documents
