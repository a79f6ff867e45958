// The scene renderer: builds the scene from cells, moves it from one scene to the next (the
// sworph, renderer/sworph.h), meshes it, draws it under the camera into the view the shell hands
// in (renderer/view.h), and keeps the GPU resources (vertex buffers, textures, fonts) that go
// with it. Inside: the scene model in scene.h, draw passes in draw.h, the camera in camera.h,
// textures in texture.h; the transition records of a sworph (matching, interpolation, text
// morph) and the camera flight in transition.h; reading a pick in picking.h; window, world and
// vunit coordinates in conversion.h; the font table, fonts, text layout, text meshes and their
// draws (for picking too) in fonts.h. Everything here runs on the thread that owns the OpenGL
// context.
#pragma once

#include <string>

#include "renderer/sworph.h"
#include "renderer/view.h"

namespace cellstore {
struct Cell;
}

namespace renderer {

using cellstore::Cell;

// The camera at its home position, (0, 0, 50) looking along -z. Start-up work, and movecamera
// with fewer than three numbers.
void camera_home();
// Start-up work: looks up the scene dimensions by name once and holds them; "d.texture" is
// created in slice "0.db" when no dimension has that name.
void lookup_scene_dimensions();
// Shutdown: lets go of the dimensions looked up at start-up.
void release_scene_dimensions();

// Replaces the new scene with the one described by the cells reachable from `root` (none gives
// an empty scene): vunits with their properties, extents and matrices.
void rebuild_scene(Cell* root);
// Draws the draw list in its opaque and translucent passes, then the prompt bar when the view
// shows it. In picking mode every vunit is drawn in a flat colour made of its draw-list
// position, around the view's pick point.
void draw_frame(const View& view, bool picking);

// Shutdown: destroys every vunit of the three scene lists with its vertex buffers, and lets go
// of the shown scene's root cell.
void destroy_scenes();
// Shutdown: deletes every loaded texture and empties the texture cache.
void release_caches();
// Shutdown: empties the cell-to-vunit index, the applied list and the shape table.
void clear_tables();

// The two halves around a video-mode change: the draw list's buffers are let go and rebuilt on
// demand, fonts upload their atlases again. The context survives the change, so cached textures
// stay as they are.
void drop_gpu_resources();
void rebuild_gpu_resources();

// Camera moves for scripts: relative movement in the view's frame (x sideways, y up, z along
// the view's +z) and relative rotation in degrees. Each returns whether it changed the camera;
// all three 0 change nothing.
bool move_camera(float x, float y, float z);
bool rotate_camera(float x, float y, float z);

// Draws the last drawn frame again into the back buffer, where it is never shown; false when no
// frame has been drawn yet. After a swap the back buffer is undefined (and under Xvfb with Mesa
// the front buffer reads back black), so a screenshot draws the frame again rather than reading
// back every frame.
bool redraw_last_frame(const View& view);
// Saves the back buffer as a PNG file; false when it cannot be written.
bool save_back_buffer(const std::string& path);

}  // namespace renderer
