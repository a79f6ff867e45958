#include "renderer/slab_runs.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "renderer/draw.h"
#include "renderer/geometry.h"
#include "renderer/mesh_count.h"
#include "renderer/scene.h"

namespace renderer {
namespace {

struct Member {
  unsigned first = 0, front = 0;  // its triangles as built: indices [first, first + front)
  bool two_sided = false;         // then as many again, facing the other way
  Vec3 lo, hi;                    // the bounds of its corners in the world
};

struct SlabRun {
  Vec4 colour;
  std::vector<Member> members;
  VertexBuffer positions, normals, indices;
  unsigned index_count = 0;
  // Which members lie wholly inside the view, found for the view numbered `view`.
  std::vector<bool> inside;
  unsigned view = 0;
};

struct Runs {
  std::vector<SlabRun> runs;
  unsigned generation = 0;
  bool allowed = true;
  // The projection times model-view of the last frame, and its number.
  Mat4 view_matrix{};
  unsigned view = 0;
};

Runs& state() {
  static Runs r;
  return r;
}

bool same_colour(const Vec4& a, const Vec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// What the opaque pass draws, and which of it may join a run.
bool in_opaque_pass(const VUnit& v) { return v.shape_type != shape_none && drawn_opaque(v); }
bool may_join(const VUnit& v) { return v.shape_type == shape_slab && v.texture == no_texture; }

// Corners in one run at most: its indices take 16 bits, which also keeps the driver's working
// memory for one call small.
constexpr unsigned max_run_vertices = 65536;

// Calls f(v, run, starts) for each vunit that belongs in a run, numbering the runs from 0; the
// number of runs, or -1 when f returned false.
template <class F>
int walk_runs(VUnitList& list, F&& f) {
  int run = -1;
  bool open = false;
  Vec4 colour{};
  unsigned vertices = 0;
  for (VUnit& v : list) {
    if (!in_opaque_pass(v)) continue;
    const auto own = static_cast<unsigned>(slab_counts(v.extent, v.deformation, v.target_deformation).vertices);
    if (!may_join(v) || own > max_run_vertices) {
      open = false;
      continue;
    }
    const bool starts = !open || !same_colour(v.color, colour) || vertices + own > max_run_vertices;
    if (starts) {
      ++run;
      open = true;
      colour = v.color;
      vertices = 0;
    }
    vertices += own;
    if (!f(v, run, starts)) return -1;
  }
  return run + 1;
}

// Whether the runs are those of `list` as it is now: the same members in the same places, each
// with the colour and sidedness its mesh was gathered with.
bool runs_hold(VUnitList& list) {
  const Runs& r = state();
  std::size_t members = 0;
  const int count = walk_runs(list, [&](const VUnit& v, int run, bool starts) {
    const RunPlace& p = v.buffers.run;
    const auto at = static_cast<std::size_t>(run);
    if (p.run != run || p.generation != r.generation || at >= r.runs.size() || p.leads != starts ||
        p.two_sided != (v.single_sided != 1) || !same_colour(r.runs[at].colour, v.color))
      return false;
    if (starts) {
      if (at > 0 && r.runs[at - 1].members.size() != members) return false;
      members = 0;
    }
    ++members;
    return true;
  });
  return count == static_cast<int>(r.runs.size()) && (count == 0 || r.runs.back().members.size() == members);
}

// Meshes in the making, one run at a time.
struct Gathered {
  std::vector<Vec3> positions, normals;
  std::vector<std::uint16_t> indices;
};

void close_run(Gathered& g, SlabRun& run) {
  run.positions = create_drawn_buffer(GL_ARRAY_BUFFER_ARB, g.positions.data(), g.positions.size() * sizeof(Vec3));
  run.normals = create_drawn_buffer(GL_ARRAY_BUFFER_ARB, g.normals.data(), g.normals.size() * sizeof(Vec3));
  run.indices =
      create_drawn_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, g.indices.data(), g.indices.size() * sizeof(std::uint16_t));
  run.index_count = static_cast<unsigned>(g.indices.size());
  run.members.shrink_to_fit();
  g.positions.clear();
  g.normals.clear();
  g.indices.clear();
}

// The triangles of the slab's quads, corners at `base` on; `facing_away` swaps the first two
// corners of each. Written through a pointer into room made at once: pushed one by one, each
// index would wait on the store of the vector's end before it.
void add_triangles(const SlabMesh& mesh, unsigned base, bool facing_away, std::vector<std::uint16_t>& out) {
  static constexpr int corners[2][2][3] = {{{0, 1, 3}, {1, 2, 3}}, {{1, 0, 3}, {2, 1, 3}}};
  const std::size_t at = out.size();
  out.resize(at + mesh.indices.size() / 4 * 6);
  std::uint16_t* to = out.data() + at;
  for (std::size_t q = 0; q < mesh.indices.size(); q += 4)
    for (const auto& triangle : corners[facing_away ? 1 : 0])
      for (int k : triangle) *to++ = static_cast<std::uint16_t>(base + mesh.indices[q + static_cast<std::size_t>(k)]);
}

void add_member(VUnit& v, int run, bool starts, SlabRun& into, Gathered& g, unsigned generation) {
  static SlabMesh mesh;
  v.buffers.free();  // buffers of its own, from a frame it was drawn alone in
  build_slab_geometry(v, false, mesh);
  Member m;
  m.first = static_cast<unsigned>(g.indices.size());
  m.two_sided = v.single_sided != 1;
  m.lo = m.hi = mesh.positions.empty() ? Vec3{} : mesh.positions[0];
  for (const Vec3& p : mesh.positions) {
    m.lo = {std::min(m.lo.x, p.x), std::min(m.lo.y, p.y), std::min(m.lo.z, p.z)};
    m.hi = {std::max(m.hi.x, p.x), std::max(m.hi.y, p.y), std::max(m.hi.z, p.z)};
  }
  const auto base = static_cast<unsigned>(g.positions.size());
  g.positions.insert(g.positions.end(), mesh.positions.begin(), mesh.positions.end());
  g.normals.insert(g.normals.end(), mesh.normals.begin(), mesh.normals.end());
  add_triangles(mesh, base, false, g.indices);
  m.front = static_cast<unsigned>(g.indices.size()) - m.first;
  if (m.two_sided) add_triangles(mesh, base, true, g.indices);
  into.members.push_back(m);
  v.quad_count = static_cast<int>(mesh.indices.size() / 4);
  v.buffers.run = {run, generation, m.first, static_cast<unsigned>(g.indices.size()) - m.first, starts, m.two_sided};
  count_mesh_build();
}

void build_runs(VUnitList& list) {
  free_runs();
  Runs& r = state();
  Gathered g;  // let go once the runs are uploaded: they can be large
  walk_runs(list, [&](VUnit& v, int run, bool starts) {
    if (starts) {
      if (!r.runs.empty()) close_run(g, r.runs.back());
      r.runs.emplace_back().colour = v.color;
    }
    add_member(v, run, starts, r.runs.back(), g, r.generation);
    return true;
  });
  if (!r.runs.empty()) close_run(g, r.runs.back());
}

// Whether every corner of the box [lo, hi] lies inside the view volume of `m` (projection times
// model-view), with a margin for rounding; false for anything not a number.
bool wholly_inside(const Mat4& m, Vec3 lo, Vec3 hi) {
  for (int c = 0; c < 8; ++c) {
    const Vec3 p{c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z};
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14], w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    const float e = 0.99f * w;
    if (!(w > 0 && x > -e && x < e && y > -e && y < e && z > -e && z < e)) return false;
  }
  return true;
}

// Notes the current view, numbering it anew when it changed.
void note_view() {
  Runs& r = state();
  GLfloat projection[16], model_view[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, model_view);
  Mat4 p, mv;
  std::memcpy(p.data(), projection, sizeof projection);
  std::memcpy(mv.data(), model_view, sizeof model_view);
  const Mat4 m = multiply(p, mv);
  if (r.view != 0 && std::memcmp(m.data(), r.view_matrix.data(), sizeof(float) * 16) == 0) return;
  r.view_matrix = m;
  if (++r.view == 0) r.view = 1;
}

void find_inside(SlabRun& run) {
  const Runs& r = state();
  if (run.view == r.view && run.inside.size() == run.members.size()) return;
  run.inside.resize(run.members.size());
  for (std::size_t i = 0; i < run.members.size(); ++i)
    run.inside[i] = wholly_inside(r.view_matrix, run.members[i].lo, run.members[i].hi);
  run.view = r.view;
}

void bind_run(const SlabRun& run) {
  glEnableClientState(GL_VERTEX_ARRAY);
  bind_array_pointer(run.positions, GL_VERTEX_ARRAY, 3, 0, 0);
  glEnableClientState(GL_NORMAL_ARRAY);
  bind_array_pointer(run.normals, GL_NORMAL_ARRAY, 3, 0, 0);
}

// Culling as a run draws with it.
void cull_back_faces() {
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
}

// The member's own draws from its triangles as built, leaving culling as they would: front
// faces with culling on and back faces culled, then for a two-sided member the back faces with
// front faces culled, and culling off.
void draw_alone(const SlabRun& run, unsigned first, unsigned front, bool two_sided) {
  cull_back_faces();
  draw_triangles(run.indices, first, front);
  if (!two_sided) return;
  glCullFace(GL_FRONT);
  draw_triangles(run.indices, first, front);
  glDisable(GL_CULL_FACE);
}

}  // namespace

void prepare_runs(VUnitList& list) {
  if (!state().allowed) return;
  if (!runs_hold(list)) build_runs(list);
}

bool in_run(const VUnit& v) {
  const RunPlace& p = v.buffers.run;
  return state().allowed && p.run >= 0 && p.generation == state().generation;
}

void draw_run_of(const VUnit& v) {
  if (!v.buffers.run.leads) return;
  SlabRun& run = state().runs[static_cast<std::size_t>(v.buffers.run.run)];
  note_view();
  find_inside(run);
  const GLfloat c[4] = {v.color.x, v.color.y, v.color.z, v.color.w};
  glColor4fv(c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
  bind_run(run);
  // Stretches of members wholly in view in one call each; a two-sided member the view cuts
  // on its own between them.
  unsigned from = 0;
  for (std::size_t i = 0; i < run.members.size(); ++i) {
    const Member& m = run.members[i];
    if (run.inside[i] || !m.two_sided) continue;
    if (m.first > from) {
      cull_back_faces();
      draw_triangles(run.indices, from, m.first - from);
    }
    draw_alone(run, m.first, m.front, true);
    from = m.first + 2 * m.front;
  }
  if (run.index_count > from) {
    cull_back_faces();
    draw_triangles(run.indices, from, run.index_count - from);
    // Culling as the last member's own draws would leave it.
    if (run.members.back().two_sided) {
      glCullFace(GL_FRONT);
      glDisable(GL_CULL_FACE);
    }
  }
  glDisableClientState(GL_NORMAL_ARRAY);
}

void draw_from_run(const VUnit& v) {
  const RunPlace& p = v.buffers.run;
  const SlabRun& run = state().runs[static_cast<std::size_t>(p.run)];
  bind_run(run);
  draw_alone(run, p.first, p.two_sided ? p.count / 2 : p.count, p.two_sided);
  glDisableClientState(GL_NORMAL_ARRAY);
}

void free_runs() {
  Runs& r = state();
  r.runs.clear();
  if (++r.generation == 0) r.generation = 1;
}

void allow_runs(bool allowed) {
  free_runs();
  state().allowed = allowed;
}

}  // namespace renderer
