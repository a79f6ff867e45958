// WAV playback that never blocks the caller; a new sound stops the one playing.
#pragma once

#include <string>

namespace shell {

// Errors (no audio device, an unreadable file) are ignored.
void play_sound(const std::string& path);

}  // namespace shell
