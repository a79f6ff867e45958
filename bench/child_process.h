// Measuring in a process of its own: each size of a scale input meets a fresh heap and fresh
// caches instead of whatever the sizes before it left behind; and the best time of a step
// repeated until its runs together last long enough that timer noise and a stray interrupt no
// longer decide the figure.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

// The `count` figures that f writes, computed in a forked child; empty when the child fails.
// Fork before the parent opens a window or builds anything: the child inherits it all.
inline std::vector<double> figures_from_child(int count, const std::function<bool(double*)>& f) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return {};
  }
  if (child == 0) {
    close(fds[0]);
    std::vector<double> out(static_cast<std::size_t>(count));
    const bool ok = f(out.data());
    std::fflush(stdout);
    const auto bytes = static_cast<ssize_t>(sizeof(double) * out.size());
    _exit(ok && write(fds[1], out.data(), static_cast<std::size_t>(bytes)) == bytes ? 0 : 1);
  }
  close(fds[1]);
  std::vector<double> out(static_cast<std::size_t>(count));
  const auto bytes = static_cast<ssize_t>(sizeof(double) * out.size());
  ssize_t got = 0;
  while (got < bytes) {
    const ssize_t n = read(fds[0], reinterpret_cast<char*>(out.data()) + got, static_cast<std::size_t>(bytes - got));
    if (n <= 0) break;
    got += n;
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != bytes || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return out;
}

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

}  // namespace bench
