/*
 * Tracks one held key and when its next repeat is due.
 */
#include "shell/key_repeat.h"

namespace shell {

void note_key(KeyRepeat& r, const SDL_KeyboardEvent& e, const char* text, uint32_t now) {
  if (e.type == SDL_KEYDOWN) {
    r.held = true;
    r.key = e;
    r.key.repeat = 1;
    r.text = text ? text : "";
    r.due = now + KeyRepeat::delay_ms;
  } else if (r.held && e.keysym.sym == r.key.keysym.sym) {
    r.held = false;
  }
}

bool repeat_due(KeyRepeat& r, uint32_t now) {
  // The signed difference stays right when the tick counter wraps past zero.
  if (!r.held || static_cast<int32_t>(now - r.due) < 0) return false;
  // With due at 1000, now 1010 gives 1030, keeping the rhythm; now 1200 gives 1230, skipping the
  // missed repeats.
  r.due = static_cast<int32_t>(now - r.due) < static_cast<int32_t>(KeyRepeat::interval_ms)
              ? r.due + KeyRepeat::interval_ms
              : now + KeyRepeat::interval_ms;
  return true;
}

}  // namespace shell
