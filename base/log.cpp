#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/base.h"

namespace base {
namespace {

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void log_write(std::string_view text, bool start_new_file) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Flushed so that the log and what scripts print arrive in order when stdout is a pipe.
  std::fflush(stdout);
  // The file descriptor alone: a stream would also allocate a buffer, seek and ask for the
  // file's status, on each of the start-up's fifty lines.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (start_new_file ? O_TRUNC : O_APPEND);
  const int fd = ::open("log.txt", flags, 0666);
  if (fd < 0) return;
  write_all(fd, text);
  ::close(fd);
}

}  // namespace base
