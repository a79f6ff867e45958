// The scene's motion: the sworph parameter and duration, the root cell of the shown scene, and
// each frame's choice between taking a rebuilt scene at once and sworphing to it. The matching
// of old and new vunits, the interpolation of the transition records and the text morph are in
// renderer/transition.h; the camera flight goes with the sworph.
#pragma once

#include <cstdint>

#include "cellstore/cellstore.h"

namespace renderer {

struct Sworph {
  float t = 1;           // the sworph parameter, 1 while none runs
  float duration = 500;  // milliseconds, never negative or NaN (set_duration)
  std::uint32_t last_rebuild = 0;  // clock time of the previous rebuild
  bool rebuilt = false;            // a scene has been rebuilt in this run
  cellstore::CellRef shown_root;   // the root cell at the last commit
};

Sworph& sworph();
inline bool sworph_running() { return sworph().t < 1; }

// The sworph duration in milliseconds. A negative or NaN duration would make t run backwards or
// become NaN, so that the sworph never ends: it counts as 0, which shows every change at once.
void set_duration(float ms);

// One frame's motion (never in picking mode), `now` being the clock in milliseconds: t moves on
// by the previous frame's time (a duration of 0 ends a running sworph); a finished sworph or a
// requested update commits; an update then rebuilds the new scene from `root` (its texts that
// stay as they were take over the shown scene's meshes) and commits at
// once when it is the run's first rebuild, when the previous rebuild was less than the duration
// ago or when the duration is 0, else starts a sworph, with a camera flight when the new scene
// has a camera vunit; the transition
// records and the camera follow t. True when it rebuilt, so that the caller leaves the rebuild
// out of the frame time.
bool advance(int frame_ms, bool update_requested, cellstore::Cell* root, std::uint32_t now);

// Ends a running sworph, or takes a freshly rebuilt scene at once: the new scene becomes the
// shown scene, the old shown scene and the transition records are destroyed with their buffers
// (a record's text mesh goes to its to unit when it is that unit's mesh too); a camera flight
// lands. Then t = 1 and `root` becomes the shown scene's root.
void commit(cellstore::Cell* root);
// Starts the animated change from the shown scene to the new one: the transition records, t = 0,
// and the camera flight to the new scene's first camera vunit.
void start_sworph();
// Brings every transition record, and the camera in flight, to the current t; every record's
// mesh is built again when it is next drawn, but for text that is meshed as it was.
void interpolate_transitions();

}  // namespace renderer
