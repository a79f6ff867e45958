// Where the writers put their bytes: a buffer that, when it stands for a file, is handed to that
// file whenever it grows past a chunk, so a large save never holds the whole file in memory.
// The file is the one atomic writer's: a save that fails part-way (a full disk, a killed
// process) leaves the old file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/base.h"

namespace cellstore {

class Output {
public:
  // Collects everything in `buffer`.
  Output() = default;
  // Writes to a replacement of `path`; `ok()` is false when it could not be made.
  explicit Output(const std::string& path);

  std::string buffer;

  bool ok() const { return !file_ || file_->ok(); }
  // Hands the buffer to the file once it holds a chunk; called between records.
  void spill() {
    if (file_ && buffer.size() >= chunk) write_out();
  }
  // Writes what is left and puts the file in place of the target; false when any step failed,
  // in which case the target is as it was.
  bool commit();

  static constexpr std::size_t chunk = 1 << 20;

private:
  void write_out();

  std::optional<base::AtomicFile> file_;
};

}  // namespace cellstore
