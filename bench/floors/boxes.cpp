// The frame floors: N unit boxes (six faces of four corners, inward normals, quads) drawn as a
// still frame with the program's frame state (depth test, blending, alpha test, one light).
//   boxes per_box N   one buffer object per box holding its vertices and indices; one draw
//                     call per box, each after setting the box's colour and material
//   boxes merged N    every box in one buffer, drawn by one call
// Prints the median still frame time and the resident memory each box adds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/frames/still_scene.h"

#include <GL/glu.h>

namespace {

struct Vertex {
  float position[3], normal[3];
};

// Corners as bits (1: x = 1, 2: y = -1, 4: z = 1) and the inward normal of each face.
constexpr int faces[6][4] = {{7, 3, 2, 6}, {5, 1, 0, 4}, {7, 6, 4, 5}, {2, 3, 1, 0}, {3, 7, 5, 1}, {6, 2, 0, 4}};
constexpr float normals[6][3] = {{0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}};

void box_vertices(const float at[3], Vertex* out) {
  for (int f = 0; f < 6; ++f)
    for (int c = 0; c < 4; ++c) {
      const int bits = faces[f][c];
      Vertex& v = out[f * 4 + c];
      v.position[0] = at[0] + (bits & 1 ? 1.0f : 0.0f);
      v.position[1] = at[1] - (bits & 2 ? 1.0f : 0.0f);
      v.position[2] = at[2] + (bits & 4 ? 1.0f : 0.0f);
      std::memcpy(v.normal, normals[f], sizeof v.normal);
    }
}

void frame_state() {
  glClearColor(0, 0, 0, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat position[4] = {0, 0, -1, 0}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glLightfv(GL_LIGHT0, GL_AMBIENT, grey);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, grey);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45, static_cast<double>(bench::window_width) / bench::window_height, 10, 30000);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(0, 0, -50);
}

constexpr GLfloat white[4] = {1, 1, 1, 1};
constexpr std::size_t vertex_bytes = 24 * sizeof(Vertex);

}  // namespace

int main(int argc, char** argv) {
  const bool merged = argc > 1 && std::string(argv[1]) == "merged";
  const int n = argc > 2 ? std::atoi(argv[2]) : 10000;
  if (!bench::open_gl_window()) {
    std::printf("no OpenGL window: %s\n", SDL_GetError());
    return 1;
  }
  frame_state();
  glFinish();
  const long before = bench::resident_bytes();
  const bench::BoxGrid grid(n);
  Vertex vertices[24];
  std::vector<GLuint> buffers;
  std::size_t index_count = 0;
  if (merged) {
    // 32-bit indices: one draw reaches every vertex.
    std::vector<Vertex> all(static_cast<std::size_t>(n) * 24);
    std::vector<std::uint32_t> indices(static_cast<std::size_t>(n) * 24);
    for (int i = 0; i < n; ++i) {
      float at[3];
      grid.place(i, at);
      box_vertices(at, &all[static_cast<std::size_t>(i) * 24]);
      for (int k = 0; k < 24; ++k) indices[static_cast<std::size_t>(i) * 24 + k] = static_cast<std::uint32_t>(i * 24 + k);
    }
    buffers.resize(2);
    glGenBuffers(2, buffers.data());
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(Vertex)), all.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
    index_count = indices.size();
  } else {
    // Vertices then their sixteen-bit indices, in one buffer bound to both targets.
    std::uint16_t indices[24];
    for (int k = 0; k < 24; ++k) indices[k] = static_cast<std::uint16_t>(k);
    buffers.resize(static_cast<std::size_t>(n));
    glGenBuffers(n, buffers.data());
    for (int i = 0; i < n; ++i) {
      float at[3];
      grid.place(i, at);
      box_vertices(at, vertices);
      glBindBuffer(GL_ARRAY_BUFFER, buffers[static_cast<std::size_t>(i)]);
      glBufferData(GL_ARRAY_BUFFER, vertex_bytes + sizeof indices, nullptr, GL_STATIC_DRAW);
      glBufferSubData(GL_ARRAY_BUFFER, 0, vertex_bytes, vertices);
      glBufferSubData(GL_ARRAY_BUFFER, vertex_bytes, sizeof indices, indices);
    }
  }
  auto draw = [&] {
    frame_state();
    if (merged) {
      glColor4fv(white);
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
      glVertexPointer(3, GL_FLOAT, sizeof(Vertex), nullptr);
      glNormalPointer(GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(12));
      glDrawElements(GL_QUADS, static_cast<GLsizei>(index_count), GL_UNSIGNED_INT, nullptr);
      return;
    }
    for (GLuint b : buffers) {
      glColor4fv(white);
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
      glBindBuffer(GL_ARRAY_BUFFER, b);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b);
      glVertexPointer(3, GL_FLOAT, sizeof(Vertex), nullptr);
      glNormalPointer(GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(12));
      glDrawElements(GL_QUADS, 24, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(vertex_bytes));
    }
  };
  draw();  // the driver's first use of each buffer
  glFinish();
  const double ms = bench::still_frame_ms(5, draw);
  bench::print_figures(ms, static_cast<double>(bench::resident_bytes() - before) / n);
  return 0;
}
