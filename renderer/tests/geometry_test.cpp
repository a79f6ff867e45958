/*
 * Checks the meshes built for slabs and the vertices of point shapes, using numbers worked out by
 * hand or a second, independent build. Slab tests go from the vertex and quad counts through the
 * box corners to the single deformations and their blends, and then to the buffers that
 * build_slab_mesh fills from that geometry. The last tests rebuild transition records step by step
 * and compare each result byte for byte with build_slab_geometry. No GL context exists here, so
 * buffers hold client copies only. The count of live buffers is shared by the whole process, so
 * tests compare it with its value at their start.
 */
#include "renderer/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "renderer/scene.h"

namespace renderer {
namespace {

float distance(Vec3 a, Vec3 b) {
  Vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The tolerance is absolute and applies to each component. A tolerance of 0 demands equal values.
void expect_near(Vec3 a, Vec3 b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// The matrix is the identity, so positions come out in the slab's own space. A target of -1 means
// that there is no second deformation to blend towards.
VUnit slab(Vec3 extent, int deformation, int target = -1, float morph = 0) {
  VUnit v;
  v.shape_type = shape_slab;
  v.extent = extent;
  v.deformation = deformation;
  v.target_deformation = target;
  v.morph_fraction = morph;
  v.matrix = identity();
  return v;
}

struct CountCase {
  Vec3 extent;
  int deformation, target;
  int vertices, quads;
};

TEST(SlabCounts, VerticesAndQuadsForEachDeformationAndSmallExtents) {
  // A bent face has one segment per whole unit of extent, at most 20 each way. At extent 100 that
  // makes 6 * 21 * 21 = 2646 vertices and 6 * 20 * 20 = 2400 quads. In the last case the huge and
  // the infinite extent are capped at 20, and NaN counts as 0.
  const CountCase cases[] = {
      {{100, 100, 100}, 0, -1, 24, 6},
      {{100, 100, 100}, 0, 0, 24, 6},
      {{100, 100, 100}, 1, -1, 2646, 2400},
      {{100, 100, 100}, 2, -1, 2646, 2400},
      {{100, 100, 100}, 5, -1, 2646, 2400},
      {{100, 100, 100}, 6, -1, 2646, 2400},
      {{100, 100, 100}, 0, 1, 2646, 2400},  // bending towards a deformation subdivides already
      {{3, 2, 1}, 2, -1, 52, 22},           // 2 (4*2 + 4*3 + 3*2) and 2 (3 + 6 + 2)
      {{-3.7f, 2, 1}, 2, -1, 52, 22},       // counts truncate toward zero and ignore the sign
      // depth below 1: faces spanning z get nothing, the two faces across x and y get 20 x 20
      {{100, 100, 0.5f}, 1, -1, 2 * 21 * 21, 2 * 20 * 20},
      {{0.5f, 0.5f, 0.5f}, 1, -1, 0, 0},
      {{0.5f, 0.5f, 0.5f}, 0, -1, 24, 6},  // an unbent box is always six quads
      {{0, 0, 0}, 6, -1, 0, 0},
      {{1e30f, INFINITY, NAN}, 1, -1, 2 * 21 * 21, 2 * 20 * 20},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.extent.x << " " << c.extent.y << " " << c.extent.z << " def " << c.deformation
                                    << " target " << c.target);
    // The counts are computed without building anything, so they have to agree exactly with the
    // mesh built below.
    SlabCounts counts = slab_counts(c.extent, c.deformation, c.target);
    EXPECT_EQ(counts.vertices, c.vertices);
    EXPECT_EQ(counts.quads, c.quads);
    SlabMesh mesh;
    build_slab_geometry(slab(c.extent, c.deformation, c.target), true, mesh);
    EXPECT_EQ(static_cast<int>(mesh.positions.size()), c.vertices);
    EXPECT_EQ(static_cast<int>(mesh.normals.size()), c.vertices);
    EXPECT_EQ(static_cast<int>(mesh.texcoords.size()), c.vertices);
    ASSERT_EQ(static_cast<int>(mesh.indices.size()), 4 * c.quads);
    // The set drops repeated indices. If it holds as many as there are vertices and the largest is
    // below that number, no vertex is unused and no index points past the end.
    std::set<int> used(mesh.indices.begin(), mesh.indices.end());
    EXPECT_EQ(static_cast<int>(used.size()), c.vertices);  // every point belongs to a quad
    if (!used.empty()) {
      EXPECT_LT(*used.rbegin(), c.vertices);
    }
  }
}

TEST(SlabMesh, UnbentSlabIsTheBoxCornersTimesTheMatrix) {
  VUnit v = slab({4, 2, 3}, 0);
  // Turning, moving and turning again gives a matrix in which a wrong order of multiplication
  // shows up in the positions.
  rotate_y(v.matrix, 30);
  translate(v.matrix, {10, -5, 7});
  rotate_z(v.matrix, 45);
  SlabMesh mesh;
  build_slab_geometry(v, true, mesh);
  ASSERT_EQ(mesh.positions.size(), 24u);
  // The height is negative because a slab hangs down from y = 0: extent 2 spans y from -2 to 0.
  const float w = 4, h = -2, d = 3;
  // c0..c3 of each face, then the grid order p(0,0) = c2, p(0,1) = c3, p(1,0) = c1, p(1,1) = c0.
  const Vec3 corners[6][4] = {
      {{w, h, d}, {w, h, 0}, {0, h, 0}, {0, h, d}}, {{w, 0, d}, {w, 0, 0}, {0, 0, 0}, {0, 0, d}},
      {{w, h, d}, {0, h, d}, {0, 0, d}, {w, 0, d}}, {{0, h, 0}, {w, h, 0}, {w, 0, 0}, {0, 0, 0}},
      {{w, h, 0}, {w, h, d}, {w, 0, d}, {w, 0, 0}}, {{0, h, d}, {0, h, 0}, {0, 0, 0}, {0, 0, d}},
  };
  // The normals point into the box. Face 0, for example, is the underside at y = -2, and its
  // normal points up.
  const Vec3 normals[6] = {{0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}};
  // Vertices are stored in grid order, so stored vertex g of a face is corner grid[g]. The
  // expected corners and texture coordinates are looked up through this table.
  const int grid[4] = {2, 3, 1, 0};
  const Vec2 uv[4] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
  for (int f = 0; f < 6; ++f) {
    for (int g = 0; g < 4; ++g) {
      const int c = grid[g];
      expect_near(mesh.positions[f * 4 + g], transform_point(v.matrix, corners[f][c]), 1e-5f);
      expect_near(mesh.normals[f * 4 + g], transform_normal(v.matrix, normals[f]), 1e-6f);
      EXPECT_EQ(mesh.texcoords[f * 4 + g].x, uv[c].x);
      EXPECT_EQ(mesh.texcoords[f * 4 + g].y, uv[c].y);
    }
    // The quad runs c2, c3, c0, c1.
    EXPECT_EQ(mesh.indices[f * 4 + 0], f * 4 + 0);
    EXPECT_EQ(mesh.indices[f * 4 + 1], f * 4 + 1);
    // The last two indices are swapped against the storage order. Taken as 0, 1, 2, 3 the outline
    // would cross itself; 0, 1, 3, 2 walks round the face.
    EXPECT_EQ(mesh.indices[f * 4 + 2], f * 4 + 3);
    EXPECT_EQ(mesh.indices[f * 4 + 3], f * 4 + 2);
  }
}

TEST(SlabMesh, SubdividedTextureCoordinatesInterpolateTheCorners) {
  SlabMesh mesh;
  // Extent 2 gives two segments each way. Point p(i, j) is stored at 3 * i + j, so p(1, 1) is
  // number 4 and p(2, 1) is number 7.
  build_slab_geometry(slab({2, 2, 2}, 1), true, mesh);
  // Face 0 has 3 x 3 points; p(1, 1) lies in its middle, p(2, 1) halfway between c1 and c0.
  EXPECT_FLOAT_EQ(mesh.texcoords[4].x, 0.5f);
  EXPECT_FLOAT_EQ(mesh.texcoords[4].y, 0.5f);
  EXPECT_FLOAT_EQ(mesh.texcoords[7].x, 1.0f);
  EXPECT_FLOAT_EQ(mesh.texcoords[7].y, 0.5f);
  EXPECT_FLOAT_EQ(mesh.texcoords[0].x, 0.0f);  // c2
  EXPECT_FLOAT_EQ(mesh.texcoords[0].y, 1.0f);
}

TEST(SlabMesh, UntexturedMeshHasNoTextureCoordinates) {
  SlabMesh mesh;
  build_slab_geometry(slab({10, 10, 10}, 2), false, mesh);
  EXPECT_TRUE(mesh.texcoords.empty());
  EXPECT_FALSE(mesh.positions.empty());
}

TEST(Deform, SpheroidPutsEveryVertexOnTheSphere) {
  SlabMesh mesh;
  build_slab_geometry(slab({100, 100, 100}, 1), false, mesh);
  ASSERT_EQ(mesh.positions.size(), 2646u);
  // The middle of the box. Its y is negative because the slab extends downwards from 0.
  const Vec3 centre{50, -50, 50};
  for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
    const Vec3 q = mesh.positions[i] - centre;
    ASSERT_NEAR(distance(mesh.positions[i], centre), 50, 50 * 0.002) << i;  // one Newton step: < 0.2 %
    expect_near(mesh.normals[i], q * (-1 / distance(mesh.positions[i], centre)), 1e-3f);  // inward, unit length
  }
}

TEST(Deform, SpheroidOfAFlatBoxFollowsItsHalfAxes) {
  SlabMesh mesh;
  build_slab_geometry(slab({40, 20, 10}, 1), false, mesh);
  // Half of each extent, 20, 10 and 5, is both the centre's distance from the origin corner and
  // the ellipsoid's half axis. The divisors below are their squares.
  const Vec3 centre{20, -10, 5};
  for (const Vec3& p : mesh.positions) {
    Vec3 q = p - centre;
    float r = std::sqrt(q.x * q.x / 400 + q.y * q.y / 100 + q.z * q.z / 25);
    ASSERT_NEAR(r, 1, 0.002);
  }
}

TEST(Deform, TubeRoundsTheSidesAndKeepsTheAxis) {
  // deform takes signed sizes, with the height negative as in the built mesh.
  const Vec3 s{100, -100, 100};
  for (float y : {-50.0f, -20.0f, 0.0f, 30.0f}) {
    // With z = 50 in a depth of 100 the point lies in the middle of the depth. There the rounding
    // has nothing to pull in, so the height must stay as it was.
    Vec3 p{12, -50 + y, 50}, n{0, 0, 1};  // on the axis in z: qz = 0
    deform(2, p, s, n);
    EXPECT_FLOAT_EQ(p.y, -50 + y);
    EXPECT_FLOAT_EQ(p.z, 50);
    EXPECT_EQ(n, (Vec3{0, 0, 1}));  // the normal is left alone
  }
  SlabMesh mesh;
  build_slab_geometry(slab({100, 100, 100}, 2), false, mesh);
  // The four side faces come first (faces 0 to 3, 21 x 21 points each) and lie on the cylinder.
  for (std::size_t i = 0; i < 4 * 441; ++i) {
    // The cylinder's axis runs along x, so x plays no part in the distance. The two end faces come
    // later in the mesh and are filled discs, whose points also lie inside the radius.
    Vec3 q = mesh.positions[i] - Vec3{0, -50, 50};
    ASSERT_NEAR(std::sqrt(q.y * q.y + q.z * q.z), 50, 0.01) << i;
  }
}

TEST(Deform, BigbendFoldsTheHalvesOfTheHeightBack) {
  const Vec3 s{10, -20, 4};
  // The middle of the height is y = -10, and the points lie 7 above and 7 below it. z = 2 is the
  // middle of the depth.
  Vec3 up{3, -10 + 7, 2}, down{3, -10 - 7, 2}, n;
  deform(5, up, s, n);
  deform(5, down, s, n);
  EXPECT_FLOAT_EQ(up.x, 3);
  EXPECT_FLOAT_EQ(up.z, down.z);  // both halves bend back the same way
  EXPECT_LT(up.z, 2);
  EXPECT_FLOAT_EQ(up.y - -10, -(down.y - -10));
  // Each half tilts by about 45 degrees: 7 units along the height become about 4.95 in y and 4.95
  // in z. The divisor 1.4145 is close to the square root of 2.
  EXPECT_NEAR(up.y - -10, 7 / 1.4145f, 1e-5f);
  EXPECT_NEAR(2 - up.z, 7 / 1.4145f, 1e-5f);
}

TEST(Deform, RingWrapsTheHeightRoundACircle) {
  SlabMesh mesh;
  VUnit v = slab({10, 62.83f, 2}, 6);
  build_slab_geometry(v, false, mesh);
  // Points in the middle depth (qz = 0) lie at radius |sy| / 6.283 round the ring's centre line.
  const float radius = 62.83f / 6.283f;
  for (const Vec3& p : mesh.positions) {
    Vec3 q = p - Vec3{5, -31.415f, 1};
    float r = std::sqrt(q.y * q.y + q.z * q.z);
    // The depth of 2 becomes the thickness of the ring, one unit to either side of the centre
    // line, so radii run from 9 to 11.
    EXPECT_GE(r, radius - 1 - 1e-3f);
    EXPECT_LE(r, radius + 1 + 1e-3f);
  }
  // Nine heights from -31 to 31, nearly the whole slab. At z = 1 they lie in the middle of the
  // depth, so each must land on the centre line itself.
  for (float y = -31; y <= 31; y += 7.75f) {
    Vec3 p{5, -31.415f + y, 1}, n;
    deform(6, p, {10, -62.83f, 2}, n);
    Vec3 q = p - Vec3{5, -31.415f, 1};
    EXPECT_NEAR(std::sqrt(q.y * q.y + q.z * q.z), radius, 1e-4f);
  }
}

TEST(Deform, OtherNumbersLeaveThePointAlone) {
  // Numbers without a deformation have to leave both the point and the normal exactly as they
  // were.
  for (int k : {0, 3, 4, 7, -1}) {
    Vec3 p{1, -2, 3}, n{0, 1, 0};
    deform(k, p, {10, -10, 10}, n);
    EXPECT_EQ(p, (Vec3{1, -2, 3}));
    EXPECT_EQ(n, (Vec3{0, 1, 0}));
  }
}

TEST(Deform, BlendedHalfwayIsTheMeanOfBothMeshes) {
  SlabMesh sphere, tube, half;
  build_slab_geometry(slab({100, 60, 40}, 1), false, sphere);
  build_slab_geometry(slab({100, 60, 40}, 2), false, tube);
  build_slab_geometry(slab({100, 60, 40}, 1, 2, 0.5f), false, half);
  ASSERT_EQ(half.positions.size(), sphere.positions.size());
  for (std::size_t i = 0; i < half.positions.size(); ++i) {
    expect_near(half.positions[i], (sphere.positions[i] + tube.positions[i]) * 0.5f, 1e-4f);
    // The normals are averaged without being scaled back to unit length, so a blended normal can
    // be shorter than 1.
    expect_near(half.normals[i], (sphere.normals[i] + tube.normals[i]) * 0.5f, 1e-4f);
  }
  // At the ends of the blend each deformation alone.
  SlabMesh none_yet, all_tube;
  build_slab_geometry(slab({100, 60, 40}, 1, 2, 0), false, none_yet);
  build_slab_geometry(slab({100, 60, 40}, 1, 2, 1), false, all_tube);
  for (std::size_t i = 0; i < half.positions.size(); ++i) {
    // Tolerance 0: at fraction 0 or 1 the other deformation must not leave even a rounding error
    // behind.
    expect_near(none_yet.positions[i], sphere.positions[i], 0);
    expect_near(all_tube.positions[i], tube.positions[i], 0);
  }
}

// blend_bends is false exactly where deform_blended leaves points and normals bit for bit as
// they are, so that a mesh builder may leave the blend out there.
TEST(Deform, BlendBendsWhereTheBlendMovesSomething) {
  // At fraction 0 only a counts and at 1 only b, which is why 0 to 1 at 0 does not bend and 0 to 1
  // at 1 does. In between, 0 to 3 is reported as bending although neither moves a point, because
  // mixing two equal values may round.
  struct Case {
    int a, b;
    float f;
    bool bends;
  } cases[] = {
      {0, 0, 0, false},   {0, -1, 0, false},    {0, 0, 0.5f, false},  {3, 4, 0, false},   {4, 3, 1, false},
      {0, 1, 0, false},   {1, 0, 1, false},     {0, 1, 1, true},      {1, 0, 0, true},    {1, 1, 0.5f, true},
      {2, -1, 0, true},   {5, 5, 1, true},      {6, 0, 0, true},      {0, 3, 0.5f, true},  {0, 4, 0.3f, true},
      {0, 6, 0.25f, true}, {2, 5, 0.75f, true},
  };
  const Vec3 s{10, -8, 6};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " to " << c.b << " at " << c.f);
    EXPECT_EQ(blend_bends(c.a, c.b, c.f), c.bends);
    // A mix with an unbent end may round the point or not; the others must move some point.
    bool moved = false;
    // Several points inside the box are tried because one alone may happen to stay put. The first
    // has z = 3, the middle of the depth, where a tube changes nothing.
    for (Vec3 start : {Vec3{1, -2, 3}, Vec3{0.3f, -7.1f, 5.9f}, Vec3{9.7f, -0.1f, 0.2f}}) {
      Vec3 p = start, n{0, 0, -1};
      deform_blended(c.a, c.b, c.f, p, s, n);
      // memcmp compares bits, so it also notices a change from 0 to -0, which a comparison of
      // values would miss.
      moved = moved || std::memcmp(&p, &start, sizeof p) != 0 || !(n == Vec3{0, 0, -1});
    }
    // A false answer has to be exact, since a builder leaves out the blend because of it. A true
    // answer that moves nothing only costs time.
    if (!c.bends) {
      EXPECT_FALSE(moved);
    } else if (c.a != 0 && c.a != 3 && c.a != 4) {
      EXPECT_TRUE(moved);
    }
  }
}

TEST(Deform, InverseSquareRootBitTrick) {
  // The approximation falls about 0.17 % short of the true value 1, and the test pins that error.
  // A more exact replacement would change the shapes and fail here.
  EXPECT_NEAR(fast_inverse_sqrt(1), 0.998307f, 1e-6f);
  // Multiplying by the true root turns the result into a relative error, so one bound serves small
  // and large inputs alike.
  for (float x : {0.01f, 0.25f, 2.0f, 100.0f, 12345.0f})
    EXPECT_NEAR(fast_inverse_sqrt(x) * std::sqrt(x), 1, 0.0018f) << x;
}

TEST(SlabMesh, BuffersAndQuadCountAreStored) {
  const int before = live_vertex_buffers();
  VUnit v = slab({30, 30, 30}, 1);
  build_slab_mesh(v, true);
  EXPECT_EQ(live_vertex_buffers(), before + 4);
  EXPECT_EQ(v.quad_count, 2400);
  // A position or normal takes 12 bytes and a texture coordinate 8. A quad has four 16-bit
  // indices, which also makes 8 bytes.
  EXPECT_EQ(v.buffers[positions].size(), 2646u * 12);
  EXPECT_EQ(v.buffers[normals].size(), 2646u * 12);
  EXPECT_EQ(v.buffers[texcoords].size(), 2646u * 8);
  EXPECT_EQ(v.buffers[indices].size(), 2400u * 8);
  EXPECT_EQ(v.buffers[positions].name(), 0u);  // no GL context here: client copies only
  VUnit copy = v;
  EXPECT_FALSE(copy.buffers[positions]);  // a copy never shares buffers
  // The count drops by all four at once. The copy above held none, so nothing else has to be
  // released.
  v.buffers.free();
  EXPECT_EQ(live_vertex_buffers(), before);
}

TEST(PointShape, LineThroughItsPointsWorldPositions) {
  VUnit a, b, c, line;
  a.world_position = {1, 2, 3};
  b.world_position = {4, 5, 6};
  c.world_position = {-1, 0, 9};
  line.shape_type = shape_line;
  std::vector<Vec3> out;
  point_shape_vertices(line, 1, out);
  EXPECT_TRUE(out.empty());
  // The points refer to other vunits, and the line takes its vertices from their world positions.
  // Its own position is not used.
  line.points = {&a, &b, &c};
  point_shape_vertices(line, 1, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], a.world_position);
  EXPECT_EQ(out[2], c.world_position);
  build_point_shape(line, 1);
  // Three points of 12 bytes each.
  EXPECT_EQ(line.buffers[positions].size(), 36u);
}

TEST(PointShape, MorphRecordBlendsTheCommonPoints) {
  VUnit a, b, c, d, from, to, record;
  a.world_position = {0, 0, 0};
  b.world_position = {10, 0, 0};
  c.world_position = {0, 10, 0};
  d.world_position = {20, 20, 20};
  from.points = {&a, &b, &c};
  // Three points blend into two, so only the first two pairs give a vertex and c as the third
  // point of "from" is dropped.
  to.points = {&d, &c};
  record.from_unit = &from;
  record.to_unit = &to;
  std::vector<Vec3> out;
  point_shape_vertices(record, 0.25f, out);
  ASSERT_EQ(out.size(), 2u);
  // A quarter of the way from (0, 0, 0) to (20, 20, 20). The second vertex is 0.75 * (10, 0, 0) +
  // 0.25 * (0, 10, 0).
  expect_near(out[0], {5, 5, 5}, 1e-6f);
  expect_near(out[1], {7.5f, 2.5f, 0}, 1e-6f);
}

TEST(PointShape, HalvesOfAShapeChangeDrawTheirOwnUnitsPoints) {
  // A slab (no points) becoming a polygon: blending would leave no vertex at all.
  VUnit a, b, slab, polygon, out_record, in_record;
  a.world_position = {1, 2, 3};
  b.world_position = {4, 5, 6};
  polygon.points = {&a, &b};
  out_record.from_unit = in_record.from_unit = &slab;
  out_record.to_unit = in_record.to_unit = &polygon;
  // Mode 1 draws the points of from_unit and mode 2 those of to_unit, both without blending. The
  // fraction 0.3 therefore has no effect and the positions compare as equal.
  out_record.transition_mode = 1;
  in_record.transition_mode = 2;
  std::vector<Vec3> out;
  point_shape_vertices(in_record, 0.3f, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1], b.world_position);
  // And a polygon becoming a slab keeps its own corners while it fades out.
  std::swap(out_record.from_unit, out_record.to_unit);
  // The same vector is passed again without being cleared. Its size stays 2, so the function
  // replaces the contents and does not append.
  point_shape_vertices(out_record, 0.3f, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], a.world_position);
}

TEST(VertexBufferMemory, HeldMemoryServesTheNextBufferOfTheSameSize) {
  constexpr unsigned array_buffer = 0x8892;  // GL_ARRAY_BUFFER_ARB; no context here, client copies only
  const float source[6] = {1, 2, 3, 4, 5, 6};
  const float next[6] = {2, 3, 4, 5, 6, 7};
  const int before = live_vertex_buffers();
  hold_buffer_memory(true);
  auto a = create_vertex_buffer(array_buffer, source, sizeof source);
  // Kept only to compare addresses. The memory is not read through it after the reset.
  const std::byte* memory = a.data();
  a.reset();
  // A released buffer no longer counts as live, even while its memory is being held for reuse.
  EXPECT_EQ(live_vertex_buffers(), before);
  auto b = create_vertex_buffer(array_buffer, next, sizeof next);
  EXPECT_EQ(b.data(), memory);  // the same block again
  float copy[6];
  std::memcpy(copy, b.data(), sizeof copy);
  EXPECT_EQ(copy[0], 2);  // with the new bytes in it
  // 8 bytes instead of 24: a buffer of another size has to come from a different block, while b
  // still occupies the first.
  auto other = create_vertex_buffer(array_buffer, source, 8);
  EXPECT_NE(other.data(), memory);
  b.reset();
  other.reset();
  // Enough buffers of their own class to fill chunks; given back while held, a release keeps
  // their memory, and ending the hold hands it back.
  std::vector<VertexBuffer> many;
  for (int i = 0; i < 1000; ++i) many.push_back(client_vertex_buffer(1000));
  many.clear();
  const std::size_t held = buffer_memory_held();
  release_buffer_memory();
  EXPECT_EQ(buffer_memory_held(), held);
  hold_buffer_memory(false);
  // At least the 1000 * 1000 bytes of the cleared buffers must be gone. The sum is on the left
  // because an unsigned subtraction could wrap.
  EXPECT_LE(buffer_memory_held() + 1000 * 1000, held);
  // With the hold ended, creating and releasing buffers must still work. Whether the block is the
  // same no longer matters.
  auto c = create_vertex_buffer(array_buffer, source, sizeof source);
  c.reset();
  auto d = create_vertex_buffer(array_buffer, source, sizeof source);
  EXPECT_EQ(d.size(), sizeof source);
  d.reset();
  EXPECT_EQ(live_vertex_buffers(), before);
}

TEST(SlabMesh, ATransitionRecordsKeptBentMeshMovesLikeAFreshOne) {
  VUnit other = slab({10, 10, 10}, 1);
  VUnit record = slab({20, 10, 30}, 1, 2, 0);
  record.to_unit = &other;  // a transition record
  SlabMesh fresh;
  // Builds the record twice: through build_slab_mesh, which may start from the mesh kept by the
  // previous step, and from scratch. The bytes must be identical, so a kept mesh has to go through
  // the same arithmetic as a new one.
  const auto same_as_fresh = [&](const char* step) {
    SCOPED_TRACE(step);
    record.buffers.free();
    build_slab_mesh(record, true);
    build_slab_geometry(record, true, fresh);
    ASSERT_EQ(record.buffers[positions].size(), fresh.positions.size() * sizeof(Vec3));
    EXPECT_EQ(std::memcmp(record.buffers[positions].data(), fresh.positions.data(), record.buffers[positions].size()), 0);
    EXPECT_EQ(std::memcmp(record.buffers[normals].data(), fresh.normals.data(), record.buffers[normals].size()), 0);
    EXPECT_EQ(std::memcmp(record.buffers[texcoords].data(), fresh.texcoords.data(), record.buffers[texcoords].size()), 0);
    EXPECT_EQ(record.quad_count, static_cast<int>(fresh.indices.size() / 4));
  };
  // The order of the steps matters, because each one meets the mesh kept by the one before. First
  // only the matrix changes, then the blend, then the extent, and at last the bend disappears.
  same_as_fresh("first build");
  translate(record.matrix, {5, -3, 2});
  rotate_y(record.matrix, 40);
  same_as_fresh("moved");
  record.morph_fraction = 0.5f;  // bending from sphere towards tube: a new shape each step
  same_as_fresh("half bent");
  record.morph_fraction = 0.75f;
  same_as_fresh("three quarters bent");
  record.extent = {6, 40, 12};
  same_as_fresh("another extent");
  // Without a bend the faces shrink to one quad each, so a kept subdivided mesh must not be used
  // any more.
  record.deformation = record.target_deformation = 0;
  same_as_fresh("unbent");
  record.buffers.free();
  forget_local_slabs();
}

// Records of one shape share the bent mesh they keep; each still gets the mesh a fresh build
// makes for its own matrix, byte for byte, while others keep, change or leave the shape.
TEST(SlabMesh, RecordsOfOneShapeShareTheirKeptMeshAndEachMovesLikeAFreshOne) {
  VUnit other = slab({10, 10, 10}, 1);
  std::vector<VUnit> records(3, slab({20, 10, 30}, 1));
  // A from_unit or to_unit marks a vunit as a transition record. The three records differ only in
  // their matrices: one unchanged, one moved and one turned.
  for (VUnit& r : records) r.from_unit = &other;
  translate(records[1].matrix, {40, 0, -7});
  rotate_z(records[2].matrix, 25);
  const auto same_as_fresh = [](VUnit& r, bool textured) {
    r.buffers.free();
    build_slab_mesh(r, textured);
    SlabMesh fresh;
    build_slab_geometry(r, textured, fresh);
    ASSERT_EQ(r.buffers[positions].size(), fresh.positions.size() * sizeof(Vec3));
    EXPECT_EQ(std::memcmp(r.buffers[positions].data(), fresh.positions.data(), r.buffers[positions].size()), 0);
    EXPECT_EQ(std::memcmp(r.buffers[normals].data(), fresh.normals.data(), r.buffers[normals].size()), 0);
    // The indices are checked here too, because records that share a shape must not end up with
    // those of another.
    ASSERT_EQ(r.buffers[indices].size(), fresh.indices.size() * sizeof(std::uint16_t));
    EXPECT_EQ(std::memcmp(r.buffers[indices].data(), fresh.indices.data(), r.buffers[indices].size()), 0);
    if (textured)
      EXPECT_EQ(std::memcmp(r.buffers[texcoords].data(), fresh.texcoords.data(), r.buffers[texcoords].size()), 0);
    else
      EXPECT_FALSE(r.buffers[texcoords]);
  };
  // The steps build on each other: record 1 stays half bent towards a tube after its change while
  // the others go on. A depth of 31 is still capped at 20 segments, so "one grows" keeps the
  // vertex count and only the bytes reveal a wrongly shared mesh.
  struct Step {
    const char* name;
    int record;  // changed before the frame, -1 none
    Vec3 extent;
    int deformation, target;
    float morph;
    bool textured;
  } steps[] = {
      {"all alike", -1, {}, 0, 0, 0, false},
      {"again", -1, {}, 0, 0, 0, false},
      {"one grows", 0, {20, 10, 31}, 1, -1, 0, false},
      {"one bends towards a tube", 1, {20, 10, 30}, 1, 2, 0.5f, false},
      {"further", 1, {20, 10, 30}, 1, 2, 0.75f, false},
      {"back to the first shape", 0, {20, 10, 30}, 1, -1, 0, false},
      {"a blend that is no blend", 2, {20, 10, 30}, 1, 1, 0.3f, false},
      {"textured", -1, {}, 0, 0, 0, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Steps with record -1 change no vunit. They repeat the frame as it is, or with texture
    // coordinates added.
    if (step.record >= 0) {
      VUnit& r = records[static_cast<std::size_t>(step.record)];
      r.extent = step.extent;
      r.deformation = step.deformation;
      r.target_deformation = step.target;
      r.morph_fraction = step.morph;
    }
    // All three are rebuilt after each step, including the unchanged ones, since a change to one
    // record must not disturb the mesh that the others still share.
    for (VUnit& r : records) same_as_fresh(r, step.textured);
  }
  for (VUnit& r : records) r.buffers.free();
  forget_local_slabs();
}

}  // namespace
}  // namespace renderer
