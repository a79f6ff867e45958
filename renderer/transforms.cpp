/*
 * Places the units of the new scene in one pass over the list, giving each a matrix and, from
 * that, a world position and angles. A unit builds on its parent's finished matrix, so a parent
 * has to stand before its children in the list. Anchor and centre points go through the same kind
 * of deformation as the boxes they belong to, so attached units follow a bent shape.
 */
#include "renderer/geometry.h"
#include "renderer/scene.h"

namespace renderer {
namespace {

// A point of the box deformed like the box itself; s is the size vector (w, -h, d).
Vec3 deformed(Vec3 p, int deformation, Vec3 s) {
  Vec3 normal;
  deform(deformation, p, s, normal);
  return p;
}

Vec3 size_vector(Vec3 extent) { return {extent.x, -extent.y, extent.z}; }

void place(VUnitList& list, const CellIndex& index, VUnit& v) {
  const VUnit* parent = v.parent >= 0 ? &list[v.parent] : nullptr;
  const VUnit* relative = nullptr;
  if (v.relative_cell) {
    if (const int at = index.find(v.relative_cell); at >= 0) relative = &list[at];
  }
  // Taking over the other unit's placement has to come first, since the steps below read these
  // fields; the matrix still starts from this unit's own parent.
  if (relative) {
    v.parent_center = relative->parent_center;
    v.center = relative->center;
    v.translate = relative->translate;
    v.rotate = relative->rotate;
    v.parent_rotate = relative->parent_rotate;
  }
  Mat4 m = parent ? parent->matrix : identity();
  if (parent) {
    if (parent->flowing) {
      const VUnit* outer = parent->parent >= 0 ? &list[parent->parent] : nullptr;
      // The flow cursor pushes the anchor down: extent.y 4, parent_center.y 0.5 and a cursor of 3
      // give y = -(2 + 3) = -5.
      Vec3 anchor{parent->extent.x * v.parent_center.x, -(parent->extent.y * v.parent_center.y + parent->flow_cursor.y),
                  0};
      translate(m, deformed(anchor, outer ? outer->deformation : 0, outer ? size_vector(outer->extent) : Vec3{}));
    } else if (!v.flowing) {
      Vec3 anchor{v.parent_center.x * parent->extent.x, -v.parent_center.y * parent->extent.y,
                  v.parent_center.z * parent->extent.z};
      translate(m, deformed(anchor, parent->deformation, size_vector(parent->extent)));
    }
    v.parent_extent = parent->extent;
  }
  if (relative) translate(m, {0, relative->flow_cursor.y, -2 * relative->size.z});
  if (v.flowing) {
    v.translate.x = v.translate.y = 0;
    v.rotate = {};
    v.parent_rotate = {};
  }
  rotate_y(m, v.parent_rotate.y);
  rotate_x(m, v.parent_rotate.x);
  rotate_z(m, v.parent_rotate.z);
  translate(m, {v.translate.x, -v.translate.y, v.translate.z});
  rotate_y(m, v.rotate.y);
  rotate_x(m, v.rotate.x);
  rotate_z(m, v.rotate.z);
  // Applied last, so the rotations above turn the box about its centre point: center.x 0.5 with
  // extent.x 10 gives c.x = 5 before deformation.
  if (!v.flowing) {
    Vec3 c{v.center.x * v.extent.x, -v.center.y * v.extent.y, v.center.z * v.extent.z};
    translate(m, deformed(c, v.deformation, size_vector(v.extent)) * -1.0f);
  }
  v.matrix = m;
  v.world_position = {m[12], m[13], m[14]};
  v.world_angles = matrix_to_angles(m);
}

}  // namespace

void compute_matrices() {
  Scenes& s = scenes();
  VUnitList& list = s.new_scene;
  for (std::size_t i = 0; i < list.size(); ++i) {
    prefetch_ahead(list, i, 8, 4);  // what placing reads and writes lies in the first four lines
    place(list, s.index, list[i]);
  }
}

}  // namespace renderer
