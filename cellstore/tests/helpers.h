// A fresh server per test keeps the one cell space of the process from leaking between tests.
#pragma once

#include "cellstore/cellstore.h"

#include <string>
#include <vector>

namespace cellstore::testing {

// Plain pointers that nothing here frees; copies of a World share the same server.
struct World {
  Server* server;
  Account* account;
  Slice* main;
  Cell* dim;

  Slice* slice(const std::string& name) { return create_slice(account, name); }
  // An id of -1 takes the slice's next automatic id. A value that is not empty adds a second
  // record, the edit.
  Cell* cell(const std::string& value = "", Slice* in = nullptr) { return create_cell(in ? in : main, -1, value); }
};

// The dimension is the first cell of the main slice, so that slice's log already holds two records
// when a test begins.
inline World world() {
  static int count = 0;
  World w{};
  w.server = create_server("test server " + std::to_string(++count));
  w.account = create_account(w.server, "a");
  w.main = create_slice(w.account, "s1");
  w.dim = create_cell(w.main, -1, "d.test");
  return w;
}

inline std::vector<Cell*> rank_of(Cell* c, const Cell* dim) {
  std::vector<Cell*> out;
  rank(c, dim, out);
  return out;
}

inline std::vector<Cell*> following_of(Cell* c, const Cell* dim, Dir dir, int32_t limit = -1) {
  std::vector<Cell*> out;
  following(position_of(c, dim), dir, limit, out);
  return out;
}

inline std::vector<Cell*> children_of(Cell* c, const Cell* dim) {
  std::vector<Cell*> out;
  if (RankNode* n = position_of(c, dim))
    for (RankNode* k = n->first_child; k; k = k->next_sibling) out.push_back(k->cell);
  return out;
}

// Makes the node if the cell has none yet, where position_of would give null.
inline RankNode* at(Cell* c, Cell* dim) { return position_for(c, dim); }

// Puts `child` under `parent` along dim (logged).
inline void hang(Cell* child, Cell* parent, Cell* dim) { link(at(child, dim), at(parent, dim)); }

// Ends when undo gives null, at position 0.
inline void undo_all(Slice* s) {
  while (undo(s)) {
  }
}

}  // namespace cellstore::testing
