/*
 * Thin wrappers over cellstore for walking a rank; a start cell without a position along the
 * dimension leaves the output list untouched.
 */
#include "renderer/scene.h"

namespace renderer {

void cells_following(cellstore::Cell* start, const cellstore::Cell* dim, std::vector<cellstore::Cell*>& out) {
  if (const cellstore::RankNode* node = cellstore::position_of(start, dim))
    cellstore::following(node, cellstore::Dir::pos, -1, out);
}

cellstore::Cell* first_of_rank(cellstore::Cell* c, const cellstore::Cell* dim) {
  return cellstore::last(c, dim, cellstore::Dir::neg);
}

}  // namespace renderer
