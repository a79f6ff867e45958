// The scale table's renderer inputs: a scene of N slabs, each with its size and colour and a
// master shape, all children of one root along "d.2", for N from 10,000 to 320,000, each size
// built afresh. Four costs per size: the rebuild from the cells (vunits, properties, layout,
// matrices), the layout steps alone (every vunit's extent, then every matrix), the building of
// every slab's mesh into client memory of its own (as each frame of a sworph does), and the
// building of the same meshes into the runs of a first still frame, uploaded. Doubling N should
// cost each about twice as much.
// An OpenGL window is current, as in the program: without one every vunit's font would fail.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/frames/still_scene.h"
#include "bench/scene_cells.h"
#include "bench/table_row.h"
#include "bench/timing.h"
#include "cellstore/cellstore.h"
#include "renderer/geometry.h"
#include "renderer/renderer.h"
#include "renderer/scene.h"
#include "renderer/slab_runs.h"

using namespace renderer;
using cellstore::Cell;

namespace {

using bench::dimension;
using bench::chain;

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

// The four costs of a scene of n slabs, measured in this process; false when it went wrong.
bool measure(int n, double* out) {
  if (!bench::open_gl_window()) {
    std::printf("no OpenGL window (%s); run under xvfb-run\n", SDL_GetError());
    return false;
  }
  allow_buffer_objects(false);
  for (const char* name : {"d.2", "d.mastershape", "d.size", "d.color", "d.translate"}) dimension(name);
  lookup_scene_dimensions();
  Cell* root = scene_of(n);
  out[0] = bench::best_time([&] { rebuild_scene(root); });
  VUnitList& list = scenes().new_scene;
  if (list.size() != static_cast<std::size_t>(n)) {
    std::printf("unexpected scene of %zu vunits\n", list.size());
    return false;
  }
  out[1] = bench::best_time([&] {
    for (int i = 0; i < n; ++i) lay_out(i);
    compute_matrices();
  });
  out[2] = bench::best_time([&] {
    for (VUnit& v : list) build_slab_mesh(v, false);
    for (VUnit& v : list) v.buffers.free();
  });
  allow_buffer_objects(true);
  out[3] = bench::best_time([&] {
    free_runs();
    prepare_runs(list);
    glFinish();
  });
  free_runs();
  std::printf("%d slabs: rebuild %.4f s, layout %.4f s, meshes %.4f s, runs %.4f s\n", n, out[0], out[1], out[2],
              out[3]);
  return true;
}

}  // namespace

// With a size, measures that size here (for a profiler); without, every size in processes of its
// own, in rounds over all sizes (up, down, up again) so that a busy spell of the machine falls on
// every size alike. Each figure is the median of its rounds: one process that ran on a quiet
// (or a crowded) processor does not decide it. A process that cannot open its window (the X
// server busy) is started once more.
int main(int argc, char** argv) {
  if (argc > 1) {
    double figures[4];
    return measure(std::max(1, std::atoi(argv[1])), figures) ? 0 : 1;
  }
  constexpr int count = 6, rounds = 3;
  const int sizes[count] = {10000, 20000, 40000, 80000, 160000, 320000};
  double seconds[4][count][rounds];
  for (int round = 0; round < rounds; ++round)
    for (int i = 0; i < count; ++i) {
      const int k = round % 2 ? count - 1 - i : i;
      const auto measured = [&](double* out) { return measure(sizes[k], out); };
      std::vector<double> f = bench::figures_from_child(4, measured);
      if (f.empty()) f = bench::figures_from_child(4, measured);
      if (f.empty()) {
        std::printf("measuring %d slabs failed\n", sizes[k]);
        return 1;
      }
      for (int step = 0; step < 4; ++step) seconds[step][k][round] = f[static_cast<std::size_t>(step)];
    }
  double median[4][count];
  for (int step = 0; step < 4; ++step)
    for (int k = 0; k < count; ++k) {
      double* r = seconds[step][k];
      std::nth_element(r, r + rounds / 2, r + rounds);
      median[step][k] = r[rounds / 2];
    }
  bench::scale_row("renderer: rebuild a scene of N slabs", sizes, median[0], count, 2.2);
  bench::scale_row("renderer: layout and matrices of N slabs", sizes, median[1], count, 2.2);
  bench::scale_row("renderer: meshes of N slabs, each its own", sizes, median[2], count, 2.2);
  bench::scale_row("renderer: meshes of N slabs gathered into runs", sizes, median[3], count, 2.2);
  return 0;
}
