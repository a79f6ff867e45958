#include "renderer/sworph.h"

#include <cmath>

#include "renderer/camera.h"
#include "renderer/fonts.h"
#include "renderer/geometry.h"
#include "renderer/renderer.h"
#include "renderer/scene.h"
#include "renderer/transition.h"
#include "renderer/vertex_buffer.h"

namespace renderer {

Sworph& sworph() {
  static Sworph s;
  return s;
}

void set_duration(float ms) { sworph().duration = ms > 0 ? ms : 0; }

bool advance(int frame_ms, bool update_requested, cellstore::Cell* root, std::uint32_t now) {
  Sworph& s = sworph();
  // A duration set to 0 while a sworph runs ends it, instead of leaving t where it is for ever.
  if (s.t < 1) s.t = s.duration > 0 ? s.t + static_cast<float>(frame_ms) / s.duration : 1;
  bool rebuilt = false;
  if (s.t >= 1 || update_requested) {
    commit(root);
    if (update_requested) {
      const std::uint32_t elapsed = now - s.last_rebuild;
      s.last_rebuild = now;
      rebuild_scene(root);
      adopt_text_meshes(scenes().shown, scenes().new_scene);
      // A rebuild soon after the last one shows at once, and so does the first scene: measured
      // from the clock's start, it would fade in or not by how long start-up took.
      const bool first = !s.rebuilt;
      s.rebuilt = true;
      if (first || static_cast<float>(elapsed) < s.duration || s.duration == 0)
        commit(root);
      else
        start_sworph();
      rebuilt = true;
    }
  }
  if (s.t < 1) interpolate_transitions();
  return rebuilt;
}

void commit(cellstore::Cell* root) {
  Scenes& scene = scenes();
  if (!scene.transitions.empty() || !scene.new_scene.empty()) {
    for (VUnit& r : scene.transitions)
      if (r.to_unit) take_text_mesh(*r.to_unit, r);
    scene.shown.clear();
    scene.transitions.clear();
    scene.shown.swap(scene.new_scene);
  }
  hold_buffer_memory(false);
  forget_local_slabs();
  Camera& c = camera();
  if (c.flight) {
    c.flight = false;
    c.position = c.target_position;
    c.angles = c.target_angles;
  }
  Sworph& s = sworph();
  s.t = 1;
  s.shown_root = cellstore::CellRef(root);
}

void start_sworph() {
  Scenes& scene = scenes();
  match_scenes(scene.shown, scene.new_scene, scene.transitions);
  sworph().t = 0;
  start_flight(scene.new_scene);
  // Every frame from now on builds every record's mesh again, in buffers of the same sizes.
  hold_buffer_memory(true);
}

void interpolate_transitions() {
  const float e = ease(sworph().t);
  for (VUnit& r : scenes().transitions) {
    interpolate(r, e);
    if (text_mesh_current(r)) continue;
    r.buffers.free();
    // At the start, text that stays as it was takes the mesh of its unit (which the new unit
    // took over when the rebuild left it in its place).
    if (!(r.to_unit && take_text_mesh(r, *r.to_unit)) && r.from_unit) take_text_mesh(r, *r.from_unit);
  }
  fly(e);
}

}  // namespace renderer
