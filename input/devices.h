// The device tables, shared by the actions, the poll and the queries.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace input {

struct Control {
  float value = 0;
  float change = 0;
};

struct Device {
  std::vector<Control> buttons, axes, hats, wheels;
};

struct JoystickCloser {
  void operator()(SDL_Joystick* j) const { SDL_JoystickClose(j); }
};

struct Devices {
  std::vector<Device> keyboards, mice, joysticks;
  std::vector<std::unique_ptr<SDL_Joystick, JoystickCloser>> joystick_handles;
  float wheel_step = 0;
  std::vector<float> keys_pressed;  // scratch of the keyboard poll
};

Devices& devices();

}  // namespace input
