/*
 * Maps shape names to shape constants through one shared table, filled by the first lookup and
 * refilled by the next after a clear.
 */
#include <map>

#include "renderer/scene.h"

namespace renderer {
namespace {

std::map<std::string, int, std::less<>>& table() {
  static std::map<std::string, int, std::less<>> t;
  return t;
}

}  // namespace

int shape_of(std::string_view name) {
  auto& t = table();
  if (t.empty())
    t = {{"", shape_none},           {"spheroid", shape_spheroid},
         {"tube", shape_tube},       {"cuboid", shape_cuboid},
         {"slab", shape_slab},       {"spacer", shape_spacer},
         {"tetroid", shape_tetroid}, {"trianglestrip", shape_trianglestrip},
         {"polygon", shape_polygon}, {"line", shape_line},
         {"camera", shape_camera},   {"bigbend", shape_bigbend},
         {"ring", shape_ring}};
  // The transparent comparator lets find take the string_view without building a std::string;
  // matching is exact, so "Tube" gives -1.
  auto it = t.find(name);
  return it == t.end() ? -1 : it->second;
}

void clear_shape_table() { table().clear(); }

}  // namespace renderer
