// Vectors, colours and column-major 4 x 4 matrices of the scene, with the few operations the
// placement and meshing code needs. Angles are in degrees; matrices compose like the
// fixed-function stack (every new transform multiplies on the right).
#pragma once

#include <array>

namespace renderer {

struct Vec2 {
  float x = 0, y = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// m[col * 4 + row].
using Mat4 = std::array<float, 16>;

Mat4 identity();
// M = M * T(v).
void translate(Mat4& m, Vec3 v);
// M = M * R(degrees about a unit axis); only the three coordinate axes are used.
void rotate_x(Mat4& m, float degrees);
void rotate_y(Mat4& m, float degrees);
void rotate_z(Mat4& m, float degrees);
Mat4 multiply(const Mat4& a, const Mat4& b);

inline Vec3 transform_point(const Mat4& m, Vec3 p) {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}
// The rotation part only, not renormalised.
inline Vec3 transform_normal(const Mat4& m, Vec3 n) {
  return {m[0] * n.x + m[4] * n.y + m[8] * n.z, m[1] * n.x + m[5] * n.y + m[9] * n.z,
          m[2] * n.x + m[6] * n.y + m[10] * n.z};
}

// World angles (x, y, z) of a rotation R = Ry(y) Rx(x) Rz(z), in degrees.
Vec3 matrix_to_angles(const Mat4& m);
// The inverse: rotation from world angles, translation from the position.
Mat4 angles_to_matrix(Vec3 angles, Vec3 position);

}  // namespace renderer
