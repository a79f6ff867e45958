#include "input/input.h"
#include "shell/instance.h"
#include "scripting/hooks.h"
#include "scripting/interpreter.h"
#include "shell/app_state.h"
#include "shell/clock.h"
#include "shell/key_repeat.h"
#include "shell/shell.h"
#include "shell/window.h"

#include <SDL.h>

namespace shell {
namespace {

void handle_window_event(const SDL_WindowEvent& e) {
  AppState& a = app();
  switch (e.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
      a.minimised = true;
      a.redraw = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      a.minimised = false;
      a.redraw = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      a.redraw = true;
      break;
    case SDL_WINDOWEVENT_RESIZED:
      window_resized(e.data1, e.data2);
      break;
    default:
      break;
  }
}

// Every button action is followed by the input hook, which reads it through lastinput.
void input_hook() { scripting::run_hook(scripting::Hook::input); }

// A key-down's own text is the text-input event right behind it in the queue; one further back
// belongs to a later key.
KeyRepeat key_repeat;

void key_action(const SDL_KeyboardEvent& e) {
  SDL_Event next;
  const char* text = nullptr;
  if (e.type == SDL_KEYDOWN && SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
      next.type == SDL_TEXTINPUT && SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1)
    text = next.text.text;
  // The window system's repeats give way to the program's own (their text goes with them).
  if (e.repeat) return;
  input::keyboard_action(e, text);
  input_hook();
  // The delay counts from when the hook has taken the press, so a slow hook does not make a
  // repeat of a key whose release is still on its way.
  note_key(key_repeat, e, text, ticks());
}

// A repeat waits while key events are still queued: one of them may be the held key's release.
void repeat_held_key() {
  if (!key_repeat.held) return;
  SDL_PumpEvents();
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYUP) > 0) return;
  if (!repeat_due(key_repeat, ticks())) return;
  input::keyboard_action(key_repeat.key, key_repeat.text.empty() ? nullptr : key_repeat.text.c_str());
  input_hook();
}

// A second start's arguments replace the list; the new-instance hook decides what they mean.
void take_hand_off(std::vector<std::string>&& arguments) {
  app().arguments = std::move(arguments);
  scripting::run_hook(scripting::Hook::new_instance);
  raise_window();
}

void handle_event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      handle_window_event(e.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key_action(e.key);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      input::mouse_action(e.button);
      input_hook();
      break;
    case SDL_MOUSEWHEEL:
      if (int button = input::wheel_step(e.wheel)) {
        input::mouse_button(button, 1.0f);
        input_hook();
        input::mouse_button(button, 0.0f);
        input_hook();
      }
      break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      input::joystick_action(e.jbutton);
      input_hook();
      break;
    case SDL_QUIT:
      app().running = false;
      break;
    default:
      break;
  }
}

}  // namespace

void main_loop() {
  AppState& a = app();
  // A script's SystemExit and a stop signal end the loop as sv.exit does.
  while (a.running && !scripting::exit_request() && !scripting::stop_signalled()) {
    SDL_PumpEvents();
    serve_instances(receiver(), take_hand_off);
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle_event(e);
    repeat_held_key();
    if (a.minimised) SDL_Delay(10);
    else frame_refresh();
  }
}

}  // namespace shell
