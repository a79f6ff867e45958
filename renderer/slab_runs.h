// Runs of alike slabs, drawn together. In a still frame (no sworph) whose faces are filled, a
// run is a stretch of the opaque pass's vunits, in draw-list order, that are untextured slabs
// of one colour with nothing else of that pass between them. Their meshes live in shared
// buffers, and one call draws the run.
//
// The rule that keeps the picture the same: a run makes exactly the fragments that the slabs'
// own draws would, in the same order, under the same state.
// - The driver draws a quad (c0, c1, c2, c3) as the triangles (c0, c1, c3) and (c1, c2, c3);
//   a run holds those triangles, corners in that order.
// - A two-sided slab is drawn as its front faces, then its back faces. In a run its triangles
//   come twice, the second time with their first two corners swapped, and the run is drawn
//   with back faces culled: a swapped triangle is the same triangle facing the other way, so
//   the second copy gives exactly the triangles of the slab's second draw (front faces culled),
//   just after its first, and the rasteriser sets up a triangle the same way whichever way it
//   faces.
// - That holds for whole triangles only: one that the view cuts is rebuilt by the clipper from
//   its corners in their order. A two-sided slab not wholly inside the view is therefore drawn,
//   at its place in the run, as its own pair of draws of its triangles as built.
// - The colour and material are those every member would set; depth test, depth writes and
//   blending are the opaque pass's.
#pragma once

#include <vector>

#include "renderer/scene_list.h"

namespace renderer {

struct VUnit;

// Makes the runs those of `list`, building their meshes when they are not (the first still
// frame of a scene); cheap when they are.
void prepare_runs(VUnitList& list);
// Whether v is drawn as part of a run: true after prepare_runs for a member of a run.
bool in_run(const VUnit& v);
// Draws the whole run when v is its first member; nothing for its other members. Uses the
// current projection and model-view matrices to tell which members the view cuts.
void draw_run_of(const VUnit& v);
// Draws v alone from its run's buffers (picking), as its own draws would.
void draw_from_run(const VUnit& v);
// Lets the runs and their buffers go; their members fall back to buffers of their own.
void free_runs();
// Lets frames draw runs, or draw every slab alone as before (false), to compare the two.
void allow_runs(bool allowed);

}  // namespace renderer
