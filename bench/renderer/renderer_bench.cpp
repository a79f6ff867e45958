// Figures for the renderer, each with its ratio to a floor measured in the same run:
// 1. rebuilding a scene of 10,000 slabs with masters against reading the same cell values
//    with the store's own next-cell walk;
// 2. building the meshes of 1,000 spheroids against writing their position and normal bytes
//    with memcpy;
// 3. mesh builds during a frame of those spheroids with nothing moving.
// Everything runs with an OpenGL window current, as the program does (needs an X display): a
// rebuild without one would fail to make each vunit's font. Meshes are built into client memory
// only, so that the figure compares with memcpy.
#include <GL/glew.h>
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "cellstore/cellstore.h"
#include "bench/frames/still_scene.h"
#include "bench/scene_cells.h"
#include "bench/table_row.h"
#include "bench/timing.h"
#include "renderer/geometry.h"
#include "renderer/mesh_count.h"
#include "renderer/renderer.h"
#include "renderer/scene.h"

using namespace renderer;
using cellstore::Cell;
using Clock = std::chrono::steady_clock;

namespace {

const auto best_ns = bench::best_wall_ns;

using bench::dimension;
using bench::chain;

// Written with the sum of the plain read. Being volatile, it keeps the compiler from dropping
// reads whose result nothing else uses.
volatile double sink;

// Reads a cell's numbers along a dimension the plain way: next cell, value, atof.
double read(const Cell* c, const Cell* dim, int count) {
  // The loop condition steps before it reads, so the starting cell's own value is left out. A
  // chain shorter than count ends the walk early: a slab's size holds two values though three are
  // asked for, and the third step stops it.
  double sum = 0;
  for (int i = 0; i < count && (c = cellstore::next_cell(c, dim)); ++i)
    sum += std::atof(cellstore::value_of(c).c_str());
  return sum;
}

// Builds the cells once, then times rebuild_scene and a bare walk over the same chains, so the
// ratio shows what the renderer adds to reading its input.
void rebuild_figures() {
  const char* names[] = {"d.2",
                         "d.mastershape",
                         "d.size",
                         "d.color",
                         "d.parentcenter",
                         "d.parentrotate",
                         "d.translate",
                         "d.rotate",
                         "d.center",
                         "d.relativesize",
                         "d.singlesided",
                         "d.continuity",
                         "d.represents",
                         "d.representstype",
                         "d.font",
                         "d.text",
                         "d.fontcolor",
                         "d.fontsize",
                         "d.reverse",
                         "d.currentposition",
                         "d.flowposition",
                         "d.relativeposition",
                         "d.points"};
  // Every name has to be registered before lookup_scene_dimensions runs below. The later dimension
  // calls find these cells again instead of making new ones.
  for (const char* n : names) dimension(n);
  Cell *d2 = dimension("d.2"), *master_dim = dimension("d.mastershape"), *size = dimension("d.size"),
       *colour = dimension("d.color"), *translate_dim = dimension("d.translate"), *rotate_dim = dimension("d.rotate");
  cellstore::Slice* s = cellstore::default_chain_slice("bench");
  std::vector<Cell*> masters;
  // Even masters are slabs and odd ones spheroids. Slab i takes master i % 10, so slab 13 gets
  // master 3, a spheroid.
  for (int k = 0; k < 10; ++k) {
    Cell* m = cellstore::create_cell(s, -1, k % 2 ? "spheroid" : "slab");
    chain(m, size, {"10", "20", "30"});
    chain(m, colour, {"0.5", "0.25", "1", "1"});
    chain(m, translate_dim, {"1", "2", "3"});
    chain(m, rotate_dim, {"0", "10", "0"});
    masters.push_back(m);
  }
  constexpr int n = 10000;
  std::vector<Cell*> slabs;
  std::vector<cellstore::RankValue> rest;
  for (int i = 0; i < n; ++i) {
    Cell* c = cellstore::create_cell(s, -1, "slab");
    chain(c, size, {"4", "5"});
    chain(c, colour, {"1", "0", "0", "1"});
    // Each slab is linked to its own clone, not to the master itself. The clone is given no value
    // chains, so a reader must go through its clone head to reach size, colour, translate and
    // rotate.
    Cell* clone = cellstore::create_cell(s, -1);
    cellstore::set_clone_head(clone, masters[i % 10]);
    std::vector<cellstore::RankValue> m{{clone, ""}};
    cellstore::brek(c, master_dim, cellstore::Dir::pos, m);
    slabs.push_back(c);
    // Slab 0 heads the d.2 list and is passed to brek as the starting cell, so only the other
    // 9,999 go into rest.
    if (i) rest.push_back({c, ""});
  }
  cellstore::brek(slabs[0], d2, cellstore::Dir::pos, rest);
  lookup_scene_dimensions();

  const double rebuild = best_ns(5, [&] { rebuild_scene(slabs[0]); });
  // The per-vunit figures divide by n and hold only if the rebuild made exactly one vunit per
  // slab. A mismatch is printed and the run goes on.
  if (scenes().new_scene.size() != n) std::printf("unexpected scene of %zu vunits\n", scenes().new_scene.size());
  const double plain = best_ns(5, [&] {
    double sum = 0;
    // Each slab costs 19 conversions: 2 for size and 4 for colour of its own, then 3, 4, 3 and 3
    // from its master.
    for (const Cell* c = slabs[0]; c; c = cellstore::next_cell(c, d2)) {
      sum += read(c, size, 3) + read(c, colour, 4);
      const Cell* m = cellstore::clone_head_of(cellstore::next_cell(c, master_dim));
      sum += read(m, size, 3) + read(m, colour, 4) + read(m, translate_dim, 3) + read(m, rotate_dim, 3);
    }
    sink = sum;
  });
  std::printf("rebuild of %d slabs with masters: %.0f ns per vunit\n", n, rebuild / n);
  std::printf("plain read of the same cell values: %.0f ns per vunit\n", plain / n);
  std::printf("ratio rebuild / plain read: %.2f (target at most 10)\n\n", rebuild / plain);
  bench::table_row("renderer: rebuild of 10,000 slabs / plain cell reads", rebuild / n, plain / n, "ns per vunit", 10);
  commit(nullptr);
  destroy_scenes();
}

// Makes vunits directly, without cells or layout, which is why extent and matrix are filled in by
// hand. A spheroid here is a slab shape with deformation 1.
VUnitList spheroids(int count) {
  VUnitList list(count);
  for (int i = 0; i < count; ++i) {
    VUnit& v = list[i];
    v.shape_type = shape_slab;
    v.deformation = 1;
    v.size = v.extent = {100, 100, 100};
    v.color = {1, 0.5f, 0.25f, 1};
    v.matrix = identity();
    // Forty to a row, 120 apart, which leaves gaps of 20 between sizes of 100. Number 999 falls in
    // column 39, row 24, at x = 2280, y = 1380.
    translate(v.matrix, {static_cast<float>(i % 40) * 120 - 2400, static_cast<float>(i / 40) * 120 - 1500, -2000});
    rotate_y(v.matrix, static_cast<float>(i));
  }
  return list;
}

void mesh_figures() {
  constexpr int count = 1000, vertices = 2646;
  VUnitList list = spheroids(count);
  allow_buffer_objects(false);
  const double build = best_ns(5, [&] {
    for (VUnit& v : list) build_slab_mesh(v, false);
    for (VUnit& v : list) v.buffers.free();
  });
  allow_buffer_objects(true);
  std::vector<float> source(vertices * 6, 1.5f);
  // The floor's blocks are made once: memory that the heap hands back to the system between
  // runs, or not, depending on what ran before, would make the floor a measure of page faults.
  std::vector<std::unique_ptr<std::byte[]>> kept;
  for (int i = 0; i < 2 * count; ++i) kept.push_back(std::make_unique<std::byte[]>(vertices * 12));
  const double floor = best_ns(5, [&] {
    for (int i = 0; i < count; ++i)
      for (int half = 0; half < 2; ++half)
        std::memcpy(kept[2 * i + half].get(), source.data() + half * vertices * 3, vertices * 12);
  });
  const double per_vertex = build / (count * vertices), floor_per_vertex = floor / (count * vertices);
  std::printf("meshes of %d spheroids (%d vertices each): %.2f ns per vertex\n", count, vertices, per_vertex);
  std::printf("memcpy of the same position and normal bytes: %.2f ns per vertex\n", floor_per_vertex);
  std::printf("ratio meshing / memcpy: %.2f (target at most 8)\n\n", per_vertex / floor_per_vertex);
  bench::table_row("renderer: meshes of 1,000 spheroids / memcpy", per_vertex, floor_per_vertex, "ns per vertex", 8);
}

// Draws one scene twice with an unchanged view and compares the mesh builds of the two frames.
void frame_figures() {
  camera_home();
  scenes().shown = spheroids(1000);
  // mesh_builds is a running total, so only differences count. Readings of 5000, 6000 and 6000
  // would give 1000 builds for the first frame and 0 for the second.
  const long before = mesh_builds();
  auto t0 = Clock::now();
  draw_frame(View{}, false);
  // Waits until the drawing is complete, so that the first frame's work is not counted in the
  // second frame's time.
  glFinish();
  auto t1 = Clock::now();
  const long first = mesh_builds() - before;
  draw_frame(View{}, false);
  glFinish();
  auto t2 = Clock::now();
  const long second = mesh_builds() - before - first;
  std::printf("first frame of 1000 spheroids: %ld mesh builds, %.1f ms\n", first,
              std::chrono::duration<double, std::milli>(t1 - t0).count());
  std::printf("next frame, nothing moving: %ld mesh builds, %.1f ms\n", second,
              std::chrono::duration<double, std::milli>(t2 - t1).count());
  destroy_scenes();
}

}  // namespace

// The window comes first because all three figures need its context. Without one the program exits
// with 1 and prints no figures.
int main() {
  if (!bench::open_gl_window()) {
    std::printf("no OpenGL window (%s); run under xvfb-run\n", SDL_GetError());
    return 1;
  }
  rebuild_figures();
  mesh_figures();
  frame_figures();
}
