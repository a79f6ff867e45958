#include "input/devices.h"
#include "input/input.h"
#include "scripting/convert.h"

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

// Control index by name: key names for keyboard buttons, else the axis and button words; -1
// when the name means nothing.
int named_control(const std::string& device, const std::string& control, const std::string& name) {
  if (device == "keyboard" && control == "button") {
    int key = key_code(name);
    return key > 0 ? key : -1;
  }
  if (name == "x" || name == "left") return 0;
  if (name == "y" || name == "middle") return 1;
  if (name == "right") return 2;
  return -1;
}

}  // namespace

bool control_value(const std::string& device, int index, const std::string& control, int which, float& value,
                   float& change) {
  std::vector<Device>* list = device_list(device);
  if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return false;
  std::vector<Control>* controls = control_list((*list)[static_cast<size_t>(index)], control);
  if (!controls || which < 0 || static_cast<size_t>(which) >= controls->size()) return false;
  value = (*controls)[static_cast<size_t>(which)].value;
  change = (*controls)[static_cast<size_t>(which)].change;
  return true;
}

PyObject* sv_input(convert::Fields f) {
  std::string device, control;
  int32_t index = 0;
  f.text(device).integer(index).text(control);
  auto zeros = [] { return convert::tuple_of({convert::from_int(0), convert::from_int(0)}); };
  if (f.count() < 3) return zeros();
  int32_t which = -1;
  std::string name;
  if (PyObject* fourth = f.at(3); fourth && !convert::to_exact_string(fourth, name)) convert::to_int(fourth, which);
  if (which == -1) {
    if (name.empty()) return zeros();
    which = named_control(device, control, name);
  }
  float value = 0, change = 0;
  if (!control_value(device, index, control, which, value, change)) return zeros();
  return convert::tuple_of({convert::from_float(value), convert::from_float(change)});
}

PyObject* sv_lastinput() {
  const LastInput& r = last_input();
  std::string character = r.character ? std::string(1, r.character) : std::string();
  PyObject* control = r.device == "keyboard" ? convert::from_string(key_name(r.control_index))
                                             : convert::from_int(r.control_index);
  return convert::tuple_of({convert::from_string(r.device), convert::from_int(r.device_index),
                            convert::from_string(r.control), control, convert::from_float(r.value),
                            convert::from_string(character)});
}

}  // namespace input
