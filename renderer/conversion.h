// Points between the window, the world and a vunit's own coordinates. Points that scripts see
// have y pointing down, like the placements: world points as scripts place them, window points
// from the top-left corner, a vunit's own points as its children are placed in it.
#pragma once

#include <array>

#include "renderer/vecmath.h"

namespace cellstore {
struct Cell;
}

namespace renderer {

struct Camera;

using Mat4d = std::array<double, 16>;  // column-major, like Mat4

// The projection, camera view and viewport a frame is drawn with.
struct FrameView {
  Mat4d projection{}, modelview{};
  std::array<int, 4> viewport{};
  bool drawn = false;  // false until a frame has been drawn
};

// The view of the frame drawn under `camera` in a window of that size: a perspective of 45
// degrees vertically, near 10 and far 30000, and the camera's rotations z, x, y then its
// position, as the draw passes set them up.
FrameView frame_view(const Camera& camera, int width, int height);
// The view of the last drawn frame, recorded by the frame drawing.
FrameView& last_frame_view();

Mat4d multiply(const Mat4d& a, const Mat4d& b);
// False when the matrix has no inverse.
bool invert(const Mat4d& m, Mat4d& out);

// World point (y up, as drawn) to window coordinates (y up from the bottom, depth 0..1) and
// back; false when the point has no image (behind the eye plane, not finite).
bool project(const FrameView& view, Vec3 world, Vec3& window);
bool unproject(const FrameView& view, Vec3 window, Vec3& world);

// Eye-space z of a depth-buffer value: negative in front of the camera; 0 for the cleared depth
// 1, where nothing was drawn.
float eye_z_of_depth(float depth);
// The depth-buffer value of an eye-space z (the inverse of the above).
double depth_of_eye_z(float z);

// Script world point to (window x, window y from the top, window depth).
bool model_to_screen(const FrameView& view, Vec3 p, Vec3& out);
// Window point (y from the top) with an eye-space z, as a hit test gives them, to a script
// world point. False for z 0 (nothing hit: no world position) and points without an image.
bool screen_to_model(const FrameView& view, Vec3 p, Vec3& out);

// A point of the vunit shown for `cell` to the world and back, through the shown scene; false
// when the cell has no vunit there (the point is left as it was).
bool local_to_world(const cellstore::Cell* cell, Vec3 p, Vec3& out);
bool world_to_local(const cellstore::Cell* cell, Vec3 p, Vec3& out);

}  // namespace renderer
