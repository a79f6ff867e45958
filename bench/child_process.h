// Measuring in a process of its own: each size of a scale input meets a fresh heap and fresh
// caches instead of whatever the sizes before it left behind.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace bench
