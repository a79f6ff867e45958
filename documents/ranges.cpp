/*
 * Lists the permascroll ranges a strand shows, in strand order, joining neighbours that continue
 * each other.
 */
#include "documents/documents.h"

namespace documents {

void merge_ranges(std::vector<Range>& ranges) {
  size_t kept = 0;
  for (size_t i = 0; i < ranges.size(); ++i) {
    // kept never exceeds i, so writing can't overtake reading. Starts and lengths 0+5, 5+3, 20+2
    // in one permascroll become 0+8, 20+2.
    Range& run = ranges[kept - (kept > 0 ? 1 : 0)];
    const Range& next = ranges[i];
    if (kept > 0 && next.permascroll == run.permascroll &&
        int64_t{run.start} + run.length == next.start) {
      run.length += next.length;
    } else {
      ranges[kept++] = next;
    }
  }
  ranges.resize(kept);
}

std::vector<Range> strand_ranges(const Strand& s, int32_t first, int32_t second) {
  std::vector<Range> out;
  s.content.for_each([&](const Entry& e) {
    const Chunk& c = *e.chunk;
    // Chunks crossing a bound are dropped whole, not trimmed; -1 lifts the upper bound.
    if (c.start < first || (second != -1 && c.end() > second)) return;
    out.push_back({c.permascroll(), c.start, c.length()});
  });
  merge_ranges(out);
  return out;
}

}  // namespace documents
