// A still scene of N default slabs (unit boxes, two-sided, white) drawn by the renderer frame
// after frame with nothing moving; the figures match those of bench/floors/boxes.cpp, which
// draws the same boxes bare. Prints the median still frame time and the resident memory each
// vunit adds, meshes and the driver's copies included.
#include <cstdlib>

#include "bench/frames/still_scene.h"
#include "renderer/geometry.h"
#include "renderer/renderer.h"
#include "renderer/scene.h"

int main(int argc, char** argv) {
  using namespace renderer;
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (!bench::open_gl_window()) {
    std::printf("no OpenGL window: %s\n", SDL_GetError());
    return 1;
  }
  View view;
  view.width = bench::window_width;
  view.height = bench::window_height;
  camera_home();
  draw_frame(view, false);
  glFinish();
  const long before = bench::resident_bytes();
  const bench::BoxGrid grid(n);
  VUnitList& shown = scenes().shown;
  shown.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    VUnit& v = shown[static_cast<std::size_t>(i)];
    v.shape_type = shape_slab;
    v.size = v.extent = {1, 1, 1};
    float at[3];
    grid.place(i, at);
    v.matrix = identity();
    translate(v.matrix, {at[0], at[1], at[2]});
  }
  draw_frame(view, false);  // builds the meshes
  glFinish();
  const double ms = bench::still_frame_ms(5, [&] { draw_frame(view, false); });
  bench::print_figures(ms, static_cast<double>(bench::resident_bytes() - before) / n);
  destroy_scenes();
  return 0;
}
