#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "renderer/dimensions.h"
#include "renderer/fonts.h"
#include "renderer/scene.h"
#include "renderer/texture.h"

namespace renderer {
namespace {

using cellstore::Cell;

float number_of(const Cell* c) {
  return static_cast<float>(std::atof(cellstore::value_of(cellstore::clone_head_of(c)).c_str()));
}

int read_into(Cell* c, Dim d, float* out, int count) { return read_numbers(c, dim(d), out, count); }
int read_into(Cell* c, Dim d, Vec2& v) { return read_into(c, d, &v.x, 2); }
int read_into(Cell* c, Dim d, Vec3& v) { return read_into(c, d, &v.x, 3); }
int read_into(Cell* c, Dim d, Vec4& v) { return read_into(c, d, &v.x, 4); }

cellstore::CellRef head_of(const cellstore::CellRef& c) {
  return c ? cellstore::CellRef(cellstore::clone_head_of(c.get())) : cellstore::CellRef();
}

// Without a current OpenGL context no font can be made: the vunit keeps the font it has.
void set_font(VUnit& v, const std::string& name) {
  try {
    v.font = get_font(name);
  } catch (const std::runtime_error&) {
  }
}

// The properties of one cell, read over what V holds already.
void apply_own(Cell* c, VUnit& v) {
  const std::string& value = cellstore::value_of(cellstore::clone_head_of(c));
  if (!value.empty()) {
    if (int shape = shape_of(value); shape >= 0) v.shape_type = shape;
  }
  switch (v.shape_type) {
    case shape_spheroid: v.deformation = 1, v.shape_type = shape_slab; break;
    case shape_tube: v.deformation = 2, v.shape_type = shape_slab; break;
    case shape_bigbend: v.deformation = 5, v.shape_type = shape_slab; break;
    case shape_ring: v.deformation = 6, v.shape_type = shape_slab; break;
    default: break;
  }
  read_into(c, d_size, v.size);
  read_into(c, d_color, v.color);
  read_into(c, d_parentcenter, v.parent_center);
  read_into(c, d_parentrotate, v.parent_rotate);
  read_into(c, d_translate, v.translate);
  read_into(c, d_rotate, v.rotate);
  read_into(c, d_center, v.center);
  read_into(c, d_relativesize, v.relative_size);
  read_into(c, d_singlesided, &v.single_sided, 1);
  read_neighbour_cell(c, dim(d_continuity), v.continuity);
  read_neighbour_cell(c, dim(d_represents), v.represents);
  read_neighbour_value(c, dim(d_representstype), v.represents_type);
  std::string texture_name, font_name;
  read_neighbour_value(c, dim(d_texture), texture_name);
  read_neighbour_value(c, dim(d_font), font_name);
  read_neighbour_value(c, dim(d_text), v.text);
  read_into(c, d_fontcolor, v.font_color);
  read_into(c, d_fontsize, v.font_size);
  read_into(c, d_reverse, &v.reverse, 1);
  read_into(c, d_currentposition, &v.current_position, 1);
  if (!font_name.empty() || !v.font) set_font(v, font_name);
  if (!texture_name.empty()) v.texture = get_texture(texture_name);
  v.represents_head = head_of(v.represents);
  v.cell_head = head_of(v.cell);
  v.continuity_head = head_of(v.continuity);
  // Flowed text bends with its container.
  if (v.shape_type == shape_tetroid && v.flowing && v.parent >= 0)
    v.deformation = scenes().new_scene[v.parent].deformation;
}

// Clone head of a master cell. A head is its own head, so once is as good as twice.
Cell* master_head(Cell* m) { return cellstore::clone_head_of(m); }

}  // namespace

int read_numbers(const Cell* cell, const Cell* d, float* out, int count) {
  if (!cell || !d) return 0;
  int n = 0;
  for (const Cell* c = cell; n < count; ++n) {
    c = cellstore::next_cell(c, d);
    if (!c) break;
    out[n] = number_of(c);
  }
  return n;
}

bool read_neighbour_value(const Cell* cell, const Cell* d, std::string& out) {
  Cell* c = cell && d ? cellstore::next_cell(cell, d) : nullptr;
  if (!c) return false;
  out = cellstore::value_of(cellstore::clone_head_of(c));
  return true;
}

bool read_neighbour_cell(const Cell* cell, const Cell* d, cellstore::CellRef& out) {
  Cell* c = cell && d ? cellstore::next_cell(cell, d) : nullptr;
  if (!c) return false;
  out = cellstore::CellRef(c);
  return true;
}

// Masters first, each with its own masters, and the cell's own values last. Applying the same
// cell twice writes the same values again, so only the last application of each cell counts:
// the cells are listed by a depth-first walk over the masters taken from last to first, each
// cell once, and applied in the reverse of that list. This gives the result of applying every
// master chain in full, in time linear in the cells, and ends on master cycles.
void apply_properties(Cell* cell, VUnit& v) {
  auto& order = scenes().applied;
  order.clear();
  static std::vector<Cell*> masters;
  struct Frame {
    std::size_t begin, next;  // this cell's masters in `masters`, taken from the end
  };
  static std::vector<Frame> stack;
  masters.clear();
  stack.clear();
  const Cell* mastershape = dim(d_mastershape);
  auto enter = [&](Cell* c) {
    order.push_back(c);
    std::size_t begin = masters.size();
    cells_following(c, mastershape, masters);
    for (std::size_t i = begin; i < masters.size(); ++i) masters[i] = master_head(masters[i]);
    stack.push_back({begin, masters.size()});
  };
  enter(cell);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.begin) {
      masters.resize(f.begin);
      stack.pop_back();
      continue;
    }
    Cell* m = masters[--f.next];
    if (std::find(order.begin(), order.end(), m) == order.end()) enter(m);
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) apply_own(*it, v);
}

}  // namespace renderer
