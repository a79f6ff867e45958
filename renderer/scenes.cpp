#include "renderer/camera.h"
#include "renderer/fonts.h"
#include "renderer/renderer.h"
#include "renderer/scene.h"
#include "renderer/texture.h"
#include "shell/app_state.h"
#include "shell/log.h"

namespace renderer {

Scenes& scenes() {
  static Scenes s;
  return s;
}

std::vector<VUnit>& draw_list() {
  Scenes& s = scenes();
  return shell::app().sworph_t < 1 ? s.transitions : s.shown;
}

void commit() {
  Scenes& s = scenes();
  if (!s.transitions.empty() || !s.new_scene.empty()) {
    s.shown.clear();
    s.transitions.clear();
    s.shown.swap(s.new_scene);
  }
  Camera& c = camera();
  if (c.flight) {
    c.flight = false;
    c.position = c.target_position;
    c.angles = c.target_angles;
  }
  shell::AppState& a = shell::app();
  a.sworph_t = 1;
  a.shown_root = a.root;
}

// Until the animated change exists, a new scene is shown at once.
void start_sworph() { commit(); }

// Transition records come only from the animated change; without it there are none to advance.
void interpolate_transitions() {}

void destroy_scenes() {
  Scenes& s = scenes();
  s.shown.clear();
  s.new_scene.clear();
  s.transitions.clear();
}

void release_caches() {
  destroy_fonts();
  empty_texture_cache(true);
}

void clear_tables() {
  Scenes& s = scenes();
  s.index.clear();
  s.applied.clear();
  clear_shape_table();
}

void drop_gpu_resources() {
  shell::log_write("  Destroying vertex buffers... ");
  for (VUnit& v : draw_list()) v.buffers.free();
  shell::log_write("ok\n");
  shell::log_write("  Destroying textures... ");
  empty_texture_cache(false);
  shell::log_write("ok\n");
}

void rebuild_gpu_resources() {
  shell::log_write("  Rebuilding " + std::to_string(loaded_fonts()) + " fonts... ");
  upload_fonts_again();
  shell::log_write("ok\n");
}

}  // namespace renderer
