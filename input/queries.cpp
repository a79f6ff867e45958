/*
 * Answers lookups in the device tables by name. control_value goes from device name and index to
 * control kind and index, and fails at the first step without a match; named_control turns a
 * control's name into the index to pass as `which`.
 */
#include "input/devices.h"
#include "input/input.h"

namespace input {
namespace {

std::vector<Device>* device_list(const std::string& name) {
  Devices& d = devices();
  if (name == "keyboard") return &d.keyboards;
  if (name == "mouse") return &d.mice;
  if (name == "joystick") return &d.joysticks;
  return nullptr;
}

std::vector<Control>* control_list(Device& d, const std::string& name) {
  if (name == "button") return &d.buttons;
  if (name == "axis") return &d.axes;
  if (name == "hat") return &d.hats;
  if (name == "wheel") return &d.wheels;
  return nullptr;
}

}  // namespace

bool control_value(const std::string& device, int index, const std::string& control, int which, float& value,
                   float& change) {
  std::vector<Device>* list = device_list(device);
  // The outputs are written after both checks pass, so on false they keep the caller's values.
  if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return false;
  std::vector<Control>* controls = control_list((*list)[static_cast<size_t>(index)], control);
  if (!controls || which < 0 || static_cast<size_t>(which) >= controls->size()) return false;
  value = (*controls)[static_cast<size_t>(which)].value;
  change = (*controls)[static_cast<size_t>(which)].change;
  return true;
}

int named_control(const std::string& device, const std::string& control, const std::string& name) {
  if (device == "keyboard" && control == "button") {
    int key = key_code(name);
    // key_code's 0 for an unknown name becomes -1.
    return key > 0 ? key : -1;
  }
  // Device and control kind are not checked here; an index the device lacks is refused by
  // control_value.
  if (name == "x" || name == "left") return 0;
  if (name == "y" || name == "middle") return 1;
  if (name == "right") return 2;
  return -1;
}

}  // namespace input
