#include "renderer/sworph.h"

#include "renderer/camera.h"
#include "renderer/renderer.h"
#include "renderer/scene.h"

namespace renderer {

Sworph& sworph() {
  static Sworph s;
  return s;
}

bool advance(int frame_ms, bool update_requested, cellstore::Cell* root, std::uint32_t now) {
  Sworph& s = sworph();
  if (s.t < 1 && s.duration != 0) s.t += static_cast<float>(frame_ms) / s.duration;
  bool rebuilt = false;
  if (s.t >= 1 || update_requested) {
    commit(root);
    if (update_requested) {
      const std::uint32_t elapsed = now - s.last_rebuild;
      s.last_rebuild = now;
      rebuild_scene(root);
      // A rebuild soon after the last one shows at once.
      if (static_cast<float>(elapsed) < s.duration || s.duration == 0) commit(root);
      else start_sworph(root);
      rebuilt = true;
    }
  }
  if (s.t < 1) interpolate_transitions();
  return rebuilt;
}

void commit(cellstore::Cell* root) {
  Scenes& scene = scenes();
  if (!scene.transitions.empty() || !scene.new_scene.empty()) {
    scene.shown.clear();
    scene.transitions.clear();
    scene.shown.swap(scene.new_scene);
  }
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

// Until the animated change exists, a new scene is shown at once.
void start_sworph(cellstore::Cell* root) { commit(root); }

// Transition records come only from the animated change; without it there are none to advance.
void interpolate_transitions() {}

}  // namespace renderer
