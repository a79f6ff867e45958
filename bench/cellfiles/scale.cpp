// The scale table's file input: loading a key/value file of one chain of N cells into a store
// that has never held it, for N from 10,000 to 320,000. Each file is written by a child process
// and loaded by another, so that every load meets a fresh store.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/table_row.h"
#include "cellstore/files/cellfiles.h"

namespace {

using namespace cellstore;

const std::string dim_name = "d.scalechain";

// f's result from a child process; a negative number when the child fails.
double in_child(const std::function<double()>& f) {
  const std::vector<double> r = bench::figures_from_child(1, [&](double* out) {
    *out = f();
    return true;
  });
  return r.empty() ? -1 : r[0];
}

double save_chain(int n, const std::string& path) {
  Slice* s = default_chain_slice("scale chain");
  RankNode* previous = nullptr;
  for (int i = 0; i < n; ++i) {
    RankNode* node = position_for(create_cell(s, -1, "value of cell " + std::to_string(i)), find_dimension(dim_name));
    if (previous) link(node, previous);
    previous = node;
  }
  return cellfiles::save_slice(s, &path) ? 0 : -1;
}

double load(int n, const std::string& path) {
  const auto t0 = std::chrono::steady_clock::now();
  Slice* s = cellfiles::load_slice(path);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return s && s->cells.size() == static_cast<std::size_t>(n) ? seconds : -1;
}

}  // namespace

int main() {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("cellfiles-scale-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  Cell* dim = create_dimension_cell(dim_name);
  register_dimension(dim_name, dim);
  const int sizes[] = {10000, 20000, 40000, 80000, 160000, 320000};
  double seconds[6];
  bool ok = true;
  for (int k = 0; k < 6; ++k) {
    const std::string path = dir + "/chain" + std::to_string(sizes[k]) + ".krs";
    ok = ok && in_child([&] { return save_chain(sizes[k], path); }) == 0;
    double best = 1e30;
    for (int run = 0; run < 3 && ok; ++run) {
      const double s = in_child([&] { return load(sizes[k], path); });
      ok = s >= 0;
      best = std::min(best, s);
    }
    seconds[k] = best;
    std::printf("load a key/value file of a %d-cell chain into a fresh store: %.4f s\n", sizes[k], best);
  }
  std::filesystem::remove_all(dir);
  if (!ok) return 1;
  bench::scale_row("cell files: load a key/value file of N cells", sizes, seconds, 6, 2.2);
  return 0;
}
