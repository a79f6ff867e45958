#include "renderer/draw.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>

#include "renderer/camera.h"
#include "renderer/conversion.h"
#include "renderer/fonts.h"
#include "renderer/geometry.h"
#include "renderer/renderer.h"
#include "renderer/scene.h"
#include "renderer/slab_runs.h"
#include "renderer/transition.h"
#include "renderer/sworph.h"

namespace renderer {
namespace {

void draw_slab(VUnit& v) {
  if (!v.buffers[positions]) build_slab_mesh(v, v.texture != no_texture);
  glEnableClientState(GL_VERTEX_ARRAY);
  bind_array_pointer(v.buffers[positions], GL_VERTEX_ARRAY, 3, 0, 0);
  if (const VertexBuffer& t = v.buffers[texcoords]) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    bind_array_pointer(t, GL_TEXTURE_COORD_ARRAY, 2, 0, 0);
  }
  if (const VertexBuffer& n = v.buffers[normals]) {
    glEnableClientState(GL_NORMAL_ARRAY);
    bind_array_pointer(n, GL_NORMAL_ARRAY, 3, 0, 0);
  }
  const VertexBuffer& index = v.buffers[indices];
  glCullFace(GL_BACK);  // a two-sided slab before this one left front faces culled
  if (v.single_sided == 1) {
    draw_quads(index, 4 * v.quad_count);
  } else {
    glEnable(GL_CULL_FACE);
    draw_quads(index, 4 * v.quad_count);
    glCullFace(GL_FRONT);
    draw_quads(index, 4 * v.quad_count);
    glDisable(GL_CULL_FACE);
  }
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
}

void draw_point_shape(VUnit& v, float t) {
  if (!v.buffers[positions]) build_point_shape(v, ease(t));
  glEnableClientState(GL_VERTEX_ARRAY);
  const VertexBuffer& p = v.buffers[positions];
  bind_array_pointer(p, GL_VERTEX_ARRAY, 3, 0, 0);
  const GLenum mode = v.shape_type == shape_line      ? GL_LINE_STRIP
                      : v.shape_type == shape_polygon ? GL_POLYGON
                                                      : GL_TRIANGLE_STRIP;
  glDrawArrays(mode, 0, static_cast<GLsizei>(p.size() / 12));
}

bool text_culling = true;

// Whether the box lies wholly on the far side of one plane of the view volume of `clip`
// (projection times model view), each side plane moved out by `margin` of the window's half
// extent and the near and far planes by a thousandth: then nothing of it can reach a pixel.
bool outside_view(const Mat4& clip, const MeshBuffers& b, Vec2 margin) {
  int out_of_all = 0x3F;
  for (int k = 0; k < 8 && out_of_all; ++k) {
    const float p[3] = {k & 1 ? b.high[0] : b.low[0], k & 2 ? b.high[1] : b.low[1], k & 4 ? b.high[2] : b.low[2]};
    float c[4];
    for (int r = 0; r < 4; ++r) c[r] = clip[r] * p[0] + clip[4 + r] * p[1] + clip[8 + r] * p[2] + clip[12 + r];
    const float w = c[3], wx = (1 + margin.x) * w, wy = (1 + margin.y) * w, wz = 1.001f * w;
    out_of_all &= (c[0] < -wx) | (c[0] > wx) << 1 | (c[1] < -wy) << 2 | (c[1] > wy) << 3 | (c[2] < -wz) << 4 |
                  (c[2] > wz) << 5;
  }
  return out_of_all != 0;
}

// `clip`: the view volume of a normal frame, outside which text need not be drawn; null when
// picking.
void draw_tetroid(const View& view, VUnit& v, bool picking, bool is_pick_target, const Mat4* clip) {
  if (!v.buffers[positions]) build_text_mesh(v);
  if (picking) {
    draw_text_for_picking(v, is_pick_target);
    return;
  }
  // Eight window pixels of margin: the caret's two-pixel line may stand out of its cells.
  const Vec2 margin{16.0f / static_cast<float>(view.width), 16.0f / static_cast<float>(view.height)};
  if (clip && v.buffers.boxed && outside_view(*clip, v.buffers, margin)) return;
  draw_text(v, view.focus, view.focus_index);
}

// `runs`: the opaque pass may draw runs of alike slabs (renderer/slab_runs.h).
void draw_pass(const View& view, VUnitList& list, int pass, bool picking, const VUnit* pick_target,
               float t, bool runs, const Mat4* clip) {
  for (std::size_t k = 0; k < list.size(); ++k) {
    VUnit& v = list[k];
    if (v.shape_type == shape_none || drawn_opaque(v) != (pass == 0)) continue;
    if (runs && pass == 0 && in_run(v)) {
      if (!picking) {
        draw_run_of(v);
      } else if (!pick_target || &v == pick_target) {
        glColor4ubv(pick_colour(static_cast<unsigned>(k)).data());
        draw_from_run(v);
      }
      continue;
    }
    if (!picking) {
      if (v.texture != no_texture) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, v.texture);
      }
      const GLfloat c[4] = {v.color.x, v.color.y, v.color.z, v.color.w};
      glColor4fv(c);
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
    } else {
      if ((pick_target && &v != pick_target) || v.shape_type == shape_trianglestrip) continue;
      glColor4ubv(pick_colour(static_cast<unsigned>(k)).data());
    }
    if (v.single_sided != 0)
      glEnable(GL_CULL_FACE);
    else
      glDisable(GL_CULL_FACE);
    if (t != 1 && !text_mesh_current(v)) v.buffers.free();
    switch (v.shape_type) {
      case shape_slab: draw_slab(v); break;
      case shape_tetroid: draw_tetroid(view, v, picking, pick_target == &v, clip); break;
      case shape_trianglestrip:
      case shape_polygon:
      case shape_line: draw_point_shape(v, t); break;
      default: break;
    }
    glDisable(GL_TEXTURE_2D);
    glGetError();
  }
}

// The pick region: the frame moved so that the pixel under the view's pick point lands on pixel
// (0, 0), and drawing cut to that one pixel. A 1 x 1 region blown up to the whole viewport would
// sample the pixel near its corner, not where the frame samples it, and disagree at edges.
void pick_region(const View& view) {
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  const double row = viewport[3] - 1.0 - view.pick_y;  // y up from the bottom
  gluPickMatrix(view.pick_x + viewport[2] / 2.0, row + viewport[3] / 2.0, viewport[2], viewport[3], viewport);
}

// A translucent green bar along the bottom of the window shows that a prompt is set; the rest of
// the frame's state stays as the passes left it. A pick sees it where it is drawn, covering what
// lies behind it, and reads its colour, which is no vunit's.
void draw_prompt_bar(const View& view, bool picking) {
  const float w = static_cast<float>(view.width), h = static_cast<float>(view.height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (picking) pick_region(view);
  glOrtho(0, w, 0, h, -1, 1);
  // Its corners run clockwise: a single-sided vunit drawn last leaves culling on, which would
  // hide it.
  glDisable(GL_CULL_FACE);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat colour[4] = {0, 1, 0, 0.1f};
  glColor4fv(colour);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
  glBegin(GL_POLYGON);
  glVertex2f(10, 30);
  glVertex2f(w - 10, 30);
  glVertex2f(w - 10, 10);
  glVertex2f(10, 10);
  glEnd();
}

void set_camera_view() {
  const Camera& c = camera();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(c.angles.z, 0, 0, 1);
  glRotatef(c.angles.x, 1, 0, 0);
  glRotatef(c.angles.y, 0, 1, 0);
  glTranslatef(-c.position.x, -c.position.y, -c.position.z);
}

}  // namespace

bool drawn_opaque(const VUnit& v) {
  if (v.color.w == 1) return true;
  return v.color.w > 0.5f && ((v.to_unit && v.to_unit->color.w == 1) || (v.from_unit && v.from_unit->color.w == 1));
}

std::array<unsigned char, 4> pick_colour(unsigned k) {
  return {static_cast<unsigned char>(k), static_cast<unsigned char>(k >> 8), static_cast<unsigned char>(k >> 16),
          static_cast<unsigned char>(k >> 24)};
}


void draw_list_frame(const View& view, VUnitList& list, bool picking, const VUnit* pick_target) {
  if (picking) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glEnable(GL_SCISSOR_TEST);  // until the next normal frame: only the pick pixel is drawn
    glScissor(viewport[0], viewport[1], 1, 1);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  glClearColor(picking ? 1 : 0, picking ? 1 : 0, picking ? 1 : 0, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const GLenum polygon_mode = picking || view.render_mode == RenderMode::fill ? GL_FILL
                              : view.render_mode == RenderMode::line          ? GL_LINE
                                                                              : GL_POINT;
  glPolygonMode(GL_FRONT_AND_BACK, polygon_mode);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  if (!picking) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    glShadeModel(GL_SMOOTH);
  } else {
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
  }
  glCullFace(GL_BACK);
  glDisable(GL_TEXTURE_2D);
  if (!picking) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat position[4] = {0, 0, -1, 0}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, grey);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, grey);
  } else {
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (picking) pick_region(view);
  gluPerspective(45, static_cast<double>(view.width) / view.height, 10, 30000);
  set_camera_view();
  // The conversions work with this frame's view, whatever the prompt bar or a pick does later.
  if (!picking) last_frame_view() = frame_view(camera(), view.width, view.height);
  const float t = sworph().t;
  // While a sworph runs every mesh but unchanged text is built again each frame, and no run
  // would last.
  const bool runs = t == 1 && polygon_mode == GL_FILL;
  if (t != 1) free_runs();
  if (runs) prepare_runs(list);
  Mat4 clip{};
  if (!picking) {
    Mat4 projection, model_view;
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, model_view.data());
    clip = multiply(projection, model_view);
  }
  const Mat4* view_volume = picking || !text_culling ? nullptr : &clip;
  draw_pass(view, list, 0, picking, pick_target, t, runs, view_volume);
  if (!picking) glDepthMask(GL_FALSE);
  draw_pass(view, list, 1, picking, pick_target, t, false, view_volume);
  if (!picking) glDepthMask(GL_TRUE);
}

void allow_text_culling(bool allowed) { text_culling = allowed; }

void draw_frame(const View& view, bool picking) {
  draw_list_frame(view, draw_list(), picking, picking ? view.pick_target : nullptr);
  if (view.prompt_shown) draw_prompt_bar(view, picking);
  if (!picking) frame_drawn();
}

namespace {
bool have_frame = false;
}  // namespace

void frame_drawn() { have_frame = true; }

bool redraw_last_frame(const View& view) {
  if (!have_frame) return false;
  draw_list_frame(view, draw_list(), false, nullptr);
  if (view.prompt_shown) draw_prompt_bar(view, false);
  return true;
}

}  // namespace renderer
