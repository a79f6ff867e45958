// Editing a large document: inserting one chunk at a random position of a strand of 100,000
// entries against the same with 1,000 entries.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "documents/documents.h"

namespace {

using Clock = std::chrono::steady_clock;

// Average time of one insert at a random position of a strand that starts with `entries`
// three-byte entries (each its own chunk, so a random position usually splits one).
double insert_ns(int entries, int inserts) {
  documents::Registry r;
  auto& account = r.get_server("s").get_account("a");
  documents::Permascroll& p = account.get_permascroll("text");
  documents::Edl& e = account.get_edl("e");
  documents::Strand& s = documents::get_or_create_strand(e, 0);
  documents::Source src;
  src.form = documents::Source::Form::permascroll_range;
  src.server = "s";
  src.account = "a";
  src.name = "text";
  std::vector<documents::Source> one(1, src);
  for (int i = 0; i < entries; ++i) {
    documents::Chunk* c = documents::append(p, "abc");
    one[0].start = c->start;
    one[0].length = 3;
    documents::insert(r, s, 3 * i, one);
    documents::mark(e);  // keeps the entries apart in the log, as separate edits would be
  }
  std::mt19937 rng(5);
  int64_t length = 3 * int64_t{entries};
  const auto t0 = Clock::now();
  for (int i = 0; i < inserts; ++i) {
    documents::Chunk* c = documents::append(p, "xy");
    one[0].start = c->start;
    one[0].length = 2;
    documents::insert(r, s, static_cast<int32_t>(rng() % static_cast<uint64_t>(length + 1)), one);
    documents::mark(e);
    length += 2;
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / inserts;
}

}  // namespace

int main() {
  insert_ns(1000, 2000);  // warm up
  // Side-by-side runs; the medians are reported.
  std::vector<double> smalls, larges, ratios;
  for (int run = 0; run < 5; ++run) {
    smalls.push_back(insert_ns(1000, 5000));
    larges.push_back(insert_ns(100000, 5000));
    ratios.push_back(larges.back() / smalls.back());
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("insert at a random position, strand of 1,000 entries: %.0f ns (median of 5)\n",
              median(smalls));
  std::printf("insert at a random position, strand of 100,000 entries: %.0f ns (median of 5)\n",
              median(larges));
  std::printf("ratio 100,000 / 1,000: %.2f (median of 5 side-by-side runs; target <= 3)\n",
              median(ratios));
  return 0;
}
