// Meshes built into vertex buffers since the process started: a frame in which nothing moves
// adds none.
#pragma once

namespace renderer {

inline long mesh_build_counter = 0;
inline void count_mesh_build() { ++mesh_build_counter; }
inline long mesh_builds() { return mesh_build_counter; }

}  // namespace renderer
