/*
 * Converts points between the screen, the model and a cell's own space. frame_view turns a camera
 * into column-major projection and modelview matrices; project and unproject send a point through
 * their product or its inverse. The conversions at the end wrap these, or the matrix of the cell's
 * shown vunit, in flips of y, because the callers' y runs against that of the matrices. Screen
 * conversions need a view marked as drawn. A function that returns false leaves its output as it
 * was.
 */
#include "renderer/conversion.h"

#include <cmath>
#include <numbers>

#include "renderer/camera.h"
#include "renderer/scene.h"

namespace renderer {
namespace {

constexpr double near_plane = 10, far_plane = 30000;
// far * near / (far - near) and far / (far - near), as the hit depth is turned into eye z.
constexpr double depth_scale = 10.003334, depth_offset = 1.0003334;

Mat4d identity_d() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// m = m * R(degrees about the unit axis), as the fixed-function rotate does it.
void rotate(Mat4d& m, double degrees, double x, double y, double z) {
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a), k = 1 - c;
  // Each row written here is a column of the matrix. A quarter turn about z (c = 0, s = 1) makes
  // the first column (0, 1, 0), so x goes to y.
  const Mat4d r = {x * x * k + c,     y * x * k + z * s, x * z * k - y * s, 0,
                   x * y * k - z * s, y * y * k + c,     y * z * k + x * s, 0,
                   x * z * k + y * s, y * z * k - x * s, z * z * k + c,     0,
                   0,                 0,                 0,                 1};
  m = multiply(m, r);
}

// A translation multiplied on the right changes the last column alone, so it is updated in place
// from the other three.
void translate(Mat4d& m, double x, double y, double z) {
  for (int row = 0; row < 4; ++row) m[12 + row] += m[row] * x + m[4 + row] * y + m[8 + row] * z;
}

bool finite(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

Vec3 flip_y(Vec3 p) { return {p.x, -p.y, p.z}; }

// The vunit shown for a cell. The cell-to-vunit index describes the newest scene, which during a
// sworph is not yet the shown one, so the vunit at that position must be the cell's own.
const VUnit* shown_vunit(const cellstore::Cell* cell) {
  if (!cell) return nullptr;
  const Scenes& s = scenes();
  if (const int at = s.index.find(cell);
      at >= 0 && static_cast<std::size_t>(at) < s.shown.size() && s.shown[static_cast<std::size_t>(at)].cell.get() == cell)
    return &s.shown[static_cast<std::size_t>(at)];
  // The index can lack this cell or point to another one's vunit, so the shown scene is searched
  // before giving up.
  for (const VUnit& v : s.shown)
    if (v.cell.get() == cell) return &v;
  return nullptr;
}

Mat4d widen(const Mat4& m) {
  Mat4d d;
  for (int i = 0; i < 16; ++i) d[i] = m[i];
  return d;
}

// Treats the matrix as affine: the bottom row is ignored and nothing is divided by w.
bool apply(const Mat4d& m, Vec3 p, Vec3& out) {
  const double x = p.x, y = p.y, z = p.z;
  const Vec3 r{static_cast<float>(m[0] * x + m[4] * y + m[8] * z + m[12]),
               static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]),
               static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14])};
  if (!finite(r)) return false;
  out = r;
  return true;
}

}  // namespace

Mat4d multiply(const Mat4d& a, const Mat4d& b) {
  Mat4d r{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      // Element (row, col) is at col * 4 + row, so a point sent through the product meets b first
      // and then a.
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[col * 4 + k];
      r[col * 4 + row] = sum;
    }
  return r;
}

bool invert(const Mat4d& m, Mat4d& out) {
  // Gauss-Jordan with partial pivoting on [m | I], rows of the mathematical matrix.
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = m[c * 4 + r];
      a[r][c + 4] = r == c;
    }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    if (!(std::fabs(a[pivot][c]) > 1e-300)) return false;  // NaN lands here too
    if (pivot != c)
      for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
    const double inv = 1 / a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] *= inv;
    // Clears column c in the other rows; after four rounds the left half is the identity and the
    // right half the inverse.
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = a[r][c];
      if (f != 0)
        for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[c * 4 + r] = a[r][c + 4];
  return true;
}

FrameView frame_view(const Camera& camera, int width, int height) {
  FrameView v;
  // A window of height 0 gets aspect 1 instead of a division by zero.
  const double aspect = height > 0 ? static_cast<double>(width) / height : 1;
  // Half of a 45 degree vertical field of view; f is about 2.414.
  const double f = 1 / std::tan(22.5 * std::numbers::pi / 180);
  // The -1 makes w equal to -z, so the division by w gives perspective: eye z -10 ends at -1 and
  // -30000 at 1.
  v.projection = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far_plane + near_plane) / (near_plane - far_plane), -1,
                  0, 0, 2 * far_plane * near_plane / (near_plane - far_plane), 0};
  v.modelview = identity_d();
  // Each step multiplies on the right, so a point meets them in reverse: first moved by the
  // camera's position, then turned about y, x and z.
  rotate(v.modelview, camera.angles.z, 0, 0, 1);
  rotate(v.modelview, camera.angles.x, 1, 0, 0);
  rotate(v.modelview, camera.angles.y, 0, 1, 0);
  translate(v.modelview, -camera.position.x, -camera.position.y, -camera.position.z);
  v.viewport = {0, 0, width, height};
  v.drawn = true;
  return v;
}

FrameView& last_frame_view() {
  static FrameView view;
  return view;
}

bool project(const FrameView& view, Vec3 p, Vec3& out) {
  const Mat4d m = multiply(view.projection, view.modelview);
  const double x = p.x, y = p.y, z = p.z;
  const double cx = m[0] * x + m[4] * y + m[8] * z + m[12], cy = m[1] * x + m[5] * y + m[9] * z + m[13],
               cz = m[2] * x + m[6] * y + m[10] * z + m[14], cw = m[3] * x + m[7] * y + m[11] * z + m[15];
  // w is 0 in the plane through the camera, where a point has no image.
  if (cw == 0) return false;
  const auto& vp = view.viewport;
  // Maps -1..1 onto the viewport and depth onto 0..1: x of 0 in a width of 800 lands at 400.
  const Vec3 r{static_cast<float>(vp[0] + vp[2] * (cx / cw + 1) / 2),
               static_cast<float>(vp[1] + vp[3] * (cy / cw + 1) / 2), static_cast<float>((cz / cw + 1) / 2)};
  if (!finite(r)) return false;
  out = r;
  return true;
}

bool unproject(const FrameView& view, Vec3 w, Vec3& out) {
  Mat4d inverse;
  const auto& vp = view.viewport;
  // An empty viewport is refused first because its width and height are divisors below.
  if (vp[2] <= 0 || vp[3] <= 0 || !invert(multiply(view.projection, view.modelview), inverse)) return false;
  const double x = 2.0 * (w.x - vp[0]) / vp[2] - 1, y = 2.0 * (w.y - vp[1]) / vp[3] - 1, z = 2.0 * w.z - 1;
  const double ow = inverse[3] * x + inverse[7] * y + inverse[11] * z + inverse[15];
  if (ow == 0) return false;
  const Vec3 r{static_cast<float>((inverse[0] * x + inverse[4] * y + inverse[8] * z + inverse[12]) / ow),
               static_cast<float>((inverse[1] * x + inverse[5] * y + inverse[9] * z + inverse[13]) / ow),
               static_cast<float>((inverse[2] * x + inverse[6] * y + inverse[10] * z + inverse[14]) / ow)};
  if (!finite(r)) return false;
  out = r;
  return true;
}

float eye_z_of_depth(float depth) {
  // A depth of 1 or more gives 0, and the negated test sends NaN the same way. Below that, depth 0
  // gives -10.003334 / 1.0003334 = -10, the near plane.
  if (!(depth < 1)) return 0;
  return static_cast<float>(-(depth_scale / (depth_offset - depth)));
}

// Undoes eye_z_of_depth: z of -20 gives 1.0003334 - 0.5001667 = 0.5001667. z must not be 0, which
// screen_to_model turns away beforehand.
double depth_of_eye_z(float z) { return depth_offset - depth_scale / -static_cast<double>(z); }

bool model_to_screen(const FrameView& view, Vec3 p, Vec3& out) {
  Vec3 w;
  if (!view.drawn || !project(view, flip_y(p), w)) return false;
  // Window y counts from the bottom and screen y from the top: at height 600, 450 becomes 150.
  out = {w.x, static_cast<float>(view.viewport[3]) - w.y, w.z};
  return true;
}

bool screen_to_model(const FrameView& view, Vec3 p, Vec3& out) {
  if (!view.drawn || p.z == 0) return false;
  // p.z is an eye z, as eye_z_of_depth returns it, and not the 0..1 depth that model_to_screen
  // puts in its z, so the result of one cannot be passed straight to the other.
  const Vec3 window{p.x, static_cast<float>(view.viewport[3]) - p.y, static_cast<float>(depth_of_eye_z(p.z))};
  Vec3 w;
  if (!unproject(view, window, w)) return false;
  out = flip_y(w);
  return true;
}

bool local_to_world(const cellstore::Cell* cell, Vec3 p, Vec3& out) {
  const VUnit* v = shown_vunit(cell);
  Vec3 w;
  if (!v || !apply(widen(v->matrix), flip_y(p), w)) return false;
  out = flip_y(w);
  return true;
}

bool world_to_local(const cellstore::Cell* cell, Vec3 p, Vec3& out) {
  const VUnit* v = shown_vunit(cell);
  Mat4d inverse;
  Vec3 l;
  // A matrix that flattens the cell has no inverse, so the conversion fails.
  if (!v || !invert(widen(v->matrix), inverse) || !apply(inverse, flip_y(p), l)) return false;
  out = flip_y(l);
  return true;
}

}  // namespace renderer
