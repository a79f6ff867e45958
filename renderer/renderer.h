// The scene renderer: builds the scene from cells, meshes it, draws it under the camera, and
// keeps the GPU resources (vertex buffers, textures) that go with it. Everything here runs on
// the thread that owns the OpenGL context.
#pragma once

#include <string>

namespace cellstore {
struct Cell;
}

namespace renderer {

using cellstore::Cell;

// The camera at its home position, (0, 0, 50) looking along -z; requests a redraw. Start-up
// work, and movecamera with fewer than three numbers.
void camera_home();
// Start-up work: looks up the scene dimensions by name once and holds them; "d.texture" is
// created in slice "0.db" when no dimension has that name.
void lookup_scene_dimensions();
// Shutdown: lets go of the dimensions looked up at start-up.
void release_scene_dimensions();

// Ends a running sworph, or takes a freshly rebuilt scene at once: the new scene becomes the
// shown scene, the old shown scene and the transition records are destroyed with their buffers.
// Does nothing when there is neither a new scene nor a transition record.
void commit();
// Replaces the new scene with the one described by the cells reachable from `root` (none gives
// an empty scene): vunits with their properties, extents and matrices.
void rebuild_scene(Cell* root);
// Starts the animated change from the shown scene to the new one. For now it commits at once.
void start_sworph();
// Advances the transition records to the current sworph parameter; nothing while none exist.
void interpolate_transitions();
// Draws the draw list in its opaque and translucent passes. In picking mode every vunit is drawn
// in a flat colour made of its draw-list position, around the process's pick point.
void draw_frame(bool picking);

// Shutdown: destroys every vunit of the three scene lists with its vertex buffers.
void destroy_scenes();
// Shutdown: deletes every loaded texture and empties the texture cache.
void release_caches();
// Shutdown: empties the cell-to-vunit index, the applied list and the shape table.
void clear_tables();

// The two halves around a change of OpenGL context: buffers and cached textures are let go
// (without deleting textures, whose context is gone), and rebuilt on demand afterwards.
void drop_gpu_resources();
void rebuild_gpu_resources();

// Camera moves for scripts: relative movement in the view's frame (x sideways, y up, z along
// the view's +z) and relative rotation in degrees. Each requests a redraw when it changes the
// camera; all three 0 change nothing.
void move_camera(float x, float y, float z);
void rotate_camera(float x, float y, float z);

// Draws the last drawn frame again into the back buffer, where it is never shown; false when no
// frame has been drawn yet. After a swap the back buffer is undefined (and under Xvfb with Mesa
// the front buffer reads back black), so a screenshot draws the frame again rather than reading
// back every frame.
bool redraw_last_frame();
// Saves the back buffer as a PNG file; false when it cannot be written.
bool save_back_buffer(const std::string& path);

}  // namespace renderer
