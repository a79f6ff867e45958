#include "renderer/picking.h"

#include <GL/glew.h>

#include "renderer/conversion.h"
#include "renderer/scene.h"

namespace renderer {

PickReading read_pick() {
  unsigned char rgb[3] = {255, 255, 255};
  float depth = 1;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  return {pick_index(rgb[0], rgb[1], rgb[2]), depth};
}

HitState& hit_state() {
  static HitState h;
  return h;
}

const VUnit* begin_hit_test() {
  HitState& h = hit_state();
  const VUnit* outer = h.target;
  h.target = nullptr;
  h.cell = {};
  h.character = 0;
  h.depth = 0;
  h.hit = false;
  return outer;
}

bool take_first_pick(PickReading reading) {
  HitState& h = hit_state();
  std::vector<VUnit>& list = draw_list();
  if (reading.index >= list.size()) return false;
  const VUnit& v = list[reading.index];
  h.target = &v;
  h.cell = v.cell_head;
  h.last_cell = v.cell_head;
  h.depth = reading.depth;
  h.hit = true;
  return v.shape_type == shape_tetroid;
}

void take_character_pick(PickReading reading) {
  HitState& h = hit_state();
  if (h.target) h.character = static_cast<int>(reading.index);
}

void end_hit_test(const VUnit* outer) { hit_state().target = outer; }

float hit_z() {
  const HitState& h = hit_state();
  return h.hit ? eye_z_of_depth(h.depth) : 0;
}

}  // namespace renderer
