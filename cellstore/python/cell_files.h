// The cell files as the kr functions reach them.
#pragma once

#include "cellstore/cellstore.h"

#include <string>

namespace kr {

void save_slice_file(const cellstore::Slice* slice, const std::string* path);
cellstore::Slice* load_slice_file(const std::string& path);
void save_bin_file(const std::string& path);
void load_bin_file(const std::string& path);

}  // namespace kr
