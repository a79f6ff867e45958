#include <cstdio>

#include "base/base.h"

namespace base {

void log_write(std::string_view text, bool start_new_file) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Flushed so that the log and what scripts print arrive in order when stdout is a pipe.
  std::fflush(stdout);
  if (std::FILE* f = std::fopen("log.txt", start_new_file ? "w" : "a")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

}  // namespace base
