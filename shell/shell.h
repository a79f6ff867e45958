// The application shell, which composes the layers below it: the process entry with its start-up
// and shutdown steps, the main loop with its event pump, and the frame refresh. The window lives
// in shell/window.h, font discovery in shell/fonts.h, sound in shell/sound.h, the process state
// in shell/app_state.h; the sv module that binds all of it for scripts in shell/python/. The log
// writer is base's (base/base.h).
#pragma once

#include "cellstore/cellstore.h"
#include "scripting/interpreter.h"

#include <string>
#include <vector>

namespace shell {

// Runs the whole program; returns the exit status (0, or -1 after a fatal start-up failure).
// `modules` are the script modules to register, in order.
int run(int argc, char** argv, const std::vector<scripting::ModuleInit>& modules);

// Pumps and handles window events and refreshes frames until the running flag is clear.
void main_loop();
// One frame refresh; also run re-entrantly by picking with the picking mode set.
void frame_refresh();
// What a hit test at a window point found: the point with the eye-space z of the hit (0 for
// none), the hit vunit's cell head and, in a hit tetroid, the character under the point.
struct Hit {
  float x, y, z;
  cellstore::Cell* cell;
  int character;
};
// Picks at the point with the frame drawn in picking mode: the vunit, then a tetroid's character.
// A pick made inside a pick or from the rebuild hook draws the frame as it stands instead of
// running a refresh, so no hook runs again and nothing recurses.
Hit hit_test(int x, int y);
// Saves the last drawn frame, prompt bar included, as a PNG file; false when no frame has been
// drawn yet or the file cannot be written.
bool screenshot(const std::string& path);

}  // namespace shell
