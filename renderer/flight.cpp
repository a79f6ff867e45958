/*
 * Moves the camera towards the first camera vunit of a list: start_flight records both ends, then
 * fly sets the position and angles for a fraction e of the way.
 */
#include "renderer/camera.h"
#include "renderer/scene.h"
#include "renderer/transition.h"

namespace renderer {

Vec3 view_angles_facing(Vec3 a) { return {-a.x, -a.y, -a.z}; }

bool start_flight(const VUnitList& fresh) {
  for (const VUnit& v : fresh) {
    if (v.shape_type != shape_camera) continue;
    Camera& c = camera();
    c.start_position = c.position;
    c.start_angles = c.angles;
    c.target_position = v.world_position;
    c.target_angles = view_angles_facing(v.world_angles);
    c.flight = true;
    return true;
  }
  return false;
}

// At e = 0.25 an angle going from 10 to 50 becomes 20.
void fly(float e) {
  Camera& c = camera();
  if (!c.flight) return;
  c.position = c.start_position * (1 - e) + c.target_position * e;
  c.angles = c.start_angles * (1 - e) + c.target_angles * e;
}

}  // namespace renderer
