#include "cellstore/python/cell_files.h"

#if KR_CELL_FILES
#include "cellstore/files/cellfiles.h"
#endif

namespace kr {

#if KR_CELL_FILES

void save_slice_file(const cellstore::Slice* slice, const std::string* path) { cellfiles::save_slice(slice, path); }
cellstore::Slice* load_slice_file(const std::string& path) { return cellfiles::load_slice(path); }
void save_bin_file(const std::string& path) { cellfiles::save_bin(path); }
void load_bin_file(const std::string& path) { cellfiles::load_bin(path); }

#else

// Built without the cell-file library: the functions give their documented fallbacks (None)
// and touch no file.
void save_slice_file(const cellstore::Slice*, const std::string*) {}
cellstore::Slice* load_slice_file(const std::string&) { return nullptr; }
void save_bin_file(const std::string&) {}
void load_bin_file(const std::string&) {}

#endif

}  // namespace kr
