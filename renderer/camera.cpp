/*
 * Holds the one camera and changes it by steps: camera_home resets it, move_camera shifts it along
 * its own heading and rotate_camera adds to its angles. Both steps return false when all their
 * arguments are 0 and nothing changes.
 */
#include "renderer/camera.h"

#include <cmath>

#include "renderer/renderer.h"

namespace renderer {

Camera& camera() {
  static Camera c;
  return c;
}

void camera_home() {
  Camera& c = camera();
  c.position = c.start_position = {0, 0, 50};
  c.angles = c.start_angles = {0, 0, 0};
}

bool move_camera(float a, float b, float c) {
  if (a == 0 && b == 0 && c == 0) return false;
  Camera& cam = camera();
  const float yaw = cam.angles.y * 3.1415f / 180, pitch = cam.angles.x * 3.1415f / 180;
  // Yaw turns both a and c: at yaw 90 and pitch 0, a = 1 moves z by 1.
  cam.position.x += std::cos(yaw) * a - c * std::sin(yaw) * std::cos(pitch);
  cam.position.z += std::sin(yaw) * a + c * std::cos(yaw) * std::cos(pitch);
  cam.position.y += std::sin(pitch) * c + b;
  cam.start_position = cam.position;
  return true;
}

bool rotate_camera(float a, float b, float c) {
  if (a == 0 && b == 0 && c == 0) return false;
  Camera& cam = camera();
  cam.angles.x += a;
  cam.angles.y += b;
  cam.angles.z += c;
  return true;
}

}  // namespace renderer
