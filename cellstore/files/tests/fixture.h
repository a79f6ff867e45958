// Helpers of the cell file tests: a temporary directory, distinct names per test (the store is
// one per process), and short ways to build and inspect cells.
#pragma once

#include "base/tests/temp_dir.h"
#include "cellstore/cellstore.h"
#include "cellstore/files/cellfiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cellfiles::testing {

using namespace cellstore;
using base::testing::read_file;
using base::testing::TempDir;
using base::testing::write_file;

// A name no other test of this process uses.
inline std::string unique(const std::string& stem) {
  static int count = 0;
  return stem + std::to_string(++count);
}

// A registered dimension of a name of its own, in the dimension slice.
inline Cell* new_dimension(const std::string& stem = "d.t") {
  std::string name = unique(stem);
  Cell* d = create_dimension_cell(name);
  register_dimension(name, d);
  return d;
}

inline void hang(Cell* child, Cell* parent, Cell* dim) { link(position_for(child, dim), position_for(parent, dim)); }

inline std::vector<int32_t> rank_ids(Cell* c, const Cell* dim) {
  std::vector<Cell*> cells;
  rank(c, dim, cells);
  std::vector<int32_t> ids;
  for (Cell* x : cells) ids.push_back(x->id);
  return ids;
}

inline std::vector<int32_t> live_ids(const Slice* s) {
  std::vector<int32_t> ids;
  if (s) s->cells.visit([&](int32_t id, Cell* const& c) {
    if (!c->destroyed) ids.push_back(id);
  });
  return ids;
}

inline void undo_all(Slice* s) {
  while (undo(s)) {
  }
}

}  // namespace cellfiles::testing
