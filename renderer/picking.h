// Picking: what lies under a window point, read back from one pixel of a frame drawn in picking
// mode, and what the last hit test found.
#pragma once

#include "cellstore/cellstore.h"

namespace renderer {

struct VUnit;

// Read back from the pick image: the colour as a draw-list position (0xFFFFFF where nothing was
// drawn) and the depth there (1 where nothing was drawn).
struct PickReading {
  unsigned index = 0xFFFFFF;
  float depth = 1;
};

// The position a pick colour stands for: red + 256 green + 65536 blue.
inline unsigned pick_index(unsigned char red, unsigned char green, unsigned char blue) {
  return red + 256u * green + 65536u * blue;
}

// Reads pixel (0, 0) of the frame just drawn in picking mode, which the 1 x 1 pick region fills.
PickReading read_pick();

struct HitState {
  const VUnit* target = nullptr;  // set only between the two picks of a hit test
  cellstore::CellRef cell;        // the hit vunit's cell head
  cellstore::CellRef last_cell;   // the same, kept as the last hit
  int character = 0;              // the character under the point in a hit tetroid
  float depth = 0;                // the depth-buffer value under the point
  bool hit = false;               // the last hit test found a vunit
};

HitState& hit_state();

// The steps of a hit test around its picks. Begin forgets the last answer. The first pick names
// the draw-list entry under the point (bounds-checked: an index beyond the list, as from the
// prompt bar, hits nothing); true when it is a tetroid, whose character the caller picks next with
// only that vunit drawn. End lets go of the target, which lives only as long as the draw list.
// Begin returns the target of a hit test already running (a pick from inside a pick), which end
// puts back.
const VUnit* begin_hit_test();
bool take_first_pick(PickReading reading);
void take_character_pick(PickReading reading);
void end_hit_test(const VUnit* outer);
// Eye-space z of the hit: 0 when nothing was hit.
float hit_z();

}  // namespace renderer
