// Picking: what lies under a window point, read back from one pixel of a frame drawn in picking
// mode (the view's pick point, a 1 x 1 pick region that fills the viewport).
#pragma once

namespace cellstore {
struct Cell;
}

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

// Reads pixel (0, 0) of the frame just drawn in picking mode.
PickReading read_pick();

// The draw-list entry a pick read: null for an index beyond the list (nothing drawn there, or the
// prompt bar's colour).
struct Picked {
  const VUnit* unit = nullptr;
  cellstore::Cell* cell_head = nullptr;
  bool tetroid = false;  // whose character a second pick, with only this unit drawn, tells
};
Picked picked(PickReading reading);

}  // namespace renderer
