// The draw passes over a list of vunits, and the pixels of the last drawn frame.
#pragma once

#include <array>
#include <vector>

#include "renderer/scene_list.h"
#include "renderer/view.h"

namespace renderer {

struct VUnit;

// Clears, sets the frame's state, projection and camera, and draws the opaque then the
// translucent vunits of `list` into `view`. In picking mode only `pick_target` is drawn when it
// is set. The prompt bar is drawn by draw_frame, after the passes.
void draw_list_frame(const View& view, VUnitList& list, bool picking, const VUnit* pick_target);
// Lets frames leave out text that lies wholly outside the view, or draw all of it (false), to
// compare the two.
void allow_text_culling(bool allowed);
// Whether v is drawn in the opaque pass: alpha exactly 1, or a transition record above 0.5
// whose to unit or from unit has alpha exactly 1.
bool drawn_opaque(const VUnit& v);
// The flat colour of draw-list position k: its four bytes, least significant as red.
std::array<unsigned char, 4> pick_colour(unsigned k);

// Notes that a frame is on screen, so that it can be drawn again for a screenshot.
void frame_drawn();

}  // namespace renderer
