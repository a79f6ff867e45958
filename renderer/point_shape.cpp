#include <GL/glew.h>

#include <algorithm>

#include "renderer/geometry.h"
#include "renderer/mesh_count.h"
#include "renderer/scene.h"

namespace renderer {

void point_shape_vertices(const VUnit& v, float e, std::vector<Vec3>& out) {
  out.clear();
  // Half of a change of shape draws the one unit whose shape it shows: the other may have no
  // points at all, which would leave nothing to blend.
  const VUnit* own = v.transition_mode == 1 ? v.from_unit : v.transition_mode == 2 ? v.to_unit : nullptr;
  if (own) {
    for (const VUnit* p : own->points) out.push_back(p->world_position);
    return;
  }
  if (v.from_unit && v.to_unit) {
    const auto& a = v.from_unit->points;
    const auto& b = v.to_unit->points;
    const std::size_t k = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < k; ++i) out.push_back(a[i]->world_position * (1 - e) + b[i]->world_position * e);
    return;
  }
  for (const VUnit* p : v.points) out.push_back(p->world_position);
}

void build_point_shape(VUnit& v, float e) {
  static std::vector<Vec3> vertices;
  point_shape_vertices(v, e, vertices);
  v.buffers[positions] = create_vertex_buffer(GL_ARRAY_BUFFER_ARB, vertices.data(), vertices.size() * sizeof(Vec3));
  count_mesh_build();
}

}  // namespace renderer
