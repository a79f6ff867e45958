/*
 * Drops the state's cell holds, builds the renderer's view and creates the single state on first
 * use.
 */
#include "shell/app_state.h"

namespace shell {

void AppState::release_cells() {
  root = {};
  hit_cell = {};
  last_hit = {};
  focus = {};
}

renderer::View AppState::view() const {
  // The focus goes out as a plain pointer, without a hold of its own.
  return {render_mode, window_width, window_height, pick_x, pick_y, pick_target, !prompt.empty(), focus.get(),
          focus_index};
}

AppState& app() {
  static AppState state;
  return state;
}

}  // namespace shell
