// Window, world and eye depth conversions against the GLU functions the draw passes rely on.
#include "renderer/conversion.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "renderer/camera.h"
#include "renderer/scene.h"
#include "renderer/transition.h"

namespace renderer {
namespace {

struct ViewCase {
  Vec3 position, angles;
  int width, height;
};

const ViewCase views[] = {
    {{0, 0, 50}, {0, 0, 0}, 800, 600},
    {{12, -7, 300}, {20, 30, 0}, 800, 600},
    {{-40, 5, 80}, {-15, 200, 35}, 1280, 1024},
    {{0, 0, 0}, {0, 90, 0}, 333, 97},
};

Camera camera_at(const ViewCase& c) {
  Camera cam;
  cam.position = c.position;
  cam.angles = c.angles;
  return cam;
}

TEST(FrameView, ProjectsLikeGluWithTheSameMatrices) {
  for (const ViewCase& c : views) {
    const FrameView view = frame_view(camera_at(c), c.width, c.height);
    // What the draw passes build with gluPerspective and glRotate, here without a context.
    GLdouble projection[16], modelview[16];
    for (int i = 0; i < 16; ++i) projection[i] = view.projection[i], modelview[i] = view.modelview[i];
    const GLint viewport[4] = {0, 0, c.width, c.height};
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{10, 20, -30}, Vec3{-100, 3, -900}, Vec3{5, -5, 40}}) {
      Vec3 w;
      GLdouble gx, gy, gz;
      const bool has_image = gluProject(p.x, p.y, p.z, modelview, projection, viewport, &gx, &gy, &gz) == GL_TRUE;
      // The eye itself has no image.
      ASSERT_EQ(project(view, p, w), has_image);
      if (!has_image) continue;
      EXPECT_NEAR(w.x, gx, 1e-3);
      EXPECT_NEAR(w.y, gy, 1e-3);
      EXPECT_NEAR(w.z, gz, 1e-6);
      Vec3 back;
      ASSERT_TRUE(unproject(view, w, back));
      EXPECT_NEAR(back.x, p.x, 1e-2f);
      EXPECT_NEAR(back.y, p.y, 1e-2f);
      EXPECT_NEAR(back.z, p.z, 1e-2f);
    }
  }
}

TEST(FrameView, TheHomeCameraLooksAlongMinusZ) {
  const FrameView view = frame_view(Camera{}, 800, 600);
  Vec3 w;
  ASSERT_TRUE(project(view, {0, 0, 0}, w));
  EXPECT_NEAR(w.x, 400, 1e-3);
  EXPECT_NEAR(w.y, 300, 1e-3);
  // 50 units in front of the eye.
  EXPECT_NEAR(eye_z_of_depth(w.z), -50, 1e-2);
  // Right and up in the world are right and up in the window.
  Vec3 right, up;
  ASSERT_TRUE(project(view, {10, 0, 0}, right));
  ASSERT_TRUE(project(view, {0, 10, 0}, up));
  EXPECT_GT(right.x, 400);
  EXPECT_GT(up.y, 300);
}

TEST(EyeDepth, ClearedDepthIsNoHitAndFarDepthsStillCount) {
  EXPECT_EQ(eye_z_of_depth(1), 0);
  EXPECT_EQ(eye_z_of_depth(NAN), 0);
  for (float z : {-10.5f, -50.0f, -199.0f, -250.0f, -1000.0f, -20000.0f}) {
    const double d = depth_of_eye_z(z);
    EXPECT_LT(d, 1);
    EXPECT_NEAR(eye_z_of_depth(static_cast<float>(d)), z, std::fabs(z) * 1e-3) << z;
  }
  // Beyond about 200 units the depth passes 0.95 and is still a hit.
  EXPECT_GT(depth_of_eye_z(-250), 0.95);
}

TEST(ScreenAndModel, ModelToScreenAndBackReturnsThePoint) {
  for (const ViewCase& c : views) {
    const FrameView view = frame_view(camera_at(c), c.width, c.height);
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{10, 20, -30}, Vec3{-100, 3, -900}, Vec3{1, 1, 1000}}) {
      Vec3 w, back;
      if (!model_to_screen(view, p, w)) continue;
      if (w.z <= 0 || w.z >= 1) continue;  // outside near and far: nothing there to pick
      ASSERT_TRUE(screen_to_model(view, {w.x, w.y, eye_z_of_depth(w.z)}, back));
      const float tolerance = 1e-3f * (1 + std::fabs(p.z - c.position.z));
      EXPECT_NEAR(back.x, p.x, tolerance);
      EXPECT_NEAR(back.y, p.y, tolerance);
      EXPECT_NEAR(back.z, p.z, tolerance);
    }
  }
}

TEST(ScreenAndModel, YPointsDownOnBothSides) {
  const FrameView view = frame_view(Camera{}, 800, 600);
  Vec3 w;
  // A script point 10 below the origin (y down) is drawn below the window's centre (y down too).
  ASSERT_TRUE(model_to_screen(view, {0, 10, 0}, w));
  EXPECT_NEAR(w.x, 400, 1e-3);
  EXPECT_GT(w.y, 300);
}

TEST(ScreenAndModel, BadPointsFallBack) {
  const FrameView view = frame_view(Camera{}, 800, 600);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  Vec3 out{1, 2, 3};
  EXPECT_FALSE(model_to_screen(view, {nan, 0, 0}, out));
  EXPECT_FALSE(model_to_screen(view, {0, inf, 0}, out));
  EXPECT_FALSE(screen_to_model(view, {10, 20, 0}, out));  // z 0: nothing was hit
  EXPECT_FALSE(screen_to_model(view, {nan, 20, -50}, out));
  EXPECT_FALSE(screen_to_model(view, {10, 20, nan}, out));
  EXPECT_FALSE(model_to_screen(FrameView{}, {0, 0, 0}, out));  // no frame drawn yet
  EXPECT_TRUE(out.x == 1 && out.y == 2 && out.z == 3);
  // Huge but finite points still convert, or fall back, without a crash.
  Vec3 w;
  if (model_to_screen(view, {3e38f, -3e38f, 3e38f}, w)) {
    EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y));
  }
  // A window of no size has no inverse to unproject with.
  EXPECT_FALSE(screen_to_model(frame_view(Camera{}, 0, 0), {0, 0, -50}, out));
}

TEST(Invert, RigidAndSingularMatrices) {
  Camera cam;
  cam.position = {3, -4, 5};
  cam.angles = {10, 20, 30};
  const Mat4d m = frame_view(cam, 10, 10).modelview;
  Mat4d inverse;
  ASSERT_TRUE(invert(m, inverse));
  const Mat4d product = multiply(m, inverse);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], i % 5 == 0 ? 1 : 0, 1e-12) << i;
  EXPECT_FALSE(invert(Mat4d{}, inverse));
  Mat4d nan{};
  nan.fill(std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(invert(nan, inverse));
}

struct FacingCase {
  Vec3 rotate;  // the camera vunit's placement angles, applied y, x, z
};

TEST(Flight, TheCameraEndsLookingTheWayTheCameraVunitFaces) {
  const FacingCase cases[] = {{{0, 30, 0}}, {{20, 0, 0}}, {{10, -60, 15}}, {{-35, 140, -20}}};
  for (const FacingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rotate.x << " " << c.rotate.y << " " << c.rotate.z);
    VUnitList scene(2);
    scene[0].shape_type = shape_slab;
    VUnit& eye = scene[1];
    eye.shape_type = shape_camera;
    Mat4 m = identity();
    translate(m, {30, -10, 200});
    rotate_y(m, c.rotate.y);
    rotate_x(m, c.rotate.x);
    rotate_z(m, c.rotate.z);
    eye.matrix = m;
    eye.world_position = {m[12], m[13], m[14]};
    eye.world_angles = matrix_to_angles(m);
    camera() = Camera{};
    ASSERT_TRUE(start_flight(scene));
    fly(0.5f);
    EXPECT_TRUE(camera().flight);
    fly(1);
    const Vec3 ahead = transform_point(m, {0, 0, -100});  // what the vunit faces: its own -z
    const Vec3 up = transform_point(m, {0, 10, -100});    // and its own up
    const FrameView view = frame_view(camera(), 800, 600);
    Vec3 w, u;
    ASSERT_TRUE(project(view, ahead, w));
    ASSERT_TRUE(project(view, up, u));
    EXPECT_NEAR(w.x, 400, 1e-2);
    EXPECT_NEAR(w.y, 300, 1e-2);
    EXPECT_NEAR(eye_z_of_depth(w.z), -100, 0.05);
    EXPECT_NEAR(u.x, 400, 1e-2);  // the vunit's up is the window's up
    EXPECT_GT(u.y, 300);
  }
  // The view turns the world by its angles in the order z, x, y: taken unchanged from a vunit
  // turned by 30 about y, the camera would look the mirrored way, 30 degrees to the other side.
  Camera unchanged;
  unchanged.position = {0, 0, 0};
  unchanged.angles = {0, 30, 0};
  Vec3 w;
  const float s = std::sin(30 * std::numbers::pi_v<float> / 180), k = std::cos(30 * std::numbers::pi_v<float> / 180);
  ASSERT_TRUE(project(frame_view(unchanged, 800, 600), {100 * s, 0, -100 * k}, w));
  EXPECT_NEAR(w.x, 400, 1e-2);  // it looks towards +x, while the vunit faces -x
}

TEST(Flight, NoCameraVunitNoFlight) {
  VUnitList scene(3);
  scene[0].shape_type = shape_slab;
  camera() = Camera{};
  EXPECT_FALSE(start_flight(scene));
  EXPECT_FALSE(camera().flight);
  fly(0.5f);  // nothing to fly
  EXPECT_EQ(camera().position, (Vec3{0, 0, 50}));
}

}  // namespace
}  // namespace renderer
