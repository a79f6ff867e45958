#include "input/input.h"
#include "renderer/renderer.h"
#include "scripting/hooks.h"
#include "shell/app_state.h"
#include "shell/clock.h"
#include "shell/shell.h"
#include "shell/window.h"

#include <GL/gl.h>
#include <SDL.h>

namespace shell {
namespace {

// A translucent green bar along the bottom of the window shows that a prompt is set.
void draw_prompt_bar(const AppState& a) {
  const float w = static_cast<float>(a.window_width), h = static_cast<float>(a.window_height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, 0, h, -1, 1);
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

// Commit, then rebuild from the root cell; a rebuild soon after the last one shows at once.
void advance_scene(AppState& a, uint32_t& frame_start) {
  if (a.sworph_t < 1 && a.sworph_duration != 0) a.sworph_t += static_cast<float>(a.frame_time) / a.sworph_duration;
  if (a.sworph_t >= 1 || a.update_request) {
    renderer::commit();
    if (a.update_request) {
      a.update_request = false;
      uint32_t now = ticks();
      uint32_t elapsed = now - a.last_rebuild_time;
      a.last_rebuild_time = now;
      renderer::rebuild_scene(a.root.get());
      if (static_cast<float>(elapsed) < a.sworph_duration || a.sworph_duration == 0) renderer::commit();
      else renderer::start_sworph();
      frame_start = ticks();
    }
  }
  if (a.sworph_t < 1) renderer::interpolate_transitions();
}

}  // namespace

bool screenshot(const std::string& path) {
  if (!renderer::redraw_last_frame()) return false;
  const AppState& a = app();
  if (!a.prompt.empty()) draw_prompt_bar(a);
  return renderer::save_back_buffer(path);
}

void frame_refresh() {
  AppState& a = app();
  uint32_t frame_start = ticks();
  if (a.rebuild_request || a.sworph_t < 1 || a.picking) a.redraw = true;

  if (!a.update_request && !a.redraw) {
    SDL_Delay(10);
    input::poll_devices();
    scripting::run_hook(scripting::Hook::refresh);
    a.frame_time = static_cast<int>(ticks() - frame_start);
    return;
  }
  a.redraw = false;

  if (a.rebuild_request) {
    scripting::run_hook(scripting::Hook::rebuild);
    a.rebuild_request = false;
  }
  if (!a.root) {
    a.running = false;
    return;
  }
  if (!a.picking) {
    input::poll_devices();
    advance_scene(a, frame_start);
  }
  renderer::draw_frame(a.picking);
  if (!a.prompt.empty()) draw_prompt_bar(a);
  if (a.picking) return;
  swap_window();
  scripting::run_hook(scripting::Hook::refresh);
  a.frame_time = static_cast<int>(ticks() - frame_start);
}

}  // namespace shell
