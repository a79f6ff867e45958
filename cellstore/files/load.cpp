// Loading cell files by name.
#include "cellstore/files/common.h"

#include <cstdio>

namespace cellfiles {
namespace {

void print(const std::string& text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

cellstore::Slice* load_slice(const std::string& path) {
  std::optional<FileBytes> file = FileBytes::open(path);
  if (!file) return nullptr;
  // A view into `file`, which must stay alive until the reader returns.
  std::string_view bytes = file->bytes();
  // A file under four bytes gives a shorter head, which matches neither reader and ends in null.
  std::string_view head = bytes.substr(0, 4);
  ReadResult r;
  if (head == "KEY=") r = read_key_value(bytes, default_slice_name(path), path);
  else if (head == "<?xm") r = read_xml(bytes, default_slice_name(path), path);
  else return nullptr;
  print(r.printed);
  // Damage is not tested here: a cut file shows in the printed line, while the slice the reader
  // reported is still returned.
  return r.slice;
}

void load_bin(const std::string& path) {
  std::optional<FileBytes> file = FileBytes::open(path);
  if (!file) {
    print("Total string length: 0\n");
    return;
  }
  print(read_binary(file->bytes(), path).printed);
}

}  // namespace cellfiles
