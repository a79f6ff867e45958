// Where the writers put their bytes: a buffer that, when it stands for a file, is handed to that
// file whenever it grows past a chunk, so a large save never holds the whole file in memory.
// The file is written beside its target and renamed over it only once every byte is written and
// synced, so a save that fails part-way (a full disk, a killed process) leaves the old file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cellstore {

class Output {
public:
  // Collects everything in `buffer`.
  Output() = default;
  // Writes to a temporary file beside `path`; `ok()` is false when it could not be made.
  explicit Output(const std::string& path);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  // Removes the temporary file unless `commit` renamed it.
  ~Output();

  std::string buffer;

  bool ok() const { return !failed_; }
  // Hands the buffer to the file once it holds a chunk; called between records.
  void spill() {
    if (fd_ >= 0 && buffer.size() >= chunk) write_out();
  }
  // Writes what is left, syncs and closes the file and renames it over the target; false when
  // any step failed, in which case the target is as it was.
  bool commit();

  static constexpr std::size_t chunk = 1 << 20;

private:
  void write_out();

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  bool failed_ = false;
};

}  // namespace cellstore
