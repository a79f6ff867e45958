// Editing a large document: inserting one chunk at a random position of a strand of 100,000
// entries against the same with 1,000 entries.
//
// Each insert at a random position usually splits an entry and adds one, so a strand grows by
// two entries per insert. Both sizes make the same number of inserts in batches of the same
// length; the small strand is built afresh before each batch, so that it stays near 1,000
// entries instead of growing several times over, while the large one grows by a tenth at most.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/table_row.h"
#include "documents/documents.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kInserts = 5000;
constexpr int kBatch = 25;

// A strand that starts with `entries` three-byte entries, each its own chunk, so that a
// random position usually falls inside one.
struct Document {
  documents::Registry r;
  documents::Permascroll& p = r.get_server("s").get_account("a").get_permascroll("text");
  documents::Edl& e = r.get_server("s").get_account("a").get_edl("e");
  documents::Strand& s = documents::get_or_create_strand(e, 0);
  std::vector<documents::Source> one;
  int64_t length = 0;

  explicit Document(int entries) {
    documents::Source src;
    src.form = documents::Source::Form::permascroll_range;
    src.server = "s";
    src.account = "a";
    src.name = "text";
    one.assign(1, src);
    for (int i = 0; i < entries; ++i) insert_at(static_cast<int32_t>(length), "abc");
  }

  void insert_at(int32_t position, std::string_view text) {
    documents::Chunk* c = documents::append(p, text);
    one[0].start = c->start;
    one[0].length = c->length();
    documents::insert(r, s, position, one);
    documents::mark(e);  // keeps the edits apart in the log, as separate edits would be
    length += c->length();
  }

  // The time of `count` inserts of a two-byte chunk at random positions.
  double timed_inserts(int count, std::mt19937& rng) {
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i) {
      insert_at(static_cast<int32_t>(rng() % static_cast<uint64_t>(length + 1)), "xy");
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  }
};

// Average time of one insert into strands of `entries` entries; `fresh` builds a new strand
// for every batch. The strands are all kept to the end, so that the small ones, like the
// large one, grow into memory that no earlier strand has used.
double insert_ns(int entries, bool fresh, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::unique_ptr<Document>> docs;
  docs.push_back(std::make_unique<Document>(entries));
  double ns = 0;
  for (int done = 0; done < kInserts; done += kBatch) {
    if (fresh && done > 0) docs.push_back(std::make_unique<Document>(entries));
    ns += docs.back()->timed_inserts(kBatch, rng);
  }
  return ns / kInserts;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  // Warm up both sizes.
  insert_ns(1000, true, 1);
  insert_ns(100000, false, 1);
  // Side-by-side runs; the medians are reported.
  std::vector<double> smalls, larges, ratios;
  for (unsigned run = 0; run < 5; ++run) {
    smalls.push_back(insert_ns(1000, true, 5 + run));
    larges.push_back(insert_ns(100000, false, 5 + run));
    ratios.push_back(larges.back() / smalls.back());
  }
  std::printf("%d inserts at random positions in batches of %d\n", kInserts, kBatch);
  std::printf("strand of 1,000 entries (new for each batch): %.0f ns per insert (median of 5)\n",
              median(smalls));
  std::printf("strand of 100,000 entries (growing to 110,000): %.0f ns per insert (median of 5)\n",
              median(larges));
  std::printf("ratio 100,000 / 1,000: %.2f (median of 5 side-by-side runs; target <= 3)\n",
              median(ratios));
  bench::table_row("documents: random insert, 100,000 entries / 1,000 entries", median(larges), median(smalls),
                   "ns per insert", 3);
  return 0;
}
