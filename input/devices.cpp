/*
 * Keeps one table of controls per input device and fills it from two sides: poll_devices reads
 * SDL's current state, while the button actions write a single value when their event arrives and
 * fill the last input record. Both sides share the file's tables, which other code reaches through
 * devices(). A poll measures change against the value that stands, so a press already entered by
 * an action shows no change at the next poll. build_devices must run before a poll has anything to
 * fill, and joysticks[i] belongs to joystick_handles[i].
 */
#include "input/devices.h"

#include "input/input.h"

#include <cctype>

namespace input {
namespace {

Devices tables;
LastInput last;

// A reading v: change = v - old value, then value = v.
void set_reading(Control& c, float v) {
  // The change has to be taken before the value is overwritten: an old 1 and a reading of 0 give
  // -1.
  c.change = v - c.value;
  c.value = v;
}

void set_value(std::vector<Control>& list, int index, float v) {
  // Writes the value alone and leaves change to the next poll; an index outside the list is
  // ignored.
  if (index >= 0 && static_cast<size_t>(index) < list.size()) list[static_cast<size_t>(index)].value = v;
}

// The character of a key-down: the first byte of its text, else the key itself when printable
// ASCII. A release has none.
int key_character(const SDL_KeyboardEvent& e, const char* text) {
  if (e.type != SDL_KEYDOWN) return 0;
  // The unsigned cast keeps the first byte of a multi-byte character at 128 or above, which
  // translate_character turns into '?'; as a signed char it would be negative.
  if (text && text[0]) return static_cast<unsigned char>(text[0]);
  return e.keysym.sym > 0 && e.keysym.sym < 128 && std::isprint(e.keysym.sym) ? e.keysym.sym : 0;
}

char translate_character(int c, bool shift) {
  if (c == 0) return 0;
  if (c >= 128) return '?';
  char ch = static_cast<char>(c & 0x7f);
  return shift ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
}

void poll_mouse(Device& mouse) {
  int x = 0, y = 0;
  Uint32 mask = SDL_GetMouseState(&x, &y);
  if (SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE) {
    set_reading(mouse.axes[0], static_cast<float>(x));
    set_reading(mouse.axes[1], static_cast<float>(y));
  }
  // SDL's mask has left, middle and right in bits 0 to 2, the table's own order: a mask of 5
  // presses buttons 0 and 2.
  for (int b = 0; b < 3; ++b) set_reading(mouse.buttons[static_cast<size_t>(b)], (mask >> b) & 1 ? 1.0f : 0.0f);
  // SDL2 reports the wheel only as events; the poll sees the last wheel step of this frame.
  set_reading(mouse.wheels[0], tables.wheel_step);
  // Consumed here so that a step counts for one poll; without a new event the next poll reads 0.
  tables.wheel_step = 0;
}

void poll_keyboard(Device& keyboard) {
  int n = 0;
  const Uint8* state = SDL_GetKeyboardState(&n);
  // Reused from poll to poll: an idle frame allocates nothing.
  std::vector<float>& pressed = tables.keys_pressed;
  // Presses are gathered before any button is set, because several SDL keys can share a classic
  // number (319 has two). Setting buttons per scancode would give such a button two readings in
  // one poll and spoil its change.
  pressed.assign(keyboard.buttons.size(), 0.0f);
  for (int sc = 0; sc < n; ++sc) {
    if (!state[sc]) continue;
    int key = classic_key(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc)));
    if (key > 0 && static_cast<size_t>(key) < pressed.size()) pressed[static_cast<size_t>(key)] = 1.0f;
  }
  for (size_t k = 0; k < pressed.size(); ++k) set_reading(keyboard.buttons[k], pressed[k]);
}

// Scales to -1..1 with a dead zone of a quarter and a snap at the ends: 8000 is 0.244 and reads 0,
// 16384 reads 0.5, 32767 is above 0.99 and reads 1.
float axis_reading(Sint16 raw) {
  float v = static_cast<float>(raw) * (1.0f / 32768.0f);
  if (v > -0.25f && v < 0.25f) return 0.0f;
  if (v > 0.99f) return 1.0f;
  if (v < -0.99f) return -1.0f;
  return v;
}

void poll_joystick(Device& d, SDL_Joystick* j) {
  for (size_t a = 0; a < d.axes.size(); ++a) set_reading(d.axes[a], axis_reading(SDL_JoystickGetAxis(j, static_cast<int>(a))));
  for (size_t b = 0; b < d.buttons.size(); ++b)
    set_reading(d.buttons[b], SDL_JoystickGetButton(j, static_cast<int>(b)) ? 1.0f : 0.0f);
  for (size_t h = 0; h * 2 < d.hats.size(); ++h) {
    Uint8 hat = SDL_JoystickGetHat(j, static_cast<int>(h));
    // Tests one bit, so a diagonal such as right-up counts as right.
    set_reading(d.hats[2 * h], hat & SDL_HAT_RIGHT ? 1.0f : hat & SDL_HAT_LEFT ? -1.0f : 0.0f);
    set_reading(d.hats[2 * h + 1], -1.0f);
  }
  for (size_t b = 0; b * 2 < d.wheels.size(); ++b) {
    int dx = 0, dy = 0;
    SDL_JoystickGetBall(j, static_cast<int>(b), &dx, &dy);
    // SDL reports ball motion as a movement since the last call, so it goes straight into change
    // and value is not touched.
    d.wheels[2 * b].change = static_cast<float>(dx);
    d.wheels[2 * b + 1].change = static_cast<float>(dy);
  }
}

void record(const char* device, int index, int control, float value, char character) {
  last = LastInput{device, index, "button", control, value, character};
}

}  // namespace

Devices& devices() { return tables; }
const LastInput& last_input() { return last; }

void build_devices() {
  // The braces follow Device's member order: buttons, axes, hats, wheels.
  tables.keyboards.push_back(Device{std::vector<Control>(key_count), {}, {}, {}});
  tables.mice.push_back(Device{std::vector<Control>(3), std::vector<Control>(2), {}, std::vector<Control>(1)});
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    SDL_Joystick* j = SDL_JoystickOpen(i);
    if (!j) break;
    tables.joystick_handles.emplace_back(j);
    tables.joysticks.push_back(Device{std::vector<Control>(static_cast<size_t>(SDL_JoystickNumButtons(j))),
                                      std::vector<Control>(static_cast<size_t>(SDL_JoystickNumAxes(j))),
                                      std::vector<Control>(static_cast<size_t>(2 * SDL_JoystickNumHats(j))),
                                      std::vector<Control>(static_cast<size_t>(2 * SDL_JoystickNumBalls(j)))});
  }
}

void destroy_devices() {
  tables.joysticks.clear();
  // Dropping the handles closes the joysticks through JoystickCloser, so this must happen while
  // SDL is still running.
  tables.joystick_handles.clear();
  tables.mice.clear();
  tables.keyboards.clear();
}

void poll_devices() {
  if (!tables.mice.empty()) poll_mouse(tables.mice[0]);
  if (!tables.keyboards.empty()) poll_keyboard(tables.keyboards[0]);
  for (size_t i = 0; i < tables.joysticks.size(); ++i) poll_joystick(tables.joysticks[i], tables.joystick_handles[i].get());
}

void keyboard_action(const SDL_KeyboardEvent& e, const char* text) {
  float value = e.type == SDL_KEYDOWN ? 1.0f : 0.0f;
  int key = classic_key(e.keysym.sym);
  if (!tables.keyboards.empty()) set_value(tables.keyboards[0].buttons, key, value);
  bool shift = (e.keysym.mod & KMOD_SHIFT) != 0;
  record("keyboard", 0, key, value, translate_character(key_character(e, text), shift));
}

void mouse_button(int number, float value) {
  // Numbers count from 1, the table from 0. Wheel numbers 4 and 5 become 3 and 4, which are
  // recorded as last input but have no entry in the table.
  int button = number - 1;
  if (button < 3 && !tables.mice.empty()) set_value(tables.mice[0].buttons, button, value);
  record("mouse", 0, button, value, 0);
}

void mouse_action(const SDL_MouseButtonEvent& e) {
  // SDL2's side buttons take the numbers after the wheel's 4 and 5.
  int number = e.button <= 3 ? e.button : e.button + 2;
  mouse_button(number, e.type == SDL_MOUSEBUTTONDOWN ? 1.0f : 0.0f);
}

int wheel_step(const SDL_MouseWheelEvent& e) {
  if (e.y == 0) return 0;
  // Only the direction counts, and a later event before the poll replaces the step: y of 3 still
  // gives 1.
  tables.wheel_step = e.y > 0 ? 1.0f : -1.0f;
  return e.y > 0 ? 4 : 5;
}

void joystick_action(const SDL_JoyButtonEvent& e) {
  float value = e.type == SDL_JOYBUTTONDOWN ? 1.0f : 0.0f;
  // Remains the recorded index when no open handle has this id; no table value is set then.
  int index = static_cast<int>(e.which);
  // `which` is an instance id under SDL2; find the device opened with it.
  for (size_t i = 0; i < tables.joystick_handles.size(); ++i)
    if (SDL_JoystickInstanceID(tables.joystick_handles[i].get()) == e.which) {
      index = static_cast<int>(i);
      set_value(tables.joysticks[i].buttons, e.button, value);
    }
  record("joystick", index, e.button, value, 0);
}

}  // namespace input
