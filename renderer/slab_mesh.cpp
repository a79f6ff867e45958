#include <GL/glew.h>

#include <cmath>
#include <unordered_map>

#include "renderer/geometry.h"
#include "renderer/mesh_count.h"
#include "renderer/scene.h"

namespace renderer {
namespace {

struct Face {
  int corner[4];  // c0..c3 as bits: 1 x = w, 2 y = -h, 4 z = d
  Vec3 normal;
  int count[2];  // 0 nx, 1 ny, 2 nz
};

// Normals point into the box; each face's corner order makes its inward side the front side.
constexpr Face faces[6] = {
    {{7, 3, 2, 6}, {0, 1, 0}, {0, 2}}, {{5, 1, 0, 4}, {0, -1, 0}, {0, 2}}, {{7, 6, 4, 5}, {0, 0, -1}, {0, 1}},
    {{2, 3, 1, 0}, {0, 0, 1}, {0, 1}}, {{3, 7, 5, 1}, {-1, 0, 0}, {1, 2}}, {{6, 2, 0, 4}, {1, 0, 0}, {1, 2}},
};

// Texture coordinates of c0..c3 on a face of one quad.
constexpr Vec2 corner_uv[4] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};

int subdivisions(float extent) {
  float a = std::fabs(extent);
  if (a >= 20) return 20;
  return a >= 1 ? static_cast<int>(a) : 0;  // NaN lands here too
}

Vec3 corner(int bits, Vec3 s) { return {bits & 1 ? s.x : 0, bits & 2 ? s.y : 0, bits & 4 ? s.z : 0}; }

}  // namespace

SlabCounts slab_counts(Vec3 e, int deformation, int target_deformation) {
  SlabCounts c{1, 1, 1, 0, 0};
  if (deformation != 0 || (target_deformation != 0 && target_deformation != -1))
    c = {subdivisions(e.x), subdivisions(e.y), subdivisions(e.z), 0, 0};
  const int n[3] = {c.nx, c.ny, c.nz};
  for (const Face& f : faces) {
    int m = n[f.count[0]], k = n[f.count[1]];
    if (m == 0 || k == 0) continue;
    c.vertices += (m + 1) * (k + 1);
    c.quads += m * k;
  }
  return c;
}

namespace {

// The slab's points bent, then moved by `matrix` when there is one.
void build_points(const VUnit& v, bool textured, SlabMesh& out, const Mat4* matrix) {
  const Vec3 s{v.extent.x, -v.extent.y, v.extent.z};
  const SlabCounts counts = slab_counts(v.extent, v.deformation, v.target_deformation);
  out.positions.resize(counts.vertices);
  out.normals.resize(counts.vertices);
  out.texcoords.resize(textured ? counts.vertices : 0);
  out.indices.resize(static_cast<std::size_t>(counts.quads) * 4);
  const bool blended = !(v.morph_fraction == 0 || v.target_deformation == -1 || v.target_deformation == v.deformation);
  const int n[3] = {counts.nx, counts.ny, counts.nz};
  int base = 0;
  std::size_t q = 0;
  for (const Face& f : faces) {
    const int m = n[f.count[0]], k = n[f.count[1]];
    if (m == 0 || k == 0) continue;  // no quads, and its points would divide by zero
    const Vec3 c0 = corner(f.corner[0], s), c1 = corner(f.corner[1], s), c2 = corner(f.corner[2], s),
               c3 = corner(f.corner[3], s);
    const float inv = 1.0f / static_cast<float>(m * k);
    for (int i = 0; i <= m; ++i)
      for (int j = 0; j <= k; ++j) {
        const float w0 = static_cast<float>(i * j) * inv, w1 = static_cast<float>(i * (k - j)) * inv,
                    w2 = static_cast<float>((m - i) * (k - j)) * inv, w3 = static_cast<float>((m - i) * j) * inv;
        Vec3 p = c0 * w0 + c1 * w1 + c2 * w2 + c3 * w3;
        Vec3 normal = f.normal;
        const int at = base + i * (k + 1) + j;
        if (textured)
          out.texcoords[at] = {corner_uv[0].x * w0 + corner_uv[1].x * w1 + corner_uv[2].x * w2 + corner_uv[3].x * w3,
                               corner_uv[0].y * w0 + corner_uv[1].y * w1 + corner_uv[2].y * w2 + corner_uv[3].y * w3};
        if (blended)
          deform_blended(v.deformation, v.target_deformation, v.morph_fraction, p, s, normal);
        else
          deform(v.deformation, p, s, normal);
        out.positions[at] = matrix ? transform_point(*matrix, p) : p;
        out.normals[at] = matrix ? transform_normal(*matrix, normal) : normal;
      }
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < k; ++j) {
        const int p00 = base + i * (k + 1) + j;
        out.indices[q++] = static_cast<std::uint16_t>(p00);
        out.indices[q++] = static_cast<std::uint16_t>(p00 + 1);
        out.indices[q++] = static_cast<std::uint16_t>(p00 + k + 2);
        out.indices[q++] = static_cast<std::uint16_t>(p00 + k + 1);
      }
    base += (m + 1) * (k + 1);
  }
}

}  // namespace

void build_local_slab(const VUnit& v, bool textured, SlabMesh& out) { build_points(v, textured, out, nullptr); }

void build_slab_geometry(const VUnit& v, bool textured, SlabMesh& out) { build_points(v, textured, out, &v.matrix); }

namespace {

// The mesh of a transition record before its matrix: during a sworph most records keep their
// shape and only move, so it is bent once and only moved again each frame.
struct LocalSlab {
  Vec3 extent;
  int deformation = 0, target_deformation = -1;
  float morph_fraction = 0;
  bool textured = false;
  SlabMesh mesh;

  bool fits(const VUnit& v, bool with_texture) const {
    const bool blended = !(v.morph_fraction == 0 || v.target_deformation == -1 ||
                           v.target_deformation == v.deformation);
    return extent == v.extent && deformation == v.deformation && target_deformation == v.target_deformation &&
           (!blended || morph_fraction == v.morph_fraction) && textured == with_texture;
  }
};

std::unordered_map<const VUnit*, LocalSlab>& local_slabs() {
  static std::unordered_map<const VUnit*, LocalSlab> cache;
  return cache;
}

}  // namespace

void forget_local_slabs() { local_slabs().clear(); }

void build_slab_mesh(VUnit& v, bool textured) {
  static SlabMesh mesh;
  const SlabMesh* local = nullptr;
  if (v.from_unit || v.to_unit) {
    LocalSlab& kept = local_slabs()[&v];
    if (!kept.fits(v, textured) || kept.mesh.indices.empty()) {
      build_local_slab(v, textured, kept.mesh);
      kept.extent = v.extent;
      kept.deformation = v.deformation;
      kept.target_deformation = v.target_deformation;
      kept.morph_fraction = v.morph_fraction;
      kept.textured = textured;
    }
    local = &kept.mesh;
    mesh.positions.resize(local->positions.size());
    mesh.normals.resize(local->normals.size());
    for (std::size_t i = 0; i < local->positions.size(); ++i) {
      mesh.positions[i] = transform_point(v.matrix, local->positions[i]);
      mesh.normals[i] = transform_normal(v.matrix, local->normals[i]);
    }
  } else {
    build_slab_geometry(v, textured, mesh);
    local = &mesh;
  }
  const auto bytes = [](const auto& a) { return static_cast<unsigned>(a.size() * sizeof(a[0])); };
  v.buffers[positions] = create_vertex_buffer(GL_ARRAY_BUFFER_ARB, mesh.positions.data(), bytes(mesh.positions));
  v.buffers[normals] = create_vertex_buffer(GL_ARRAY_BUFFER_ARB, mesh.normals.data(), bytes(mesh.normals));
  if (textured)
    v.buffers[texcoords] = create_vertex_buffer(GL_ARRAY_BUFFER_ARB, local->texcoords.data(), bytes(local->texcoords));
  v.buffers[indices] = create_vertex_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, local->indices.data(), bytes(local->indices));
  v.quad_count = static_cast<int>(local->indices.size() / 4);
  count_mesh_build();
}

}  // namespace renderer
