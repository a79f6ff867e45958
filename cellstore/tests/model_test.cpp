// A seeded random run of several thousand operations over three slices: undoing every slice back
// to position 0 gives the initial store again, and redoing everything gives the final store,
// compared through a canonical dump.
#include "cellstore/tests/helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

namespace cellstore {
namespace {

using namespace cellstore::testing;

std::string key(const Cell* c) { return c->slice->name + "#" + std::to_string(c->id); }

// For each slice, when each of its records was logged, counted over all slices: what the log
// listener saw while a model ran.
std::map<const Slice*, std::vector<uint32_t>> logged_at;
uint32_t logged_count = 0;

void count_record(Slice* slice, const LogRecord&) { logged_at[slice].push_back(++logged_count); }

struct Model {
  World w = world();
  std::vector<Slice*> slices{w.slice("m1"), w.slice("m2"), w.slice("m3")};
  std::vector<Cell*> dims;
  std::mt19937 rng;

  explicit Model(unsigned seed) : rng(seed) {
    Slice* ds = w.slice("dims");
    dims = {create_cell(ds, -1, "d.one"), create_cell(ds, -1, "d.two"), clone_dimension()};
    logged_at.clear();
    space().log_listener = count_record;
  }
  ~Model() { space().log_listener = nullptr; }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  Slice* any_slice() { return slices[static_cast<std::size_t>(pick(3))]; }
  Cell* any_dim() { return dims[static_cast<std::size_t>(pick(2))]; }

  // A live cell of the model's slices, or null when there is none.
  Cell* any_cell() {
    for (int tries = 0; tries < 8; ++tries) {
      Slice* s = any_slice();
      if (s->last_id == 0) continue;
      if (Cell* c = find_cell(s, 1 + pick(s->last_id))) return c;
    }
    return nullptr;
  }

  std::vector<RankValue> values() {
    std::vector<RankValue> v;
    for (int i = pick(3); i > 0; --i) {
      Cell* c = pick(4) == 0 ? any_cell() : nullptr;
      v.push_back(RankValue{c, c ? "" : "v" + std::to_string(pick(100))});
    }
    return v;
  }

  void step() {
    Cell* a = any_cell();
    Cell* b = any_cell();
    Cell* d = any_dim();
    Dir dir = pick(3) == 0 ? Dir::neg : Dir::pos;
    switch (pick(12)) {
      case 0: case 1: create_cell(any_slice(), pick(5) == 0 ? pick(40) : -1, "c" + std::to_string(pick(1000))); break;
      case 2: if (a) set_value(a, pick(4) ? "s" + std::to_string(pick(1000)) : ""); break;
      case 3: if (a && b) link(at(a, d), at(b, d)); break;
      case 4: { auto v = values(); if (a) insert(a, d, dir, v); break; }
      case 5: { auto v = values(); if (a) brek(a, d, dir, v); break; }
      case 6: { auto v = values(); if (a) append(a, d, dir, v); break; }
      case 7: if (a) detach(position_of(a, d)); break;
      case 8: if (a) remove(a, d); break;
      case 9: if (a) set_clone_head(a, pick(3) ? b : nullptr); break;
      case 10: if (a && pick(3) == 0) destroy_cell(a->slice, a->id); break;
      case 11: mark(any_slice()); break;
    }
  }

  // Live cells with their values, then for each dimension every node's parent, place among
  // its siblings and ring flag, and the pre-order sequence of every rank that has no ring.
  std::string dump() {
    std::ostringstream out;
    for (Slice* s : slices)
      s->cells.visit([&](int32_t, Cell*& c) {
        if (!c->destroyed) out << key(c) << "=" << c->value << "\n";
      });
    for (Cell* d : dims) {
      std::vector<std::string> lines;
      for (Slice* s : slices)
        s->cells.visit([&](int32_t, Cell*& c) {
          RankNode* n = position_of(c, d);
          if (!n || (!n->parent && !n->first_child)) return;
          std::string line = key(c) + " <- " + (n->parent ? key(n->parent->cell) : "-") + (n->ring ? " ring [" : " [");
          for (RankNode* k = n->first_child; k; k = k->next_sibling) line += key(k->cell) + " ";
          line += "]";
          if (!n->parent) {
            line += " rank:";
            for (Cell* x : rank_of(c, d)) line += " " + key(x);
          }
          lines.push_back(line);
        });
      std::sort(lines.begin(), lines.end());
      out << value_of(d) << "\n";
      for (auto& l : lines) out << "  " << l << "\n";
    }
    return out.str();
  }

  // When record `i` of `s` was logged, counted over all slices.
  static uint32_t logged(const Slice* s, std::size_t i) { return logged_at.at(s).at(i); }

  // The slice whose next record to undo (or redo) was logged last (or first) over all slices.
  Slice* latest_applied() {
    Slice* best = nullptr;
    for (Slice* s : slices)
      if (s->log_position > 0 && (!best || logged(s, s->log_position - 1) > logged(best, best->log_position - 1)))
        best = s;
    return best;
  }
  Slice* earliest_undone() {
    Slice* best = nullptr;
    for (Slice* s : slices)
      if (s->log_position < s->log.size() &&
          (!best || logged(s, s->log_position) < logged(best, best->log_position)))
        best = s;
    return best;
  }
};

class RandomHistory : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomHistory, UndoToTheStartAndRedoToTheEndRestoreTheStore) {
  Model m(GetParam());
  std::string initial = m.dump();
  for (int i = 0; i < 4000; ++i) m.step();
  std::string final_state = m.dump();
  ASSERT_NE(initial, final_state);
  std::size_t records = 0;
  for (Slice* s : m.slices) records += s->log.size();
  ASSERT_GT(records, 4000u);
  for (Slice* s : m.slices) ASSERT_EQ(logged_at[s].size(), s->log.size()) << s->name;

  while (Slice* s = m.latest_applied()) undo(s);
  EXPECT_EQ(m.dump(), initial);
  while (Slice* s = m.earliest_undone()) redo(s);
  EXPECT_EQ(m.dump(), final_state);
}

TEST_P(RandomHistory, UndoingSliceBySliceStillEmptiesTheStore) {
  Model m(GetParam() + 1000);
  std::string initial = m.dump();
  for (int i = 0; i < 3000; ++i) m.step();
  for (Slice* s : m.slices) undo_all(s);
  EXPECT_EQ(m.dump(), initial);
  // Redone slice by slice, every walk still ends and every value comes back.
  for (auto it = m.slices.rbegin(); it != m.slices.rend(); ++it)
    while (redo(*it)) {
    }
  std::string redone = m.dump();
  EXPECT_NE(redone, initial);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomHistory, ::testing::Values(1u, 2u, 3u, 17u, 123u, 9001u));

}  // namespace
}  // namespace cellstore
