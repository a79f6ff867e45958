#include <bit>
#include <cmath>
#include <cstdint>

#include "renderer/geometry.h"

namespace renderer {

float fast_inverse_sqrt(float x) {
  float y = std::bit_cast<float>(0x5F3759DFu - (std::bit_cast<std::uint32_t>(x) >> 1));
  return y * (1.5f - 0.5f * x * y * y);
}

void deform(int k, Vec3& p, Vec3 s, Vec3& n) {
  if (k != 1 && k != 2 && k != 5 && k != 6) return;
  Vec3 q = p - s * 0.5f;
  switch (k) {
    case 1: {  // spheroid: onto the ellipsoid with half-axes |s| / 2
      float ax = q.x / s.x, ay = q.y / s.y, az = q.z / s.z;
      float c = 0.5f * fast_inverse_sqrt(ax * ax + ay * ay + az * az);
      q = q * c;
      // -2 q points inwards like the flat faces' normals; its length grows with the spheroid
      // and the fixed-function lighting takes normals as given, so it is made unit length.
      n = q * -2.0f;
      if (float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z); length > 0) n = n * (1 / length);
      break;
    }
    case 2: {  // tube: round across y and z, axis along x
      float a = 0;
      if (q.z != 0) a = std::atan(std::fabs(q.y / s.y) / std::fabs(q.z / s.z));
      if (a > 0.785375f) a = 1.57075f - a;
      float c = std::cos(a);
      q.y *= c;
      q.z *= c;
      break;
    }
    case 5: {  // bigbend: the two halves of y fold back along z
      float y = q.y / 1.4145f;
      q.z -= std::fabs(y);
      q.y = y;
      break;
    }
    case 6: {  // ring: y wraps once round a circle of circumference |sy|
      float radius = s.y / 6.283f;
      float r = q.z - radius;
      float theta = 6.283f * q.y / s.y + 1.57075f;
      q.z = -(r * std::sin(theta));
      q.y = -(r * std::cos(theta));
      break;
    }
  }
  p = q + s * 0.5f;
}

void deform_blended(int a, int b, float f, Vec3& p, Vec3 s, Vec3& n) {
  // One deformation blended with itself is that deformation, exactly.
  if (f == 0 || a == b) return deform(a, p, s, n);
  if (f == 1) return deform(b, p, s, n);
  Vec3 pa = p, na = n, pb = p, nb = n;
  deform(a, pa, s, na);
  deform(b, pb, s, nb);
  p = pa * (1 - f) + pb * f;
  n = na * (1 - f) + nb * f;
}

}  // namespace renderer
