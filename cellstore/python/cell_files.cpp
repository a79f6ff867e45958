/*
 * Forwards the save and load calls unchanged to cellfiles, so the kr functions reach them without
 * including the header of that namespace.
 */
#include "cellstore/python/cell_files.h"

#include "cellstore/files/cellfiles.h"

namespace kr {

void save_slice_file(const cellstore::Slice* slice, const std::string* path) { cellfiles::save_slice(slice, path); }
cellstore::Slice* load_slice_file(const std::string& path) { return cellfiles::load_slice(path); }
void save_bin_file(const std::string& path) { cellfiles::save_bin(path); }
void load_bin_file(const std::string& path) { cellfiles::load_bin(path); }

}  // namespace kr
