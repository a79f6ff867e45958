#include "base/base.h"
#include "renderer/fonts.h"
#include "renderer/geometry.h"
#include "renderer/renderer.h"
#include "renderer/scene.h"
#include "renderer/slab_runs.h"
#include "renderer/texture.h"
#include "renderer/vertex_buffer.h"

namespace renderer {

Scenes& scenes() {
  static Scenes s;
  return s;
}

VUnitList& draw_list() {
  Scenes& s = scenes();
  return sworph_running() ? s.transitions : s.shown;
}

void destroy_scenes() {
  free_runs();
  Scenes& s = scenes();
  s.shown.clear();
  s.new_scene.clear();
  s.transitions.clear();
  sworph().shown_root = {};
  hold_buffer_memory(false);
  forget_local_slabs();
}

void release_caches() {
  destroy_fonts();
  empty_texture_cache();
}

void clear_tables() {
  Scenes& s = scenes();
  s.index = CellIndex();
  s.applied.clear();
  clear_shape_table();
}

void drop_gpu_resources() {
  base::log_write("  Destroying vertex buffers... ");
  for (VUnit& v : draw_list()) v.buffers.free();
  free_runs();
  base::log_write("ok\n");
  // The window keeps its context through mode changes, so the cached textures stay valid and are
  // kept: forgetting them would leave their names behind, and uploading again would cost time.
  base::log_write("  Destroying textures... ");
  base::log_write("ok\n");
}

void rebuild_gpu_resources() {
  base::log_write("  Rebuilding " + std::to_string(loaded_fonts()) + " fonts... ");
  upload_fonts_again();
  base::log_write("ok\n");
}

}  // namespace renderer
