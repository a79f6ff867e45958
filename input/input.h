// Input devices as uniform tables of controls, the button actions that record the last input,
// and the queries that scripts' `input` and `lastinput` answer from. Plain values only: the
// shell runs the input hook after each button action and its script binding makes the values
// script values. The tables themselves are in input/devices.h.
#pragma once

#include <SDL.h>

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

// The button actions: each sets its control's value and fills the last input record.
// `text`: the text of the text-input event that directly follows a key-down (SDL sends it with
// the key, layout applied), or null.
void keyboard_action(const SDL_KeyboardEvent& e, const char* text);
void mouse_action(const SDL_MouseButtonEvent& e);
void joystick_action(const SDL_JoyButtonEvent& e);
// A press (1) or release (0) of mouse button `number` (1 left .. 5 wheel down, then the side
// buttons).
void mouse_button(int number, float value);
// A wheel step is a press and release of button 4 (up) or 5 (down): returns that number, or 0
// when the event moves no step. Sets the poll's wheel reading.
int wheel_step(const SDL_MouseWheelEvent& e);

struct LastInput {
  std::string device;  // "keyboard", "mouse", "joystick"; "" before any button action
  int device_index = 0;
  std::string control;  // "button"
  int control_index = 0;
  float value = 0;
  char character = 0;  // 0: none
};
const LastInput& last_input();

// Value of a control: (value, change); false when the device or control does not exist.
bool control_value(const std::string& device, int index, const std::string& control, int which, float& value,
                   float& change);
// Control index by name: key names for keyboard buttons, else "x"/"left" 0, "y"/"middle" 1,
// "right" 2; -1 when the name means nothing.
int named_control(const std::string& device, const std::string& control, const std::string& name);
// Classic key number of an SDL2 key code, 0 when it has none.
int classic_key(SDL_Keycode code);
// Name of a classic key number, "" when it has none; 0 when a name is unknown.
std::string key_name(int key);
int key_code(const std::string& name);

}  // namespace input
