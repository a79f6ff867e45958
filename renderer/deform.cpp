#include <cmath>

#include "renderer/bend.h"
#include "renderer/geometry.h"

namespace renderer {
namespace {

bool bends(int k) { return k == 1 || k == 2 || k == 5 || k == 6; }

}  // namespace

void deform(int k, Vec3& p, Vec3 s, Vec3& n) {
  if (!bends(k)) return;
  Vec3 q = p - s * 0.5f;
  switch (k) {
    case 1:
      spheroid_point(q, s, n);
      break;
    case 2: {
      const float c = tube_factor(q, s);
      q.y *= c;
      q.z *= c;
      break;
    }
    case 5:
      bigbend_point(q);
      break;
    case 6: {
      const float angle = ring_angle(q, s);
      ring_point(q, s, std::sin(angle), std::cos(angle));
      break;
    }
  }
  p = q + s * 0.5f;
}

bool blend_bends(int a, int b, float f) {
  if (f == 0 || a == b) return bends(a);
  if (f == 1) return bends(b);
  return true;  // the mix of two points rounds, even of two unmoved ones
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
