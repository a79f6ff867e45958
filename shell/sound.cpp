/*
 * Plays one WAV file at a time, through a device opened in that file's own format.
 */
#include "shell/sound.h"

#include <SDL.h>

namespace shell {
namespace {

SDL_AudioDeviceID device = 0;

void stop_sound() {
  if (device) SDL_CloseAudioDevice(device);
  device = 0;
}

}  // namespace

void play_sound(const std::string& path) {
  stop_sound();
  if (!SDL_WasInit(SDL_INIT_AUDIO)) return;
  SDL_AudioSpec format;
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(path.c_str(), &format, &data, &length)) return;
  device = SDL_OpenAudioDevice(nullptr, 0, &format, nullptr, 0);
  if (device) {
    SDL_QueueAudio(device, data, length);
    // A device opens paused, so this starts the sound.
    SDL_PauseAudioDevice(device, 0);
  }
  // SDL_QueueAudio copied the samples, so the buffer can go while they still play.
  SDL_FreeWAV(data);
}

}  // namespace shell
