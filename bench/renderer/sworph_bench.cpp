// Figures for the scene change, each with its ratio to a floor measured in the same run: one
// frame of a sworph between two scenes of 1,000 slabs and 100 spheroids (every record
// interpolated and its mesh built again, as each frame of a sworph does) against writing the
// bytes of those meshes with memcpy into fresh buffers.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "cellstore/cellstore.h"
#include "renderer/geometry.h"
#include "renderer/scene.h"
#include "renderer/transition.h"

using namespace renderer;
using Clock = std::chrono::steady_clock;

namespace {

double best_ns(int runs, const std::function<void()>& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
  }
  return best;
}

// One scene: slabs and spheroids that stand for their own cells, placed by `shift`.
std::vector<VUnit> scene(const std::vector<cellstore::Cell*>& stands_for, int slabs, float shift) {
  std::vector<VUnit> list(stands_for.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    VUnit& v = list[i];
    const bool spheroid = static_cast<int>(i) >= slabs;
    v.shape_type = shape_slab;
    v.deformation = spheroid ? 1 : 0;
    v.size = v.extent = spheroid ? Vec3{100, 100, 100} : Vec3{10, 4, 2};
    v.color = {1, 0.5f, shift / 100, 1};
    v.represents = v.represents_head = cellstore::CellRef(stands_for[i]);
    v.represents_type = "item";
    v.world_position = {static_cast<float>(i % 40) * 20 + shift, static_cast<float>(i / 40) * 20, -500};
    v.world_angles = {0, shift, 10};
    v.matrix = angles_to_matrix(v.world_angles, v.world_position);
    v.index = static_cast<int>(i);
  }
  return list;
}

std::size_t bytes_of(const VUnit& v) {
  std::size_t n = 0;
  for (const auto& b : v.buffers.slot)
    if (b) n += b->size;
  return n;
}

}  // namespace

int main() {
  constexpr int slabs = 1000, spheroids = 100, frames = 20;
  cellstore::Slice* slice = cellstore::default_chain_slice("bench");
  std::vector<cellstore::Cell*> cells;
  for (int i = 0; i < slabs + spheroids; ++i) cells.push_back(cellstore::create_cell(slice, -1, "thing"));
  std::vector<VUnit> shown = scene(cells, slabs, 0), fresh = scene(cells, slabs, 60), transitions;
  match_scenes(shown, fresh, transitions);
  if (transitions.size() != cells.size()) std::printf("unexpected %zu records\n", transitions.size());

  std::size_t written = 0;
  int frame = 0;
  const auto one_frame = [&] {
    const float s = ease(static_cast<float>(frame++ % frames) / frames);
    written = 0;
    for (VUnit& r : transitions) {
      r.buffers.free();
      interpolate(r, s);
      build_slab_mesh(r, false);
      written += bytes_of(r);
    }
  };
  const double per_frame = best_ns(frames, one_frame);
  std::vector<std::byte> source(1 << 20, std::byte{1});
  std::vector<std::size_t> sizes;
  for (const VUnit& r : transitions)
    for (const auto& b : r.buffers.slot)
      if (b) sizes.push_back(b->size);
  const double floor = best_ns(frames, [&] {
    std::vector<std::unique_ptr<std::byte[]>> kept;
    kept.reserve(sizes.size());
    for (std::size_t n : sizes) {
      kept.push_back(std::make_unique_for_overwrite<std::byte[]>(n));
      std::memcpy(kept.back().get(), source.data(), std::min(n, source.size()));
    }
  });
  std::printf("sworph frame of %d slabs and %d spheroids: %.2f ms for interpolation and meshes (%.1f MB written)\n",
              slabs, spheroids, per_frame / 1e6, static_cast<double>(written) / 1e6);
  std::printf("memcpy of the same bytes into fresh buffers: %.2f ms\n", floor / 1e6);
  std::printf("ratio sworph frame / memcpy: %.2f (target at most 10); frame target at most 16 ms\n\n",
              per_frame / floor);
}
