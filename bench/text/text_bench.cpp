// Figures for text, each beside a floor measured in the same run (needs an X display for the
// font's atlas):
// 1. the mesh of a 10,000-character flowed text against writing 8 text vertices (320 bytes) per
//    character with memcpy;
// 2. layout of tetroids flowing through containers, 1,000 through 100 against 2,000 through 200;
// 3. rebuilding a scene of 10,000 short texts against the same scene of slabs;
// 4. a still frame with text: mesh builds and allocations.
#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/frames/still_scene.h"
#include "bench/scene_cells.h"
#include "bench/table_row.h"
#include "bench/timing.h"
#include "cellstore/cellstore.h"
#include "renderer/draw.h"
#include "renderer/fonts.h"
#include "renderer/mesh_count.h"
#include "renderer/renderer.h"
#include "renderer/scene.h"
#include "renderer/sworph.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Every allocation of the program's own code goes through here and is counted. Kept out of line
// so that the compiler does not pair the inlined free with a new it cannot see.
[[gnu::noinline]] void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace renderer;
using cellstore::Cell;
using Clock = std::chrono::steady_clock;

namespace {

const auto best_ns = bench::best_wall_ns;

volatile std::size_t sink;

std::string words(std::size_t length) {
  static const char* const pool[] = {"text ", "flows ", "through ", "its ", "container ", "and ", "wraps ", "at ",
                                     "the ", "width ", "of ", "each ", "line, "};
  std::string s;
  for (int i = 0; s.size() < length; ++i) s += pool[(i * 7) % 13];
  s.resize(length);
  return s;
}

VUnit tetroid(const std::string& text, GLFont* font) {
  VUnit v;
  v.shape_type = shape_tetroid;
  v.text = text;
  v.font = font;
  v.font_size = {5, 6};
  v.matrix = identity();
  return v;
}

void mesh_figures(GLFont* font) {
  constexpr std::size_t length = 10000;
  auto& scene = scenes().new_scene;
  scene.clear();
  VUnit container;
  container.shape_type = shape_slab;
  container.size = {400, 0, 1};
  container.matrix = identity();
  scene.push_back(container);
  scene.push_back(tetroid(words(length), font));
  scene[1].flowing = 1;
  scene[1].parent = 0;
  lay_out(0);
  lay_out(1);
  compute_matrices();
  const VUnit& v = scene[1];
  const TextMesh probe = build_text_geometry(v);
  const double build = best_ns(20, [&] { sink = build_text_geometry(v).cells.size(); });
  std::vector<TextVertex> source(8), target(8 * length);
  const double floor = best_ns(20, [&] {
    for (std::size_t i = 0; i < length; ++i) std::memcpy(&target[8 * i], source.data(), 8 * sizeof(TextVertex));
    sink = target[length].vunit;
  });
  std::printf("text mesh of %zu flowed characters: %zu glyph and %zu cell vertices, %.1f ns per character\n", length,
              probe.glyphs.size(), probe.cells.size(), build / length);
  std::printf("memcpy of 8 text vertices (320 bytes) per character: %.1f ns\n\n", floor / length);
  bench::table_row("text: mesh of a 10,000-character flowed text / memcpy of 320 bytes a character", build / length,
                   floor / length, "ns per character", 10);
  scene.clear();
}

// `containers` containers with ten short texts flowing into each.
VUnitList flows(int containers, GLFont* font) {
  VUnitList scene;
  for (int c = 0; c < containers; ++c) {
    VUnit box;
    box.shape_type = shape_slab;
    box.size = {60, 0, 1};
    scene.push_back(box);
  }
  for (int c = 0; c < containers; ++c)
    for (int k = 0; k < 10; ++k) {
      scene.push_back(tetroid(words(40 + k), font));
      scene.back().flowing = 1;
      scene.back().parent = c;
    }
  return scene;
}

// One layout of the scene. Layout adds to what it finds (cursors, line tables, depth), so they
// start afresh, keeping the line tables' memory.
double layout_once(VUnitList& scene) {
  auto& s = scenes().new_scene;
  s.swap(scene);
  const double t = best_ns(1, [&] {
    for (VUnit& v : s) {
      v.flow_cursor = {};
      v.line_table.clear();
      v.translate = {};
      v.extent = {};
    }
    for (int i = 0; i < static_cast<int>(s.size()); ++i) lay_out(i);
  });
  s.swap(scene);
  return t;
}

void layout_figures(GLFont* font) {
  VUnitList small_scene = flows(100, font), large_scene = flows(200, font);
  double small = 1e300, large = 1e300;
  for (int round = 0; round < 100; ++round) {  // side by side, the best of each
    small = std::min(small, layout_once(small_scene));
    large = std::min(large, layout_once(large_scene));
  }
  std::printf("layout of 1,000 tetroids through 100 containers: %.0f us; 2,000 through 200: %.0f us\n\n", small / 1e3,
              large / 1e3);
  bench::table_row("text: layout of 2,000 tetroids in 200 containers / 1,000 in 100", large / 1e3, small / 1e3, "us",
                   2.2);
}

using bench::dimension;
using bench::chain;

// A top-level list of n cells: slabs, or tetroids with a short text each.
Cell* scene_of(int n, bool texts, const char* slice) {
  Cell *d2 = dimension("d.2"), *size = dimension("d.size"), *colour = dimension("d.color"),
       *text = dimension("d.text"), *font_size = dimension("d.fontsize");
  cellstore::Slice* s = cellstore::default_chain_slice(slice);
  std::vector<Cell*> cells;
  std::vector<cellstore::RankValue> rest;
  for (int i = 0; i < n; ++i) {
    Cell* c = cellstore::create_cell(s, -1, texts ? "tetroid" : "slab");
    chain(c, size, {texts ? "0" : "4", "5"});
    chain(c, colour, {"1", "0", "0", "1"});
    if (texts) {
      chain(c, text, {"a short text"});
      chain(c, font_size, {"2", "3"});
    }
    cells.push_back(c);
    if (i) rest.push_back({c, ""});
  }
  cellstore::brek(cells[0], d2, cellstore::Dir::pos, rest);
  return cells[0];
}

void rebuild_figures() {
  for (const char* n : {"d.font", "d.text", "d.fontsize", "d.fontcolor", "d.size", "d.color", "d.2"}) dimension(n);
  constexpr int n = 10000;
  Cell* texts = scene_of(n, true, "texts");
  Cell* slabs = scene_of(n, false, "slabs");
  lookup_scene_dimensions();
  rebuild_scene(texts);  // the default font is made once, outside the timing
  const double with_text = best_ns(5, [&] { rebuild_scene(texts); });
  const double with_slabs = best_ns(5, [&] { rebuild_scene(slabs); });
  std::printf("rebuild of %d short texts: %.0f ns per vunit; of %d slabs: %.0f ns per vunit\n\n", n, with_text / n, n,
              with_slabs / n);
  bench::table_row("text: rebuild of 10,000 short texts / of 10,000 slabs", with_text / n, with_slabs / n,
                   "ns per vunit", 3);
  commit(nullptr);
  destroy_scenes();
}

void still_frame_figures(GLFont* font) {
  auto& shown = scenes().shown;
  shown.clear();
  for (int i = 0; i < 50; ++i) {
    shown.push_back(tetroid("A still line of text, number " + std::to_string(i), font));
    VUnit& v = shown.back();
    v.size = {0, 0, 0};
    v.index = i;
    v.extent = {200, 6, 0};
    translate(v.matrix, {-100, 150.0f - 6 * i, -300});
  }
  View view;
  draw_frame(view, false);
  glFinish();
  const long builds = mesh_builds();
  const long before = allocations;
  draw_frame(view, false);
  glFinish();
  const long allocated = allocations - before, built = mesh_builds() - builds;
  std::printf("still frame of 50 texts: %ld mesh builds, %ld allocations\n\n", built, allocated);
  bench::table_row("text: mesh builds in a still frame of 50 texts (none)", static_cast<double>(built), 0, "builds",
                   0.5);
  bench::table_row("text: allocations in a still frame of 50 texts (none)", static_cast<double>(allocated), 0,
                   "allocations", 0.5);
  destroy_scenes();
}

}  // namespace

int main() {
  if (!bench::open_gl_window()) {
    std::printf("text: no OpenGL window (%s); run under xvfb-run\n", SDL_GetError());
    return 0;
  }
  camera_home();
  enter_system_faces(font_table(), system_faces());
  GLFont* font = get_font("DejaVu Sans");
  mesh_figures(font);
  layout_figures(font);
  rebuild_figures();
  still_frame_figures(font);
  destroy_fonts();
  SDL_Quit();
}
