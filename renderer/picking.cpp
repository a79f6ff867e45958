#include "renderer/picking.h"

#include <GL/glew.h>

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

Picked picked(PickReading reading) {
  const VUnitList& list = draw_list();
  // During a sworph the draw list is the transition list, which may be longer or shorter than
  // either scene: the index read back is checked against the list it was drawn from.
  if (reading.index >= list.size()) return {};
  const VUnit& v = list[reading.index];
  return {&v, v.cell_head.get(), v.shape_type == shape_tetroid};
}

}  // namespace renderer
