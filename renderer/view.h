// What the shell hands the renderer for each frame: how to draw, into what size, where to pick.
#pragma once

namespace cellstore {
struct Cell;
}

namespace renderer {

enum class RenderMode { fill, line, point };

struct VUnit;

struct View {
  RenderMode render_mode = RenderMode::fill;
  int width = 800;
  int height = 600;
  int pick_x = -1;  // window pixel, y down; read in picking mode only
  int pick_y = -1;
  const VUnit* pick_target = nullptr;  // in picking mode: when set, only this vunit is drawn, a
                                       // tetroid with each character in its own index colour
  bool prompt_shown = false;  // the translucent bar along the bottom of the window
  const cellstore::Cell* focus = nullptr;  // the caret's cell and character index
  int focus_index = 0;
};

}  // namespace renderer
