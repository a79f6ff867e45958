// Shape geometry: slabs bent by the four deformations and point shapes, built on the CPU in
// world coordinates.
#pragma once

#include <cstdint>
#include <vector>

#include "renderer/bend.h"
#include "renderer/vecmath.h"

namespace renderer {

struct VUnit;

// Deformation numbers: 0 none, 1 spheroid, 2 tube, 5 bigbend, 6 ring; 3 and 4 do nothing.
// `s` is the size vector (w, -h, d). Moves the point in place; the spheroid also sets the normal.
void deform(int k, Vec3& p, Vec3 s, Vec3& n);
// The mix (1 - f) A + f B of deforming with a and with b, for point and normal.
void deform_blended(int a, int b, float f, Vec3& p, Vec3 s, Vec3& n);
// False when deform_blended with these leaves every point and normal as it is.
bool blend_bends(int a, int b, float f);

// Subdivision counts of a slab of extent (w, h, d) and its vertex and quad counts.
struct SlabCounts {
  int nx, ny, nz;
  int vertices, quads;
};
SlabCounts slab_counts(Vec3 extent, int deformation, int target_deformation);

// A slab mesh in scratch memory, reused from build to build.
struct SlabMesh {
  std::vector<Vec3> positions, normals;
  std::vector<Vec2> texcoords;
  std::vector<std::uint16_t> indices;  // four per quad
};

// Builds the mesh of a slab with the vunit's extent, deformations, morph fraction and matrix
// into `out` (texture coordinates only when `textured`). Faces that span a count of 0 get no
// points and no quads.
void build_slab_geometry(const VUnit& v, bool textured, SlabMesh& out);
// The same before the matrix: the slab bent in its own coordinates.
void build_local_slab(const VUnit& v, bool textured, SlabMesh& out);
// Builds the mesh and stores it in the vunit's buffers with its quad count. A transition record's
// bent mesh is kept while its extent and deformations stay the same, so that each frame of a
// sworph only moves it; forgetting drops what is kept (at the end of a sworph, when the records go).
void build_slab_mesh(VUnit& v, bool textured);
void forget_local_slabs();

// The positions of a line, polygon or triangle strip: its points' world positions (blended
// between the from and to units of a morph record).
void point_shape_vertices(const VUnit& v, float eased_t, std::vector<Vec3>& out);
void build_point_shape(VUnit& v, float eased_t);

}  // namespace renderer
