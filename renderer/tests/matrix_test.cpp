#include <gtest/gtest.h>

#include <cmath>

#include "renderer/scene.h"
#include "renderer/vecmath.h"

namespace renderer {
namespace {

void expect_matrix_near(const Mat4& a, const Mat4& b, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "entry " << i;
}

void expect_near(Vec3 a, Vec3 b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// An angle difference brought into -180..180.
float turn(float degrees) { return std::remainder(degrees, 360.0f); }

TEST(Matrix, RotationsComposeLikeTheFixedFunctionStack) {
  Mat4 m = identity();
  rotate_x(m, 90);
  // Column 1 (the image of y) is (0, 0, 1), column 2 (z) is (0, -1, 0).
  expect_matrix_near(m, {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}, 1e-6f);
  m = identity();
  rotate_y(m, 90);
  expect_near(transform_point(m, {1, 0, 0}), {0, 0, -1}, 1e-6f);
  m = identity();
  rotate_z(m, 90);
  expect_near(transform_point(m, {1, 0, 0}), {0, 1, 0}, 1e-6f);
  // Each new transform applies first to the point: T then R moves the rotated point.
  m = identity();
  translate(m, {5, 0, 0});
  rotate_z(m, 90);
  expect_near(transform_point(m, {1, 0, 0}), {5, 1, 0}, 1e-6f);
  Mat4 a = identity(), b = identity();
  rotate_x(a, 30);
  translate(b, {1, 2, 3});
  Mat4 ab = a;
  translate(ab, {1, 2, 3});
  expect_matrix_near(multiply(a, b), ab, 1e-6f);
}

TEST(Matrix, AnglesToMatrixIsRyRxRz) {
  const Vec3 table[] = {{0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {10, 20, 30}, {-40, 120, -150}, {89, -170, 5}};
  for (Vec3 a : table) {
    Mat4 m = identity();
    translate(m, {1, -2, 3});
    rotate_y(m, a.y);
    rotate_x(m, a.x);
    rotate_z(m, a.z);
    expect_matrix_near(angles_to_matrix(a, {1, -2, 3}), m, 1e-6f);
  }
}

TEST(Matrix, MatrixToAnglesAndBack) {
  struct Case {
    Vec3 angles, expected;
  };
  const Case table[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{30, 0, 0}, {30, 0, 0}},
      {{0, -45, 0}, {0, -45, 0}},
      {{0, 0, 170}, {0, 0, 170}},
      {{10, 20, 30}, {10, 20, 30}},
      {{-40, 120, -150}, {-40, 120, -150}},
      {{89, 10, 20}, {89, 10, 20}},
      // At the poles only y - z (north) or y + z (south) shows; it all goes into y.
      {{90, 30, 0}, {90, 30, 0}},
      {{90, 50, 20}, {90, 30, 0}},
      {{-90, 30, 0}, {-90, 30, 0}},
      {{-90, 50, 20}, {-90, 70, 0}},
      // Beyond 90 the same rotation has angles within -90..90 in x.
      {{120, 0, 0}, {60, 180, 180}},
      {{0, 270, 0}, {0, -90, 0}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(testing::Message() << c.angles.x << " " << c.angles.y << " " << c.angles.z);
    const Mat4 m = angles_to_matrix(c.angles, {4, 5, 6});
    const Vec3 got = matrix_to_angles(m);
    EXPECT_NEAR(turn(got.x - c.expected.x), 0, 0.02f);
    EXPECT_NEAR(turn(got.y - c.expected.y), 0, 0.02f);
    EXPECT_NEAR(turn(got.z - c.expected.z), 0, 0.02f);
    expect_matrix_near(angles_to_matrix(got, {4, 5, 6}), m, 1e-4f);
  }
}

TEST(Matrix, MatrixToAnglesSurvivesRoundingPastThePole) {
  Mat4 m = angles_to_matrix({90, 0, 0}, {});
  m[9] = -1.0000001f;
  Vec3 a = matrix_to_angles(m);
  EXPECT_NEAR(a.x, 90, 1e-3);
  EXPECT_FALSE(std::isnan(a.y));
}

class Placement : public testing::Test {
 protected:
  void SetUp() override { scenes().new_scene.clear(); }
  void TearDown() override { scenes().new_scene.clear(); }
  VUnit& add(int parent, Vec3 extent) {
    VUnit& v = scenes().new_scene.emplace_back();
    v.index = static_cast<int>(scenes().new_scene.size()) - 1;
    v.parent = parent;
    v.size = v.extent = extent;
    return v;
  }
  VUnit& at(int i) { return scenes().new_scene[i]; }
};

TEST_F(Placement, AnchorTranslateAndCentre) {
  add(-1, {100, 50, 10});
  VUnit& child = add(0, {20, 10, 0});
  child.parent_center = {0.5f, 0.5f, 0};
  child.translate = {10, 20, 0};
  child.center = {0.5f, 0.5f, 0};
  compute_matrices();
  // (50, -25) in the parent, (10, -20) more with y down, then back by half its own extent.
  expect_near(at(1).world_position, {50, -40, 0}, 1e-5f);
  expect_near(at(1).parent_extent, {100, 50, 10}, 0);
  expect_near(at(0).world_position, {0, 0, 0}, 0);
}

TEST_F(Placement, RotationTurnsTheCentreOffset) {
  add(-1, {100, 50, 10});
  VUnit& child = add(0, {20, 10, 0});
  child.parent_center = {0.5f, 0.5f, 0};
  child.translate = {10, 20, 0};
  child.rotate = {0, 0, 90};
  child.center = {0.5f, 0.5f, 0};
  compute_matrices();
  // The centre offset (-10, 5) turns by 90 degrees about z to (-5, -10).
  expect_near(at(1).world_position, {55, -55, 0}, 1e-4f);
  expect_near(at(1).world_angles, {0, 0, 90}, 1e-3f);
}

TEST_F(Placement, ParentRotateComesBeforeTranslate) {
  VUnit& v = add(-1, {1, 1, 1});
  v.parent_rotate = {0, 90, 0};
  v.translate = {10, 0, 0};
  compute_matrices();
  expect_near(at(0).world_position, {0, 0, -10}, 1e-5f);
  expect_near(at(0).world_angles, {0, 90, 0}, 1e-3f);
}

TEST_F(Placement, ChildrenFollowTheParentsMatrix) {
  VUnit& p = add(-1, {10, 10, 10});
  p.translate = {100, 0, 0};
  p.rotate = {0, 0, 90};
  VUnit& c = add(0, {1, 1, 1});
  c.translate = {5, 0, 0};
  compute_matrices();
  expect_near(at(1).world_position, {100, 5, 0}, 1e-4f);
  expect_near(at(1).world_angles, {0, 0, 90}, 1e-3f);
}

TEST_F(Placement, AnchorOnADeformedParent) {
  VUnit& p = add(-1, {100, 100, 100});
  p.deformation = 1;
  VUnit& c = add(0, {1, 1, 1});
  c.parent_center = {1, 1, 1};
  compute_matrices();
  // The corner (100, -100, 100) moves onto the sphere round (50, -50, 50), to k = 50 / sqrt 3
  // from the centre on each axis. The parent's own origin, its centre (0, 0, 0), is the
  // opposite corner deformed the same way, so the parent is shifted by -(50 - k) on each axis.
  const float k = 50 / std::sqrt(3.0f);
  expect_near(at(0).world_position, {-(50 - k), 50 - k, -(50 - k)}, 0.1f);
  expect_near(at(1).world_position, {2 * k, -2 * k, 2 * k}, 0.2f);
}

TEST_F(Placement, FlowingVunitsDropPlacementButKeepDepth) {
  add(-1, {100, 50, 10});
  VUnit& c = add(0, {20, 10, 0});
  c.flowing = 1;
  c.parent_center = {0.5f, 0.5f, 0};  // no anchor for what flows into its parent
  c.translate = {10, 20, 3};
  c.rotate = {0, 0, 45};
  c.parent_rotate = {10, 0, 0};
  c.center = {0.5f, 0.5f, 0};  // nor a centre
  compute_matrices();
  expect_near(at(1).world_position, {0, 0, 3}, 1e-6f);
  expect_near(at(1).translate, {0, 0, 3}, 0);
  expect_near(at(1).rotate, {0, 0, 0}, 0);
  expect_near(at(1).world_angles, {0, 0, 0}, 1e-6f);
}

TEST_F(Placement, AnchorInAFlowingParentUsesItsFlowCursor) {
  VUnit& outer = add(-1, {100, 100, 10});
  outer.deformation = 0;
  VUnit& text = add(0, {50, 20, 0});
  text.flowing = 1;
  text.flow_cursor = {0, 30, 0};
  VUnit& inner = add(1, {2, 2, 2});
  inner.parent_center = {0.5f, 0.5f, 0.5f};
  compute_matrices();
  // x from the flowing parent's extent, y from its extent and flow cursor, z not at all.
  expect_near(at(2).world_position, {25, -(10 + 30), 0}, 1e-5f);
}

}  // namespace
}  // namespace renderer
