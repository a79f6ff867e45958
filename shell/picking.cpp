#include "renderer/conversion.h"
#include "renderer/picking.h"
#include "renderer/renderer.h"
#include "shell/app_state.h"
#include "shell/shell.h"

namespace shell {
namespace {

// Draws the frame in picking mode around (x, y) and reads its pixel. A redraw asked for before
// the pick stays asked for: the pick's refresh draws but shows nothing.
renderer::PickReading pick(int x, int y) {
  AppState& a = app();
  // Without a root cell a refresh would end the program instead of drawing: nothing is there.
  if (!a.root) return {};
  const bool redraw = a.redraw, outer_picking = a.picking;
  const int outer_x = a.pick_x, outer_y = a.pick_y;
  a.pick_x = x;
  a.pick_y = y;
  a.picking = true;
  if (outer_picking || a.in_rebuild_hook) {
    // A refresh from here would run the rebuild hook again, whose request is still set, and so
    // on without end: the frame is drawn for picking as it stands, and no hook runs.
    renderer::draw_frame(a.view(), true);
  } else {
    frame_refresh();
  }
  const renderer::PickReading reading = renderer::read_pick();
  a.picking = outer_picking;
  a.pick_x = outer_x;
  a.pick_y = outer_y;
  a.redraw = a.redraw || redraw;
  return reading;
}

}  // namespace

Hit hit_test(int x, int y) {
  AppState& a = app();
  const renderer::VUnit* outer_target = a.pick_target;
  a.hit_cell = {};
  a.hit_depth = 0;
  a.hit_character = 0;
  a.pick_target = nullptr;
  const renderer::PickReading first = pick(x, y);
  const renderer::Picked hit = renderer::picked(first);
  if (hit.unit) {
    a.hit_cell = a.last_hit = cellstore::CellRef(hit.cell_head);
    a.hit_depth = first.depth;
    if (hit.tetroid) {
      // Only the target drawn, each of its characters in its own index colour.
      a.pick_target = hit.unit;
      a.hit_character = static_cast<int>(pick(x, y).index);
    }
  }
  // The target points into the draw list, which the next frame may replace.
  a.pick_target = outer_target;
  // Only the cleared depth means nothing was there: far things count too.
  const float z = hit.unit ? renderer::eye_z_of_depth(a.hit_depth) : 0;
  return {static_cast<float>(x), static_cast<float>(y), z, a.hit_cell.get(), a.hit_character};
}

}  // namespace shell
