// Input devices as uniform tables of controls, the button actions that record the last input
// and run the input hook, and the queries behind sv.input and sv.lastinput.
#pragma once

#include <SDL.h>
#include "scripting/convert.h"

#include <string>

namespace input {

// The classic key numbers: 323 keyboard buttons.
constexpr int key_count = 323;

// Builds the key-name tables, then the device tables (keyboard, mouse, joysticks in order).
void build_key_names();
void build_devices();
// Destroys the device tables: joysticks, then mice, then keyboards.
void destroy_devices();
void clear_key_names();

// Reads every device into its table; called by each refresh outside picking.
void poll_devices();

void keyboard_action(const SDL_KeyboardEvent& e);
void mouse_action(const SDL_MouseButtonEvent& e);
void wheel_motion(const SDL_MouseWheelEvent& e);
void joystick_action(const SDL_JoyButtonEvent& e);

// Value of a control: (value, change); false when the device or control does not exist.
bool control_value(const std::string& device, int index, const std::string& control, int which, float& value,
                   float& change);
// Classic key number of an SDL2 key code, 0 when it has none.
int classic_key(SDL_Keycode code);
// Name of a classic key number, "" when it has none; 0 when a name is unknown.
std::string key_name(int key);
int key_code(const std::string& name);

// sv.input and sv.lastinput.
PyObject* sv_input(convert::Fields args);
PyObject* sv_lastinput();

}  // namespace input
