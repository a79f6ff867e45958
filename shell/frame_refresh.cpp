/*
 * Draws one frame for main_loop, or idles for about 10 ms when neither an update nor a redraw is
 * wanted. A requested rebuild runs its hook first, then input is polled and the renderer advances,
 * then the frame is drawn and shown. A pick takes the same path but skips the polling and
 * advancing, and stops before the swap and the refresh hook.
 */
#include "input/input.h"
#include "renderer/renderer.h"
#include "scripting/hooks.h"
#include "shell/app_state.h"
#include "shell/clock.h"
#include "shell/shell.h"
#include "shell/window.h"

#include <SDL.h>

namespace shell {

bool screenshot(const std::string& path) {
  return renderer::redraw_last_frame(app().view()) && renderer::save_back_buffer(path);
}

void frame_refresh() {
  AppState& a = app();
  uint32_t frame_start = ticks();
  if (a.rebuild_request || renderer::sworph_running() || a.picking) a.redraw = true;

  if (!a.update_request && !a.redraw) {
    SDL_Delay(10);
    input::poll_devices();
    scripting::run_hook(scripting::Hook::refresh);
    a.frame_time = static_cast<int>(ticks() - frame_start);
    return;
  }
  // Cleared before the hooks run, so a redraw they ask for is kept for the next frame.
  a.redraw = false;

  if (a.rebuild_request) {
    a.in_rebuild_hook = true;
    scripting::run_hook(scripting::Hook::rebuild);
    a.in_rebuild_hook = false;
    // Cleared only after the hook, so a rebuild requested from inside it does not cause another
    // one.
    a.rebuild_request = false;
  }
  if (!a.root) {
    a.running = false;
    return;
  }
  if (!a.picking) {
    input::poll_devices();
    const bool update = a.update_request;
    a.update_request = false;
    // The measured frame time leaves the rebuild itself out.
    if (renderer::advance(a.frame_time, update, a.root.get(), ticks())) frame_start = ticks();
  }
  renderer::draw_frame(a.view(), a.picking);
  if (a.picking) return;
  swap_window();
  scripting::run_hook(scripting::Hook::refresh);
  a.frame_time = static_cast<int>(ticks() - frame_start);
}

}  // namespace shell
