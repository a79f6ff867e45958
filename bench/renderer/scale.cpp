// The scale table's renderer inputs: a scene of N slabs, each with its size and colour and a
// master shape, all children of one root along "d.2", for N from 10,000 to 320,000, each size
// built afresh. Four costs per size: the rebuild from the cells (vunits, properties, layout,
// matrices), the layout steps alone (every vunit's extent, then every matrix), the building of
// every slab's mesh into client memory of its own (as each frame of a sworph does), and the
// building of the same meshes into the runs of a first still frame, uploaded. Doubling N should
// cost each about twice as much.
// An OpenGL window is current, as in the program: without one every vunit's font would fail.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/frames/still_scene.h"
#include "bench/table_row.h"
#include "cellstore/cellstore.h"
#include "renderer/geometry.h"
#include "renderer/renderer.h"
#include "renderer/scene.h"
#include "renderer/slab_runs.h"

using namespace renderer;
using cellstore::Cell;

namespace {

double seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double best_of(int runs, const std::function<void()>& f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) best = std::min(best, seconds(f));
  return best;
}

Cell* dimension(const char* name) {
  if (Cell* d = cellstore::find_dimension(name)) return d;
  Cell* d = cellstore::create_dimension_cell(name);
  cellstore::register_dimension(name, d);
  return d;
}

void chain(Cell* c, Cell* dim, std::initializer_list<const char*> values) {
  std::vector<cellstore::RankValue> v;
  for (const char* text : values) v.push_back({nullptr, text});
  cellstore::brek(c, dim, cellstore::Dir::pos, v);
}

// N slabs below a root of their own slice; the root.
Cell* scene_of(int n) {
  Cell *d2 = dimension("d.2"), *master_dim = dimension("d.mastershape"), *size = dimension("d.size"),
       *colour = dimension("d.color"), *translate_dim = dimension("d.translate");
  cellstore::Slice* s = cellstore::default_chain_slice("scale " + std::to_string(n));
  Cell* master = cellstore::create_cell(s, -1, "slab");
  chain(master, size, {"2", "3", "4"});
  chain(master, colour, {"0.5", "0.25", "1", "1"});
  std::vector<Cell*> slabs;
  std::vector<cellstore::RankValue> rest;
  for (int i = 0; i < n; ++i) {
    Cell* c = cellstore::create_cell(s, -1, "slab");
    const std::string x = std::to_string(i % 300 * 3), y = std::to_string(i / 300 * 3);
    chain(c, translate_dim, {x.c_str(), y.c_str(), "-500"});
    Cell* clone = cellstore::create_cell(s, -1);
    cellstore::set_clone_head(clone, master);
    std::vector<cellstore::RankValue> m{{clone, ""}};
    cellstore::brek(c, master_dim, cellstore::Dir::pos, m);
    slabs.push_back(c);
    if (i) rest.push_back({c, ""});
  }
  cellstore::brek(slabs[0], d2, cellstore::Dir::pos, rest);
  return slabs[0];
}

}  // namespace

int main() {
  if (!bench::open_gl_window()) {
    std::printf("no OpenGL window (%s); run under xvfb-run\n", SDL_GetError());
    return 1;
  }
  allow_buffer_objects(false);
  for (const char* n : {"d.2", "d.mastershape", "d.size", "d.color", "d.translate"}) dimension(n);
  lookup_scene_dimensions();
  const int sizes[] = {10000, 20000, 40000, 80000, 160000, 320000};
  double rebuild[6], layout[6], meshes[6], runs[6];
  for (int k = 0; k < 6; ++k) {
    const int n = sizes[k];
    Cell* root = scene_of(n);
    rebuild[k] = best_of(3, [&] { rebuild_scene(root); });
    std::vector<VUnit>& list = scenes().new_scene;
    if (list.size() != static_cast<std::size_t>(n)) std::printf("unexpected scene of %zu vunits\n", list.size());
    layout[k] = best_of(7, [&] {
      for (int i = 0; i < n; ++i) lay_out(i);
      compute_matrices();
    });
    meshes[k] = best_of(5, [&] {
      for (VUnit& v : list) build_slab_mesh(v, false);
      for (VUnit& v : list) v.buffers.free();
    });
    allow_buffer_objects(true);
    runs[k] = best_of(5, [&] {
      free_runs();
      prepare_runs(list);
      glFinish();
    });
    free_runs();
    allow_buffer_objects(false);
    std::printf("%d slabs: rebuild %.4f s, layout %.4f s, meshes %.4f s, runs %.4f s\n", n, rebuild[k], layout[k],
                meshes[k], runs[k]);
    rebuild_scene(nullptr);
  }
  bench::scale_row("renderer: rebuild a scene of N slabs", sizes, rebuild, 6, 2.2);
  bench::scale_row("renderer: layout and matrices of N slabs", sizes, layout, 6, 2.2);
  bench::scale_row("renderer: meshes of N slabs, each its own", sizes, meshes, 6, 2.2);
  bench::scale_row("renderer: meshes of N slabs gathered into runs", sizes, runs, 6, 2.2);
  return 0;
}
