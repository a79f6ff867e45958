// Cells for the benchmark scenes: the dimensions a scene reads, made when the store lacks them,
// and a chain of values after a cell.
#pragma once

#include <initializer_list>
#include <vector>

#include "cellstore/cellstore.h"

namespace bench {

inline cellstore::Cell* dimension(const char* name) {
  if (cellstore::Cell* d = cellstore::find_dimension(name)) return d;
  cellstore::Cell* d = cellstore::create_dimension_cell(name);
  cellstore::register_dimension(name, d);
  return d;
}

// New cells holding `values`, one after the other along dim from c.
inline void chain(cellstore::Cell* c, cellstore::Cell* dim, std::initializer_list<const char*> values) {
  std::vector<cellstore::RankValue> v;
  for (const char* text : values) v.push_back({nullptr, text});
  cellstore::brek(c, dim, cellstore::Dir::pos, v);
}

}  // namespace bench
