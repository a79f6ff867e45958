// Strand edits as the strand grows: random inserts into one document until its strand holds N
// entries, for N from 10,000 to 320,000, each size in a fresh registry. Each insert at a random
// position usually splits an entry, so the strand grows by about two entries per insert; the
// cost should grow with N and only slowly faster. Every size starts on fresh memory (the
// allocator gives its free pages back first), so that none reuses pages an earlier one touched.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/table_row.h"
#include "documents/documents.h"

namespace {

double grow_seconds(size_t entries, unsigned seed) {
  documents::Registry r;
  documents::Permascroll& p = r.get_server("s").get_account("a").get_permascroll("text");
  documents::Edl& e = r.get_server("s").get_account("a").get_edl("e");
  documents::Strand& s = documents::get_or_create_strand(e, 0);
  documents::Source src;
  src.form = documents::Source::Form::permascroll_range;
  src.server = "s";
  src.account = "a";
  src.name = "text";
  std::vector<documents::Source> one(1, src);
  std::mt19937 rng(seed);
  int64_t length = 0;
  malloc_trim(0);
  const auto t0 = std::chrono::steady_clock::now();
  while (s.content.size() < entries) {
    documents::Chunk* c = documents::append(p, "xyz");
    one[0].start = c->start;
    one[0].length = c->length();
    documents::insert(r, s, static_cast<int32_t>(rng() % static_cast<uint64_t>(length + 1)), one);
    documents::mark(e);  // keeps the edits apart, as separate edits would be
    length += c->length();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  const int sizes[] = {10000, 20000, 40000, 80000, 160000, 320000};
  double seconds[6];
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);  // as it starts: freeing big blocks would raise it
  grow_seconds(10000, 1);  // warm the allocator
  for (int i = 0; i < 6; ++i) {
    // The best of three: a busy moment of the machine lengthens a run, nothing shortens one.
    seconds[i] = 1e30;
    for (unsigned run = 0; run < 3; ++run)
      seconds[i] = std::min(seconds[i], grow_seconds(static_cast<size_t>(sizes[i]), 7 + run));
    std::printf("random inserts growing a strand to %d entries: %.4f s (%.0f ns per entry)\n", sizes[i], seconds[i],
                seconds[i] / sizes[i] * 1e9);
  }
  bench::scale_row("documents: random inserts growing a strand", sizes, seconds, 6, 2.2);
  return 0;
}
