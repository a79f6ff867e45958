// The log writer: every text goes unchanged to standard output and to "log.txt" in the current
// directory, which is opened and closed on each call so nothing logged is lost in a crash.
#pragma once

#include <string_view>

namespace shell {

// Empties the file first when `start_new_file` is set. A file that cannot be opened leaves the
// console output alone and is not reported.
void log_write(std::string_view text, bool start_new_file = false);

}  // namespace shell
