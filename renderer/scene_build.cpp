#include "base/base.h"
#include "renderer/dimensions.h"
#include "renderer/renderer.h"
#include "renderer/scene.h"

namespace renderer {

using cellstore::Cell;

void add_vunit(Cell* c, int parent, bool flowing, const Cell* relative) {
  Scenes& s = scenes();
  // The first place a cell is reached from wins, which also ends the expansion of cyclic
  // structures.
  if (s.index.contains(c)) {
    base::log_write("WARNING Recursive scene list\n");
    return;
  }
  if (cellstore::value_of(cellstore::clone_head_of(c)) == "ignore") return;
  const int n = static_cast<int>(s.new_scene.size());
  VUnit& v = s.new_scene.emplace_back();
  s.index.insert(c, n);
  v.source_cell = cellstore::CellRef(c);
  v.cell = v.source_cell;
  v.cell_head = cellstore::CellRef(cellstore::clone_head_of(c));
  v.parent = parent;
  v.index = n;
  v.flowing = flowing ? 1 : 0;
  v.relative_cell = relative;
  v.reverse = 0;
}

namespace {

// A vunit for each of the cells in turn, none relative. What entering a cell reads and writes
// (the cell, its index slot, the new record) is asked for a few cells ahead: in a large scene
// each would be a wait on memory.
void add_vunits(const std::vector<Cell*>& cells, int parent, bool flowing) {
  constexpr std::size_t ahead = 8, records_ahead = 4;
  Scenes& s = scenes();
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (k + ahead < cells.size()) {
      s.index.prefetch(cells[k + ahead]);
      cellstore::prefetch_cell(cells[k + ahead]);
    }
    prefetch_room_ahead(s.new_scene, records_ahead);
    add_vunit(cells[k], parent, flowing, nullptr);
  }
}

}  // namespace

void expand(int i) {
  Scenes& s = scenes();
  Cell* c = s.new_scene[i].cell.get();
  apply_properties(c, s.new_scene[i]);  // before any child is added: the list may move
  static std::vector<Cell*> cells;
  if (Cell* flow = cellstore::next_cell(c, dim(d_flowposition))) {
    cells.assign(1, flow);
    cells_following(flow, dim(d_2), cells);
    add_vunits(cells, i, true);
  }
  Cell* relative = cellstore::next_cell(c, dim(d_relativeposition));
  if (!relative) return;
  Cell* first = first_of_rank(relative, dim(d_2));
  if (Cell* owner = cellstore::previous_cell(first, dim(d_flowposition))) {
    add_vunit(owner, i, false, relative);
    return;
  }
  cells.clear();
  cellstore::rank(first, dim(d_2), cells);
  add_vunits(cells, i, false);
}

void rebuild_scene(Cell* root) {
  Scenes& s = scenes();
  s.index.clear();
  s.new_scene.clear();
  if (root) {
    std::vector<Cell*> top(1, root);
    cells_following(root, dim(d_2), top);
    add_vunits(top, -1, false);
  }
  for (std::size_t i = 0; i < s.new_scene.size(); ++i) expand(static_cast<int>(i));
  for (std::size_t i = 0; i < s.new_scene.size(); ++i) lay_out(static_cast<int>(i));
  compute_matrices();
  static std::vector<Cell*> corners;
  for (VUnit& v : s.new_scene) {
    corners.clear();
    cells_following(v.cell_head.get(), dim(d_points), corners);
    for (Cell* p : corners)
      if (const int at = s.index.find(cellstore::clone_head_of(p)); at >= 0) v.points.push_back(&s.new_scene[at]);
  }
}

}  // namespace renderer
