// Typing: each keystroke appends one byte to a permascroll and inserts it at the end of a
// strand (the change log folds them), against the floor of one new string piece per keystroke.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/table_row.h"
#include "documents/documents.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kKeys = 100000;

double ns_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

double floor_ns() {
  std::vector<std::string> pieces;
  const auto t0 = Clock::now();
  for (int i = 0; i < kKeys; ++i) pieces.push_back(std::string(1, static_cast<char>('a' + i % 26)));
  const double ns = ns_since(t0);
  if (pieces.size() != kKeys) std::abort();
  return ns / kKeys;
}

struct Typed {
  double type_ns, undo_ns;
  size_t actions;
};

Typed typing(int keys) {
  documents::Registry r;
  auto& account = r.get_server("s").get_account("a");
  documents::Permascroll& p = account.get_permascroll("typed");
  documents::Edl& e = account.get_edl("e");
  documents::Strand& s = documents::get_or_create_strand(e, 0);
  documents::Source src;
  src.form = documents::Source::Form::permascroll_range;
  src.server = "s";
  src.account = "a";
  src.name = "typed";
  std::vector<documents::Source> one(1, src);
  const auto t0 = Clock::now();
  for (int i = 0; i < keys; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    documents::Chunk* chunk = documents::append(p, std::string_view(&c, 1));
    one[0].start = chunk->start;
    one[0].length = 1;
    documents::insert(r, s, i, one);
  }
  const double type_ns = ns_since(t0) / keys;
  const size_t actions = e.actions.size();
  const auto t1 = Clock::now();
  while (documents::undo(e)) {
  }
  const double undo_ns = ns_since(t1);
  if (!s.content.empty()) std::abort();
  return {type_ns, undo_ns, actions};
}

}  // namespace

int main() {
  typing(kKeys);  // warm the allocator
  // Interleaved runs; the medians are reported.
  std::vector<double> floors, types, ratios;
  Typed t{}, small{};
  for (int run = 0; run < 5; ++run) {
    floors.push_back(floor_ns());
    t = typing(kKeys);
    small = typing(kKeys / 10);
    types.push_back(t.type_ns);
    ratios.push_back(t.type_ns / floors.back());
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("floor (vector<string> push_back): %.1f ns per keystroke (median of 5)\n",
              median(floors));
  std::printf("typing %d keystrokes: %.1f ns per keystroke (median of 5), %zu actions in the log\n",
              kKeys, median(types), t.actions);
  std::printf("ratio typing / floor: %.2f (median of 5 side-by-side runs; target <= 3)\n",
              median(ratios));
  // Undoing the folded action takes out one entry per keystroke: the work is the same per
  // keystroke at both sizes, but the 10,000 entries of the small run stay in the cache and the
  // 100,000 of the large one do not, so the time per keystroke differs by that alone.
  std::printf("undo all: %.2f ms for %d keystrokes, %.2f ms for %d (ratio %.2f, linear ~10)\n",
              t.undo_ns / 1e6, kKeys, small.undo_ns / 1e6, kKeys / 10, t.undo_ns / small.undo_ns);
  std::printf("undo per keystroke: %.1f ns at %d, %.1f ns at %d\n", t.undo_ns / kKeys, kKeys,
              small.undo_ns / (kKeys / 10), kKeys / 10);
  bench::table_row("documents: typing / vector<string> push_back", median(types), median(floors), "ns per keystroke", 3);
  return 0;
}
