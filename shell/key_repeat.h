// Keyboard auto-repeat at the program's own pace: a held key repeats its key-down after 500 ms,
// then every 30 ms, whatever the window system's own setting. The window system's repeats are
// dropped, so a held key repeats at one rate everywhere.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace shell {

struct KeyRepeat {
  static constexpr uint32_t delay_ms = 500;
  static constexpr uint32_t interval_ms = 30;

  bool held = false;
  SDL_KeyboardEvent key{};
  std::string text;  // the key-down's own text, repeated with it
  uint32_t due = 0;
};

// A key event as the pump took it: a first press starts the repeat, its release ends it.
void note_key(KeyRepeat& r, const SDL_KeyboardEvent& e, const char* text, uint32_t now);
// True when the held key's next repeat is due at `now`; the next one is then an interval later
// (a stalled loop repeats once, not in a burst).
bool repeat_due(KeyRepeat& r, uint32_t now);

}  // namespace shell
