#include "shell/app_state.h"

namespace shell {

void AppState::release_cells() {
  root = {};
  shown_root = {};
  last_hit = {};
  focus = {};
}

AppState& app() {
  static AppState state;
  return state;
}

}  // namespace shell
