#include <algorithm>
#include <cmath>
#include <numbers>

#include "renderer/vecmath.h"

namespace renderer {
namespace {

constexpr double degrees_per_radian = 180.0 / std::numbers::pi;
constexpr double radians_per_degree = std::numbers::pi / 180.0;

// Cosine and sine of an angle in degrees; exactly 0 gives (1, 0) without rounding noise.
void cos_sin(float degrees, float& c, float& s) {
  if (degrees == 0) {
    c = 1, s = 0;
    return;
  }
  double r = degrees * radians_per_degree;
  c = static_cast<float>(std::cos(r));
  s = static_cast<float>(std::sin(r));
}

// Right-multiplies by a rotation in the plane of axes a and b (columns a and b of m change).
void rotate_plane(Mat4& m, int a, int b, float c, float s) {
  for (int row = 0; row < 4; ++row) {
    float ma = m[a * 4 + row], mb = m[b * 4 + row];
    m[a * 4 + row] = ma * c + mb * s;
    m[b * 4 + row] = mb * c - ma * s;
  }
}

}  // namespace

Mat4 identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

void translate(Mat4& m, Vec3 v) {
  for (int row = 0; row < 4; ++row) m[12 + row] += m[row] * v.x + m[4 + row] * v.y + m[8 + row] * v.z;
}

void rotate_x(Mat4& m, float degrees) {
  if (degrees == 0) return;
  float c, s;
  cos_sin(degrees, c, s);
  rotate_plane(m, 1, 2, c, s);
}

void rotate_y(Mat4& m, float degrees) {
  if (degrees == 0) return;
  float c, s;
  cos_sin(degrees, c, s);
  rotate_plane(m, 2, 0, c, s);
}

void rotate_z(Mat4& m, float degrees) {
  if (degrees == 0) return;
  float c, s;
  cos_sin(degrees, c, s);
  rotate_plane(m, 0, 1, c, s);
}

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 r{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[col * 4 + k];
      r[col * 4 + row] = sum;
    }
  return r;
}

Vec3 matrix_to_angles(const Mat4& m) {
  // Rounding can push the entry a hair past 1, where asin has no value.
  double x = std::asin(std::clamp(-static_cast<double>(m[9]), -1.0, 1.0));
  double y, z = 0;
  // At the poles only y - z (north) or y + z (south) is defined; it all goes into y.
  if (x >= 1.57075)
    y = std::atan2(m[4], m[0]);
  else if (x <= -1.57075)
    y = std::atan2(-m[4], m[0]);
  else
    y = std::atan2(m[8], m[10]), z = std::atan2(m[1], m[5]);
  return {static_cast<float>(x * degrees_per_radian), static_cast<float>(y * degrees_per_radian),
          static_cast<float>(z * degrees_per_radian)};
}

Mat4 angles_to_matrix(Vec3 a, Vec3 p) {
  float cx, sx, cy, sy, cz, sz;
  cos_sin(a.x, cx, sx);
  cos_sin(a.y, cy, sy);
  cos_sin(a.z, cz, sz);
  Mat4 m{};
  m[0] = sz * sx * sy + cy * cz;
  m[1] = sz * cx;
  m[2] = sz * sx * cy - cz * sy;
  m[4] = cz * sx * sy - sz * cy;
  m[5] = cx * cz;
  m[6] = sx * cy * cz + sy * sz;
  m[8] = cx * sy;
  m[9] = -sx;
  m[10] = cx * cy;
  m[12] = p.x, m[13] = p.y, m[14] = p.z, m[15] = 1;
  return m;
}

}  // namespace renderer
