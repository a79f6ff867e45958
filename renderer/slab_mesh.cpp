#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "renderer/geometry.h"
#include "renderer/mesh_count.h"
#include "renderer/scene.h"

namespace renderer {
namespace {

struct Face {
  int corner[4];  // c0..c3 as bits: 1 x = w, 2 y = -h, 4 z = d
  Vec3 normal;
  int count[2];  // 0 nx, 1 ny, 2 nz
};

// Normals point into the box; each face's corner order makes its inward side the front side.
constexpr Face faces[6] = {
    {{7, 3, 2, 6}, {0, 1, 0}, {0, 2}}, {{5, 1, 0, 4}, {0, -1, 0}, {0, 2}}, {{7, 6, 4, 5}, {0, 0, -1}, {0, 1}},
    {{2, 3, 1, 0}, {0, 0, 1}, {0, 1}}, {{3, 7, 5, 1}, {-1, 0, 0}, {1, 2}}, {{6, 2, 0, 4}, {1, 0, 0}, {1, 2}},
};

// Texture coordinates of c0..c3 on a face of one quad.
constexpr Vec2 corner_uv[4] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};

int subdivisions(float extent) {
  float a = std::fabs(extent);
  if (a >= 20) return 20;
  return a >= 1 ? static_cast<int>(a) : 0;  // NaN lands here too
}

Vec3 corner(int bits, Vec3 s) { return {bits & 1 ? s.x : 0, bits & 2 ? s.y : 0, bits & 4 ? s.z : 0}; }

}  // namespace

SlabCounts slab_counts(Vec3 e, int deformation, int target_deformation) {
  SlabCounts c{1, 1, 1, 0, 0};
  if (deformation != 0 || (target_deformation != 0 && target_deformation != -1))
    c = {subdivisions(e.x), subdivisions(e.y), subdivisions(e.z), 0, 0};
  const int n[3] = {c.nx, c.ny, c.nz};
  for (const Face& f : faces) {
    int m = n[f.count[0]], k = n[f.count[1]];
    if (m == 0 || k == 0) continue;
    c.vertices += (m + 1) * (k + 1);
    c.quads += m * k;
  }
  return c;
}

namespace {

// A face is built row by row, a row being the points j = 0..n of one i. The loops over a row run
// a fixed count of L lanes, the least of 4, 8, 16 and 24 that holds it (rows have at most 21
// points), so that the compiler keeps them on vector registers; the lanes past n hold finite
// points that nothing reads.
template <int L>
struct Row {
  float x[L], y[L], z[L];
  float nx[L], ny[L], nz[L];
};

// One deformation over the rows of one face. The tube's cos a and the ring's sine and cosine
// are found again only for inputs that differ bit for bit from those of the point before in the
// row or of the same point a row before: on most faces a coordinate they read stays the same
// along a row or down a column, and equal inputs give equal results.
template <int L>
struct Bender {
  int k;
  Vec3 s;

  Bender(int k_, Vec3 s_) : k(k_), s(s_) {}

  void bend(Row<L>& r, int count) {
    const Vec3 h = s * 0.5f;
    switch (k) {
      case 1:
        for (int j = 0; j < L; ++j) {
          Vec3 q = Vec3{r.x[j], r.y[j], r.z[j]} - h, n{r.nx[j], r.ny[j], r.nz[j]};
          spheroid_point(q, s, n);
          put(r, j, q + h);
          r.nx[j] = n.x;
          r.ny[j] = n.y;
          r.nz[j] = n.z;
        }
        break;
      case 2: {
        float factors[L];
        find(
            count,
            [&](int j) {
              const Vec3 q = centred(r, j);
              return std::uint64_t{std::bit_cast<std::uint32_t>(q.y)} << 32 | std::bit_cast<std::uint32_t>(q.z);
            },
            [&](int j, float* out) { out[0] = tube_factor(centred(r, j), s); });
        for (int j = 0; j < L; ++j) factors[j] = j < count ? found_[j][0] : 1.0f;
        for (int j = 0; j < L; ++j) {
          Vec3 q = Vec3{r.x[j], r.y[j], r.z[j]} - h;
          q.y *= factors[j];
          q.z *= factors[j];
          put(r, j, q + h);
        }
        break;
      }
      case 5:
        for (int j = 0; j < L; ++j) {
          Vec3 q = Vec3{r.x[j], r.y[j], r.z[j]} - h;
          bigbend_point(q);
          put(r, j, q + h);
        }
        break;
      case 6: {
        float angles[L], sines[L], cosines[L];
        for (int j = 0; j < L; ++j) angles[j] = ring_angle(Vec3{r.x[j], r.y[j], r.z[j]} - h, s);
        find(
            count, [&](int j) { return std::uint64_t{std::bit_cast<std::uint32_t>(angles[j])}; },
            [&](int j, float* out) {
              out[0] = std::sin(angles[j]);
              out[1] = std::cos(angles[j]);
            });
        for (int j = 0; j < L; ++j) {
          sines[j] = j < count ? found_[j][0] : 0.0f;
          cosines[j] = j < count ? found_[j][1] : 1.0f;
        }
        for (int j = 0; j < L; ++j) {
          Vec3 q = Vec3{r.x[j], r.y[j], r.z[j]} - h;
          ring_point(q, s, sines[j], cosines[j]);
          put(r, j, q + h);
        }
        break;
      }
      default:
        break;
    }
  }

 private:
  bool kept_ = false;  // a row's inputs and results are kept
  std::uint64_t inputs_[L];
  float found_[L][2];

  static void put(Row<L>& r, int j, Vec3 p) {
    r.x[j] = p.x;
    r.y[j] = p.y;
    r.z[j] = p.z;
  }

  Vec3 centred(const Row<L>& r, int j) const { return Vec3{r.x[j], r.y[j], r.z[j]} - s * 0.5f; }

  // found_[j] for the row's points, by `compute` where `inputs` of point j are new.
  template <class Inputs, class Compute>
  void find(int count, Inputs inputs, Compute compute) {
    for (int j = 0; j < count; ++j) {
      const std::uint64_t in = inputs(j);
      if (kept_ && in == inputs_[j]) {
        // as the row before
      } else if (j > 0 && in == inputs_[j - 1]) {
        found_[j][0] = found_[j - 1][0];
        found_[j][1] = found_[j - 1][1];
      } else {
        compute(j, found_[j]);
      }
      inputs_[j] = in;
    }
    kept_ = true;
  }
};

// The quads of a slab's faces, four indices each: the same for every slab with the same counts,
// so those of the last few counts asked for are kept (a scene mixes a few kinds of slab).
const std::vector<std::uint16_t>& quad_indices(const SlabCounts& counts) {
  struct Kept {
    int counts[3] = {-1, -1, -1};
    std::vector<std::uint16_t> indices;
  };
  static std::array<Kept, 8> kept;
  static std::size_t next = 0;
  const int n[3] = {counts.nx, counts.ny, counts.nz};
  for (const Kept& k : kept)
    if (std::equal(n, n + 3, k.counts)) return k.indices;
  Kept& fresh = kept[next];
  next = (next + 1) % kept.size();
  fresh.indices.resize(static_cast<std::size_t>(counts.quads) * 4);
  int base = 0;
  std::size_t q = 0;
  for (const Face& f : faces) {
    const int m = n[f.count[0]], k = n[f.count[1]];
    if (m == 0 || k == 0) continue;
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < k; ++j) {
        const int p00 = base + i * (k + 1) + j;
        fresh.indices[q++] = static_cast<std::uint16_t>(p00);
        fresh.indices[q++] = static_cast<std::uint16_t>(p00 + 1);
        fresh.indices[q++] = static_cast<std::uint16_t>(p00 + k + 2);
        fresh.indices[q++] = static_cast<std::uint16_t>(p00 + k + 1);
      }
    base += (m + 1) * (k + 1);
  }
  std::copy(n, n + 3, fresh.counts);
  return fresh.indices;
}

// Float by float: a copy of the whole vector would go through memory.
void put_floats(std::byte* at, Vec3 p) {
  std::memcpy(at, &p.x, sizeof p.x);
  std::memcpy(at + sizeof p.x, &p.y, sizeof p.y);
  std::memcpy(at + 2 * sizeof p.x, &p.z, sizeof p.z);
}

// Where build_points puts a slab's points: room for the counts' vertices in each, texture
// coordinates only when asked for.
struct PointsOut {
  std::byte* positions;
  std::byte* normals;
  std::byte* texcoords;
};

// The row's points, moved by `matrix` when there is one, into `out` from point `at` on.
template <int L>
void put_row(Row<L>& r, const Mat4* matrix, int count, int at, const PointsOut& out) {
  if (matrix) {
    const Mat4 m = *matrix;
    for (int j = 0; j < L; ++j) {
      const Vec3 p = transform_point(m, {r.x[j], r.y[j], r.z[j]});
      const Vec3 n = transform_normal(m, {r.nx[j], r.ny[j], r.nz[j]});
      r.x[j] = p.x;
      r.y[j] = p.y;
      r.z[j] = p.z;
      r.nx[j] = n.x;
      r.ny[j] = n.y;
      r.nz[j] = n.z;
    }
  }
  std::byte* positions = out.positions + static_cast<std::size_t>(at) * sizeof(Vec3);
  std::byte* normals = out.normals + static_cast<std::size_t>(at) * sizeof(Vec3);
  for (int j = 0; j < count; ++j) {
    const Vec3 p{r.x[j], r.y[j], r.z[j]}, n{r.nx[j], r.ny[j], r.nz[j]};
    std::memcpy(positions + j * sizeof(Vec3), &p, sizeof p);
    std::memcpy(normals + j * sizeof(Vec3), &n, sizeof n);
  }
}

// The weights of c0..c3 at point (i, j) of a face of m x k quads, inv being 1 / (m k).
struct Weights {
  float w0, w1, w2, w3;
};
Weights weights(int i, int j, int m, int k, float inv) {
  return {static_cast<float>(i * j) * inv, static_cast<float>(i * (k - j)) * inv,
          static_cast<float>((m - i) * (k - j)) * inv, static_cast<float>((m - i) * j) * inv};
}

// The points of one face of m x k quads, from point `base` on, bent, then moved by `matrix` when
// there is one.
struct FaceJob {
  const Face& face;
  int m, k, base;
  Vec3 s;
  int deformation, target_deformation;
  float morph_fraction;
  bool blended;
};

template <int L>
void build_face(const FaceJob& job, const PointsOut& out, const Mat4* matrix) {
  const Face& face = job.face;
  const int m = job.m, k = job.k;
  const Vec3 s = job.s;
  const float f = job.morph_fraction;
  const Vec3 c0 = corner(face.corner[0], s), c1 = corner(face.corner[1], s), c2 = corner(face.corner[2], s),
             c3 = corner(face.corner[3], s);
  const float inv = 1.0f / static_cast<float>(m * k);
  Bender<L> first{job.blended && f == 1 ? job.target_deformation : job.deformation, s};
  Bender<L> second{job.target_deformation, s};
  const bool mixed = job.blended && f != 1;
  for (int i = 0; i <= m; ++i) {
    Row<L> r, other;
    for (int j = 0; j < L; ++j) {
      const Weights w = weights(i, j, m, k, inv);
      const Vec3 p = c0 * w.w0 + c1 * w.w1 + c2 * w.w2 + c3 * w.w3;
      r.x[j] = p.x;
      r.y[j] = p.y;
      r.z[j] = p.z;
      r.nx[j] = face.normal.x;
      r.ny[j] = face.normal.y;
      r.nz[j] = face.normal.z;
    }
    const int at = job.base + i * (k + 1);
    if (out.texcoords) {
      float uv[2 * L];
      for (int j = 0; j < L; ++j) {
        const Weights w = weights(i, j, m, k, inv);
        uv[2 * j] = corner_uv[0].x * w.w0 + corner_uv[1].x * w.w1 + corner_uv[2].x * w.w2 + corner_uv[3].x * w.w3;
        uv[2 * j + 1] = corner_uv[0].y * w.w0 + corner_uv[1].y * w.w1 + corner_uv[2].y * w.w2 + corner_uv[3].y * w.w3;
      }
      std::memcpy(out.texcoords + static_cast<std::size_t>(at) * sizeof(Vec2), uv,
                  static_cast<std::size_t>(k + 1) * sizeof(Vec2));
    }
    if (mixed) other = r;
    first.bend(r, k + 1);
    if (mixed) {
      second.bend(other, k + 1);
      for (int j = 0; j < L; ++j) {
        r.x[j] = r.x[j] * (1 - f) + other.x[j] * f;
        r.y[j] = r.y[j] * (1 - f) + other.y[j] * f;
        r.z[j] = r.z[j] * (1 - f) + other.z[j] * f;
        r.nx[j] = r.nx[j] * (1 - f) + other.nx[j] * f;
        r.ny[j] = r.ny[j] * (1 - f) + other.ny[j] * f;
        r.nz[j] = r.nz[j] * (1 - f) + other.nz[j] * f;
      }
    }
    put_row(r, matrix, k + 1, at, out);
  }
}

// The slab's points, face by face.
void build_points(const VUnit& v, const SlabCounts& counts, const PointsOut& out, const Mat4* matrix) {
  const Vec3 s{v.extent.x, -v.extent.y, v.extent.z};
  const bool blended = !(v.morph_fraction == 0 || v.target_deformation == -1 || v.target_deformation == v.deformation);
  const int n[3] = {counts.nx, counts.ny, counts.nz};
  int base = 0;
  for (const Face& face : faces) {
    const int m = n[face.count[0]], k = n[face.count[1]];
    if (m == 0 || k == 0) continue;  // no quads, and its points would divide by zero
    const FaceJob job{face, m, k, base, s, v.deformation, v.target_deformation, v.morph_fraction, blended};
    if (k + 1 <= 4)
      build_face<4>(job, out, matrix);
    else if (k + 1 <= 8)
      build_face<8>(job, out, matrix);
    else if (k + 1 <= 16)
      build_face<16>(job, out, matrix);
    else
      build_face<24>(job, out, matrix);
    base += (m + 1) * (k + 1);
  }
}

void build_mesh(const VUnit& v, bool textured, SlabMesh& out, const Mat4* matrix) {
  const SlabCounts counts = slab_counts(v.extent, v.deformation, v.target_deformation);
  out.positions.resize(counts.vertices);
  out.normals.resize(counts.vertices);
  out.texcoords.resize(textured ? counts.vertices : 0);
  const auto bytes = [](auto& a) { return reinterpret_cast<std::byte*>(a.data()); };
  build_points(v, counts, {bytes(out.positions), bytes(out.normals), textured ? bytes(out.texcoords) : nullptr},
               matrix);
  out.indices = quad_indices(counts);
}

}  // namespace

void build_local_slab(const VUnit& v, bool textured, SlabMesh& out) { build_mesh(v, textured, out, nullptr); }

void build_slab_geometry(const VUnit& v, bool textured, SlabMesh& out) { build_mesh(v, textured, out, &v.matrix); }

namespace {

// What a slab's mesh before its matrix is made from, the fraction only where it blends, floats
// by their bits.
struct SlabShape {
  std::uint32_t extent[3];
  int deformation, target_deformation;
  std::uint32_t morph_fraction;
  bool textured;

  SlabShape(const VUnit& v, bool with_texture)
      : extent{std::bit_cast<std::uint32_t>(v.extent.x), std::bit_cast<std::uint32_t>(v.extent.y),
               std::bit_cast<std::uint32_t>(v.extent.z)},
        deformation(v.deformation),
        target_deformation(v.target_deformation),
        morph_fraction(v.morph_fraction == 0 || v.target_deformation == -1 || v.target_deformation == v.deformation
                           ? 0
                           : std::bit_cast<std::uint32_t>(v.morph_fraction)),
        textured(with_texture) {}
  auto operator<=>(const SlabShape&) const = default;
};

// The meshes of transition records before their matrices: during a sworph most records keep
// their shape and only move, so each is bent once and only moved again each frame. Records of
// one shape share one mesh, which then stays in the cache while they are moved.
struct LocalSlab {
  SlabShape shape;
  SlabMesh mesh;
};
struct LocalSlabs {
  std::unordered_map<const VUnit*, std::shared_ptr<const LocalSlab>> of_record;
  std::map<SlabShape, std::weak_ptr<const LocalSlab>> by_shape;  // a shape goes with its last record
};

LocalSlabs& local_slabs() {
  static LocalSlabs cache;
  return cache;
}

const SlabMesh& local_slab(const VUnit& v, bool textured) {
  LocalSlabs& cache = local_slabs();
  const SlabShape shape(v, textured);
  std::shared_ptr<const LocalSlab>& kept = cache.of_record[&v];
  if (kept && kept->shape == shape) return kept->mesh;
  if (kept && kept.use_count() == 1) cache.by_shape.erase(kept->shape);
  std::weak_ptr<const LocalSlab>& shared = cache.by_shape[shape];
  kept = shared.lock();
  if (!kept) {
    auto fresh = std::make_shared<LocalSlab>(LocalSlab{shape, {}});
    build_local_slab(v, textured, fresh->mesh);
    kept = fresh;
    shared = kept;
  }
  return kept->mesh;
}

}  // namespace

void forget_local_slabs() {
  local_slabs().of_record.clear();
  local_slabs().by_shape.clear();
}

void build_slab_mesh(VUnit& v, bool textured) {
  const SlabCounts counts = slab_counts(v.extent, v.deformation, v.target_deformation);
  const auto points = static_cast<std::size_t>(counts.vertices);
  // Built straight into the buffers' client memory, then uploaded from there.
  v.buffers[positions] = client_vertex_buffer(points * sizeof(Vec3));
  v.buffers[normals] = client_vertex_buffer(points * sizeof(Vec3));
  if (textured) v.buffers[texcoords] = client_vertex_buffer(points * sizeof(Vec2));
  const PointsOut out{v.buffers[positions].data(), v.buffers[normals].data(),
                      textured ? v.buffers[texcoords].data() : nullptr};
  const std::vector<std::uint16_t>* quads = nullptr;
  if (v.from_unit || v.to_unit) {
    const SlabMesh& kept = local_slab(v, textured);
    // Local copies: the byte stores below could alias the vunit's matrix and the kept vectors.
    const Mat4 m = v.matrix;
    const Vec3 *kept_positions = kept.positions.data(), *kept_normals = kept.normals.data();
    for (std::size_t i = 0; i < points; ++i) {
      put_floats(out.positions + i * sizeof(Vec3), transform_point(m, kept_positions[i]));
      put_floats(out.normals + i * sizeof(Vec3), transform_normal(m, kept_normals[i]));
    }
    if (textured && points) std::memcpy(out.texcoords, kept.texcoords.data(), points * sizeof(Vec2));
    quads = &kept.indices;
  } else {
    build_points(v, counts, out, &v.matrix);
    quads = &quad_indices(counts);
  }
  upload_vertex_buffer(v.buffers[positions], GL_ARRAY_BUFFER_ARB);
  upload_vertex_buffer(v.buffers[normals], GL_ARRAY_BUFFER_ARB);
  if (textured) upload_vertex_buffer(v.buffers[texcoords], GL_ARRAY_BUFFER_ARB);
  v.buffers[indices] =
      create_vertex_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, quads->data(), quads->size() * sizeof(std::uint16_t));
  v.quad_count = counts.quads;
  count_mesh_build();
}

}  // namespace renderer
