// Figures for the scene change, with the ratio to a floor measured in the same run: one frame of
// a sworph between two scenes of 1,000 slabs, 100 spheroids and 50 flowed texts of 500
// characters (every record interpolated and its mesh built again, as each frame of a sworph
// does) against writing the bytes of those meshes with memcpy; and a pick
// (the frame drawn in picking mode, its pixel read back) against a normal frame of the same
// scene. The texts need a font, so the figures need an X display (run under xvfb-run).
#include <GL/glew.h>
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/frames/still_scene.h"
#include "bench/scene_cells.h"
#include "bench/table_row.h"
#include "bench/timing.h"
#include "cellstore/cellstore.h"
#include "renderer/fonts.h"
#include "renderer/camera.h"
#include "renderer/geometry.h"
#include "renderer/picking.h"
#include "renderer/renderer.h"
#include "renderer/scene.h"
#include "renderer/transition.h"

using namespace renderer;
using cellstore::Cell;

namespace {

// Processor time: the machine may be busy with other work, which wall time would count.
const auto best_ns = bench::best_cpu_ns;

using bench::dimension;
Cell* chain(Cell* c, const char* dim, std::vector<cellstore::RankValue> values) {
  return cellstore::brek(c, dimension(dim), cellstore::Dir::pos, values);
}

std::string words(int length, char last) {
  std::string s;
  while (static_cast<int>(s.size()) < length) s += (s.size() / 6) % 2 ? "lorem " : "ipsum ";
  s.resize(static_cast<std::size_t>(length));
  s.back() = last;
  return s;
}

// The cells of the scene, with those whose values the second scene changes.
struct World {
  Cell* root = nullptr;
  std::vector<Cell*> x_cells, texts;
};

World build_world(int slabs, int spheroids, int texts, int text_length) {
  for (const char* n : {"d.2", "d.size", "d.color", "d.translate", "d.represents", "d.flowposition", "d.text",
                        "d.fontsize", "d.font"})
    dimension(n);
  cellstore::Slice* s = cellstore::default_chain_slice("bench");
  World w;
  std::vector<cellstore::RankValue> rest;
  const int units = slabs + spheroids + texts;
  for (int i = 0; i < units; ++i) {
    const bool container = i >= slabs + spheroids;
    Cell* c = cellstore::create_cell(s, -1, i < slabs ? "slab" : container ? "slab" : "spheroid");
    const std::string x = std::to_string(i % 40 * 25), y = std::to_string(i / 40 * 25);
    chain(c, "d.translate", {{nullptr, x}, {nullptr, y}, {nullptr, "-800"}});
    w.x_cells.push_back(cellstore::next(c, dimension("d.translate"), cellstore::Dir::pos));
    if (i < slabs)
      chain(c, "d.size", {{nullptr, "10"}, {nullptr, "4"}, {nullptr, "2"}});
    else if (!container)
      chain(c, "d.size", {{nullptr, "20"}, {nullptr, "20"}, {nullptr, "20"}});
    else
      chain(c, "d.size", {{nullptr, "200"}, {nullptr, "0"}, {nullptr, "1"}});
    chain(c, "d.represents", {{cellstore::create_cell(s, -1, "thing"), ""}});
    if (container) {
      Cell* text = cellstore::create_cell(s, -1, "tetroid");
      chain(text, "d.text", {{nullptr, words(text_length, 'a')}});
      chain(text, "d.fontsize", {{nullptr, "5"}, {nullptr, "6"}});
      chain(text, "d.represents", {{cellstore::create_cell(s, -1, "words"), ""}});
      chain(c, "d.flowposition", {{text, ""}});
      w.texts.push_back(cellstore::next(text, dimension("d.text"), cellstore::Dir::pos));
    }
    if (i == 0)
      w.root = c;
    else
      rest.push_back({c, ""});
  }
  cellstore::brek(w.root, dimension("d.2"), cellstore::Dir::pos, rest);
  return w;
}

std::size_t bytes_of(const VUnit& v) {
  std::size_t n = 0;
  for (const auto& b : v.buffers.slot)
    if (b) n += b.size();
  return n;
}

// Wall time of f followed by glFinish, best of `runs`: the software renderer draws on threads of
// its own, which the main thread's CPU time would leave out.
double best_wall_ns(int runs, const std::function<void()>& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    glFinish();
    best = std::min(best, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// The shown scene drawn as a frame and as a pick at the window's middle.
void pick_figures() {
  Scenes& s = scenes();
  s.transitions.clear();
  sworph().t = 1;
  allow_buffer_objects(true);
  for (VUnit& v : s.shown) v.buffers.free();
  glViewport(0, 0, 800, 600);
  camera().position = {500, -300, 400};  // facing the middle of the scene
  View view;
  view.pick_x = 400;
  view.pick_y = 300;
  draw_frame(view, false);  // builds the meshes, kept from then on
  glFinish();
  const double frame = best_wall_ns(10, [&] { draw_frame(view, false); });
  PickReading reading;
  const double pick = best_wall_ns(10, [&] {
    draw_frame(view, true);
    reading = read_pick();
  });
  std::printf("normal frame of the shown scene (%zu vunits): %.2f ms\n", s.shown.size(), frame / 1e6);
  std::printf("pick at the middle of the window (read %u): %.2f ms\n", reading.index, pick / 1e6);
  std::printf("ratio pick / frame: %.2f (target at most 2)\n\n", pick / frame);
  bench::table_row("sworph: pick / normal frame of the same 1,200 vunits", pick / 1e6, frame / 1e6, "ms", 2);
}

}  // namespace

int main() {
  constexpr int slabs = 1000, spheroids = 100, texts = 50, text_length = 500, frames = 20;
  if (!bench::open_gl_window()) {
    std::printf("sworph frame: no OpenGL window (%s); run under xvfb-run\n", SDL_GetError());
    return 0;
  }
  // The meshes as a driver without buffer objects keeps them: the CPU's share of the frame.
  allow_buffer_objects(false);

  World w = build_world(slabs, spheroids, texts, text_length);
  lookup_scene_dimensions();
  rebuild_scene(w.root);
  Scenes& s = scenes();
  s.shown.swap(s.new_scene);
  // The second scene: everything moved, and every text with a new ending to type.
  for (Cell* x : w.x_cells) cellstore::set_value(x, std::to_string(std::atof(cellstore::value_of(x).c_str()) + 60));
  for (Cell* t : w.texts) {
    std::string changed = cellstore::value_of(t);
    changed.replace(changed.size() - 40, 40, words(40, 'z'));
    cellstore::set_value(t, changed);
  }
  rebuild_scene(w.root);
  match_scenes(s.shown, s.new_scene, s.transitions);
  int tetroid_records = 0;
  for (const VUnit& r : s.transitions) tetroid_records += r.shape_type == shape_tetroid || (r.to_unit && r.to_unit->shape_type == shape_tetroid);
  std::printf("%zu transition records, %d of them texts\n", s.transitions.size(), tetroid_records);

  hold_buffer_memory(true);  // as the sworph holds it while it runs
  std::size_t written = 0;
  int frame = 0;
  const auto one_frame = [&] {
    const float e = ease(static_cast<float>(frame++ % frames) / frames);
    written = 0;
    for (VUnit& r : s.transitions) {
      r.buffers.free();
      interpolate(r, e);
      if (r.shape_type == shape_slab)
        build_slab_mesh(r, false);
      else if (r.shape_type == shape_tetroid)
        build_text_mesh(r);
      written += bytes_of(r);
    }
  };
  const double per_frame = best_ns(frames, one_frame);
  std::vector<std::byte> source(1 << 20, std::byte{1});
  std::vector<std::size_t> sizes;
  for (const VUnit& r : s.transitions)
    for (const auto& b : r.buffers.slot)
      if (b) sizes.push_back(b.size());
  // Into buffers of those sizes that were written before, as the frame's held memory is.
  std::vector<std::unique_ptr<std::byte[]>> targets;
  for (std::size_t n : sizes) {
    targets.push_back(std::make_unique<std::byte[]>(n));
  }
  const double floor = best_ns(frames, [&] {
    for (std::size_t i = 0; i < sizes.size(); ++i)
      std::memcpy(targets[i].get(), source.data(), std::min(sizes[i], source.size()));
  });
  std::printf("sworph frame of %d slabs, %d spheroids and %d flowed texts of %d characters: %.2f ms CPU for "
              "interpolation and meshes (%.1f MB written)\n",
              slabs, spheroids, texts, text_length, per_frame / 1e6, static_cast<double>(written) / 1e6);
  std::printf("memcpy of the same bytes into buffers of their sizes: %.2f ms CPU\n", floor / 1e6);
  std::printf("ratio sworph frame / memcpy: %.2f (target at most 10); frame target at most 16 ms\n\n",
              per_frame / floor);
  bench::table_row("sworph: frame of 1,000 slabs, 100 spheroids, 50 texts of 500 / memcpy of its bytes",
                   per_frame / 1e6, floor / 1e6, "ms CPU", 10);
  bench::table_row("sworph: that frame / 16 ms on one core", per_frame / 1e6, 16, "ms CPU", 1);
  pick_figures();
  destroy_scenes();
  destroy_fonts();
  SDL_Quit();
}
