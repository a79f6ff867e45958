// The deformations' formulas on one centred point q = p - s / 2, shared by deform, which bends
// one point, and the slab mesh builder, which bends whole rows of points at once and keeps the
// trigonometry that repeats along a face. Inline, so that a loop over many points can run them
// on vector registers.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "renderer/vecmath.h"

namespace renderer {

// The inverse square root of the bit trick (magic 0x5F3759DF, one Newton step).
inline float fast_inverse_sqrt(float x) {
  float y = std::bit_cast<float>(0x5F3759DFu - (std::bit_cast<std::uint32_t>(x) >> 1));
  return y * (1.5f - 0.5f * x * y * y);
}

// Spheroid: onto the ellipsoid with half-axes |s| / 2. -2 q points inwards like the flat faces'
// normals; its length grows with the spheroid and the fixed-function lighting takes normals as
// given, so it is made unit length.
inline void spheroid_point(Vec3& q, Vec3 s, Vec3& n) {
  const float ax = q.x / s.x, ay = q.y / s.y, az = q.z / s.z;
  const float c = 0.5f * fast_inverse_sqrt(ax * ax + ay * ay + az * az);
  q = q * c;
  n = q * -2.0f;
  const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // Scaling by 1 when there is no length keeps n as it is, without a branch.
  n = n * (length > 0 ? 1 / length : 1.0f);
}

// Tube, round across y and z with its axis along x: the factor cos a of both.
inline float tube_factor(Vec3 q, Vec3 s) {
  float a = 0;
  if (q.z != 0) a = std::atan(std::fabs(q.y / s.y) / std::fabs(q.z / s.z));
  if (a > 0.785375f) a = 1.57075f - a;
  return std::cos(a);
}

// Bigbend: the two halves of y fold back along z.
inline void bigbend_point(Vec3& q) {
  const float y = q.y / 1.4145f;
  q.z -= std::fabs(y);
  q.y = y;
}

// Ring: y wraps once round a circle of circumference |sy|, at the angle ring_angle gives.
inline float ring_angle(Vec3 q, Vec3 s) { return 6.283f * q.y / s.y + 1.57075f; }
inline void ring_point(Vec3& q, Vec3 s, float sin_angle, float cos_angle) {
  const float r = q.z - s.y / 6.283f;
  q.z = -(r * sin_angle);
  q.y = -(r * cos_angle);
}

}  // namespace renderer
