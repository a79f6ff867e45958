#include "renderer/scene.h"

namespace renderer {

// Extent from size; text measurement and flow add to this for tetroids and spacers.
void lay_out(int i) {
  VUnit& v = scenes().new_scene[i];
  v.extent.x = v.size.x;
  if (v.size.y != 0) v.extent.y = v.size.y;
  v.extent.z = v.size.z;
}

}  // namespace renderer
