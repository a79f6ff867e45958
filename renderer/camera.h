// The camera: position and angles (degrees about x, y, z), and the flight to a camera vunit.
#pragma once

#include "renderer/vecmath.h"

namespace renderer {

struct Camera {
  Vec3 position{0, 0, 50};
  Vec3 angles;
  Vec3 start_position{0, 0, 50};
  Vec3 start_angles;
  Vec3 target_position;
  Vec3 target_angles;
  bool flight = false;
};

Camera& camera();

}  // namespace renderer
