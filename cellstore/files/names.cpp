/*
 * Derives a slice name from a file name, and a file name from a slice.
 */
#include "cellstore/files/cellfiles.h"

namespace cellfiles {

std::string default_slice_name(std::string_view file_name) {
  std::string_view name = file_name.substr(0, file_name.rfind('.'));
  std::size_t cut = name.find_last_of("/\\");
  // Reached only without a slash or backslash: "C:notes.krs" gives "notes".
  if (cut == std::string_view::npos) cut = name.rfind(':');
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  return std::string(name);
}

std::string default_file_name(const cellstore::Slice& slice) { return cellstore::file_stem(slice) + ".krs"; }

}  // namespace cellfiles
