// Process-wide state of the application, one instance for the life of the process, touched only
// on the main thread.
#pragma once

#include "cellstore/cellstore.h"
#include "renderer/view.h"

#include <string>
#include <utility>
#include <vector>

namespace shell {

struct AppState {
  std::vector<std::string> arguments;
  std::string program_path;
  std::string application_directory;
  std::vector<std::pair<int, int>> display_modes;

  bool running = true;
  bool rebuild_request = true;
  bool redraw = false;
  bool update_request = false;
  bool minimised = false;
  bool picking = false;
  bool in_rebuild_hook = false;
  bool fullscreen = false;

  renderer::RenderMode render_mode = renderer::RenderMode::fill;
  std::string prompt;
  int window_width = 800;
  int window_height = 600;
  int pick_x = -1;
  int pick_y = -1;
  const renderer::VUnit* pick_target = nullptr;  // only during a hit test's character pick
  int frame_time = 0;

  cellstore::CellRef root;
  cellstore::CellRef hit_cell;  // the cell head of the vunit the last hit test found
  cellstore::CellRef last_hit;  // the same, kept as the last hit
  int hit_character = 0;
  float hit_depth = 0;  // depth-buffer value under the point
  cellstore::CellRef focus;
  int focus_index = 0;

  std::string select_begin_text;
  int select_begin_index = -1;
  std::string select_end_text;
  int select_end_index = -1;

  // Drops the holds on the root, hit and focus cells.
  void release_cells();
  // What the renderer needs of this state to draw a frame.
  renderer::View view() const;
};

AppState& app();

}  // namespace shell
