// Pieces the readers share.
#pragma once

#include "cellstore/files/cellfiles.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace cellfiles {

// A decimal id read as the C library's atoi reads it (leading white space, a sign, the digits
// that follow; 0 when there are none), held to the int32 range instead of overflowing.
int32_t atoi_id(std::string_view text);

// The one line a reader prints when it stops at damage.
std::string damage_line(std::string_view file, const Damage& damage);

// Where a text reader must stop before it starts: at the first NUL byte, which no name or value
// can hold. Cuts `bytes` there and records the damage.
std::string_view before_nul(std::string_view bytes, std::optional<Damage>& damage);

// Server "", account "", slice `name`, remembering the last slice found so that a file whose
// pairs name one slice costs one comparison per pair.
struct SliceByName {
  std::string name;
  cellstore::Slice* slice = nullptr;
  cellstore::Slice* operator()(std::string_view wanted);
};

}  // namespace cellfiles
