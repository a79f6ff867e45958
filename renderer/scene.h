// The scene model: the VUnit record, the three scene lists, the cell-to-vunit index and the
// rebuild that turns the cells reachable from a root cell into the new scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cellstore/cellstore.h"
#include "renderer/cell_index.h"
#include "renderer/scene_list.h"
#include "renderer/vecmath.h"
#include "renderer/vertex_buffer.h"

namespace renderer {

struct GLFont;

inline constexpr unsigned no_texture = ~0u;

enum ShapeType {
  shape_none = 0,
  shape_spheroid = 1,
  shape_tube = 2,
  shape_cuboid = 3,
  shape_slab = 4,
  shape_spacer = 5,
  shape_tetroid = 6,
  shape_trianglestrip = 7,
  shape_polygon = 8,
  shape_line = 9,
  shape_camera = 10,
  shape_bigbend = 11,
  shape_ring = 12,
};

// One visual unit. Cell fields hold a counted reference. Copying copies every field except the
// vertex buffers, which belong to one record only and go with it.
// The fields come in the order of the passes over every vunit, so that over a large scene each
// pass streams a few cache lines of each record instead of all of it: what layout touches in
// the first line, what the matrices touch in the first four, then what mesh and run building
// read.
struct alignas(64) VUnit {
  int parent = -1;
  int shape_type = shape_none;
  int deformation = 0;
  std::uint8_t flowing = 0;
  const cellstore::Cell* relative_cell = nullptr;  // held without a reference
  GLFont* font = nullptr;
  Vec3 size{1, 1, 1};
  Vec3 extent;
  Vec3 parent_center, parent_rotate, translate, rotate, center;
  Vec3 flow_cursor;
  Vec3 parent_extent;
  Vec3 world_position, world_angles;
  Mat4 matrix{};

  Vec4 color{1, 1, 1, 1};
  float single_sided = 0;
  unsigned texture = no_texture;
  int target_deformation = -1;
  float morph_fraction = 0;
  int quad_count = 0;
  VUnit* from_unit = nullptr;
  VUnit* to_unit = nullptr;
  MeshBuffers buffers;

  int first_line = 0;
  std::vector<VUnit*> points;
  std::vector<Vec3> line_table;  // {top, above, below}
  std::string represents_type;
  cellstore::CellRef source_cell;
  std::string text;
  int index = 0;
  cellstore::CellRef cell, represents, cell_head, represents_head, continuity, continuity_head;
  GLFont* target_font = nullptr;
  Vec2 font_size{1, 1};  // {glyph scale, line height}
  Vec4 font_color{0, 0, 0, 1};
  Vec3 relative_size;
  int transition_mode = 0;
  Vec3 flow_start;
  float reverse = 0;
  float current_position = -1;
};

// Asks for the first `lines` cache lines from `at` on, for writing.
inline void prefetch_lines(const void* at, std::size_t lines) {
  for (std::size_t k = 0; k < lines; ++k) __builtin_prefetch(static_cast<const char*>(at) + 64 * k, 1);
}
// Passes over the scene in index order wait on memory for every record of a large scene: asking
// for the first `lines` cache lines of the record `ahead` places on while working on record i
// hides that wait.
inline void prefetch_ahead(const VUnitList& list, std::size_t i, std::size_t ahead, int lines) {
  if (i + ahead < list.size()) prefetch_lines(&list[i + ahead], static_cast<std::size_t>(lines));
}
// The same for the room of a record not made yet, `ahead` places past the end of the list: the
// one an append will construct, all of it. Nothing beyond the list's capacity.
inline void prefetch_room_ahead(const VUnitList& list, std::size_t ahead) {
  if (list.size() + ahead < list.capacity())
    prefetch_lines(list.data() + list.size() + ahead, (sizeof(VUnit) + 63) / 64);
}

// The renderer's scene state, one per process.
struct Scenes {
  VUnitList new_scene;
  VUnitList shown;
  VUnitList transitions;
  CellIndex index;  // cell (by identity) to its vunit in the new scene
  // The cells whose properties the last apply-properties call read, master cells included;
  // reused from call to call.
  std::vector<cellstore::Cell*> applied;
};

Scenes& scenes();

// Draw list of the current frame: the transitions while a sworph runs, else the shown scene.
VUnitList& draw_list();

// Shape number of a whole value, or -1 for a value that names no shape. Built on first use.
int shape_of(std::string_view name);
void clear_shape_table();

// Reading conventions along a scene dimension (none: nothing is read).
int read_numbers(const cellstore::Cell* cell, const cellstore::Cell* dim, float* out, int count);
bool read_neighbour_value(const cellstore::Cell* cell, const cellstore::Cell* dim, std::string& out);
bool read_neighbour_cell(const cellstore::Cell* cell, const cellstore::Cell* dim, cellstore::CellRef& out);

// Walks along a dimension; both end on a ring. The cells following `start` (start excluded):
// the store's walk, which stops at none, back at the start, or at the first cell met twice.
void cells_following(cellstore::Cell* start, const cellstore::Cell* dim, std::vector<cellstore::Cell*>& out);
// The first cell of the rank: the rank's head, which walking back along previous neighbours
// reaches in a tree; on a ring, where that walk would never end, the cell at which the ring was
// closed. The cell itself when it has no place along the dimension.
cellstore::Cell* first_of_rank(cellstore::Cell* c, const cellstore::Cell* dim);

// The numbered steps of the rebuild, exposed for tests.
void add_vunit(cellstore::Cell* cell, int parent, bool flowing, const cellstore::Cell* relative);
void expand(int i);
void apply_properties(cellstore::Cell* cell, VUnit& v);
void lay_out(int i);
void compute_matrices();

}  // namespace renderer
