// Prints, for a chain of N cells (automatic ids, 8-byte values, linked along one dimension):
// build, undo and redo cost per cell against inserting into std::unordered_map<int32_t, int32_t>
// in the same run; resident bytes per cell (change log included); and the cost of one
// kr.next(c, "d.2") step from Python against a pure-Python dict walk of the same length.
//
// The map is timed after a warm-up, mostly on memory the allocator already holds; the chain
// needs new pages, and the first touch of each costs the kernel a fault. The fault counts and
// the map's first (cold) run are printed beside the ratios to show how much of the gap that is.
#include "cellstore/python/kr.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

long resident_bytes() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return resident * 4096;
}

long page_faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt + u.ru_majflt;
}

double map_insert_seconds(int n) {
  auto t = Clock::now();
  std::unordered_map<int32_t, int32_t> m;
  for (int32_t i = 0; i < n; ++i) m.emplace(i, i + 1);
  double s = seconds_since(t);
  if (m.size() != static_cast<std::size_t>(n)) std::abort();
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
  using namespace cellstore;
  Cell* dim = create_cell(dimension_slice(), -1, "d.2");
  register_dimension("d.2", dim);
  Slice* slice = create_slice(create_account(create_server("bench"), "a"), "chain");
  // Warm the allocator and the dimension once, away from the measured chain.
  long faults = page_faults();
  double map_cold = map_insert_seconds(n);
  long map_cold_faults = page_faults() - faults;

  long rss_before = resident_bytes();
  faults = page_faults();
  auto t = Clock::now();
  Cell* prev = create_cell(slice, -1, "12345678");
  Cell* first = prev;
  for (int i = 1; i < n; ++i) {
    Cell* c = create_cell(slice, -1, "12345678");
    link(position_for(c, dim), position_for(prev, dim));
    prev = c;
  }
  double build = seconds_since(t);
  long build_faults = page_faults() - faults;
  long rss_after = resident_bytes();
  faults = page_faults();
  double map = map_insert_seconds(n);
  long map_faults = page_faults() - faults;

  t = Clock::now();
  while (undo(slice)) {
  }
  double undo_all = seconds_since(t);
  t = Clock::now();
  while (redo(slice)) {
  }
  double redo_all = seconds_since(t);
  double map_again = map_insert_seconds(n);
  double baseline = std::min(map, map_again);

  std::printf("cells %d, log records %zu\n", n, slice->log.size());
  std::printf("unordered_map insert   %8.1f ns per entry\n", baseline / n * 1e9);
  std::printf("build chain            %8.1f ns per cell   ratio %.2f (limit 4)\n", build / n * 1e9, build / baseline);
  std::printf("undo whole chain       %8.1f ns per cell   ratio %.2f (limit 4)\n", undo_all / n * 1e9, undo_all / baseline);
  std::printf("redo whole chain       %8.1f ns per cell   ratio %.2f (limit 4)\n", redo_all / n * 1e9, redo_all / baseline);
  std::printf("resident memory        %8.1f bytes per cell (limit 400)\n",
              static_cast<double>(rss_after - rss_before) / n);
  std::printf("page faults            %8.3f per cell building, %.3f per entry in the timed map\n",
              static_cast<double>(build_faults) / n, static_cast<double>(map_faults) / n);
  std::printf("unordered_map cold     %8.1f ns per entry   (first run, %.3f faults per entry)\n", map_cold / n * 1e9,
              static_cast<double>(map_cold_faults) / n);

  std::fflush(stdout);
  PyImport_AppendInittab("kr", kr::PyInit_kr);
  Py_Initialize();
  PyObject* main = PyImport_AddModule("__main__");
  PyObject* globals = PyModule_GetDict(main);
  PyDict_SetItemString(globals, "first_id", PyLong_FromLong(first->id));
  PyDict_SetItemString(globals, "n", PyLong_FromLong(n));
  const char* script = R"py(
import kr, time
c = kr.cell('bench', 'a', 'chain', first_id)
steps = 0
t = time.perf_counter()
while True:
    c = kr.next(c, "d.2")
    if c is None: break
    steps += 1
walk = time.perf_counter() - t
nxt = {i: i + 1 for i in range(n)}
c = 0
t = time.perf_counter()
for _ in range(n - 1):
    c = nxt[c]
dict_walk = time.perf_counter() - t
print("kr.next walk           %8.1f ns per step   (%d steps)" % (walk / steps * 1e9, steps))
print("dict walk              %8.1f ns per step" % (dict_walk / (n - 1) * 1e9))
print("kr.next / dict walk    %8.2f (limit 4)" % (walk / steps / (dict_walk / (n - 1))))
)py";
  PyRun_SimpleString(script);
  Py_Finalize();
  return 0;
}
