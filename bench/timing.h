// Timings of a step: its best over several runs, in processor time of this thread or on the
// wall clock, so that timer noise and a stray interrupt do not decide a figure.
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>

namespace bench {

// Seconds of processor time this thread has used: unlike the wall clock, it leaves out the time
// the machine gave to other processes (and, under a hypervisor, to other machines), so that a
// busy machine does not pass for a cost of the work.
inline double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The least processor time per run of f: f runs in batches of as many runs as last `batch`
// seconds (one run at least), each batch giving its time divided by its runs, and the least of
// at least `batches` batches is taken, more while the batches took less than `budget` seconds
// in all. A step of a few milliseconds is so measured over as long a time as a large one, and
// as often as it takes to see its best.
inline double best_time(const std::function<void()>& f, int batches = 3, double batch = 0.1, double budget = 0.3) {
  double best = 1e30, total = 0;
  for (int b = 0; b < batches || total < budget; ++b) {
    const double t0 = thread_seconds();
    int runs = 0;
    double spent = 0;
    do {
      f();
      ++runs;
      spent = thread_seconds() - t0;
    } while (spent < batch);
    best = std::min(best, spent / runs);
    total += spent;
  }
  return best;
}

// Best of `runs` processor-time timings of f, in nanoseconds.
inline double best_cpu_ns(int runs, const std::function<void()>& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const double t0 = thread_seconds();
    f();
    best = std::min(best, (thread_seconds() - t0) * 1e9);
  }
  return best;
}

// Best of `runs` wall-clock timings of f, in nanoseconds.
inline double best_wall_ns(int runs, const std::function<void()>& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace bench
