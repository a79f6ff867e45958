// Prints, for a chain of N cells (automatic ids, 8-byte values, linked along one dimension):
// build, undo and redo cost per cell against inserting into std::unordered_map<int32_t, int32_t>
// in the same run; resident bytes per cell (change log included); and the cost of one
// kr.next(c, "d.2") step from Python against a pure-Python dict walk of the same length.
// Arguments: the number of cells (1,000,000) and of rounds of map and chain runs (5).
//
// Both builds run on fresh memory: before each, the allocator gives every free page back to the
// kernel, so neither reuses what an earlier run freed and each pays the faults of the pages it
// touches. The fault counts per item show it: about one per 4096 bytes each side uses. The
// allocator's mmap threshold is pinned at its starting value: glibc raises it as big blocks are
// freed, and a run would otherwise meet a different allocator depending on what ran before it.
#include "cellstore/python/kr.h"

#include "bench/table_row.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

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

// Time and page faults of one timed section, started on fresh memory.
struct Run {
  double seconds = 0;
  long faults = 0;
};

template <class F>
Run fresh_run(F&& f) {
  malloc_trim(0);
  long faults = page_faults();
  auto t = Clock::now();
  f();
  Run r;
  r.seconds = seconds_since(t);
  r.faults = page_faults() - faults;
  return r;
}

// The map's insertions are timed; freeing it afterwards is not.
Run map_insert_run(int n) {
  std::unordered_map<int32_t, int32_t> m;
  Run r = fresh_run([&] {
    for (int32_t i = 0; i < n; ++i) m.emplace(i, i + 1);
  });
  if (m.size() != static_cast<std::size_t>(n)) std::abort();
  return r;
}

// The middle run by time (the mean of the middle two for an even count).
Run median(std::vector<Run> runs) {
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  const Run& low = runs[(runs.size() - 1) / 2];
  const Run& high = runs[runs.size() / 2];
  return Run{(low.seconds + high.seconds) / 2, (low.faults + high.faults) / 2};
}

void print_runs(const char* what, const std::vector<Run>& runs, int n) {
  std::printf("  %-20s", what);
  for (const Run& r : runs) std::printf(" %6.1f ns (%.4f faults)", r.seconds / n * 1e9, static_cast<double>(r.faults) / n);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  using namespace cellstore;
  Cell* dim = create_cell(dimension_slice(), -1, "d.2");
  register_dimension("d.2", dim);
  Account* account = create_account(create_server("bench"), "a");

  // Map and chain take turns, each on fresh memory, and their medians are compared: a busy
  // moment of the machine weighs on neither side alone. Every round builds a new chain of new
  // cells in a slice of its own; the first one is kept for the figures below.
  std::vector<Run> maps, builds;
  Slice* slice = nullptr;
  Cell* first = nullptr;
  long resident = 0;
  for (int round = 0; round < rounds; ++round) {
    maps.push_back(map_insert_run(n));
    Slice* chain = create_slice(account, "chain " + std::to_string(round));
    malloc_trim(0);  // what the map freed is not the chain's
    long rss_before = resident_bytes();
    Cell* head = nullptr;
    builds.push_back(fresh_run([&] {
      Cell* prev = create_cell(chain, -1, "12345678");
      head = prev;
      for (int i = 1; i < n; ++i) {
        Cell* c = create_cell(chain, -1, "12345678");
        link(position_for(c, dim), position_for(prev, dim));
        prev = c;
      }
    }));
    if (round == 0) {
      resident = resident_bytes() - rss_before;
      slice = chain;
      first = head;
    }
  }
  const Run map = median(maps);
  const Run build = median(builds);

  Run undo_all = fresh_run([&] {
    while (undo(slice)) {
    }
  });
  Run redo_all = fresh_run([&] {
    while (redo(slice)) {
    }
  });

  auto per = [&](double total) { return total / n; };
  std::printf("cells %d, log records %zu, %d rounds\n", n, slice->log.size(), rounds);
  print_runs("map runs", maps, n);
  print_runs("chain runs", builds, n);
  std::printf("unordered_map insert   %8.1f ns per entry   (median; %.4f faults per entry)\n", per(map.seconds) * 1e9,
              per(map.faults));
  std::printf("build chain            %8.1f ns per cell    ratio %.2f (limit 4; median; %.4f faults per cell)\n",
              per(build.seconds) * 1e9, build.seconds / map.seconds, per(build.faults));
  std::printf("undo whole chain       %8.1f ns per cell    ratio %.2f (limit 4; %.4f faults per cell)\n",
              per(undo_all.seconds) * 1e9, undo_all.seconds / map.seconds, per(undo_all.faults));
  std::printf("redo whole chain       %8.1f ns per cell    ratio %.2f (limit 4; %.4f faults per cell)\n",
              per(redo_all.seconds) * 1e9, redo_all.seconds / map.seconds, per(redo_all.faults));
  std::printf("resident memory        %8.1f bytes per cell (limit 400)\n", per(static_cast<double>(resident)));
  bench::table_row("cell store: build a chain / unordered_map insert", per(build.seconds) * 1e9, per(map.seconds) * 1e9,
                   "ns per cell", 4);
  bench::table_row("cell store: undo the chain / unordered_map insert", per(undo_all.seconds) * 1e9,
                   per(map.seconds) * 1e9, "ns per cell", 4);
  bench::table_row("cell store: redo the chain / unordered_map insert", per(redo_all.seconds) * 1e9,
                   per(map.seconds) * 1e9, "ns per cell", 4);
  // A fixed limit, not a floor: the floor column stays empty.
  bench::table_row("cell store: resident memory per cell (at most 400)", per(static_cast<double>(resident)), 0,
                   "bytes", 400);
  std::printf("fresh pages            %8.1f bytes per cell building, %.1f per map entry\n", per(build.faults * 4096.0),
              per(map.faults * 4096.0));

  std::fflush(stdout);
  PyImport_AppendInittab("kr", kr::PyInit_kr);
  Py_Initialize();
  PyObject* main = PyImport_AddModule("__main__");
  PyObject* globals = PyModule_GetDict(main);
  PyDict_SetItemString(globals, "first_id", PyLong_FromLong(first->id));
  PyDict_SetItemString(globals, "n", PyLong_FromLong(n));
  const char* script = R"py(
import kr, time
c = kr.cell('bench', 'a', 'chain 0', first_id)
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
print("ROW\tcell store: kr.next step from Python / dict walk\t%g\t%g\tns per step\t4" % (walk / steps * 1e9, dict_walk / (n - 1) * 1e9), flush=True)
)py";
  PyRun_SimpleString(script);
  Py_Finalize();
  return 0;
}
