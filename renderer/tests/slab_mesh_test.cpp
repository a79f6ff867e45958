// The slab mesh builder, which bends whole rows of points at once, against a plain point-by-point
// computation of the same formulas written out here, for a table of shapes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "renderer/geometry.h"
#include "renderer/scene.h"

namespace renderer {
namespace {

// Builds a table of slabs through the renderer's mesh builders and compares them with meshes
// worked out here one point at a time. Each table row becomes a vunit through unit, which both
// sides read; plain_mesh lays a grid over the six faces, bends each point through plain_deform
// and, when asked, moves it by the vunit's matrix. The first test allows positions and normals a
// small tolerance but compares indices exactly. The other two look at the buffers made for
// drawing, which must match the built mesh byte for byte, also after some have been freed and
// built again.
struct Plain {
  std::vector<Vec3> positions, normals;
  std::vector<Vec2> texcoords;
  std::vector<std::uint16_t> indices;
};

// Takes a first guess from the float's bits and improves it with one Newton step, so the result is
// close to 1/sqrt(x) but not equal to it. For x = 0 it gives a finite number, about 2e19, so a
// zero offset multiplied by it stays zero.
float plain_inverse_sqrt(float x) {
  float y = std::bit_cast<float>(0x5F3759DFu - (std::bit_cast<std::uint32_t>(x) >> 1));
  return y * (1.5f - 0.5f * x * y * y);
}

// One point through deformation k, in the box's own coordinates.
void plain_deform(int k, Vec3& p, Vec3 s, Vec3& n) {
  if (k != 1 && k != 2 && k != 5 && k != 6) return;
  float qx = p.x - s.x / 2, qy = p.y - s.y / 2, qz = p.z - s.z / 2;
  if (k == 1) {
    // Each offset is taken as a fraction of its extent, so a face's centre has r2 = 0.25 and c
    // about 1 and stays put, while a corner has r2 = 0.75 and c about 0.577 and is drawn in onto
    // the ellipsoid.
    const float r2 = (qx / s.x) * (qx / s.x) + (qy / s.y) * (qy / s.y) + (qz / s.z) * (qz / s.z);
    const float c = 0.5f * plain_inverse_sqrt(r2);
    qx *= c;
    qy *= c;
    qz *= c;
    const float length = std::sqrt(4 * (qx * qx + qy * qy + qz * qz));
    n = length > 0 ? Vec3{-2 * qx / length, -2 * qy / length, -2 * qz / length} : Vec3{-2 * qx, -2 * qy, -2 * qz};
  } else if (k == 2) {
    // The angle is folded at 45 degrees to the one from the nearer axis. With y and z at fractions
    // 0.5 and 0.25, atan(2) = 1.107 folds to 0.464, whose cosine 0.894 brings the radius from
    // 0.559 to 0.5. The test for zero avoids dividing by qz = 0.
    float a = qz == 0 ? 0 : std::atan(std::fabs(qy / s.y) / std::fabs(qz / s.z));
    if (a > 0.785375f) a = 1.57075f - a;
    qy *= std::cos(a);
    qz *= std::cos(a);
  } else if (k == 5) {
    // Dividing by about the square root of 2 keeps the length of each half as it tilts by 45
    // degrees: y = 14.145 becomes 10 and z drops by 10.
    const float y = qy / 1.4145f;
    qz -= std::fabs(y);
    qy = y;
  } else {
    // The box's height becomes the ring's circumference. plain_mesh passes s.y negative, so the
    // height 62.83 gives r = qz + 10, from 9 to 11 over a depth of 2. Both r and theta are taken
    // before qz and qy are overwritten.
    const float r = qz - s.y / 6.283f, theta = 6.283f * qy / s.y + 1.57075f;
    qz = -(r * std::sin(theta));
    qy = -(r * std::cos(theta));
  }
  p = {qx + s.x / 2, qy + s.y / 2, qz + s.z / 2};
}

// Whole units of length, from 0 to 20: 7.5 gives 7, -12 gives 12 and 0.5 gives 0. The limit is
// tested before the cast because 1e30 does not fit an int.
int plain_count(float e) {
  const float a = std::fabs(e);
  return a >= 20 ? 20 : a >= 1 ? static_cast<int>(a) : 0;
}

// The six faces point by point: corners, grid, deformation (blended when asked), matrix.
Plain plain_mesh(const VUnit& v, bool moved) {
  // A positive extent.y reaches downwards: the box spans y from 0 to -extent.y.
  const float w = v.extent.x, h = -v.extent.y, d = v.extent.z;
  const Vec3 s{w, h, d};
  // A coming deformation is enough for the grid, so the box of 7 by 9 by 11 that is yet to bend
  // already has that many steps and not one quad a face.
  const bool subdivided = v.deformation != 0 || (v.target_deformation != 0 && v.target_deformation != -1);
  const int nx = subdivided ? plain_count(w) : 1, ny = subdivided ? plain_count(h) : 1,
            nz = subdivided ? plain_count(d) : 1;
  struct PlainFace {
    Vec3 c[4], normal;
    int m, n;
  };
  // The corner order fixes both the weights and the winding: c[0] belongs to i = m, j = n, c[1] to
  // i = m, j = 0, c[2] to i = j = 0 and c[3] to i = 0, j = n.
  const PlainFace faces[6] = {
      {{{w, h, d}, {w, h, 0}, {0, h, 0}, {0, h, d}}, {0, 1, 0}, nx, nz},
      {{{w, 0, d}, {w, 0, 0}, {0, 0, 0}, {0, 0, d}}, {0, -1, 0}, nx, nz},
      {{{w, h, d}, {0, h, d}, {0, 0, d}, {w, 0, d}}, {0, 0, -1}, nx, ny},
      {{{0, h, 0}, {w, h, 0}, {w, 0, 0}, {0, 0, 0}}, {0, 0, 1}, nx, ny},
      {{{w, h, 0}, {w, h, d}, {w, 0, d}, {w, 0, 0}}, {-1, 0, 0}, ny, nz},
      {{{0, h, d}, {0, h, 0}, {0, 0, 0}, {0, 0, d}}, {1, 0, 0}, ny, nz},
  };
  const Vec2 uv[4] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
  const bool blended = !(v.morph_fraction == 0 || v.target_deformation == -1 || v.target_deformation == v.deformation);
  const float f = v.morph_fraction;
  Plain out;
  for (const PlainFace& face : faces) {
    const int m = face.m, n = face.n;
    if (m == 0 || n == 0) continue;
    const int base = static_cast<int>(out.positions.size());
    for (int i = 0; i <= m; ++i)
      for (int j = 0; j <= n; ++j) {
        const float mn = static_cast<float>(m * n);
        const float w0 = static_cast<float>(i * j) / mn, w1 = static_cast<float>(i * (n - j)) / mn,
                    w2 = static_cast<float>((m - i) * (n - j)) / mn, w3 = static_cast<float>((m - i) * j) / mn;
        Vec3 p = face.c[0] * w0 + face.c[1] * w1 + face.c[2] * w2 + face.c[3] * w3;
        Vec3 normal = face.normal;
        out.texcoords.push_back({uv[0].x * w0 + uv[1].x * w1 + uv[2].x * w2 + uv[3].x * w3,
                                 uv[0].y * w0 + uv[1].y * w1 + uv[2].y * w2 + uv[3].y * w3});
        if (!blended) {
          plain_deform(v.deformation, p, s, normal);
        } else if (f == 1) {
          plain_deform(v.target_deformation, p, s, normal);
        } else {
          // Both deformations start from the same unbent point, and the mixed normal is not scaled
          // back to unit length.
          Vec3 pa = p, na = normal, pb = p, nb = normal;
          plain_deform(v.deformation, pa, s, na);
          plain_deform(v.target_deformation, pb, s, nb);
          p = pa * (1 - f) + pb * f;
          normal = na * (1 - f) + nb * f;
        }
        out.positions.push_back(moved ? transform_point(v.matrix, p) : p);
        out.normals.push_back(moved ? transform_normal(v.matrix, normal) : normal);
      }
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) {
        // A row holds n + 1 points, so with base 0, n = 2, i = 1 and j = 0 the quad is 3, 4, 7, 6.
        // Six faces of at most 21 * 21 points make 2646, which fits the 16-bit indices.
        const int p00 = base + i * (n + 1) + j;
        for (int corner : {p00, p00 + 1, p00 + n + 2, p00 + n + 1}) out.indices.push_back(static_cast<std::uint16_t>(corner));
      }
  }
  return out;
}

struct Shape {
  const char* name;
  Vec3 extent;
  int deformation, target;
  float morph;
};

const Shape shapes[] = {
    {"sphere", {100, 100, 100}, 1, -1, 0},
    {"flat sphere", {40, 20, 10}, 1, -1, 0},
    {"tube", {100, 100, 100}, 2, -1, 0},
    {"long tube", {60, 8.5f, 13}, 2, -1, 0},
    {"bigbend", {30, 50, 12}, 5, -1, 0},
    {"ring", {10, 62.83f, 2}, 6, -1, 0},
    {"wide ring", {100, 100, 100}, 6, -1, 0},
    {"unbent box", {4, 2, 3}, 0, -1, 0},
    {"unbent box about to bend", {7, 9, 11}, 0, 1, 0},
    {"unassigned deformation", {12, 12, 12}, 3, -1, 0},
    {"sphere to tube halfway", {100, 60, 40}, 1, 2, 0.5f},
    {"tube to sphere at the end", {33, 44, 55}, 2, 1, 1},
    {"ring to bigbend", {25, 31.4f, 6}, 6, 5, 0.3f},
    {"bigbend to ring", {25, 31.4f, 6}, 5, 6, 0.85f},
    {"sphere to ring", {50, 50, 50}, 1, 6, 0.5f},
    {"sphere to itself", {50, 50, 50}, 1, 1, 0.5f},
    {"partial counts", {7.5f, 13.2f, 0.5f}, 1, -1, 0},  // no depth: faces 2 and 3 only
    {"thin in x", {0.5f, 30, 30}, 2, -1, 0},
    {"odd counts", {3, 2, 1}, 1, -1, 0},
    {"odd ring", {3, 5, 7}, 6, -1, 0},
    {"negative width", {-12, 9, 25}, 1, -1, 0},
    {"just one", {1.5f, 1.5f, 1.5f}, 1, -1, 0},
    {"too small to subdivide", {1e-3f, 1e-3f, 1e-3f}, 1, -1, 0},
    {"huge sphere", {2e6f, 3e6f, 1e7f}, 1, -1, 0},
    {"huge ring", {2e6f, 3e6f, 1e7f}, 6, -1, 0},
    {"vast tube", {1e30f, 1e30f, 1e30f}, 2, -1, 0},
};

VUnit unit(const Shape& shape, bool moved) {
  VUnit v;
  v.shape_type = shape_slab;
  v.extent = shape.extent;
  v.deformation = shape.deformation;
  v.target_deformation = shape.target;
  v.morph_fraction = shape.morph;
  v.matrix = identity();
  if (moved) {
    translate(v.matrix, {1000, -2000, 300});
    rotate_y(v.matrix, 33);
    rotate_x(v.matrix, -71);
  }
  return v;
}

// Sets the scale of the position tolerance: a largest coordinate of 100 allows 0.0004. An empty
// mesh gives 0, but then there are no points to compare.
float largest(const std::vector<Vec3>& points) {
  float most = 0;
  for (const Vec3& p : points) most = std::max({most, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  return most;
}

TEST(SlabMeshRows, EveryShapeMatchesThePointByPointFormulas) {
  for (const Shape& shape : shapes)
    for (bool moved : {false, true}) {
      SCOPED_TRACE(testing::Message() << shape.name << (moved ? ", moved" : ", in place"));
      const VUnit v = unit(shape, moved);
      const Plain want = plain_mesh(v, moved);
      SlabMesh got;
      if (moved)
        build_slab_geometry(v, true, got);
      else
        build_local_slab(v, true, got);
      ASSERT_EQ(got.positions.size(), want.positions.size());
      ASSERT_EQ(got.normals.size(), want.normals.size());
      ASSERT_EQ(got.texcoords.size(), want.texcoords.size());
      ASSERT_EQ(got.indices, want.indices);
      // A few units in the last place of the mesh's largest coordinate: the order of the
      // operations may differ, the formulas may not (an exact square root instead of the bit
      // trick, or pi for 3.1415, would be off by far more).
      const float tolerance = 4e-6f * largest(want.positions);
      for (std::size_t i = 0; i < want.positions.size(); ++i) {
        SCOPED_TRACE(i);
        const Vec3 a = got.positions[i], b = want.positions[i];
        ASSERT_NEAR(a.x, b.x, tolerance);
        ASSERT_NEAR(a.y, b.y, tolerance);
        ASSERT_NEAR(a.z, b.z, tolerance);
        const Vec3 na = got.normals[i], nb = want.normals[i];
        ASSERT_NEAR(na.x, nb.x, 1e-5f);
        ASSERT_NEAR(na.y, nb.y, 1e-5f);
        ASSERT_NEAR(na.z, nb.z, 1e-5f);
        ASSERT_FLOAT_EQ(got.texcoords[i].x, want.texcoords[i].x);
        ASSERT_FLOAT_EQ(got.texcoords[i].y, want.texcoords[i].y);
      }
    }
}

// The buffer's client copy is exactly the array's bytes.
template <class Array>
void expect_holds(const VertexBuffer& b, const Array& a) {
  // The buffer must exist even for a mesh without faces, such as that of the slab too small to
  // subdivide; bytes are compared only when there are some.
  ASSERT_TRUE(b);
  ASSERT_EQ(b.size(), a.size() * sizeof(a[0]));
  if (b.size()) {
    EXPECT_EQ(std::memcmp(b.data(), a.data(), b.size()), 0);
  }
}

// A vunit's buffers as built for drawing: the same bytes as the mesh, one slab after another of
// other counts (more kinds than the quads kept for the counts last asked for), twice over, with
// and without texture.
TEST(SlabMeshRows, BuffersHoldTheMeshOfTheirOwnSlab) {
  for (int round = 0; round < 2; ++round)
    for (const Shape& shape : shapes) {
      // The row number plus the round decides, so over the two rounds each shape is built once
      // with texture and once without.
      const bool textured = (round + (&shape - shapes)) % 2 == 1;
      SCOPED_TRACE(testing::Message() << shape.name << (textured ? ", textured" : ""));
      VUnit v = unit(shape, true);
      build_slab_mesh(v, textured);
      const Plain want = plain_mesh(v, true);
      SlabMesh mesh;
      build_slab_geometry(v, textured, mesh);
      expect_holds(v.buffers[positions], mesh.positions);
      expect_holds(v.buffers[normals], mesh.normals);
      expect_holds(v.buffers[indices], want.indices);
      if (textured)
        expect_holds(v.buffers[texcoords], mesh.texcoords);
      else
        EXPECT_FALSE(v.buffers[texcoords]);
      EXPECT_EQ(v.quad_count, static_cast<int>(want.indices.size() / 4));
      v.buffers.free();
    }
}

// The buffers' memory serves mesh after mesh: with every other vunit's buffers freed and built
// again for another shape, in memory the freed ones held, each vunit's buffers hold the mesh of
// its own slab and nothing of another's.
TEST(SlabMeshRows, BuffersHoldTheirOwnMeshInMemoryThatServedOthers) {
  constexpr std::size_t count = std::size(shapes);
  std::vector<VUnit> list(2 * count);
  for (std::size_t i = 0; i < list.size(); ++i) list[i] = unit(shapes[i % count], i % 3 == 0);
  for (VUnit& v : list) build_slab_mesh(v, false);
  for (std::size_t i = 0; i < list.size(); i += 2) {
    list[i].buffers.free();
    // Five rows further on stands another shape: entry 0 changes from the moved sphere to the ring
    // in place.
    list[i] = unit(shapes[(i + 5) % count], i % 3 != 0);
  }
  for (std::size_t i = 0; i < list.size(); i += 2) build_slab_mesh(list[i], i % 4 == 0);
  for (std::size_t i = 0; i < list.size(); ++i) {
    VUnit& v = list[i];
    SCOPED_TRACE(i);
    // Holds for both passes: odd entries come from the first, which built without texture, and i %
    // 4 == 0 picks half of the rebuilt even ones.
    const bool textured = i % 4 == 0;
    SlabMesh mesh;
    build_slab_geometry(v, textured, mesh);
    expect_holds(v.buffers[positions], mesh.positions);
    expect_holds(v.buffers[normals], mesh.normals);
    expect_holds(v.buffers[indices], mesh.indices);
    if (textured) expect_holds(v.buffers[texcoords], mesh.texcoords);
  }
  for (VUnit& v : list) v.buffers.free();
}

}  // namespace
}  // namespace renderer
